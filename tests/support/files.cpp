/*
 * Implements the test file helpers. TempDir makes a unique directory under $TMPDIR, or /tmp when
 * that is unset or empty, and deletes the whole tree in its destructor. RandomBytes derives
 * content from a seed, so a given seed always gives the same bytes on one machine. The whole-file
 * read and write helpers throw std::runtime_error when a file cannot be opened or written.
 */
#include "files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lw::test {

namespace {

// nftw callback: a nonzero return from remove stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  // Tests make directories read-only on purpose; open them up again first.
  ::chmod(path, 0700);
  return ::remove(path);
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/lockweave-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

// FTW_DEPTH removes entries before the directory that holds them; FTW_PHYS removes symlinks
// themselves without following them; 16 caps how many directories nftw keeps open at once.
TempDir::~TempDir() {
  ::chmod(m_path.c_str(), 0700);
  ::nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(m_path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir returns entries in no fixed order; sorting lets tests compare two listings with ==.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes data(size);
  size_t i = 0;
  // Each generator word fills 4 bytes in the host's byte order, and each tail byte uses the low
  // byte of a fresh word. For size 6, one word fills bytes 0..3 and two more calls fill bytes 4
  // and 5.
  for (; i + 4 <= size; i += 4) {
    const uint32_t word = generator();
    std::copy_n(reinterpret_cast<const uint8_t*>(&word), 4, data.begin() + i);
  }
  for (; i < size; ++i) data[i] = static_cast<uint8_t>(generator());
  return data;
}

void WriteFile(const std::string& path, const Bytes& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  // With empty data fwrite is not called, and 0 matches data.size().
  const size_t written = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
  if (written != data.size()) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  Bytes data;
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
  std::fclose(file);
  return data;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling symlink still counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

void MakeSparseFile(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // ftruncate sets the length without writing any data, so a large size costs no disk space.
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot make sparse " + path);
  }
  ::close(fd);
}

Bytes HexToBytes(const std::string& hex) {
  Bytes out;
  // Reads two digits per byte; an odd last digit is dropped, so "abc" gives the single byte 0xAB.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace lw::test
