// The stream runs with their reads ahead and writes behind, on the active
// block path (ctest runs this binary once per forced path too): the container's
// exact bytes over several laps of the buffer rotation, and the moments where
// the helpers could change what a run does - a cancel at each poll, a cancel
// and a read failure arriving while a write is still in flight, a hold at the
// poll. Each must end exactly as a run without helpers would: the same
// result, posts, messages and bytes left in the result file, and no helper
// call still running when the run returns.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/container.h"
#include "cipher/texts.h"
#include "gated_channel.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"

namespace lw::test {
namespace {

constexpr uint64_t B = kBufferSize;
// Four full buffers and a short one: more than one lap of the three buffers.
constexpr uint64_t kSourceSize = 4 * B + 5;

enum class Direction { Encrypt, Decrypt };

// A recording front end that lets a test act on the worker thread right after
// a progress post (before the run's cancel poll that follows it).
class ActingHost : public RecordingHost {
 public:
  std::function<void(int64_t)> onProgress;
  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override {
    RecordingHost::PostMessage(message, wParam, lParam);
    if (message == WM_JOBPROGRESS && onProgress) onProgress(lParam);
  }
};

const Bytes& Key() {
  static const Bytes key = RandomBytes(16, 11);
  return key;
}

const Bytes& Header() {
  static const Bytes header = [] {
    const uint32_t words[4] = {0x01234567, 0x89abcdef, 0x0f1e2d3c, 0x4b5a6978};
    Bytes h(16);
    BuildHeaderPlaintext(words, h.data());
    return h;
  }();
  return header;
}

// The source and its container, the container computed in memory on the table
// path block by block as the format lays it out.
struct Files {
  TempDir dir;
  Bytes source;
  Bytes container;
  std::string sourcePath;
  std::string containerPath;
};

const Files& Shared() {
  static const Files* files = [] {
    auto* f = new Files;
    f->source = RandomBytes(kSourceSize, 12);
    f->container.resize(ContainerSize(kSourceSize));
    std::copy(Header().begin(), Header().end(), f->container.begin());
    std::copy(f->source.begin(), f->source.end(), f->container.begin() + 16);
    const size_t remainder = kSourceSize % 16;
    uint8_t* last = f->container.data() + 16 + (kSourceSize - remainder);
    std::fill(last + remainder, last + 15, 0);
    last[15] = static_cast<uint8_t>(16 - remainder);
    g_cipherCore.ExpandEncryptKey(Key().data());
    EncryptBlocks(BlockPath::Plain, f->container.data(), f->container.size() / 16);
    f->sourcePath = f->dir / "source";
    f->containerPath = f->dir / "container";
    WriteFile(f->sourcePath, f->source);
    WriteFile(f->containerPath, f->container);
    return f;
  }();
  return *files;
}

// One stream run as a job does it, on gated channels.
struct StreamCall {
  ActingHost host;
  CCancelEvent cancel;
  CGatedChannel source;
  CGatedChannel result;
  std::string resultPath;

  StreamCall(Direction run, const std::string& to) : resultPath(to), m_run(run) {
    const std::string& from = run == Direction::Encrypt ? Shared().sourcePath : Shared().containerPath;
    EXPECT_TRUE(source.OpenNamed(from, OPEN_EXISTING));
    result.SetPath(to);
  }

  StreamResult Go(BlockPath path) {
    if (m_run == Direction::Encrypt) {
      g_cipherCore.ExpandEncryptKey(Key().data());
      g_cipherCore.SetHeaderBlock(Header().data());
      return g_cipherCore.EncryptStreamOn(path, host, cancel, result, source);
    }
    g_cipherCore.ExpandDecryptKey(Key().data());
    return g_cipherCore.DecryptStreamOn(path, host, cancel, result, source);
  }

