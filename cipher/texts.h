// The engine's own user-visible texts, UTF-8.
#pragma once

namespace lw::text {

// Box captions; each message text below is a separate constant, so any caption can be paired with
// any text.
inline constexpr const char kCaptionError[] = "Ошибка";
inline constexpr const char kCaptionAttention[] = "Внимание";
inline constexpr const char kCaptionInformation[] = "Информация";

inline constexpr const char kCreateResultFailed[] = "Ошибка создания результируещего файла.";
// Encryption and decryption keep their own write-failure text, differing only in the final mark,
// so changing one leaves the other untouched.
inline constexpr const char kEncryptWriteFailed[] = "Ошибка записи в файл!";
inline constexpr const char kDecryptWriteFailed[] = "Ошибка записи в файл.";
inline constexpr const char kWrongPassword[] = "Неверно указан пароль.";
inline constexpr const char kReadFailed[] = "Ошибка чтения данных.";
inline constexpr const char kNotAContainer[] =
    "Исходный файл не был зашифрован данной программой либо поврежден.";
inline constexpr const char kCloseFailed[] = "Ошибка закрытия файла.";

}  // namespace lw::text
