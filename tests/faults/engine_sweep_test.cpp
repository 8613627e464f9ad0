// The engine behind a failing channel, swept over every read and every write
// of a run of several work buffers: whichever call fails first, the run ends
// with that failure and one message - never Done, never a hang - and once the
// failure point lies past the last call, the run completes correctly.
#include <gtest/gtest.h>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/container.h"
#include "container_check.h"
#include "tests/cipher/failing_channel.h"
#include "tests/support/recording_host.h"

namespace lw::test {
namespace {

// Two full buffers and a bit: three reads and four writes when encrypting.
constexpr uint64_t kSourceSize = 2ull * kBufferSize + 100;
constexpr int64_t kMostCalls = 8;

enum class Side { Read, Write };

struct Outcome {
  StreamResult result;
  size_t boxes;
};

Outcome RunOnce(bool encrypt, Side side, int64_t callsBeforeFailure, const std::string& from,
                const std::string& to) {
  CFailingChannel source;
  CFailingChannel result;
  (side == Side::Read ? source.readsBeforeFailure : result.writesBeforeFailure) =
      callsBeforeFailure;
  RecordingHost host;
  CCancelEvent cancel;
  const KeyBytes key = FaultKey();
  EXPECT_TRUE(source.OpenNamed(from, OPEN_EXISTING));
  result.SetPath(to);
  StreamResult outcome;
  if (encrypt) {
    g_cipherCore.ExpandEncryptKey(key.data());
    uint8_t header[16];
    const uint32_t words[4] = {1, 2, 3, 4};
    BuildHeaderPlaintext(words, header);
    g_cipherCore.SetHeaderBlock(header);
    outcome = g_cipherCore.EncryptStreamOn(ActiveBlockPath(), host, cancel, result, source);
  } else {
    g_cipherCore.ExpandDecryptKey(key.data());
    outcome = g_cipherCore.DecryptStreamOn(ActiveBlockPath(), host, cancel, result, source);
  }
  result.Close(host);
  source.Close(host);
  return {outcome, host.Boxes().size()};
}

TEST(EngineFaultSweep, EveryReadAndWriteFailureEndsTheRunWithItsOwnReport) {
  TempDir dir;
  const std::string plainPath = dir / "plain";
  const std::string containerPath = dir / "container";
  MakeSparseFile(plainPath, kSourceSize);
  ASSERT_EQ(RunOnce(true, Side::Write, CFailingChannel::kNever, plainPath, containerPath).result,
            Done);
  const Bytes plain(kSourceSize, 0);

  for (const bool encrypt : {true, false}) {
    for (const Side side : {Side::Read, Side::Write}) {
      const std::string from = encrypt ? plainPath : containerPath;
      const std::string to = dir / "result";
      int64_t failures = 0;
      for (int64_t k = 0;; ++k) {
        SCOPED_TRACE(std::string(encrypt ? "encrypt" : "decrypt") +
                     (side == Side::Read ? ", read " : ", write ") + std::to_string(k));
        ASSERT_LT(k, kMostCalls) << "the run never got past its failures";
        const Outcome o = RunOnce(encrypt, side, k, from, to);
        if (o.result == Done) {
          EXPECT_EQ(o.boxes, 0u);
          const Bytes made = ReadFile(to);
          EXPECT_TRUE(encrypt ? OpenContainer(made, FaultKey()) == std::optional<Bytes>(plain)
                              : made == plain);
          break;
        }
        ++failures;
        EXPECT_EQ(o.result, side == Side::Read ? ReadFailed : WriteFailed);
        EXPECT_EQ(o.boxes, 1u);
      }
      EXPECT_GE(failures, 3) << "fewer calls than a run of several buffers makes";
    }
  }
}

}  // namespace
}  // namespace lw::test