  // Runs on another thread, so the test can act while the run waits on a gate.
  void GoInBackground(BlockPath path) {
    m_thread = std::thread([this, path] {
      m_result = Go(path);
      m_returned = true;
    });
  }
  StreamResult Join() {
    m_thread.join();
    return m_result;
  }
  bool Returned() const { return m_returned; }

  // What the run left behind, read after the channels are closed.
  Bytes Left() {
    result.Close(host);
    source.Close(host);
    return ReadFile(resultPath);
  }

 private:
  Direction m_run;
  std::thread m_thread;
  StreamResult m_result = Done;
  std::atomic<bool> m_returned{false};
};

// The bytes a run without helpers leaves after k full buffers.
Bytes Prefix(Direction run, uint64_t buffers) {
  const Bytes& all = run == Direction::Encrypt ? Shared().container : Shared().source;
  const uint64_t length = (run == Direction::Encrypt ? 16 : 0) + buffers * B;
  return Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
}

std::vector<int64_t> Counts(int64_t upTo) {
  std::vector<int64_t> counts;
  for (int64_t k = 1; k <= upTo; ++k) counts.push_back(k);
  return counts;
}

const char* Name(Direction run) { return run == Direction::Encrypt ? "encrypt" : "decrypt"; }

TEST(EngineOverlappedRuns, ContainerBytesAndPostsOverSeveralLaps) {
  TempDir dir;
  StreamCall encrypt(Direction::Encrypt, dir / "container");
  ASSERT_EQ(encrypt.Go(ActiveBlockPath()), Done);
  EXPECT_EQ(encrypt.host.ProgressCounts(), Counts(4));
  EXPECT_TRUE(encrypt.host.Boxes().empty());
  EXPECT_TRUE(encrypt.Left() == Shared().container);

  StreamCall decrypt(Direction::Decrypt, dir / "plain");
  ASSERT_EQ(decrypt.Go(ActiveBlockPath()), Done);
  EXPECT_EQ(decrypt.host.ProgressCounts(), Counts(4));
  EXPECT_TRUE(decrypt.host.Boxes().empty());
  EXPECT_TRUE(decrypt.Left() == Shared().source);
}

// A cancel seen at the poll after buffer k leaves exactly k buffers written:
// nothing is handed to the writer before the poll that precedes it.
TEST(EngineOverlappedRuns, CancelAtEachPollLeavesWhatARunWithoutHelpersLeaves) {
  TempDir dir;
  for (const Direction run : {Direction::Encrypt, Direction::Decrypt}) {
    for (const int64_t k : {1, 2, 4}) {
      SCOPED_TRACE(std::string(Name(run)) + ", cancel after buffer " + std::to_string(k));
      StreamCall call(run, dir / "result");
      call.host.onProgress = [&call, k](int64_t done) {
        if (done == k) call.cancel.Set();
      };
      EXPECT_EQ(call.Go(ActiveBlockPath()), Cancelled);
      EXPECT_EQ(call.source.Running() + call.result.Running(), 0);
      EXPECT_EQ(call.host.ProgressCounts(), Counts(k));
      EXPECT_TRUE(call.host.Boxes().empty());
      // After the fourth post the encryption has not written its final block.
      EXPECT_TRUE(call.Left() == Prefix(run, k));
    }
  }
}

struct InFlightCase {
  Direction run;
  bool writeFails;  // the gated write fails too
};

// The write of buffer 1 is held; meanwhile the read of buffer 2 fails. The run
// must wait for the write, judge it first, then report the read.
TEST(EngineOverlappedRuns, ReadFailureWhileAWriteIsInFlight) {
  TempDir dir;
  for (const InFlightCase c : {InFlightCase{Direction::Encrypt, false}, InFlightCase{Direction::Decrypt, false},
                               InFlightCase{Direction::Encrypt, true}, InFlightCase{Direction::Decrypt, true}}) {
    SCOPED_TRACE(std::string(Name(c.run)) + (c.writeFails ? ", the write fails too" : ""));
    StreamCall call(c.run, dir / "result");
    // Encryption: write 1 is the header; decryption: read 1 is the header.
    const int bufferOneWrite = c.run == Direction::Encrypt ? 2 : 1;
    const int bufferTwoRead = c.run == Direction::Encrypt ? 2 : 3;
    call.result.gatedWrite = bufferOneWrite;
    call.source.failingRead = bufferTwoRead;
    if (c.writeFails) call.result.failingWrite = bufferOneWrite;
    call.GoInBackground(ActiveBlockPath());
    call.result.WaitUntilGateEntered();
    call.source.WaitForReads(bufferTwoRead);
    EXPECT_FALSE(call.Returned());  // it waits for the write in flight
    call.result.OpenGate();
    const StreamResult result = call.Join();
    EXPECT_EQ(call.source.Running() + call.result.Running(), 0);
    EXPECT_TRUE(call.host.ProgressCounts().empty());
    const char* writeMessage =
        c.run == Direction::Encrypt ? text::kEncryptWriteFailed : text::kDecryptWriteFailed;
    EXPECT_EQ(result, c.writeFails ? WriteFailed : ReadFailed);
    EXPECT_EQ(call.host.Texts(),
              std::vector<std::string>{c.writeFails ? writeMessage : text::kReadFailed});
    EXPECT_TRUE(call.Left() == Prefix(c.run, c.writeFails ? 0 : 1));
  }
}

// A cancel set while the write of buffer 2 is held is seen at the poll after
// that write: the run ends Cancelled with two posts and two buffers written.
TEST(EngineOverlappedRuns, CancelWhileAWriteIsInFlight) {
  TempDir dir;
  for (const Direction run : {Direction::Encrypt, Direction::Decrypt}) {
    SCOPED_TRACE(Name(run));
    StreamCall call(run, dir / "result");
    call.result.gatedWrite = run == Direction::Encrypt ? 3 : 2;
    call.GoInBackground(ActiveBlockPath());
    call.result.WaitUntilGateEntered();
    call.cancel.Set();
    EXPECT_FALSE(call.Returned());
    call.result.OpenGate();
    EXPECT_EQ(call.Join(), Cancelled);
    EXPECT_EQ(call.source.Running() + call.result.Running(), 0);
    EXPECT_EQ(call.host.ProgressCounts(), Counts(2));
    EXPECT_TRUE(call.host.Boxes().empty());
    EXPECT_TRUE(call.Left() == Prefix(run, 2));
  }
}

// A hold taken right after a post keeps the run at the poll that follows:
// no further post, no further write, until the front end lets go.
TEST(EngineOverlappedRuns, HoldKeepsTheRunAtItsPoll) {
  TempDir dir;
  for (const Direction run : {Direction::Encrypt, Direction::Decrypt}) {
    SCOPED_TRACE(Name(run));
    StreamCall call(run, dir / "result");
    std::mutex mutex;
    std::condition_variable posted;
    bool held = false;
    call.host.onProgress = [&](int64_t done) {
      if (done != 1) return;
      call.cancel.Hold();
      std::lock_guard lock(mutex);
      held = true;
      posted.notify_all();
    };
    call.GoInBackground(ActiveBlockPath());
    {
      std::unique_lock lock(mutex);
      posted.wait(lock, [&] { return held; });
    }
    // Header and buffer 1 for encryption, buffer 1 for decryption.
    EXPECT_EQ(call.result.Writes(), run == Direction::Encrypt ? 2 : 1);
    EXPECT_FALSE(call.Returned());
    call.cancel.Set();
    call.cancel.Release();
    EXPECT_EQ(call.Join(), Cancelled);
    EXPECT_EQ(call.host.ProgressCounts(), Counts(1));
    EXPECT_TRUE(call.Left() == Prefix(run, 1));
  }
}

}  // namespace
}  // namespace lw::test
