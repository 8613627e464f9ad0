// lockweave-cli: the encryption and decryption jobs, and password-file
// generation, on the command line, through the same job core as the desktop.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench_command.h"
#include "cipher/secure_wipe.h"
#include "cli_host.h"
#include "jobs/job.h"
#include "jobs/password.h"
#include "terminal.h"
#include "update_command.h"
#include "utf.h"

namespace {

using namespace lw;

// Parses a subcommand and runs it. Encrypt and decrypt parse options, make paths absolute, take
// the password from a file or from the terminal, start a job with a terminal host, wait for its
// worker and map its final state to an exit status. A SIGINT handler sets a flag and, once a job
// has started, its cancel event, so Ctrl-C at a prompt, during start or during the run each ends
// with status 130. Typed passwords are wiped once the job has been started or refused.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// 130 is the shell's 128 plus SIGINT's number 2, the status of a program ended by Ctrl-C.
constexpr int kExitInterrupted = 130;

constexpr const char kUsage[] =
    "Usage:\n"
    "  lockweave-cli encrypt SOURCE [RESULT] [--password-file FILE] [--delete-source] [--force]\n"
    "  lockweave-cli decrypt SOURCE [RESULT] [--password-file FILE] [--delete-source] [--force]\n"
    "  lockweave-cli genkey FILE [--force]\n"
    "  lockweave-cli benchmark\n"
    "  lockweave-cli check-update\n"
    "  lockweave-cli --help | --version\n"
    "\n"
    "Without RESULT, or with RESULT equal to SOURCE, the file is replaced in place.\n"
    "Without --password-file the password is read from the terminal (echo off),\n"
    "or as one line from standard input when that is not a terminal.\n"
    "--force answers yes to overwriting an existing RESULT (or FILE for genkey).\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 130 interrupted.\n";

volatile std::sig_atomic_t g_interrupted = 0;
// Points at a running job's cancel event only between a successful start and the worker's end, so
// the handler never sets an event whose job is gone.
CCancelEvent* volatile g_cancelOnInterrupt = nullptr;

void OnInterrupt(int) {
  g_interrupted = 1;
  if (CCancelEvent* cancel = g_cancelOnInterrupt) cancel->Set();
}

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a prompt's read returns on Ctrl-C
  sigaction(SIGINT, &action, nullptr);
}

int Usage(const char* problem) {
  // With a null problem only the usage text is printed.
  if (problem != nullptr) std::fprintf(stderr, "lockweave-cli: %s\n", problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// Relative names on the command line are meant against the current directory.
std::string Absolute(const std::string& path) {
  // An empty or already absolute path is returned unchanged.
  if (path.empty() || path.front() == '/') return path;
  std::vector<char> directory(4096);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles from 4096; any
  // other error gives the path back relative.
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return path;
    directory.resize(directory.size() * 2);
  }
  std::string base(directory.data());
  // The root directory already ends in a slash, so "/" and "a" give "/a", not "//a".
  if (base.back() != '/') base += '/';
  return base + path;
}

struct Options {
  std::vector<std::string> positional;
  std::string passwordFile;
  bool deleteSource = false;
  bool force = false;
};

bool ParseOptions(int argc, char** argv, bool allowJobOptions, Options& options,
                  std::string& problem) {
  // Starts at 2 because argv[1] is the command.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--force") {
      options.force = true;
    } else if (allowJobOptions && arg == "--delete-source") {
      options.deleteSource = true;
    } else if (allowJobOptions && arg == "--password-file") {
      if (i + 1 >= argc) {
        problem = "--password-file needs a FILE";
        return false;
      }
      // The next argument is taken as the file even if it starts with a dash.
      options.passwordFile = argv[++i];
    } else if (arg == "--") {
      // Everything after "--" is positional, so a file name starting with a dash can be given.
      for (++i; i < argc; ++i) options.positional.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg.front() == '-') {
      problem = "unknown option " + arg;
      return false;
    } else {
      options.positional.push_back(arg);
    }
  }
  return true;
}

