/*
 * Runs the CLI binary as a forked child under limits chosen by a CliLaunch. Prepare builds every
 * argument and environment string before fork. ExecChild then only redirects descriptors, changes
 * directory, sets the file-size limit, drops capabilities and calls execve. SpawnCli returns the
 * child's pid for WaitCli to reap, while RunCli also collects the child's stderr through a pipe
 * before reaping it.
 */
#include "cli_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lw::test {

namespace {

// Everything the child needs is built before fork: after fork only
// async-signal-safe calls are made.
struct Prepared {
  std::vector<std::string> argStore;
  std::vector<std::string> envStore;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

Prepared Prepare(const CliLaunch& launch) {
  Prepared p;
  p.argStore.push_back(LW_CLI_PATH);
  p.argStore.insert(p.argStore.end(), launch.args.begin(), launch.args.end());
  std::string asanOptions;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Inherited ASAN_OPTIONS is held back so the shim's option can be appended to it, and an
    // inherited LD_PRELOAD is dropped; 13 is the length of "ASAN_OPTIONS=".
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      asanOptions = entry.substr(13);
    } else if (entry.rfind("LD_PRELOAD=", 0) != 0) {
      p.envStore.push_back(entry);
    }
  }
  if (launch.preloadFaultShim) {
    p.envStore.push_back(std::string("LD_PRELOAD=") + LW_FAULT_SHIM_PATH);
    // A sanitizer runtime wants to be loaded first; the shim forwards to it.
    asanOptions += (asanOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  }
  if (!asanOptions.empty()) p.envStore.push_back("ASAN_OPTIONS=" + asanOptions);
  // The launch's extra entries come after everything built above.
  p.envStore.insert(p.envStore.end(), launch.env.begin(), launch.env.end());
  // These pointers point into argStore and envStore, which must not grow after this point.
  for (auto& a : p.argStore) p.argv.push_back(a.data());
  p.argv.push_back(nullptr);
  for (auto& e : p.envStore) p.envp.push_back(e.data());
  p.envp.push_back(nullptr);
  return p;
}

[[noreturn]] void ExecChild(const CliLaunch& launch, Prepared& p, int errFd) {
  const int devNull = ::open("/dev/null", O_RDWR);
  ::dup2(devNull, 0);
  ::dup2(devNull, 1);
  ::dup2(errFd >= 0 ? errFd : devNull, 2);
  // Exit code 126 marks setup failures in the child, and 127 marks a failed execve.
  if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0) _exit(126);
  if (launch.fileSizeLimit != RLIM_INFINITY) {
    // Ignored, the signal turns into EFBIG from write(2); the disposition survives exec.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (launch.obeyPermissions) {
    // Out of the bounding set, these stay gone for root across exec.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      // Only a failure as root ends the child with kCannotObey; for other users a failed drop does
      // not stop the launch.
      if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && ::geteuid() == 0) _exit(kCannotObey);
    }
  }
  ::execve(p.argv[0], p.argv.data(), p.envp.data());
  _exit(127);
}

}  // namespace

pid_t SpawnCli(const CliLaunch& launch, int errFd) {
  Prepared p = Prepare(launch);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(launch, p, errFd);
  return pid;
}

CliOutcome WaitCli(pid_t pid) {
  CliOutcome outcome;
  int status = 0;
  // The wait is retried when interrupted by a signal, so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // With a normal exit, signal stays 0; after a signal, exitStatus stays -1.
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

CliOutcome RunCli(const CliLaunch& launch) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = SpawnCli(launch, pipeFds[1]);
  ::close(pipeFds[1]);
  std::string err;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // End of file or any error other than EINTR ends the collection.
    if (got <= 0) break;
    err.append(chunk, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  CliOutcome outcome = WaitCli(pid);
  outcome.err = std::move(err);
  return outcome;
}

}  // namespace lw::test
