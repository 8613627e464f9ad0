// How an in-place job finishes on disk, seen from outside the program: the
// order of the calls that make the result durable, the permissions of the
// temporary file and of the result, short writes, and what happens when the
// source's name changes under a running job. The preloaded fault library
// logs the file calls, or holds the run at a chosen call so the test can act
// on the files at a known moment.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "cipher/cipher_core.h"
#include "cli_process.h"
#include "container_check.h"

namespace lw::test {
namespace {

constexpr size_t kSmall = 100'000;
constexpr size_t kMultiBuffer = kBufferSize + 4096 + 7;
constexpr char kCannotReplace[] = "Невозможно заменить исходный файл.";

struct LogLine {
  std::string op;
  std::string path;
  std::string path2;
};

std::vector<LogLine> ReadLog(const std::string& path) {
  std::vector<LogLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    LogLine line;
    fields >> line.op >> line.path >> line.path2;
    lines.push_back(line);
  }
  return lines;
}

// Index of the first (or last) line with op on path at or after from; -1 if none.
long Find(const std::vector<LogLine>& log, const std::string& op, const std::string& path,
          long from = 0, bool last = false) {
  long found = -1;
  for (long i = from; i < static_cast<long>(log.size()); ++i) {
    if (log[i].op == op && log[i].path == path) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

mode_t Mode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Waits for path to appear, unless the run ends first.
bool WaitForFile(const std::string& path, const std::future<CliOutcome>& running) {
  for (int i = 0; i < 60'000; ++i) {
    if (FileExists(path)) return true;
    if (running.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) return false;
  }
  return false;
}

class CliFinish : public ::testing::Test {
 protected:
  void SetUp() override {
    keyFile = dir / "key.pas";
    WriteKeyFile(keyFile);
    ::mkdir(sourceDir.c_str(), 0755);
  }

  const Bytes& Plain(size_t size) {
    auto found = plains.find(size);
    if (found == plains.end()) found = plains.emplace(size, RandomBytes(size, 11)).first;
    return found->second;
  }

  Bytes Container(size_t size) {
    const std::string made = dir / "made";
    WriteFile(made, Plain(size));
    const CliOutcome outcome = RunCli({.args = {"encrypt", made, "--password-file", keyFile}});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    Bytes container = ReadFile(made);
    std::remove(made.c_str());
    return container;
  }

  std::vector<std::string> JobArgs(bool encrypt, const std::string& result = "") const {
    std::vector<std::string> args = {encrypt ? "encrypt" : "decrypt", source};
    if (!result.empty()) args.push_back(result);
    args.insert(args.end(), {"--password-file", keyFile, "--force"});
    return args;
  }

  bool IsComplete(bool encrypt, const Bytes& file, size_t size) {
    return encrypt ? OpenContainer(file, FaultKey()) == std::optional<Bytes>(Plain(size))
                   : file == Plain(size);
  }

  // Runs the job held at the first matching call of op past `after`; `act`
  // runs while it is held. Returns what the program reported.
  CliOutcome RunHeld(CliLaunch launch, const std::string& op, const std::string& match,
                     long after, const std::function<void()>& act) {
    const std::string gate = dir / "gate";
    launch.preloadFaultShim = true;
    launch.env.insert(launch.env.end(),
                      {"LW_FAULT_OP=" + op, "LW_FAULT_MATCH=" + match,
                       "LW_FAULT_AFTER=" + std::to_string(after), "LW_FAULT_GATE=" + gate});
    auto running = std::async(std::launch::async, [launch] { return RunCli(launch); });
    if (!WaitForFile(gate + ".reached", running)) {
      const CliOutcome early = running.get();
      if (early.exitStatus != kCannotObey) ADD_FAILURE() << "the run never reached the gate";
      return early;
    }
    act();
    WriteFile(gate, {});
    return running.get();
  }

  TempDir dir;
  std::string keyFile;
  const std::string sourceDir = dir / "src";
  const std::string source = sourceDir + "/file";
  const std::string temporary = source + ".tmp0";
  std::map<size_t, Bytes> plains;
};

// Data written, synced and closed before the rename; the rename made durable
// by syncing the directory; the source itself never written.
TEST_F(CliFinish, InPlaceFinishSyncsClosesRenamesThenSyncsTheDirectory) {
  for (const bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
    WriteFile(source, encrypt ? Plain(kSmall) : Container(kSmall));
    const std::string log = dir / "calls.log";
    std::remove(log.c_str());
    const CliOutcome outcome = RunCli({.args = JobArgs(encrypt),
                                       .env = {"LW_FAULT_LOG=" + log},
                                       .preloadFaultShim = true});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    ASSERT_TRUE(IsComplete(encrypt, ReadFile(source), kSmall));

    const std::vector<LogLine> calls = ReadLog(log);
    const long lastWrite = Find(calls, "write", temporary, 0, true);
    const long sync = Find(calls, "fdatasync", temporary, lastWrite);
    const long close = Find(calls, "close", temporary, sync);
    long rename = -1;
    for (long i = close; close >= 0 && i < static_cast<long>(calls.size()); ++i) {
      if (calls[i].op == "rename" && calls[i].path == temporary && calls[i].path2 == source) {
        rename = i;
        break;
      }
    }
    const long directorySync = Find(calls, "fsync", sourceDir, rename);
    EXPECT_GE(lastWrite, 0);
    EXPECT_GT(sync, lastWrite) << "no sync of the temporary file after its last write";
    EXPECT_GT(close, sync);
    EXPECT_GT(rename, close) << "the temporary file was not renamed after it was closed";
    EXPECT_GT(directorySync, rename) << "the directory was not synced after the rename";
    EXPECT_EQ(Find(calls, "write", source), -1) << "the source itself was written";
  }
}

TEST_F(CliFinish, SeparateResultIsSyncedBeforeItIsClosed) {
  const std::string result = dir / "result";
  WriteFile(source, Plain(kSmall));
  const std::string log = dir / "calls.log";
  const CliOutcome outcome = RunCli(
      {.args = JobArgs(true, result), .env = {"LW_FAULT_LOG=" + log}, .preloadFaultShim = true});
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
  const std::vector<LogLine> calls = ReadLog(log);
  const long sync = Find(calls, "fdatasync", result, Find(calls, "write", result, 0, true));
  EXPECT_GE(sync, 0);
  EXPECT_GT(Find(calls, "close", result, sync), sync);
}

// With --delete-source the source goes only once the result - its data and
// its name - is on disk.
TEST_F(CliFinish, SourceIsDeletedOnlyAfterTheResultIsDurable) {
  const std::string resultDir = dir / "out";
  const std::string result = resultDir + "/result";
  ::mkdir(resultDir.c_str(), 0755);
  for (const bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
    WriteFile(source, encrypt ? Plain(kSmall) : Container(kSmall));
    const std::string log = dir / "calls.log";
    std::remove(log.c_str());
    std::vector<std::string> args = JobArgs(encrypt, result);
    args.push_back("--delete-source");
    const CliOutcome outcome =
        RunCli({.args = args, .env = {"LW_FAULT_LOG=" + log}, .preloadFaultShim = true});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    ASSERT_FALSE(FileExists(source));
    const std::vector<LogLine> calls = ReadLog(log);
    const long sync = Find(calls, "fdatasync", result);
    const long close = Find(calls, "close", result, sync);
    const long directorySync = Find(calls, "fsync", resultDir, close);
    const long unlink = Find(calls, "unlink", source);
    EXPECT_GE(sync, 0);
    EXPECT_GT(close, sync);
    EXPECT_GT(directorySync, close) << "the result's name was not made durable";
    EXPECT_GT(unlink, directorySync) << "the source was deleted before the result was durable";
  }
}

// The replaced file keeps the source's permission bits, and while the job
// runs the temporary file is no more open to others than the source.
TEST_F(CliFinish, PermissionsOfTheSourceAreKept) {
  for (const mode_t mode : {0600, 0640, 0604}) {
    for (const bool encrypt : {true, false}) {
      std::ostringstream trace;
      trace << std::oct << mode << (encrypt ? " encrypt" : " decrypt");
      SCOPED_TRACE(trace.str());
      WriteFile(source, encrypt ? Plain(kSmall) : Container(kSmall));
      ::chmod(source.c_str(), mode);
      mode_t whileRunning = 0;
      const CliOutcome outcome = RunHeld({.args = JobArgs(encrypt)}, "fdatasync", temporary, 0,
                                         [&] { whileRunning = Mode(temporary); });
      ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
      EXPECT_EQ(Mode(source), mode);
      EXPECT_EQ(whileRunning & ~mode & 0077, 0u)
          << "the temporary file was open to others: " << std::oct << whileRunning;
      std::remove((dir / "gate").c_str());
      std::remove((dir / "gate.reached").c_str());
    }
  }
}

// Every write cut in half: the program must come back for the rest.
TEST_F(CliFinish, ShortWritesStillGiveCompleteResults) {
  const struct {
    bool encrypt;
    bool inPlace;
    size_t size;
  } kCases[] = {{true, true, kSmall}, {false, true, kSmall}, {true, false, kMultiBuffer},
                {false, false, kSmall}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.encrypt ? "encrypt" : "decrypt") + (c.inPlace ? " in place" : ""));
    const std::string result = c.inPlace ? source : dir / "result";
    WriteFile(source, c.encrypt ? Plain(c.size) : Container(c.size));
    const CliOutcome outcome = RunCli({.args = JobArgs(c.encrypt, c.inPlace ? "" : result),
                                       .env = {"LW_FAULT_OP=short-write", "LW_FAULT_MATCH=/"},
                                       .preloadFaultShim = true});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_TRUE(IsComplete(c.encrypt, ReadFile(result), c.size));
  }
}

// A source deleted while the job reads it: the program goes on through the
// descriptor it holds (Linux keeps an open file readable), so the data is not
// lost - it comes out complete as the result, also in place.
TEST_F(CliFinish, SourceDeletedMidRunStillGivesTheCompleteResult) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "to result");
    const std::string result = inPlace ? source : dir / "result";
    WriteFile(source, Plain(kMultiBuffer));
    const CliOutcome outcome =
        RunHeld({.args = JobArgs(true, inPlace ? "" : result)}, "read", source, 1,
                [&] { ASSERT_EQ(std::remove(source.c_str()), 0); });
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    ASSERT_TRUE(FileExists(result));
    EXPECT_TRUE(IsComplete(true, ReadFile(result), kMultiBuffer));
    std::remove((dir / "gate").c_str());
    std::remove((dir / "gate.reached").c_str());
  }
}

