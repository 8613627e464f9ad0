// The jobs' user-visible texts, UTF-8.
#pragma once

namespace lw::text {

// Shown by CJob::Start in this order, before any key is made: no source path, no typed password,
// then (encryption only) a confirmation that differs.
inline constexpr const char kNoSource[] = "Укажите имя исходного файла.";
inline constexpr const char kNoPassword[] = "Укажите пароль.";
inline constexpr const char kPasswordMismatch[] =
    "Значения полей \"Пароль\" и \"Подтверждение пароля\" не совпадают.";
inline constexpr const char kNoPasswordFile[] = "Укажите файл, содержащий пароль.";
inline constexpr const char kPasswordFileOpenFailed[] = "Ошибка открытия файла, содержащего пароль.";
inline constexpr const char kPasswordFileDamaged[] = "Файл, содержащий пароль, поврежден.";
// Shown when the password file is the opened source, or is the file already at a separate result
// path; both checks compare device and inode.
inline constexpr const char kPasswordFileIsJobFile[] =
    "Файл, содержащий пароль, не может быть исходным или результирующим файлом.";
inline constexpr const char kSaveFailed[] = "Ошибка сохранения файла.";
inline constexpr const char kGenerated[] =
    "Пароль был успешно сгенерирован. Нажмите ОК, чтобы сохранить его в файл.";
inline constexpr const char kSourceOpenFailed[] = "Ошибка открытия исходного файла.";
// Asked with Yes and No; any answer but Yes ends the start with no further box.
inline constexpr const char kResultExists[] =
    "Результирующий файл уже существует. Вы хотите его перезаписать?";
inline constexpr const char kCannotReplace[] = "Невозможно заменить исходный файл.";
inline constexpr const char kCannotDeleteResult[] = "Невозможно удалить результирующий файл.";
inline constexpr const char kSourceEmpty[] = "Исходный файл не содержит данных.";
inline constexpr const char kWorkerStartFailed[] = "Не удалось запустить процесс.";

inline constexpr const char kEncryptCancelQuestion[] =
    "Вы действительно хотите прервать процесс шифрования?";
inline constexpr const char kDecryptCancelQuestion[] =
    "Вы действительно хотите прервать процесс дешифрования?";
// Shown when a finished job with a separate result cannot sync the result's directory or unlink
// the source; the result is kept and the job posts kJobEnded, not kJobDone.
inline constexpr const char kEncryptSourceNotDeleted[] =
    "Шифрование успешно завершено, однако исходный файл не может быть удален.";
inline constexpr const char kDecryptSourceNotDeleted[] =
    "Дешифрование успешно завершено, однако исходный файл не может быть удален.";

}  // namespace lw::text
