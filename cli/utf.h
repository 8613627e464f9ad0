#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lw {

// Strict UTF-8 to UTF-16; nothing for malformed input (overlong forms,
// surrogates, truncated sequences, values beyond U+10FFFF).
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

}  // namespace lw