// Reads the typed password (twice when encrypting on a terminal) into fields.
int ReadTypedPassword(bool encrypting, JobFields& fields) {
  // Returns an exit status; out is filled only when it returns kExitOk.
  const auto readOne = [](const char* prompt, std::u16string& out) {
    std::string line;
    const ReadStatus status = ReadSecretLine(prompt, line);
    if (status == ReadStatus::Interrupted) return kExitInterrupted;
    if (status == ReadStatus::Failed) {
      std::fprintf(stderr, "lockweave-cli: cannot read the password\n");
      return kExitFailed;
    }
    auto converted = Utf8ToUtf16(line);
    // The UTF-8 copy is wiped right after conversion, whether conversion succeeded or not.
    SecureWipe(line.data(), line.size());
    if (!converted) {
      std::fprintf(stderr, "lockweave-cli: the password is not valid UTF-8\n");
      return kExitFailed;
    }
    // The limit counts UTF-16 units, so a character beyond U+FFFF uses two of them.
    if (converted->size() > kMaxPasswordLength) {
      SecureWipe(converted->data(), converted->size() * sizeof(char16_t));
      // The desktop field holds 16 characters; a longer password must not lose its tail quietly.
      std::fprintf(stderr, "lockweave-cli: the password is longer than %zu characters\n",
                   kMaxPasswordLength);
      return kExitFailed;
    }
    out = std::move(*converted);
    return kExitOk;
  };
  int status = readOne("Пароль: ", fields.password);
  if (status != kExitOk || !encrypting) return status;
  // Input that is not a terminal gives one line only, so the confirmation is a copy of the
  // password.
  if (!StdinIsTerminal()) {
    fields.confirmation = fields.password;
    return kExitOk;
  }
  return readOne("Подтверждение пароля: ", fields.confirmation);
}

void WipeFields(JobFields& fields) {
  // Wipes the characters in place; the strings keep their sizes.
  SecureWipe(fields.password.data(), fields.password.size() * sizeof(char16_t));
  SecureWipe(fields.confirmation.data(), fields.confirmation.size() * sizeof(char16_t));
}

int RunJob(JobKind kind, int argc, char** argv) {
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, true, options, problem)) return Usage(problem.c_str());
  // One or two positionals: SOURCE and an optional RESULT.
  if (options.positional.empty() || options.positional.size() > 2) {
    return Usage("expected SOURCE and an optional RESULT");
  }
  const bool encrypting = kind == JobKind::Encryption;
  JobFields fields;
  fields.sourcePath = Absolute(options.positional[0]);
  if (options.positional.size() == 2) fields.resultPath = Absolute(options.positional[1]);
  fields.deleteSource = options.deleteSource;
  // Installed before any prompt, so Ctrl-C while typing makes the read return interrupted and the
  // run exit with 130.
  InstallInterruptHandler();
  if (!options.passwordFile.empty()) {
    fields.mode = PasswordMode::File;
    fields.passwordFilePath = Absolute(options.passwordFile);
  } else if (const int status = ReadTypedPassword(encrypting, fields); status != kExitOk) {
    // The password may already be read when its confirmation fails, so both fields are wiped.
    WipeFields(fields);
    return status;
  }

  CCliHost host(encrypting ? "Шифрование" : "Дешифрование", options.force);
  CJob job(kind, host);
  const bool started = job.Start(fields);
  // Wiped once Start returns, whether or not the job started.
  WipeFields(fields);
  if (!started) return g_interrupted ? kExitInterrupted : kExitFailed;
  g_cancelOnInterrupt = &job.m_cancelEvent;
  // Catches a Ctrl-C that came between Start and registering the event above.
  if (g_interrupted) job.m_cancelEvent.Set();
  job.WaitForWorker();
  g_cancelOnInterrupt = nullptr;
  // Only the done state is success; any other final state is interrupted if Ctrl-C was seen, else
  // failed.
  if (host.FinalState() == kJobDone) return kExitOk;
  return g_interrupted ? kExitInterrupted : kExitFailed;
}

int RunGenkey(int argc, char** argv) {
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, false, options, problem)) return Usage(problem.c_str());
  if (options.positional.size() != 1) return Usage("expected FILE");
  const std::string path = Absolute(options.positional[0]);
  struct stat info {};
  // lstat also sees a symbolic link, even a dangling one, as an existing FILE that needs --force.
  if (!options.force && ::lstat(path.c_str(), &info) == 0) {
    std::fprintf(stderr, "lockweave-cli: %s already exists (use --force to overwrite)\n",
                 path.c_str());
    return kExitFailed;
  }
  // No progress label; force is passed on so the host answers an overwrite question with yes.
  CCliHost host("", options.force);
  return GeneratePasswordFile(path, host) ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    // LOCKWEAVE_VERSION is a macro supplied when the program is built.
    std::puts(LOCKWEAVE_VERSION);
    return kExitOk;
  }
  if (command == "encrypt") return RunJob(JobKind::Encryption, argc, argv);
  if (command == "decrypt") return RunJob(JobKind::Decryption, argc, argv);
  if (command == "genkey") return RunGenkey(argc, argv);
  if (command == "benchmark") return RunBenchmark(argc, argv);
  if (command == "check-update") return RunCheckUpdate(argc, argv);
  return Usage(("unknown command " + command).c_str());
}
