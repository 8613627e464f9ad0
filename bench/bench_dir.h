// Where the benchmark keeps its scratch files and error log: beside the
// program when that directory is writable (a build tree, a portable copy);
// otherwise, for a program installed in a system directory, in the user's
// cache directory.
#pragma once

#include <string>

namespace lw {

// The running executable's directory, ending in '/'; empty when unknown.
std::string ExecutableDirectory();

// The choice on given facts: executableDir when writable, else
// $XDG_CACHE_HOME/lockweave (only an absolute XDG_CACHE_HOME counts), else
// $HOME/.cache/lockweave, created if needed. Ends in '/'; empty when none is
// usable (the current directory then serves).
std::string ChooseBenchDirectory(const std::string& executableDir, const char* xdgCacheHome,
                                 const char* home);

// The choice for this process and its environment.
std::string BenchDirectory();

}  // namespace lw
