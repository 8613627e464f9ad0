// The pages' own texts, UTF-8.
#pragma once

namespace lw::text {

// The action button's caption while its job runs.
inline constexpr const char kCancelCaption[] = "Отменить";

// File dialog filters. "All files" is "*" here: "*.*" would hide every
// file whose name has no dot.
inline constexpr const char kAllFilesFilter[] = "Все файлы (*)";
inline constexpr const char kPasswordFileFilter[] = "Файл с паролем (*.pas)";
inline constexpr const char kPasswordFileSuffix[] = "pas";

}  // namespace lw::text
