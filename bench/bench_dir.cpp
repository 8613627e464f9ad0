/*
 * Picks the directory for the benchmark's scratch files. ExecutableDirectory reads the
 * /proc/self/exe link. ChooseBenchDirectory keeps that directory when it is writable; otherwise it
 * builds a cache path from XDG_CACHE_HOME or HOME, creates it and checks it again. BenchDirectory
 * passes it this process's values. Every non-empty result ends in '/'.
 */
#include "bench_dir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lw {

namespace {

constexpr mode_t kCacheMode = 0700;
constexpr const char kCacheSubdirectory[] = "lockweave";

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// Creating files needs both write and search permission on the directory, so W_OK alone would not
// do.
bool WritableDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(path.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p for the part of path below an existing directory.
bool MakeDirectories(const std::string& path) {
  // Starts at index 1 so the root itself is skipped: "/home/u/.cache/lockweave" makes "/home",
  // "/home/u", "/home/u/.cache", then the whole path; EEXIST counts as success.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), kCacheMode) != 0 && errno != EEXIST) return false;
  }
  return ::mkdir(path.c_str(), kCacheMode) == 0 || errno == EEXIST;
}

}  // namespace

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  // The slash is kept: "/opt/lw/bin/bench" gives "/opt/lw/bin/".
  return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

std::string ChooseBenchDirectory(const std::string& executableDir, const char* xdgCacheHome,
                                 const char* home) {
  if (WritableDirectory(executableDir)) return WithSlash(executableDir);
  std::string cache;
  if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') {
    cache = WithSlash(xdgCacheHome) + kCacheSubdirectory;
  } else if (home != nullptr && home[0] == '/') {
    cache = WithSlash(home) + ".cache/" + kCacheSubdirectory;
  } else {
    return {};
  }
  // Checked again after creation, because an existing path may be a file or a directory without
  // write access.
  if (!MakeDirectories(cache) || !WritableDirectory(cache)) return {};
  return WithSlash(cache);
}

std::string BenchDirectory() {
  return ChooseBenchDirectory(ExecutableDirectory(), std::getenv("XDG_CACHE_HOME"),
                              std::getenv("HOME"));
}

}  // namespace lw
