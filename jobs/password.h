// Keys: a typed password becomes the 16-byte AES key directly (its low bytes,
// then filler derived from neighbouring characters), or the key is read from
// a 16-byte password file. Generated password files take their bytes from the
// operating system's cryptographic random source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/file_channel.h"
#include "cipher/host.h"

namespace lw {

using KeyBytes = std::array<uint8_t, 16>;

// Fixed for every build: containers made from typed passwords depend on it.
inline constexpr uint8_t kFillerMask = 0xA5;
inline constexpr size_t kMaxPasswordLength = 16;

// password: 1..16 UTF-16 code units (only the first 16 can count).
KeyBytes PasswordToKey(std::u16string_view password);

// Reads the key from a password file at an absolute path. Reports its two
// failures through host (owned by the page) and returns false. On success,
// identity names the file that was read.
bool ReadPasswordFile(const std::string& path, CJobHost& host, KeyBytes& key,
                      FileIdentity* identity = nullptr);

// Creates a new password file at path (owner-only permissions, an existing
// file is rewritten). Reports "Ошибка сохранения файла." through host on failure
// and leaves no partial file behind.
bool GeneratePasswordFile(const std::string& path, CJobHost& host);

}  // namespace lw
