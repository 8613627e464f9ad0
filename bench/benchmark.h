// The benchmark run without windows: the preparation (identification, disk
// information, report head, error log, scratch source, key, channels), the
// worker that times the ordinary encryption run, and the clean-up. The desktop
// program and the command line drive it through CJobHost and a cancel event.
//
// Order of events: StartBenchmark prepares and starts the worker; the worker
// posts progress (WM_JOBPROGRESS) and, as its last message, WM_WORKDONE with
// the run's result in lParam. After a cancel (-1) the worker has removed the
// scratch files itself and the log stays. After any other result the report
// carries the speed line; the front end shows it and then calls
// FinishBenchmark, which removes the log and the scratch files. The worker
// never waits for the front end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cipher/cancel_event.h"
#include "cipher/host.h"
#include "disk.h"
#include "processor.h"

namespace lw {

// 10^9 bits, so 1000 / elapsed milliseconds is the speed in Gbps.
constexpr uint64_t kBenchFileSize = 125'000'000;
// Any fixed key serves; the speed does not depend on it.
inline constexpr uint8_t kBenchKey[16] = {0x4c, 0x6f, 0x63, 0x6b, 0x77, 0x65, 0x61, 0x76,
                                          0x65, 0x20, 0x62, 0x65, 0x6e, 0x63, 0x68, 0x21};

// The worker's last message: wParam 0, lParam the run's StreamResult.
constexpr uint32_t WM_WORKDONE = WM_USER + 0x74;

inline constexpr char kBenchSourceName[] = "Lockweav.out";
inline constexpr char kBenchResultName[] = "Lockweav.inp";
inline constexpr char kBenchLogName[] = "LWErrLog.txt";

// 1 from the start of a run until its clean-up (after a cancel, until the
// worker has removed its files).
extern std::atomic<uint8_t> g_benchmarkRunning;

// The worker thread of one run. Destroying it stops a run still in progress
// through the cancel event and waits for the worker, which never waits for
// anyone, so the wait is at most one work buffer long.
class CBenchThread {
 public:
  CBenchThread(CCancelEvent& cancel, std::function<void()> body);
  ~CBenchThread();
  CBenchThread(const CBenchThread&) = delete;
  CBenchThread& operator=(const CBenchThread&) = delete;

  bool Ended() const { return m_ended.load(); }
  void Join();

 private:
  CCancelEvent& m_cancel;
  std::atomic<bool> m_ended{false};
  std::thread m_thread;
};

// What a front end keeps for the benchmark (the main window's members). All of
// it must outlive the worker.
struct BenchmarkParts {
  CJobHost& host;
  CCancelEvent& cancel;
  ProcessorInfo& cpuInfo;
  CClusterSize& clusterSize;
  std::string& benchDir;  // ends in '/', or empty for the current directory
  std::u16string& report;
  std::unique_ptr<CBenchThread>& thread;
};

struct BenchmarkOptions {
  uint64_t scratchSize = kBenchFileSize;
  std::string directory;  // empty: BenchDirectory()
};

// The question a front end asks before a run; it starts only on OK.
MessageBoxSpec BenchmarkPrompt();

// Prepares the run and starts its worker. False when it ended early (also
// when the block path forced through the environment cannot run); the
// failure has been shown through host.Ask.
bool StartBenchmark(const BenchmarkParts& parts, const BenchmarkOptions& options = {});

// The worker: times the encryption of the scratch source and posts WM_WORKDONE.
void BenchmarkThreadProc(CJobHost& host, CCancelEvent& cancel, const std::string& benchDir,
                         std::u16string& report);

// After the report was shown: removes the log and both scratch files.
void FinishBenchmark(const std::string& benchDir);

}  // namespace lw
