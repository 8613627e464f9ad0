// Runs the built lockweave-cli as a child process: arguments, a working
// directory, standard input from a pipe, standard output and error captured,
// and how it ended.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lw::test {

struct CliOptions {
  std::string input;       // written to the child's standard input, then closed
  std::string cwd;         // empty: the test's own
  bool stderrTerminal = false;  // standard error on a pseudo-terminal
};

struct CliRun {
  int status = -1;  // exit status; -1 when a signal ended the child
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, const CliOptions& options);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Signal(int signal) const;
  CliRun Wait();

 private:
  pid_t m_pid = -1;
  FILE* m_out = nullptr;
  FILE* m_err = nullptr;
  int m_terminal = -1;  // pseudo-terminal master
  int m_terminalSlave = -1;
};

CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options = {});

}  // namespace lw::test
