// Every block path the engine knows, in one list: a new path is one more row
// here, and every path-parameterised test then covers it where it can run.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"

namespace lw::test {

using BlockMember = void (CCipherCore::*)(uint8_t*);

struct PathCase {
  BlockPath path;
  BlockMember encryptBlock;  // the engine's per-block transform of this path
  BlockMember decryptBlock;
};

inline const std::vector<PathCase>& AllPathCases() {
  static const std::vector<PathCase> cases = {
      {BlockPath::Plain, &CCipherCore::EncryptBlock, &CCipherCore::DecryptBlock},
      {BlockPath::Simd, &CCipherCore::EncryptBlockSimd, &CCipherCore::DecryptBlockSimd},
      {BlockPath::Hardware, &CCipherCore::EncryptBlockHardware, &CCipherCore::DecryptBlockHardware},
  };
  return cases;
}

// The paths this machine can run.
inline std::vector<PathCase> AvailablePathCases() {
  std::vector<PathCase> available;
  for (const PathCase& c : AllPathCases()) {
    if (BlockPathAvailable(c.path)) available.push_back(c);
  }
  return available;
}

inline std::vector<BlockPath> AvailablePaths() {
  std::vector<BlockPath> paths;
  for (const PathCase& c : AvailablePathCases()) paths.push_back(c.path);
  return paths;
}

// The next available path after this one (itself when it is the only one), so
// a container written on one path is read back on another.
inline BlockPath OtherPath(BlockPath path) {
  const std::vector<BlockPath> paths = AvailablePaths();
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] == path) return paths[(i + 1) % paths.size()];
  }
  return path;
}

// The path's name as a test-name part: letters and digits, runs of anything
// else as one '_' ("hardware (AES-NI)" -> "hardware_AES_NI").
inline std::string PathName(BlockPath path) {
  std::string name;
  bool gap = false;
  for (const char* p = BlockPathName(path); *p != '\0'; ++p) {
    const bool alnum = std::isalnum(static_cast<unsigned char>(*p)) != 0;
    if (alnum && gap && !name.empty()) name += '_';
    if (alnum) name += *p;
    gap = !alnum;
  }
  return name;
}

}  // namespace lw::test
