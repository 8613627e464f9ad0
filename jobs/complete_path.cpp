#include "complete_path.h"

#include <climits>
#include <memory>
#include <unistd.h>

namespace lw {

std::string CompletePath(const std::string& path) {
  if (path.empty() || path.find('/') != std::string::npos) return path;
  // getcwd(nullptr, 0) allocates as much as the directory needs.
  std::unique_ptr<char, decltype(&::free)> directory(::getcwd(nullptr, 0), &::free);
  if (!directory) return path;
  return std::string(directory.get()) + "/" + path;
}

}  // namespace lw
