// Small file helpers for tests: a scratch directory that cleans up after
// itself, whole-file reads and writes, and reproducible random content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lw::test {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string m_path;
};

Bytes RandomBytes(size_t size, uint32_t seed);
void WriteFile(const std::string& path, const Bytes& data);
Bytes ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Creates a sparse file of the given size (holes read as zero bytes).
void MakeSparseFile(const std::string& path, uint64_t size);
Bytes HexToBytes(const std::string& hex);

}  // namespace lw::test
