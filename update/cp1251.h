// The update file is narrow text in the Windows-1251 code page; the program
// shows it as Unicode. A fixed table keeps the conversion independent of the
// system's locales and converter modules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lw {

// Every byte has a meaning, so this never fails.
std::string Cp1251ToUtf8(std::string_view text);
// For the program's own texts; nothing when a character has no Windows-1251
// form or the input is not valid UTF-8.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

}  // namespace lw
