#include "update/web_address.h"

#include <cstdint>

namespace lw {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Only the text is lowered, so the prefix must be given in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsBlankOrControl(char c) {
  const auto value = static_cast<uint8_t>(c);
  return value <= 0x20 || value == 0x7F;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  for (const char c : address) {
    if (IsBlankOrControl(c)) return false;
  }
  std::string_view rest;
  if (StartsWithNoCase(address, "http://")) {
    rest = address.substr(7);
  } else if (StartsWithNoCase(address, "https://")) {
    rest = address.substr(8);
  } else {
    return false;
  }
  return !rest.empty() && rest.front() != '/';
}

}  // namespace lw
