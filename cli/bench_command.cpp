// lockweave-cli benchmark: the desktop's benchmark without dialogs. There is
// no prompt; Ctrl-C cancels as the wait dialog's Cancel does; the report goes
// to standard output and the files are cleaned up as after the results dialog.
#include "bench_command.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "bench/benchmark.h"
#include "bench/report.h"
#include "cipher/stream_result.h"
#include "cli_host.h"
#include "jobs/job.h"

namespace lw {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;
constexpr int64_t kNoResult = INT64_MIN;

volatile std::sig_atomic_t g_benchInterrupted = 0;
CCancelEvent* volatile g_benchCancel = nullptr;

void OnBenchInterrupt(int) {
  g_benchInterrupted = 1;
  if (CCancelEvent* cancel = g_benchCancel) cancel->Set();
}

// The terminal front end, which also keeps the worker's final result and ends
// its progress line the way a finished job does.
class CBenchCliHost final : public CJobHost {
 public:
  CBenchCliHost() : m_terminal("Benchmark", false) {}

  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override {
    if (message != WM_WORKDONE) return m_terminal.PostMessage(message, wParam, lParam);
    m_result = lParam;
    m_terminal.PostMessage(WM_JOBSTATE, 0, lParam == Done ? kJobDone : kJobEnded);
  }
  void ResetProgress() override { m_terminal.ResetProgress(); }
  void Notify(const MessageBoxSpec& box) override { m_terminal.Notify(box); }
  BoxAnswer Ask(const MessageBoxSpec& box) override { return m_terminal.Ask(box); }

  int64_t Result() const { return m_result.load(); }

 private:
  CCliHost m_terminal;
  std::atomic<int64_t> m_result{kNoResult};
};

// The report's CR LF line breaks become the terminal's.
std::string ForTerminal(const std::u16string& report) {
  std::string text = Utf16To8(report);
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines + "\n";
}

}  // namespace

int RunBenchmark(int argc, char** argv) {
  (void)argv;
  if (argc > 2) {
    std::fputs("lockweave-cli: benchmark takes no arguments\n", stderr);
    return kExitUsage;
  }
  // Ctrl-C, and a terminal or system asking the program to end, cancel the
  // run, so that its 250 MB of scratch files are never left behind; a reader
  // that goes away early makes the report's write fail, not the clean-up.
  struct sigaction action {};
  action.sa_handler = OnBenchInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  CBenchCliHost host;
  CCancelEvent cancel;
  ProcessorInfo cpuInfo{};
  CClusterSize clusterSize;
  std::string benchDir;
  std::u16string report;
  std::unique_ptr<CBenchThread> thread;
  if (!StartBenchmark({host, cancel, cpuInfo, clusterSize, benchDir, report, thread})) {
    return g_benchInterrupted ? kExitInterrupted : kExitFailed;
  }
  g_benchCancel = &cancel;
  if (g_benchInterrupted) cancel.Set();  // Ctrl-C during the preparation
  thread->Join();
  g_benchCancel = nullptr;

  const int64_t result = host.Result();
  if (result == Cancelled) return kExitInterrupted;
  std::fputs(ForTerminal(report).c_str(), stdout);
  std::fflush(stdout);
  FinishBenchmark(benchDir);
  return result == Done ? kExitOk : kExitFailed;
}

}  // namespace lw
