// The main window's and the About box's texts, UTF-8.
#pragma once

namespace lw::text {

// Captions of the two tabs, in tab order: CGuiDlg inserts them at indexes 0 and 1.
inline constexpr const char kTabEncryption[] = "Шифрование";
inline constexpr const char kTabDecryption[] = "Дешифрование";

// Shown in an information box when a job reports success and no close is pending.
inline constexpr const char kEncryptDone[] = "Шифрование успешно завершено!";
inline constexpr const char kDecryptDone[] = "Дешифрование успешно завершено!";

// Asked on closing during a job; Yes cancels the job, and the window closes once the job ends.
inline constexpr const char kEncryptCloseQuestion[] =
    "Вы действительно хотите прервать процесс шифрования и выйти из программы?";
inline constexpr const char kDecryptCloseQuestion[] =
    "Вы действительно хотите прервать процесс дешифрования и выйти из программы?";

// Explains the refused session end while a job runs.
inline constexpr const char kEncryptEndSession[] =
    "Выполняется процесс шифрования. Дождитесь завершения процесса либо остановите его и "
    "повторите попытку.";
inline constexpr const char kDecryptEndSession[] =
    "Выполняется процесс дешифрования. Дождитесь завершения процесса либо остановите его и "
    "повторите попытку.";

// Looked up relative to the current directory.
inline constexpr const char kHelpFileName[] = "Help.chm";
inline constexpr const char kHelpNotFound[] = "Файл помощи не найден.";

}  // namespace lw::text
