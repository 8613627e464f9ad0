/*
 * Runs the tool as a forked child: the constructor fills a pipe with the whole input, points
 * standard output and error at anonymous temporary files (or standard error at a pseudo-terminal
 * slave) and execs; Wait reaps the child and reads the captures back. Wait is meant to run once,
 * and the destructor kills and reaps only a child never waited for.
 */
#include "cli_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace lw::test {

namespace {

// The child wrote through a shared file offset that is left at the end, so the file is rewound
// before reading; a null file gives an empty string.
std::string ReadAll(FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  std::rewind(file);
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

// The parent still holds the slave open, so a blocking read would never see end of file; with the
// master non-blocking, the loop stops once buffered output is drained.
std::string DrainTerminal(int master) {
  std::string text;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(master, chunk, sizeof chunk)) > 0) text.append(chunk, got);
  return text;
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const CliOptions& options) {
  // Close-on-exec keeps every descriptor made here out of the exec'd tool except through the dup2
  // copies on 0, 1 and 2, which do not carry the flag.
  m_out = std::tmpfile();
  m_err = std::tmpfile();
  int input[2];
  if (m_out == nullptr || m_err == nullptr || ::pipe2(input, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot prepare the child's files");
  }
  ::fcntl(::fileno(m_out), F_SETFD, FD_CLOEXEC);
  ::fcntl(::fileno(m_err), F_SETFD, FD_CLOEXEC);
  if (options.stderrTerminal) {
    m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    m_terminalSlave = ::open(::ptsname(m_terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminalSlave < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  }
  std::vector<char*> argv;
  std::string program = LW_CLI_PATH;
  argv.push_back(program.data());
  // execv needs mutable char pointers, so the arguments are copied; the copies live on in the
  // child's copy of memory until exec.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Written before the child exists: it may end without reading, and a small
  // input fits the pipe.
  if (::write(input[1], options.input.data(), options.input.size()) !=
      static_cast<ssize_t>(options.input.size())) {
    throw std::runtime_error("input too large for the pipe");
  }

  m_pid = ::fork();
  if (m_pid < 0) throw std::runtime_error("fork failed");
  if (m_pid == 0) {
    // A failed chdir exits with 127, the same code as a failed exec.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(127);
    // Whatever the test runner inherited, the tool starts with the usual signals.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(input[0], 0);
    ::dup2(::fileno(m_out), 1);
    ::dup2(options.stderrTerminal ? m_terminalSlave : ::fileno(m_err), 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(input[1]);
}

CliProcess::~CliProcess() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  if (m_out != nullptr) std::fclose(m_out);
  if (m_err != nullptr) std::fclose(m_err);
  if (m_terminalSlave >= 0) ::close(m_terminalSlave);
  if (m_terminal >= 0) ::close(m_terminal);
}

void CliProcess::Signal(int signal) const { ::kill(m_pid, signal); }

CliRun CliProcess::Wait() {
  CliRun run;
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Cleared so the destructor does not signal a pid that was already reaped.
  m_pid = -1;
  if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  run.out = ReadAll(m_out);
  run.err = m_terminal >= 0 ? DrainTerminal(m_terminal) : ReadAll(m_err);
  return run;
}

CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options) {
  CliProcess process(args, options);
  return process.Wait();
}

}  // namespace lw::test
