// The file channels: only the two dispositions, exclusive holds under every
// spelling of a path, end-of-file reads, the size tests and 64-bit sizes.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "cipher/file_channel.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"

namespace lw::test {
namespace {

constexpr uint64_t kGiB = 1ull << 30;

uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return static_cast<uint64_t>(info.st_size);
}

TEST(CipherChannel, OtherDispositionsTouchNothing) {
  TempDir dir;
  const Bytes content = RandomBytes(100, 1);
  WriteFile(dir / "existing", content);
  // Values of the other Windows dispositions, and nonsense.
  for (int disposition : {0, 1, 4, 5, -1, 99}) {
    SCOPED_TRACE(disposition);
    CFileChannel channel;
    ASSERT_TRUE(channel.OpenNamed(dir / "existing", OPEN_EXISTING));
    EXPECT_FALSE(channel.OpenNamed(dir / "new", disposition));
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(channel.Path(), dir / "existing");
    EXPECT_FALSE(FileExists(dir / "new"));
    channel.SetPath(dir / "existing");
    EXPECT_FALSE(channel.Open(disposition));
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(ReadFile(dir / "existing"), content);
  }
}

TEST(CipherChannel, FailedOpenNamedKeepsThePath) {
  TempDir dir;
  WriteFile(dir / "a", {1, 2, 3});
  CFileChannel channel;
  ASSERT_TRUE(channel.OpenNamed(dir / "a", OPEN_EXISTING));
  EXPECT_FALSE(channel.OpenNamed(dir / "missing", OPEN_EXISTING));
  EXPECT_EQ(channel.Path(), dir / "a");
  // The kept path is what the next Open uses.
  EXPECT_TRUE(channel.Open(OPEN_EXISTING));
}

// A second open of a held file fails under any spelling of its path; above
// all, CREATE_ALWAYS must not empty a source that another channel holds.
TEST(CipherChannel, HeldFileRefusesEverySecondOpen) {
  TempDir dir;
  const Bytes content = RandomBytes(5000, 2);
  WriteFile(dir / "held", content);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_EQ(::link((dir / "held").c_str(), (dir / "hardlink").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "held").c_str(), (dir / "symlink").c_str()), 0);
  const std::string spellings[] = {dir / "held", dir.path() + "/./held", dir / "sub/../held",
                                   dir / "hardlink", dir / "symlink"};
  for (int holderDisposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
    if (holderDisposition == CREATE_ALWAYS) WriteFile(dir / "held", content);
    for (const std::string& spelling : spellings) {
      for (int disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
        SCOPED_TRACE(testing::Message() << "held as " << holderDisposition << ", " << spelling
                                        << " as " << disposition);
        if (holderDisposition == OPEN_EXISTING) {
          CFileChannel holder;
          ASSERT_TRUE(holder.OpenNamed(dir / "held", OPEN_EXISTING));
          CFileChannel second;
          EXPECT_FALSE(second.OpenNamed(spelling, disposition));
          EXPECT_FALSE(second.IsOpen());
          EXPECT_EQ(ReadFile(dir / "held"), content);
        } else {
          CFileChannel holder;
          ASSERT_TRUE(holder.OpenNamed(dir / "held", CREATE_ALWAYS));
          ASSERT_TRUE(holder.Write(content.data(), static_cast<uint32_t>(content.size())));
          CFileChannel second;
          EXPECT_FALSE(second.OpenNamed(spelling, disposition));
          EXPECT_EQ(ReadFile(dir / "held"), content);
        }
      }
    }
  }
  // Once released, every spelling opens: the refusals came from the hold.
  for (const std::string& spelling : spellings) {
    CFileChannel channel;
    EXPECT_TRUE(channel.OpenNamed(spelling, OPEN_EXISTING)) << spelling;
  }
}

TEST(CipherChannel, ReadBufferAtTheEndGivesZero) {
  TempDir dir;
  WriteFile(dir / "ten", Bytes(10, 7));
  WriteFile(dir / "empty", {});
  uint8_t buffer[64];
  uint32_t count = 99;
  CFileChannel channel;
  ASSERT_TRUE(channel.OpenNamed(dir / "ten", OPEN_EXISTING));
  EXPECT_TRUE(channel.ReadBuffer(buffer, count));
  EXPECT_EQ(count, 10u);
  count = 99;
  EXPECT_TRUE(channel.ReadBuffer(buffer, count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(channel.OpenNamed(dir / "empty", OPEN_EXISTING));
  count = 99;
  EXPECT_TRUE(channel.ReadBuffer(buffer, count));
  EXPECT_EQ(count, 0u);
}

TEST(CipherChannel, ContainerSizeTest) {
  struct Case {
    uint64_t size;
    bool container;
  };
  const Case cases[] = {{0, false},  {16, false}, {31, false},           {33, false},
                        {32, true},  {48, true},  {5 * kGiB + 16, true}, {5 * kGiB + 8, false}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MakeSparseFile(dir / "file", c.size);
    CFileChannel channel;
    ASSERT_TRUE(channel.OpenNamed(dir / "file", OPEN_EXISTING));
    EXPECT_EQ(channel.HasContainerSize(), c.container);
    EXPECT_EQ(static_cast<uint64_t>(channel.FileSize()), c.size);
  }
}

TEST(CipherChannel, ProgressStepIsThePercentOfOneBuffer) {
  struct Case {
    uint64_t size;
    double step;
  };
  const Case cases[] = {{26'214'400, 100.0}, {52'428'800, 50.0}, {5 * kGiB, 0.48828125}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MakeSparseFile(dir / "file", c.size);
    CFileChannel channel;
    ASSERT_TRUE(channel.OpenNamed(dir / "file", OPEN_EXISTING));
    channel.ComputeProgressStep();
    EXPECT_DOUBLE_EQ(channel.ProgressStep(), c.step);
  }
}

TEST(CipherChannel, TruncateTailBeyondFourGiB) {
  TempDir dir;
  const std::string path = dir / "big";
  CFileChannel channel;
  ASSERT_TRUE(channel.OpenNamed(path, CREATE_ALWAYS));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(5 * kGiB + 16)), 0);
  EXPECT_FALSE(channel.TruncateTail(5 * kGiB + 17));
  EXPECT_EQ(SizeOf(path), 5 * kGiB + 16);
  ASSERT_TRUE(channel.TruncateTail(16));
  EXPECT_EQ(SizeOf(path), 5 * kGiB);
  // The next write lands at the new end, past 4 GiB.
  const uint8_t tail[4] = {1, 2, 3, 4};
  ASSERT_TRUE(channel.Write(tail, 4));
  EXPECT_EQ(channel.BytesWritten(), 4u);
  RecordingHost host;
  EXPECT_TRUE(channel.Close(host));
  EXPECT_EQ(SizeOf(path), 5 * kGiB + 4);
  CFileChannel reader;
  ASSERT_TRUE(reader.OpenNamed(path, OPEN_EXISTING));
  EXPECT_TRUE(reader.HasContainerSize() == false);
  EXPECT_EQ(static_cast<uint64_t>(reader.FileSize()), 5 * kGiB + 4);
}

// Neither a directory nor a FIFO is a file to encrypt; the FIFO must not block the open.
TEST(CipherChannel, DirectoryAndFifoAreRefused) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "directory").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir / "directory", dir / "fifo"}) {
    for (int disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
      SCOPED_TRACE(testing::Message() << path << " as " << disposition);
      CFileChannel channel;
      EXPECT_FALSE(channel.OpenNamed(path, disposition));
      EXPECT_FALSE(channel.IsOpen());
    }
  }
}

}  // namespace
}  // namespace lw::test
