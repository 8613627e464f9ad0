// PasswordToKey on arbitrary UTF-16: never a crash or a read past the
// password, and the key is the one the derivation rule gives - its first
// bytes the low bytes of the characters, the rest filler from neighbouring
// characters - whatever the high bytes, and only the first 16 characters
// count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jobs/password.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string password(size / 2, u'\0');
  for (size_t i = 0; i < password.size(); ++i) {
    password[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  const lw::KeyBytes key = lw::PasswordToKey(password);
  const size_t n = std::min(password.size(), lw::kMaxPasswordLength);
  if (n == 0) return 0;  // no password has no key to check

  uint8_t low[16];
  for (size_t i = 0; i < n; ++i) low[i] = static_cast<uint8_t>(password[i]);
  for (size_t i = 0; i < n; ++i) Require(key[i] == low[i], "a key byte is not the low byte");
  for (size_t k = 0; n + k < key.size(); ++k) {
    const size_t i = k % n;
    const uint8_t filler = i == 0 ? low[0] ^ lw::kFillerMask : low[i] ^ low[i - 1];
    Require(key[n + k] == filler, "a filler byte breaks the rule");
  }

  std::u16string otherHigh = password;
  for (char16_t& c : otherHigh) c = static_cast<char16_t>(c ^ 0x5a00);
  Require(lw::PasswordToKey(otherHigh) == key, "the high bytes changed the key");
  Require(lw::PasswordToKey(password.substr(0, lw::kMaxPasswordLength)) == key,
          "characters past the 16th changed the key");
  return 0;
}
