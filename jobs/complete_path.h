#pragma once

#include <string>

namespace lw {

// A bare file name (no '/') is taken relative to the current directory; a
// path with a '/' anywhere, and the empty path, stay as they are.
std::string CompletePath(const std::string& path);

}  // namespace lw
