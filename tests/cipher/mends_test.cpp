// Faults the runs must not mistake for success: a source that stops reading
// mid-stream, a result that stops writing or cannot be flushed, and
// containers whose final pad count is impossible.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "block_paths.h"
#include "failing_channel.h"
#include "stream_runner.h"

namespace lw::test {
namespace {

constexpr uint64_t kBuffer = 26'214'400;

const Bytes& Key() {
  static const Bytes key = RandomBytes(16, 77);
  return key;
}

enum class Source {
  Small,          // 1000 bytes
  OneBufferBody,  // its container's body is exactly one work buffer
  OverOneBuffer,  // one full buffer and a bit
};

// Writes the plain source of that kind (sparse where it is large) and returns its path.
std::string MakeSource(const TempDir& dir, Source kind) {
  const std::string path = dir / "source";
  switch (kind) {
    case Source::Small:
      WriteFile(path, RandomBytes(1000, 9));
      break;
    case Source::OneBufferBody:
      MakeSparseFile(path, kBuffer - 1);
      break;
    case Source::OverOneBuffer:
      MakeSparseFile(path, kBuffer + 100);
      break;
  }
  return path;
}

enum class Run { Encrypt, Decrypt };

// Runs the stream with the failing channel on the given side; a decryption
// reads a container made from the source first.
StreamResult RunWithFailing(const TempDir& dir, Run run, Source kind, CFailingChannel& failing,
                            bool failingIsSource, StreamRunner& runner) {
  std::string from = MakeSource(dir, kind);
  if (run == Run::Decrypt) from = MakeContainer(dir, "container", Key(), from);
  (failingIsSource ? runner.source : runner.result) = &failing;
  return run == Run::Encrypt ? runner.Encrypt(ActiveBlockPath(), Key(), from, dir / "result")
                             : runner.Decrypt(ActiveBlockPath(), Key(), from, dir / "result");
}

struct ReadFault {
  const char* name;
  Run run;
  Source source;
  int64_t readsBeforeFailure;
};

// Call 1 of decryption reads the header, call 2 the first body buffer.
void PrintTo(const ReadFault& c, std::ostream* out) { *out << c.name; }

const ReadFault kReadFaults[] = {
    {"EncryptFirstRead", Run::Encrypt, Source::Small, 0},
    {"EncryptAfterFullBuffer", Run::Encrypt, Source::OverOneBuffer, 1},
    {"DecryptHeader", Run::Decrypt, Source::Small, 0},
    {"DecryptFirstBodyRead", Run::Decrypt, Source::Small, 1},
    {"DecryptAfterFullBuffer", Run::Decrypt, Source::OverOneBuffer, 2},
};

class CipherMendsRead : public ::testing::TestWithParam<ReadFault> {};

// A failing read is not the end of the source.
TEST_P(CipherMendsRead, FailingReadIsReportedAndNeverDone) {
  const ReadFault& fault = GetParam();
  TempDir dir;
  CFailingChannel failing;
  failing.readsBeforeFailure = fault.readsBeforeFailure;
  StreamRunner runner;
  EXPECT_EQ(RunWithFailing(dir, fault.run, fault.source, failing, true, runner), ReadFailed);
  EXPECT_TRUE(OnlyBox(runner.host, "Ошибка чтения данных.", BoxIcon::Error));
  if (fault.readsBeforeFailure == 0) {
    EXPECT_FALSE(FileExists(dir / "result"));
  }
}

INSTANTIATE_TEST_SUITE_P(CipherStreams, CipherMendsRead, ::testing::ValuesIn(kReadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteFault {
  const char* name;
  Run run;
  Source source;
  int64_t writesBeforeFailure;
  int64_t bytesBeforeFailure;
  bool failSync;
  bool failTruncate;
};

constexpr int64_t kNever = CFailingChannel::kNever;

void PrintTo(const WriteFault& c, std::ostream* out) { *out << c.name; }

const WriteFault kWriteFaults[] = {
    {"EncryptHeader", Run::Encrypt, Source::Small, 0, kNever, false, false},
    {"EncryptFinalBlocks", Run::Encrypt, Source::Small, 1, kNever, false, false},
    {"EncryptFullBuffer", Run::Encrypt, Source::OverOneBuffer, 1, kNever, false, false},
    {"EncryptDiskFull", Run::Encrypt, Source::OverOneBuffer, kNever, 1'000'000, false, false},
    {"EncryptSync", Run::Encrypt, Source::Small, kNever, kNever, true, false},
    {"DecryptFinalBlocks", Run::Decrypt, Source::Small, 0, kNever, false, false},
    {"DecryptFullBuffer", Run::Decrypt, Source::OverOneBuffer, 0, kNever, false, false},
    {"DecryptSync", Run::Decrypt, Source::Small, kNever, kNever, true, false},
    {"DecryptTruncate", Run::Decrypt, Source::OneBufferBody, kNever, kNever, false, true},
    {"DecryptSyncAfterTruncate", Run::Decrypt, Source::OneBufferBody, kNever, kNever, true, false},
};

class CipherMendsWrite : public ::testing::TestWithParam<WriteFault> {};

TEST_P(CipherMendsWrite, FailingWriteIsReportedAndNeverDone) {
  const WriteFault& fault = GetParam();
  TempDir dir;
  CFailingChannel failing;
  failing.writesBeforeFailure = fault.writesBeforeFailure;
  failing.bytesBeforeFailure = fault.bytesBeforeFailure;
  failing.failSync = fault.failSync;
  failing.failTruncate = fault.failTruncate;
  StreamRunner runner;
  EXPECT_EQ(RunWithFailing(dir, fault.run, fault.source, failing, false, runner),
            WriteFailed);
  EXPECT_TRUE(runner.ResultLeftOpen());
  if (fault.run == Run::Encrypt) {
    EXPECT_TRUE(OnlyBox(runner.host, "Ошибка записи в файл!", BoxIcon::None));
  } else {
    EXPECT_TRUE(OnlyBox(runner.host, "Ошибка записи в файл.", BoxIcon::Error));
  }
}

INSTANTIATE_TEST_SUITE_P(CipherStreams, CipherMendsWrite, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Containers with the right header whose final pad count cannot be: the
// final block is decrypted, given another pad count and encrypted again.
struct DamagedPad {
  const char* name;
  Source source;
  int pad;             // -1: keep the pad
  size_t strayBytes;   // bytes appended after the final block
};

void PrintTo(const DamagedPad& c, std::ostream* out) { *out << c.name; }

const DamagedPad kDamagedPads[] = {
    {"Pad0", Source::Small, 0, 0},
    {"Pad17", Source::Small, 17, 0},
    {"Pad255", Source::Small, 255, 0},
    {"BodyEndsAtBufferEndPad0", Source::OneBufferBody, 0, 0},
    {"BodyEndsAtBufferEndPad17", Source::OneBufferBody, 17, 0},
    // After a full buffer only 8 bytes follow: no whole block carries a pad count.
    {"LastBufferBelowOneBlock", Source::OneBufferBody, -1, 8},
};

class CipherMendsDamaged : public ::testing::TestWithParam<DamagedPad> {};

TEST_P(CipherMendsDamaged, ImpossiblePadCountMarksTheContainerDamaged) {
  const DamagedPad& damage = GetParam();
  TempDir dir;
  const std::string container =
      MakeContainer(dir, "container", Key(), MakeSource(dir, damage.source));
  if (damage.pad >= 0) SetFinalPad(container, Key(), static_cast<uint8_t>(damage.pad));
  if (damage.strayBytes > 0) {
    const int fd = ::open(container.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const Bytes stray = RandomBytes(damage.strayBytes, 10);
    ASSERT_EQ(::write(fd, stray.data(), stray.size()), static_cast<ssize_t>(stray.size()));
    ::close(fd);
  }
  for (BlockPath path : AvailablePaths()) {
    SCOPED_TRACE(PathName(path));
    StreamRunner runner;
    EXPECT_EQ(runner.Decrypt(path, Key(), container, dir / "result"), Damaged);
    EXPECT_TRUE(OnlyBox(runner.host,
                        "Исходный файл не был зашифрован данной программой либо поврежден.",
                        BoxIcon::Error));
  }
}

INSTANTIATE_TEST_SUITE_P(CipherStreams, CipherMendsDamaged, ::testing::ValuesIn(kDamagedPads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw::test
