// The container written and read by the stream runs, over real files: sizes
// around the block and buffer boundaries, the progress posts, the pad count,
// refusals, cancelling and the runs' messages, with the block paths crossed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block_paths.h"
#include "reference_aes.h"
#include "stream_runner.h"

namespace lw::test {

// Defined in lw::test beside Post, so gtest's lookup prints a mismatched post as its message in
// hex, then wParam and lParam.
void PrintTo(const Post& post, std::ostream* out) {
  *out << "{0x" << std::hex << post.message << std::dec << ", " << post.wParam << ", "
       << post.lParam << "}";
}

namespace {

// The run's buffer in bytes: 25 × 1,048,576, itself a multiple of 16. The sizes below sit around
// it.
constexpr uint64_t kBuffer = 26'214'400;

// One key for every case, built once on first use.
const Bytes& Key() {
  static const Bytes key = RandomBytes(16, 20240601);
  return key;
}

// Everything a run posts: progress with wParam 0 and lParam 1..n, nothing else.
std::vector<Post> ProgressPosts(int n) {
  std::vector<Post> posts;
  // Post k carries lParam k, so n posts stand for n full buffers passed by the run.
  for (int i = 1; i <= n; ++i) posts.push_back({WM_JOBPROGRESS, 0, i});
  return posts;
}

// Checks a container against the source with the reference cipher: the header,
// every body block, the tail bytes and the pad count of the final block.
::testing::AssertionResult IsContainerOf(const Bytes& container, const Bytes& source,
                                         const Bytes& header) {
  // The largest multiple of 16 not above the source size. The container is a header block, these
  // whole blocks and one final block, so 17 bytes give 16 + 32 = 48.
  const size_t whole = source.size() / 16 * 16;
  if (container.size() != whole + 32) {
    return ::testing::AssertionFailure() << "container size " << container.size();
  }
  // The whole container is decrypted with the reference cipher under Key, so the body is checked
  // independently of the path that wrote it.
  const Bytes plain = ReferenceEcb(false, Key(), container);
  if (!std::equal(header.begin(), header.end(), plain.begin())) {
    return ::testing::AssertionFailure() << "header differs";
  }
  if (!std::equal(source.begin(), source.begin() + whole, plain.begin() + 16)) {
    return ::testing::AssertionFailure() << "body differs";
  }
  // The final block follows the header and the body; its first tail bytes are the leftover source.
  const uint8_t* last = plain.data() + 16 + whole;
  const size_t tail = source.size() - whole;
  if (!std::equal(source.begin() + whole, source.end(), last)) {
    return ::testing::AssertionFailure() << "final block's source bytes differ";
  }
  // The last byte counts the bytes the source does not fill. 17 bytes leave tail 1 and a count of
  // 15; a 16-byte source leaves tail 0 and a final block with count 16.
  if (last[15] != 16 - tail) {
    return ::testing::AssertionFailure() << "pad count " << int{last[15]} << ", not " << 16 - tail;
  }
  return ::testing::AssertionSuccess();
}

// One source size, with the container size it must produce and the number of progress posts each
// direction sends.
struct SizeCase {
  const char* name;
  uint64_t sourceSize;
  uint64_t containerSize;
  int encryptPosts;  // posts 1..n
  int decryptPosts;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// The container size is whole + 32. 17 bytes give 48, and kBuffer - 1, whose whole is kBuffer -
// 16, gives kBuffer + 16.
const SizeCase kSizes[] = {
    {"OneByte", 1, 32, 0, 0},
    {"FifteenBytes", 15, 32, 0, 0},
    {"OneBlock", 16, 48, 0, 0},
    {"OneBlockAndAByte", 17, 48, 0, 0},
    // The body is exactly one buffer: decryption finds its end after a full buffer.
    {"BufferLessOne", kBuffer - 1, kBuffer + 16, 0, 0},
    {"Buffer", kBuffer, kBuffer + 32, 1, 1},
    {"BufferAndOne", kBuffer + 1, kBuffer + 32, 1, 1},
    {"ThreeBuffersAndFive", 3 * kBuffer + 5, 3 * kBuffer + 32, 3, 3},
};

class CipherContainerSize
    : public ::testing::TestWithParam<std::tuple<SizeCase, BlockPath>> {};

TEST_P(CipherContainerSize, RoundTripOnCrossedPaths) {
  // Encrypts on one path and decrypts on the next available one, so the two paths must agree on
  // the container.
  const auto& [size, encryptPath] = GetParam();
  const BlockPath decryptPath = OtherPath(encryptPath);
  TempDir dir;
  // The size doubles as the seed, so each case has its own data.
  const Bytes source = RandomBytes(size.sourceSize, static_cast<uint32_t>(size.sourceSize));
  WriteFile(dir / "source", source);

  StreamRunner encrypt;
  ASSERT_EQ(encrypt.Encrypt(encryptPath, Key(), dir / "source", dir / "container"), Done);
  // A finished run leaves its result open and shows no message box.
  EXPECT_TRUE(encrypt.ResultLeftOpen());
  EXPECT_TRUE(encrypt.host.Boxes().empty());
  EXPECT_EQ(encrypt.host.Posts(), ProgressPosts(size.encryptPosts));
  {
    const Bytes container = ReadFile(dir / "container");
    EXPECT_EQ(container.size(), size.containerSize);
    EXPECT_TRUE(IsContainerOf(container, source, encrypt.HeaderPlaintext()));
  }

  StreamRunner decrypt;
  ASSERT_EQ(decrypt.Decrypt(decryptPath, Key(), dir / "container", dir / "restored"), Done);
  EXPECT_TRUE(decrypt.ResultLeftOpen());
  EXPECT_TRUE(decrypt.host.Boxes().empty());
  EXPECT_EQ(decrypt.host.Posts(), ProgressPosts(size.decryptPosts));
  EXPECT_TRUE(ReadFile(dir / "restored") == source);
}

// Every size on every available path.
INSTANTIATE_TEST_SUITE_P(
    CipherStreams, CipherContainerSize,
    ::testing::Combine(::testing::ValuesIn(kSizes), ::testing::ValuesIn(AvailablePaths())),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + PathName(std::get<1>(info.param));
    });

class CipherContainer : public ::testing::TestWithParam<BlockPath> {};

// An empty source is refused as EmptySource, with no box, no post and no container file.
TEST_P(CipherContainer, EmptySourceCreatesNothing) {
  TempDir dir;
  WriteFile(dir / "source", {});
  StreamRunner runner;
  EXPECT_EQ(runner.Encrypt(GetParam(), Key(), dir / "source", dir / "container"), EmptySource);
  EXPECT_FALSE(runner.ResultLeftOpen());
  EXPECT_FALSE(FileExists(dir / "container"));
  EXPECT_TRUE(runner.host.Boxes().empty());
  EXPECT_TRUE(runner.host.Posts().empty());
}

// Each 16-byte block is encrypted on its own: equal source blocks at block
// offsets give equal container blocks.
TEST_P(CipherContainer, EqualSourceBlocksGiveEqualContainerBlocks) {
  TempDir dir;
  const Bytes a = RandomBytes(16, 1), b = RandomBytes(16, 2);
  Bytes source;
  for (const Bytes* piece : {&a, &b, &a, &b, &b, &a}) {
    source.insert(source.end(), piece->begin(), piece->end());
  }
  // One extra byte keeps the source off a block multiple: 97 bytes, six whole blocks and a final
  // block.
  source.push_back(0x5A);
  WriteFile(dir / "source", source);
  StreamRunner runner;
  ASSERT_EQ(runner.Encrypt(GetParam(), Key(), dir / "source", dir / "container"), Done);
  const Bytes container = ReadFile(dir / "container");
  // Returns the container block for a source offset, adding 16 to skip the header block. a sits at
  // 0, 32 and 80, and b at 16, 48 and 64.
  auto block = [&](size_t sourceOffset) {
    return Bytes(container.begin() + 16 + sourceOffset, container.begin() + 32 + sourceOffset);
  };
  EXPECT_EQ(block(0), block(32));
  EXPECT_EQ(block(0), block(80));
  EXPECT_EQ(block(16), block(48));
  EXPECT_EQ(block(16), block(64));
  EXPECT_NE(block(0), block(16));
}

TEST_P(CipherContainer, CancelBeforeEncryptionLeavesOnlyTheHeader) {
  TempDir dir;
  WriteFile(dir / "source", RandomBytes(100, 4));
  StreamRunner runner;
  // Cancel is set before the run starts, so only the header block is written, and it decrypts to
  // the header plaintext.
  runner.cancel.Set();
  EXPECT_EQ(runner.Encrypt(GetParam(), Key(), dir / "source", dir / "container"), Cancelled);
  EXPECT_TRUE(runner.ResultLeftOpen());
  const Bytes container = ReadFile(dir / "container");
  ASSERT_EQ(container.size(), 16u);
  EXPECT_EQ(ReferenceEcb(false, Key(), container), runner.HeaderPlaintext());
  EXPECT_TRUE(runner.host.Boxes().empty());
  EXPECT_TRUE(runner.host.Posts().empty());
}

TEST_P(CipherContainer, CancelBeforeDecryptionLeavesAnEmptyResult) {
  TempDir dir;
  WriteFile(dir / "source", RandomBytes(100, 5));
  const std::string container = MakeContainer(dir, "container", Key(), dir / "source");
  StreamRunner runner;
  // A cancelled decryption still leaves an open, empty result file.
  runner.cancel.Set();
  EXPECT_EQ(runner.Decrypt(GetParam(), Key(), container, dir / "restored"), Cancelled);
  EXPECT_TRUE(runner.ResultLeftOpen());
  ASSERT_TRUE(FileExists(dir / "restored"));
  EXPECT_TRUE(ReadFile(dir / "restored").empty());
  EXPECT_TRUE(runner.host.Boxes().empty());
  EXPECT_TRUE(runner.host.Posts().empty());
}

// Decryption refuses before it touches the result path.
struct Refusal {
  // keepBytes truncates the container; wrongKey flips one key bit.
  const char* name;
  const char* message;
  size_t keepBytes;  // of the container (0: all)
  bool wrongKey;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

// A 40-byte source gives a 64-byte container. Keeping 16 bytes leaves only the header, and keeping
// 24 leaves half a body block; these last two refusals share one message.
const Refusal kRefusals[] = {
    {"WrongKey", "Неверно указан пароль.", 0, true},
    {"HeaderOnly", "Ошибка чтения данных.", 16, false},
    {"BodyBelowOneBlock", "Ошибка чтения данных.", 24, false},
};

class CipherContainerRefusal : public ::testing::TestWithParam<std::tuple<Refusal, BlockPath>> {};

TEST_P(CipherContainerRefusal, NoResultFile) {
  const auto& [refusal, path] = GetParam();
  TempDir dir;
  WriteFile(dir / "source", RandomBytes(40, 6));
  Bytes container = ReadFile(MakeContainer(dir, "container", Key(), dir / "source"));
  if (refusal.keepBytes != 0) container.resize(refusal.keepBytes);
  WriteFile(dir / "container", container);
  Bytes key = Key();
  // Flips the lowest bit of the first key byte.
  if (refusal.wrongKey) key[0] ^= 1;

  StreamRunner runner;
  // A refusal leaves no result file, shows exactly one error box with the case's message and posts
  // nothing.
  EXPECT_EQ(runner.Decrypt(path, key, dir / "container", dir / "restored"), Refused);
  EXPECT_FALSE(runner.ResultLeftOpen());
  EXPECT_FALSE(FileExists(dir / "restored"));
  EXPECT_TRUE(OnlyBox(runner.host, refusal.message, BoxIcon::Error));
  EXPECT_TRUE(runner.host.Posts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CipherStreams, CipherContainerRefusal,
    ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::ValuesIn(AvailablePaths())),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + PathName(std::get<1>(info.param));
    });

// A result that cannot be created: in a missing directory, or the held source
// itself under another spelling (which must survive untouched).
TEST_P(CipherContainer, UncreatableResultIsRefused) {
  TempDir dir;
  const Bytes source = RandomBytes(40, 7);
  WriteFile(dir / "source", source);
  const std::string container = MakeContainer(dir, "container", Key(), dir / "source");
  const Bytes containerBytes = ReadFile(container);
  struct Case {
    bool encrypt;
    std::string from, to;
  };
  // Two encryptions and two decryptions, each writing either into a missing directory or onto its
  // own input under a ./ spelling.
  const Case cases[] = {
      {true, dir / "source", dir / "missing/container"},
      {true, dir / "source", dir.path() + "/./source"},
      {false, container, dir / "missing/restored"},
      {false, container, dir.path() + "/./container"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    StreamRunner runner;
    const StreamResult result = c.encrypt ? runner.Encrypt(GetParam(), Key(), c.from, c.to)
                                          : runner.Decrypt(GetParam(), Key(), c.from, c.to);
    EXPECT_EQ(result, Refused);
    EXPECT_FALSE(runner.ResultLeftOpen());
    EXPECT_TRUE(OnlyBox(runner.host, "Ошибка создания результируещего файла.", BoxIcon::Error));
  }
  // After all four refusals both inputs are unchanged, and the missing directory was never
  // created.
  EXPECT_EQ(ReadFile(dir / "source"), source);
  EXPECT_EQ(ReadFile(container), containerBytes);
  EXPECT_FALSE(FileExists(dir / "missing"));
}

// The MMX registers alias the x87 stack: a run must hand back a usable FPU.
// long double keeps the arithmetic on the x87 unit (double would use SSE).
TEST_P(CipherContainer, FloatingPointWorksAfterARun) {
  TempDir dir;
  WriteFile(dir / "source", RandomBytes(1000, 8));
  StreamRunner runner;
  ASSERT_EQ(runner.Encrypt(GetParam(), Key(), dir / "source", dir / "container"), Done);
  // volatile stops the compiler from folding the arithmetic, so it runs after the cipher run:
  // 125,000,000 × 8 / 0.5 / 1e9 is exactly 2.
  volatile long double bytes = 125'000'000.0L;
  volatile long double seconds = 0.5L;
  const long double rate = bytes * 8.0L / seconds / 1e9L;
  EXPECT_EQ(rate, 2.0L);  // NaN when the x87 stack was left tagged as in use
}

// One instance per available path.
INSTANTIATE_TEST_SUITE_P(CipherStreams, CipherContainer, ::testing::ValuesIn(AvailablePaths()),
                         [](const auto& info) { return PathName(info.param); });

}  // namespace
}  // namespace lw::test
