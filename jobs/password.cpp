#include "password.h"

#include <sys/random.h>
#include <unistd.h>

#include "cipher/secure_wipe.h"
#include "cipher/texts.h"
#include "texts.h"

namespace lw {

namespace {

constexpr uint32_t kPasswordFileSize = 16;

void ReportError(CJobHost& host, const char* message) {
  host.Ask({message, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok, BoxOwner::Page});
}

bool FillFromSystem(uint8_t* data, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::getrandom(data + filled, size - filled, 0);
    if (got < 0) return false;
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

KeyBytes PasswordToKey(std::u16string_view password) {
  KeyBytes key{};
  const size_t n = std::min(password.size(), kMaxPasswordLength);
  if (n == 0) return key;
  for (size_t i = 0; i < n; ++i) key[i] = static_cast<uint8_t>(password[i] & 0xFF);
  // Filler from the password's own low bytes: the first XOR the mask, each
  // other XOR its left neighbour, cycling through the positions.
  for (size_t k = 0; n + k < key.size(); ++k) {
    const size_t i = k % n;
    key[n + k] = i == 0 ? static_cast<uint8_t>(key[0] ^ kFillerMask)
                        : static_cast<uint8_t>(key[i] ^ key[i - 1]);
  }
  return key;
}

bool ReadPasswordFile(const std::string& path, CJobHost& host, KeyBytes& key,
                      FileIdentity* identity) {
  CFileChannel file;
  // Only an absolute path names a file: a bare name is not looked up.
  if (path.empty() || path.front() != '/' || !file.OpenNamed(path, OPEN_EXISTING)) {
    ReportError(host, text::kPasswordFileOpenFailed);
    return false;
  }
  uint8_t bytes[kPasswordFileSize + 1];
  uint32_t count = 0;
  const bool read = file.ReadCount(bytes, count, sizeof bytes);
  if (identity != nullptr) file.Identify(*identity);
  file.Close(host);
  if (!read || count != kPasswordFileSize) {
    SecureWipe(bytes, sizeof bytes);
    ReportError(host, text::kPasswordFileDamaged);
    return false;
  }
  std::copy(bytes, bytes + kPasswordFileSize, key.begin());
  SecureWipe(bytes, sizeof bytes);
  return true;
}

bool GeneratePasswordFile(const std::string& path, CJobHost& host) {
  KeyBytes key{};
  CFileChannel file;
  file.SetPrivate(true);
  bool saved = FillFromSystem(key.data(), key.size()) && file.OpenNamed(path, CREATE_ALWAYS);
  const bool created = file.IsOpen();
  saved = saved && file.Write(key.data(), kPasswordFileSize) && file.Sync();
  saved = file.Close(host) && saved;
  SecureWipe(key.data(), key.size());
  if (!saved) {
    // A half-written key file is worse than none: nobody could decrypt with it.
    if (created) ::unlink(path.c_str());
    ReportError(host, text::kSaveFailed);
  }
  return saved;
}

}  // namespace lw