// Another program saves a new file under the source's name while an in-place
// job runs: the new file must survive; the job cannot replace it.
TEST_F(CliFinish, FileSavedOverTheSourceMidRunIsNotReplaced) {
  for (const bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
    WriteFile(source, encrypt ? Plain(kMultiBuffer) : Container(kSmall));
    const Bytes newer = RandomBytes(5000, 99);
    const CliOutcome outcome = RunHeld({.args = JobArgs(encrypt)}, "fdatasync", temporary, 0, [&] {
      const std::string saved = dir / "saved";
      WriteFile(saved, newer);
      ASSERT_EQ(std::rename(saved.c_str(), source.c_str()), 0);
    });
    EXPECT_NE(outcome.exitStatus, 0);
    EXPECT_NE(outcome.err.find(kCannotReplace), std::string::npos) << outcome.err;
    EXPECT_TRUE(ReadFile(source) == newer) << "the newly saved file was overwritten";
    std::remove((dir / "gate").c_str());
    std::remove((dir / "gate.reached").c_str());
  }
}

// A real rename failure: the directory loses its write permission after the
// data is written. The source stays, the failure is reported.
TEST_F(CliFinish, RenameRefusedByTheDirectoryKeepsTheSource) {
  WriteFile(source, Plain(kSmall));
  const CliOutcome outcome = RunHeld({.args = JobArgs(true), .obeyPermissions = true},
                                     "fdatasync", temporary, 0,
                                     [&] { ::chmod(sourceDir.c_str(), 0555); });
  ::chmod(sourceDir.c_str(), 0755);
  if (outcome.exitStatus == kCannotObey) GTEST_SKIP() << "root's override cannot be dropped here";
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.err.find(kCannotReplace), std::string::npos) << outcome.err;
  EXPECT_TRUE(ReadFile(source) == Plain(kSmall));
}

}  // namespace
}  // namespace lw::test
