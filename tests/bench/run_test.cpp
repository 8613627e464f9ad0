/*
 * Runs real benchmarks through StartBenchmark with a recording host and checks the bench directory
 * at each post, the posted messages, the report, the log and cleanup by FinishBenchmark. The
 * fixture holds every part of a run and lends them by reference through Parts, so the worker
 * writes straight into its cpu, cluster, benchDir, report and thread. Each test joins the worker
 * before reading results. g_benchmarkRunning stays 1 from a successful start until
 * FinishBenchmark, or until a cancelled run ends or a start fails.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sys/stat.h>

#include "bench/benchmark.h"
#include "bench/disk.h"
#include "bench/report.h"
#include "bench/texts.h"
#include "cipher/cipher_core.h"
#include "cipher/texts.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"

namespace lw {
namespace {

using test::Post;
using Names = std::vector<std::string>;

// Sorted, as TempDir::List gives them.
const Names kAllThree = {kBenchLogName, kBenchResultName, kBenchSourceName};

// A recording front end that also lets a test act at each post, on the worker.
class HookedHost : public test::RecordingHost {
 public:
  // Called on the worker thread after the post is recorded, so what it sees is the state at that
  // post; shared vectors it fills are guarded by the test's mutex.
  std::function<void(uint32_t message, int64_t lParam)> onPost;
  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override {
    RecordingHost::PostMessage(message, wParam, lParam);
    if (onPost) onPost(message, lParam);
  }
};

int64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Expected result size: the source rounded down to a multiple of 16, plus 32, e.g. 1000 gives 992
// + 32 = 1024.
int64_t ContainerSize(uint64_t source) { return static_cast<int64_t>(source / 16 * 16 + 32); }

// Pairs bytes low byte first; an odd trailing byte adds '?' so a comparison with whole text fails.
std::u16string ReadUtf16Le(const std::string& path) {
  const test::Bytes bytes = test::ReadFile(path);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
  }
  if (bytes.size() % 2 != 0) text += u'?';
  return text;
}

constexpr char16_t kSpeedLabel[] = u"Encrypting speed: ";

class BenchmarkRun : public ::testing::Test {
 protected:
  BenchmarkParts Parts() { return {host, cancel, cpu, cluster, benchDir, report, thread}; }
  bool Start(uint64_t size) { return StartBenchmark(Parts(), {size, dir.path()}); }
  void WaitForWorker() {
    ASSERT_NE(thread, nullptr);
    thread->Join();
  }
  std::string File(const char* name) { return dir / name; }
  // Without a speed label find gives npos and the whole report is the head.
  std::u16string Head() const { return report.substr(0, report.find(kSpeedLabel)); }

  test::TempDir dir;
  HookedHost host;
  CCancelEvent cancel;
  ProcessorInfo cpu{};
  CClusterSize cluster;
  std::string benchDir;
  std::u16string report;
  // Members are destroyed in reverse order, so the thread goes before the host, cancel event and
  // directory that its worker uses.
  std::unique_ptr<CBenchThread> thread;  // last: it goes first
};

// A size of kBufferSize + 100 makes one full buffer, one progress post with lParam 1, then the
// WM_WORKDONE post. All three files exist at both posts, the source at its full size and, by the
// last post, the result at its container size.
TEST_F(BenchmarkRun, CompleteRunFilesDuringAndAfterTheReport) {
  const uint64_t size = kBufferSize + 100;  // one full buffer, one progress post
  std::mutex mutex;
  std::vector<Names> seen;
  std::vector<int64_t> sourceSizes, resultSizes;
  std::vector<uint8_t> running;
  host.onPost = [&](uint32_t, int64_t) {
    std::lock_guard lock(mutex);
    seen.push_back(dir.List());
    sourceSizes.push_back(SizeOf(File(kBenchSourceName)));
    resultSizes.push_back(SizeOf(File(kBenchResultName)));
    running.push_back(g_benchmarkRunning.load());
  };
  ASSERT_TRUE(Start(size));
  WaitForWorker();

  EXPECT_EQ(host.Posts(), (std::vector<Post>{{WM_JOBPROGRESS, 0, 1}, {WM_WORKDONE, 0, Done}}));
  EXPECT_TRUE(host.Boxes().empty());
  ASSERT_EQ(seen.size(), 2u);
  for (const Names& names : seen) EXPECT_EQ(names, kAllThree);
  EXPECT_EQ(sourceSizes, (std::vector<int64_t>{static_cast<int64_t>(size), static_cast<int64_t>(size)}));
  EXPECT_EQ(resultSizes.back(), ContainerSize(size));
  EXPECT_EQ(running, (std::vector<uint8_t>{1, 1}));

  // The report: the head the log holds, then the speed line.
  EXPECT_EQ(benchDir, dir.path() + "/");
  const std::u16string head = Head();
  ASSERT_LT(head.size(), report.size());
  EXPECT_TRUE(head.ends_with(u"\r\n---------------\r\n"));
  EXPECT_EQ(head.rfind(u"Lockweave Light 0.0.2\r\nCPU information\r\n  - name: ", 0), 0u);
  const std::string speedLine = Utf16To8(report.substr(head.size()));
  EXPECT_TRUE(std::regex_match(speedLine, std::regex(R"(Encrypting speed: (\d+\.\d{0,4}|0) Gbps)")))
      << speedLine;
  const test::Bytes log = test::ReadFile(File(kBenchLogName));
  ASSERT_GE(log.size(), 2u);
  // The first byte is the 'L' of the version line, not a byte-order mark.
  EXPECT_EQ(log[0], 'L') << "no byte-order mark";
  EXPECT_TRUE(ReadUtf16Le(File(kBenchLogName)) == head);

  // The disk lines describe the file system that holds the directory.
  const auto mount = MountOf(dir.path());
  ASSERT_TRUE(mount.has_value());
  // The drive probed is the mount point that holds the bench directory, not the directory itself.
  EXPECT_EQ(cluster.Drive(), mount->mountPoint);
  const std::string text = Utf16To8(head);
  EXPECT_NE(text.find("HDD information (drive " + mount->mountPoint + ") \r\n  - cluster size: " +
                      std::to_string(cluster.GetClusterSize()) + "\r\n  - file system: " +
                      mount->fsType + "\r\n---"),
            std::string::npos)
      << text;
  EXPECT_EQ(cpu.examined, kAllFeatures);

  // Still running until the report has been shown; then nothing is left.
  EXPECT_EQ(g_benchmarkRunning.load(), 1);
  FinishBenchmark(benchDir);
  EXPECT_TRUE(dir.List().empty());
  EXPECT_EQ(g_benchmarkRunning.load(), 0);
}

// Cancelling at the first progress post of a run with more buffers left ends with Cancelled:
// source and result are removed, the log stays, the report has no speed line and equals the log,
// and the running flag is cleared without FinishBenchmark.
TEST_F(BenchmarkRun, CancelRemovesTheScratchFilesAndKeepsTheLog) {
  host.onPost = [&](uint32_t message, int64_t) {
    if (message == WM_JOBPROGRESS) cancel.Set();
  };
  ASSERT_TRUE(Start(kBufferSize * 2 + 16));
  WaitForWorker();

  EXPECT_EQ(host.Posts(),
            (std::vector<Post>{{WM_JOBPROGRESS, 0, 1}, {WM_WORKDONE, 0, Cancelled}}));
  EXPECT_EQ(dir.List(), Names{kBenchLogName});
  EXPECT_EQ(report.find(kSpeedLabel), std::u16string::npos);
  EXPECT_TRUE(ReadUtf16Le(File(kBenchLogName)) == report);
  EXPECT_EQ(g_benchmarkRunning.load(), 0);
}

// 1000 bytes is less than one buffer, so only WM_WORKDONE is posted, and the hook reads the result
// size at that post. The version and speed labels each appear exactly once, so a second run
// replaces the report rather than adding to it.
TEST_F(BenchmarkRun, EveryRunReplacesTheReport) {
  for (int run = 0; run < 2; ++run) {
    int64_t resultSize = -1;
    host.onPost = [&](uint32_t, int64_t) { resultSize = SizeOf(File(kBenchResultName)); };
    ASSERT_TRUE(Start(1000));
    WaitForWorker();
    EXPECT_EQ(resultSize, ContainerSize(1000));
    const std::string text = Utf16To8(report);
    EXPECT_EQ(text.find("Lockweave Light"), text.rfind("Lockweave Light")) << text;
    EXPECT_EQ(text.find("Encrypting speed"), text.rfind("Encrypting speed")) << text;
    FinishBenchmark(benchDir);
    EXPECT_TRUE(dir.List().empty());
  }
  EXPECT_EQ(host.Posts(), (std::vector<Post>{{WM_WORKDONE, 0, Done}, {WM_WORKDONE, 0, Done}}));
}

// Neither case finishes, yet both still get a speed line. A directory in the result's place makes
// the run Refused with the create-failed notice and is left over; rmdir removes it before the next
// case. An empty source ends as EmptySource with no notice.
TEST_F(BenchmarkRun, RunsThatDoNotFinishStillReport) {
  const struct {
    const char* what;
    bool resultIsDirectory;
    uint64_t size;
    StreamResult result;
    std::vector<std::string> notified;
    Names leftOver;
  } kCases[] = {
      {"result cannot be created", true, 1000, Refused, {text::kCreateResultFailed},
       {kBenchResultName}},
      {"empty source", false, 0, EmptySource, {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    host.Clear();
    if (c.resultIsDirectory) {
      ASSERT_EQ(::mkdir(File(kBenchResultName).c_str(), 0700), 0);
    }
    ASSERT_TRUE(Start(c.size));
    WaitForWorker();
    EXPECT_EQ(host.Posts(), (std::vector<Post>{{WM_WORKDONE, 0, c.result}}));
    EXPECT_EQ(host.Texts(), c.notified);
    EXPECT_NE(report.find(kSpeedLabel), std::u16string::npos);
    FinishBenchmark(benchDir);
    EXPECT_EQ(dir.List(), c.leftOver);
    ::rmdir(File(kBenchResultName).c_str());
  }
}

// A directory in the source's place makes StartBenchmark fail before any worker exists: one error
// box, asked with no owner. The log written earlier stays and equals the report, and the running
// flag is back to 0.
TEST_F(BenchmarkRun, SourceThatCannotBeMadeStopsBeforeTheWorker) {
  ASSERT_EQ(::mkdir(File(kBenchSourceName).c_str(), 0700), 0);
  EXPECT_FALSE(Start(1000));
  EXPECT_EQ(thread, nullptr);
  const auto boxes = host.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].asked);
  EXPECT_EQ(boxes[0].spec.text, text::kBenchSourceFailed);
  EXPECT_EQ(boxes[0].spec.caption, text::kCaptionError);
  EXPECT_EQ(boxes[0].spec.icon, BoxIcon::Error);
  EXPECT_EQ(boxes[0].spec.owner, BoxOwner::None);
  // The log was written before and stays, holding the system information.
  EXPECT_EQ(dir.List(), (Names{kBenchLogName, kBenchSourceName}));
  EXPECT_TRUE(ReadUtf16Le(File(kBenchLogName)) == report);
  EXPECT_EQ(g_benchmarkRunning.load(), 0);
}

}  // namespace
}  // namespace lw
