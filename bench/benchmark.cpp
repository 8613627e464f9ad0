#include "benchmark.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "bench_dir.h"
#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/texts.h"
#include "cipher/tick.h"
#include "report.h"
#include "texts.h"

namespace lw {

std::atomic<uint8_t> g_benchmarkRunning{0};

namespace {

constexpr mode_t kCreateMode = 0666;  // narrowed by the user's umask

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// A new file of the given size made by extending it; nothing is written, so
// it reads as zeros. The lock keeps a second run from emptying a source in use.
enum class ScratchOutcome { Made, CannotCreate, CannotExtend };

ScratchOutcome MakeScratchSource(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kCreateMode);
  if (fd < 0) return ScratchOutcome::CannotCreate;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return ScratchOutcome::CannotCreate;
  }
  const bool extended =
      ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  const bool closed = ::close(fd) == 0;
  if (!extended || !closed) {
    ::unlink(path.c_str());
    return ScratchOutcome::CannotExtend;
  }
  return ScratchOutcome::Made;
}

void ShowFailure(CJobHost& host, const char* message, BoxOwner owner) {
  host.Ask({message, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok, owner});
}

}  // namespace

CBenchThread::CBenchThread(CCancelEvent& cancel, std::function<void()> body)
    : m_cancel(cancel), m_thread([this, body = std::move(body)] {
        body();
        m_ended = true;
      }) {}

CBenchThread::~CBenchThread() {
  if (!m_ended.load()) m_cancel.Set();
  Join();
}

void CBenchThread::Join() {
  if (m_thread.joinable()) m_thread.join();
}

MessageBoxSpec BenchmarkPrompt() {
  return {text::kBenchPrompt, text::kBenchCaption, BoxIcon::Information, BoxButtons::OkCancel,
          BoxOwner::MainWindow};
}

bool StartBenchmark(const BenchmarkParts& parts, const BenchmarkOptions& options) {
  // A forced block path that cannot run would be timed as nothing: say so
  // before any file is made.
  if (const char* refusal = BlockPathRefusal()) {
    ShowFailure(parts.host, refusal, BoxOwner::MainWindow);
    return false;
  }
  // The worker of an earlier run must be gone before its files and the shared
  // channels are touched again (a cancelled one may still finish its buffer).
  parts.thread.reset();

  parts.cpuInfo = ProcessorInfo{};
  IdentifyProcessor(&parts.cpuInfo);

  const std::string dir =
      options.directory.empty() ? BenchDirectory() : WithSlash(options.directory);
  parts.benchDir = dir;
  const std::string where = dir.empty() ? "." : dir;

  // The "drive": the mount point of the file system that holds the files.
  // Without mountinfo the directory itself still tells the block size.
  const std::optional<MountEntry> mount = MountOf(where);
  std::string driveRoot;
  for (const std::string& candidate :
       {mount ? mount->mountPoint : std::string(), Canonical(where), std::string(1, '/')}) {
    if (parts.clusterSize.SetDrive(candidate)) {
      driveRoot = candidate;
      break;
    }
  }
  const std::string fileSystem = mount ? mount->fsType : std::string();

  BuildReportHead(parts.report, parts.cpuInfo, Utf8To16(driveRoot),
                  parts.clusterSize.GetClusterSize(), Utf8To16(fileSystem));
  WriteErrorLog(dir + kBenchLogName, parts.report);  // a log that cannot be written is no reason to stop

  const std::string source = dir + kBenchSourceName;
  switch (MakeScratchSource(source, options.scratchSize)) {
    case ScratchOutcome::Made:
      break;
    case ScratchOutcome::CannotCreate:
    case ScratchOutcome::CannotExtend:
      ShowFailure(parts.host, text::kBenchSourceFailed, BoxOwner::None);
      return false;
  }

  uint8_t key[sizeof kBenchKey];
  std::copy(std::begin(kBenchKey), std::end(kBenchKey), key);
  g_cipherCore.ExpandEncryptKey(key);

  if (!g_sourceChannel.OpenNamed(source, OPEN_EXISTING)) {
    ShowFailure(parts.host, text::kBenchSourceFailed, BoxOwner::MainWindow);
    return false;
  }
  g_resultChannel.SetPath(dir + kBenchResultName);
  parts.cancel.Reset();

  // Raised here as well as by the worker, so nothing can slip in before it runs.
  g_benchmarkRunning = 1;
  try {
    parts.thread = std::make_unique<CBenchThread>(
        parts.cancel, [&host = parts.host, &cancel = parts.cancel, &benchDir = parts.benchDir,
                       &report = parts.report] {
          BenchmarkThreadProc(host, cancel, benchDir, report);
        });
  } catch (const std::system_error&) {
    g_benchmarkRunning = 0;
    g_sourceChannel.Close(parts.host);
    ShowFailure(parts.host, text::kBenchWorkerFailed, BoxOwner::MainWindow);
    return false;
  }
  return true;
}

void BenchmarkThreadProc(CJobHost& host, CCancelEvent& cancel, const std::string& benchDir,
                         std::u16string& report) {
  g_benchmarkRunning = 1;
  g_sourceChannel.ComputeProgressStep();
  const BlockPath path = ActiveBlockPath();
  const uint32_t started = GetTickCount();
  const StreamResult result =
      g_cipherCore.EncryptStreamOn(path, host, cancel, g_resultChannel, g_sourceChannel);
  const uint32_t elapsed = GetTickCount() - started;  // unsigned: a wrap cancels out
  g_resultChannel.Close(host);
  g_sourceChannel.Close(host);
  if (result == Cancelled) {
    ::unlink((benchDir + kBenchSourceName).c_str());
    ::unlink((benchDir + kBenchResultName).c_str());
    g_benchmarkRunning = 0;
    host.PostMessage(WM_WORKDONE, 0, result);
    return;
  }
  // Every other result counts as a completed run; failures have been reported.
  AppendSpeedLine(report, elapsed);
  host.PostMessage(WM_WORKDONE, 0, result);
}

void FinishBenchmark(const std::string& benchDir) {
  ::unlink((benchDir + kBenchLogName).c_str());
  ::unlink((benchDir + kBenchSourceName).c_str());
  ::unlink((benchDir + kBenchResultName).c_str());
  g_benchmarkRunning = 0;
}

}  // namespace lw
