// Runs lockweave-cli as a child process under the limits a real machine
// imposes: a file-size limit (with SIGXFSZ ignored, so writes fail with
// EFBIG), no power to override file permissions, the fault-injecting preload
// library, extra environment. Whole-program runs see what a user sees: the
// exit status and what the program printed on stderr.
#pragma once

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace lw::test {

struct CliLaunch {
  std::vector<std::string> args{};  // after the program name
  std::vector<std::string> env{};   // extra NAME=VALUE entries
  std::string workingDirectory{};   // empty: the test's own
  rlim_t fileSizeLimit = RLIM_INFINITY;
  // Drop the capabilities that let root ignore permission bits, so a
  // read-only directory is read-only for the child too.
  bool obeyPermissions = false;
  bool preloadFaultShim = false;
};

// The child's exit status when it could not give up root's override.
constexpr int kCannotObey = 125;

struct CliOutcome {
  int exitStatus = -1;  // the exit code, or -1 when a signal ended the child
  int signal = 0;
  std::string err;
};

// Starts the child with stdin, stdout and stderr on /dev/null (stderr to
// errFd when it is not -1). Returns its pid.
pid_t SpawnCli(const CliLaunch& launch, int errFd = -1);

// Runs the child to its end and collects its stderr.
CliOutcome RunCli(const CliLaunch& launch);

// Waits for a child started by SpawnCli.
CliOutcome WaitCli(pid_t pid);

}  // namespace lw::test
