/*
 * Checks files left by a run against the expected plain text, independently of the job code. Both
 * container checks decrypt the whole blocks of a copy with the shared cipher core. They then test
 * the even-offset header bytes against kHeaderCheckBytes before comparing the data that follows
 * the header block. A full container must also have a valid pad count. CountTemporaries counts
 * SOURCE.tmpN siblings by listing the source's directory.
 */
#include "container_check.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/container.h"

namespace lw::test {

namespace {

// Decrypts the whole blocks of data in a copy.
Bytes DecryptWholeBlocks(const uint8_t* data, size_t size, const KeyBytes& key) {
  // A trailing partial block is dropped: a file of two blocks plus 5 bytes decrypts as two blocks.
  Bytes plain(data, data + (size - size % kBlockSize));
  // This overwrites the round keys held by the global g_cipherCore.
  g_cipherCore.ExpandDecryptKey(key.data());
  DecryptBlocks(BlockPath::Plain, plain.data(), plain.size() / kBlockSize);
  return plain;
}

bool HeaderMatches(const Bytes& header) {
  for (int k = 0; k < 8; ++k) {
    // Only bytes 0, 2, …, 14 of the header are compared.
    if (header[2 * k] != kHeaderCheckBytes[k]) return false;
  }
  return true;
}

}  // namespace

KeyBytes FaultKey() {
  return {0x3c, 0x91, 0x07, 0xe2, 0x5a, 0x11, 0xc4, 0x78, 0x9f, 0x20, 0x6b, 0xd3, 0x45, 0x8e, 0x01, 0xf6};
}

void WriteKeyFile(const std::string& path) {
  const KeyBytes key = FaultKey();
  WriteFile(path, Bytes(key.begin(), key.end()));
}

std::optional<Bytes> OpenContainer(const Bytes& container, const KeyBytes& key) {
  // A valid container holds a header block plus at least one block of data, in whole blocks.
  if (container.size() < 2 * kBlockSize || container.size() % kBlockSize != 0) return std::nullopt;
  Bytes plain = DecryptWholeBlocks(container.data(), container.size(), key);
  if (!HeaderMatches(plain)) return std::nullopt;
  const uint8_t pad = plain.back();
  // The last byte is the pad count, from 1 to kBlockSize.
  if (pad < 1 || pad > kBlockSize) return std::nullopt;
  // The header block is removed first, then the pad is trimmed from the end.
  plain.erase(plain.begin(), plain.begin() + kBlockSize);
  plain.resize(plain.size() - pad);
  return plain;
}

bool IsPartialContainerOf(const Bytes& file, const Bytes& plain, const KeyBytes& key) {
  // A file longer than the full container for plain cannot be a prefix of it.
  if (file.size() > ContainerSize(plain.size())) return false;
  if (file.size() < kBlockSize) return true;  // not even a whole header
  const Bytes decrypted = DecryptWholeBlocks(file.data(), file.size(), key);
  if (!HeaderMatches(decrypted)) return false;
  const size_t body = decrypted.size() - kBlockSize;
  // Decrypted bytes past plain's end are pad and are not compared.
  const size_t compared = std::min(body, plain.size());
  return std::equal(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(compared),
                    decrypted.begin() + kBlockSize);
}

bool IsPartialPlainOf(const Bytes& file, const Bytes& plain) {
  if (file.size() > plain.size() + kBlockSize) return false;
  const size_t compared = std::min(file.size(), plain.size());
  return std::equal(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(compared),
                    file.begin());
}

int CountTemporaries(const std::string& source) {
  // For "/d/a.bin" the directory is "/d" and the prefix is "a.bin.tmp", so "a.bin.tmp3" counts,
  // while "a.bin.tmp" and "a.bin.tmpx" do not.
  const size_t slash = source.rfind('/');
  const std::string directory = source.substr(0, slash);
  const std::string prefix = source.substr(slash + 1) + ".tmp";
  int count = 0;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
          std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                      [](char c) { return c >= '0' && c <= '9'; })) {
        ++count;
      }
    }
    ::closedir(dir);
  }
  // An unreadable directory gives 0.
  return count;
}

}  // namespace lw::test
