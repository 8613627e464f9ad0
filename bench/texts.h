// The benchmark's user-visible texts, UTF-8.
#pragma once

namespace lw::text {

// The caption of the benchmark's messages; the texts after it are Russian, kept as UTF-8 bytes, so
// Qt must read them with QString::fromUtf8.
inline constexpr const char kBenchCaption[] = "Lockweave Light Benchmark";
inline constexpr const char kBenchPrompt[] = "Рекомендуется закрыть все активные приложения.";
inline constexpr const char kBenchSourceFailed[] =
    "Ошибка создания исходного файла для тестирования производительности.";
inline constexpr const char kBenchWorkerFailed[] = "Не удалось запустить процесс.";

// The dialogs.
inline constexpr const char kPleaseWaitTitle[] = "Benchmark";
// The wait dialog's label. kCopyButton labels the results dialog's default button, and kOkButton
// labels the button that ends that dialog.
inline constexpr const char kPleaseWait[] = "Пожалуйста, подождите...";
inline constexpr const char kCancelButton[] = "Отмена";
inline constexpr const char kResultsTitle[] = "Benchmark Results";
inline constexpr const char kCopyButton[] = "Копировать в буфер";
inline constexpr const char kOkButton[] = "OK";

}  // namespace lw::text
