// Fields of the update file: each is ended by '&' and holds 1 to 1023 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

constexpr char kFieldEnd = '&';
constexpr size_t kMaxFieldLength = 1023;

// Field n (from 0) of text, found afresh from the start; empty when the field
// is missing, empty, longer than kMaxFieldLength, or its '&' lies at or past
// limit (the number of bytes the download delivered). text ends at its first
// zero byte, if any.
std::string ExtractField(std::string_view text, size_t limit, int n);

}  // namespace lw
