// A preload library for whole-program fault runs of lockweave-cli. It stands
// between the program and the C library's file calls and, as the environment
// asks, makes one kind of call fail the way a sick disk or a full file system
// would, and/or writes a line per file operation to a log so a test can check
// the order in which data, sync, close, rename and directory sync happen.
//
//   LW_FAULT_OP     read | write | short-write | fdatasync | fsync | close |
//                   rename | unlink
//   LW_FAULT_MATCH  only calls whose file path contains this text
//   LW_FAULT_ERRNO  the errno to fail with (a number; default EIO)
//   LW_FAULT_AFTER  let this many matching calls through first (default 0)
//   LW_FAULT_LOG    append "op path [path2]" lines to this file
//   LW_FAULT_GATE   instead of failing, hold the matching call: create
//                   GATE.reached, then wait until GATE exists (a test acts on
//                   the files in between, at a known point of the run)
//
// Only regular files and directories are touched: the terminal and pipes pass
// untouched. A failing call keeps failing (a dead disk does not recover). A
// failing close still releases the descriptor, as close(2) does on Linux.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <ctime>
#include <unistd.h>

namespace {

enum class Op { None, Read, Write, ShortWrite, Fdatasync, Fsync, Close, Rename, Unlink };

struct Config {
  Op op = Op::None;
  const char* match = nullptr;
  int error = EIO;
  long after = 0;
  int logFd = -1;
  const char* gate = nullptr;
};

Op ParseOp(const char* text) {
  if (text == nullptr) return Op::None;
  static const struct {
    const char* name;
    Op op;
  } kOps[] = {{"read", Op::Read},     {"write", Op::Write},         {"short-write", Op::ShortWrite},
              {"fsync", Op::Fsync},   {"fdatasync", Op::Fdatasync}, {"close", Op::Close},
              {"rename", Op::Rename}, {"unlink", Op::Unlink}};
  for (const auto& entry : kOps) {
    if (std::strcmp(text, entry.name) == 0) return entry.op;
  }
  return Op::None;
}

const Config& Settings() {
  static const Config config = [] {
    Config c;
    c.op = ParseOp(std::getenv("LW_FAULT_OP"));
    c.match = std::getenv("LW_FAULT_MATCH");
    if (const char* e = std::getenv("LW_FAULT_ERRNO")) c.error = std::atoi(e);
    if (const char* a = std::getenv("LW_FAULT_AFTER")) c.after = std::atol(a);
    c.gate = std::getenv("LW_FAULT_GATE");
    if (const char* log = std::getenv("LW_FAULT_LOG")) {
      c.logFd = static_cast<int>(
          ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    }
    return c;
  }();
  return config;
}

std::atomic<long> g_matched{0};

// The path behind a descriptor of a regular file or directory.
bool PathOf(int fd, char* path, size_t size) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, size - 1);
  if (n <= 0 || path[0] != '/') return false;
  path[n] = '\0';
  struct stat info {};
  return ::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

bool Matches(const char* path) {
  const char* match = Settings().match;
  return path != nullptr && (match == nullptr || std::strstr(path, match) != nullptr);
}

constexpr long kGateMaxWaitMs = 60'000;

// Signals that the gate is reached, then waits (bounded) for the test to open it.
void HoldAtGate(const char* gate) {
  char reached[PATH_MAX];
  std::snprintf(reached, sizeof reached, "%s.reached", gate);
  const long fd = ::syscall(SYS_openat, AT_FDCWD, reached, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::syscall(SYS_close, fd);
  for (long waited = 0; waited < kGateMaxWaitMs && ::access(gate, F_OK) != 0; ++waited) {
    const timespec millisecond{0, 1'000'000};
    ::nanosleep(&millisecond, nullptr);
  }
}

// True when this call of the given kind is to fail (or be cut short) now. With
// a gate, the first matching call past the count is held instead.
bool ShouldFail(Op op, const char* path, const char* path2 = nullptr) {
  const Op configured = Settings().op;
  const bool kindMatches = configured == op || (op == Op::Write && configured == Op::ShortWrite);
  if (!kindMatches || !(Matches(path) || Matches(path2))) return false;
  const long index = g_matched.fetch_add(1);
  if (Settings().gate != nullptr) {
    if (index == Settings().after) HoldAtGate(Settings().gate);
    return false;
  }
  return index >= Settings().after;
}

int Fail() {
  errno = Settings().error;
  return -1;
}

void Log(const char* op, const char* path, const char* path2 = nullptr) {
  const int fd = Settings().logFd;
  if (fd < 0) return;
  char line[2 * PATH_MAX + 32];
  int n = std::snprintf(line, sizeof line, "%s %s%s%s\n", op, path != nullptr ? path : "-",
                        path2 != nullptr ? " " : "", path2 != nullptr ? path2 : "");
  if (n <= 0) return;
  if (static_cast<size_t>(n) >= sizeof line) n = sizeof line - 1;
  ::syscall(SYS_write, fd, line, static_cast<size_t>(n));
}

// Reads and writes are logged per run of calls, not per call: a line when the
// descriptor or the direction changes, so a 60 MiB job stays a short log.
std::atomic<long> g_lastIo{-1};

void LogIo(const char* op, long direction, int fd, const char* path) {
  const long key = fd * 2L + direction;
  if (g_lastIo.exchange(key) != key) Log(op, path);
}

void LogOther(const char* op, const char* path, const char* path2 = nullptr) {
  g_lastIo = -1;
  Log(op, path, path2);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Common body of the read calls; nullopt-like -2 means "go on to the real call".
ssize_t BeforeRead(int fd) {
  char path[PATH_MAX];
  if (!PathOf(fd, path, sizeof path)) return -2;
  LogIo("read", 0, fd, path);
  return ShouldFail(Op::Read, path) ? Fail() : -2;
}

// Common body of the write calls: -2 to go on, -3 to go on with half the count.
ssize_t BeforeWrite(int fd) {
  char path[PATH_MAX];
  if (!PathOf(fd, path, sizeof path)) return -2;
  LogIo("write", 1, fd, path);
  if (!ShouldFail(Op::Write, path)) return -2;
  // A short write is no error: the caller must come back for the rest.
  return Settings().op == Op::ShortWrite ? -3 : Fail();
}

size_t Half(size_t count) { return count > 1 ? count / 2 : count; }

int BeforeSync(int fd, const char* name, Op op) {
  char path[PATH_MAX];
  if (!PathOf(fd, path, sizeof path)) return 0;
  LogOther(name, path);
  return ShouldFail(op, path) ? Fail() : 0;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t early = BeforeRead(fd);
  return early != -2 ? early : real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  const ssize_t early = BeforeRead(fd);
  return early != -2 ? early : real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  const ssize_t early = BeforeRead(fd);
  return early != -2 ? early : real(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const ssize_t early = BeforeWrite(fd);
  if (early == -3) return real(fd, buffer, Half(count));
  return early != -2 ? early : real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t early = BeforeWrite(fd);
  if (early == -3) return real(fd, buffer, Half(count), offset);
  return early != -2 ? early : real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  const ssize_t early = BeforeWrite(fd);
  if (early == -3) return real(fd, buffer, Half(count), offset);
  return early != -2 ? early : real(fd, buffer, count, offset);
}

int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  return BeforeSync(fd, "fdatasync", Op::Fdatasync) != 0 ? -1 : real(fd);
}

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  return BeforeSync(fd, "fsync", Op::Fsync) != 0 ? -1 : real(fd);
}

int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  char path[PATH_MAX];
  if (PathOf(fd, path, sizeof path)) {
    LogOther("close", path);
    if (ShouldFail(Op::Close, path)) {
      real(fd);
      return Fail();
    }
  }
  return real(fd);
}

int rename(const char* from, const char* to) noexcept {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  LogOther("rename", from, to);
  return ShouldFail(Op::Rename, from, to) ? Fail() : real(from, to);
}

int unlink(const char* path) noexcept {
  static const auto real = Next<int (*)(const char*)>("unlink");
  LogOther("unlink", path);
  return ShouldFail(Op::Unlink, path) ? Fail() : real(path);
}

int chmod(const char* path, mode_t mode) noexcept {
  static const auto real = Next<int (*)(const char*, mode_t)>("chmod");
  LogOther("chmod", path);
  return real(path, mode);
}

}  // extern "C"
