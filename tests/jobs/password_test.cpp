/*
 * Checks the job layer's password handling from three sides. PasswordToKey must turn a typed
 * password into a 16-byte key by fixed rules. ReadPasswordFile and GeneratePasswordFile must read
 * and write 16-byte key files, report each failure as exactly one error box on the host, and leave
 * neither a lock nor a partial file behind. A generated key file must also drive a full encryption
 * and decryption through RunJob.
 */
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cipher/texts.h"
#include "job_fixture.h"
#include "jobs/password.h"
#include "jobs/texts.h"

namespace lw::test {
namespace {

// Filler byte taken from the first password position: its low byte mixed with the mask.
uint8_t M(uint8_t b) { return static_cast<uint8_t>(b ^ kFillerMask); }
// Filler byte taken from any later position: that character mixed with the one before it, so equal
// neighbours give 0.
uint8_t X(char a, char b) { return static_cast<uint8_t>(a ^ b); }

// A list of the wrong length fails the current test; a shorter list leaves the remaining key bytes
// zero.
KeyBytes Key(std::initializer_list<uint8_t> bytes) {
  KeyBytes key{};
  EXPECT_EQ(bytes.size(), key.size());
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

struct KeyCase {
  const char* name;
  std::u16string password;
  KeyBytes expected;
};

TEST(JobsPasswordToKey, FollowsTheDerivationRules) {
  const KeyCase cases[] = {
      // Pinned bytes: every container made from a typed password depends on the mask.
      {"one character, pinned", u"A",
       Key({0x41, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4, 0xE4,
            0xE4, 0xE4})},
      {"sixteen characters are the key", u"0123456789abcdef",
       Key({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'})},
      {"characters beyond sixteen are ignored", u"0123456789abcdefXYZ",
       Key({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'})},
      {"eight characters give filler from positions 0..7", u"ABCDEFGH",
       Key({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', M('A'), X('B', 'A'), X('C', 'B'), X('D', 'C'),
            X('E', 'D'), X('F', 'E'), X('G', 'F'), X('H', 'G')})},
      {"three characters repeat their group, the last one cut short", u"abc",
       Key({'a', 'b', 'c', M('a'), X('b', 'a'), X('c', 'b'), M('a'), X('b', 'a'), X('c', 'b'),
            M('a'), X('b', 'a'), X('c', 'b'), M('a'), X('b', 'a'), X('c', 'b'), M('a')})},
      {"twelve characters give filler from positions 0..3", u"Hello, world",
       Key({'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', M('H'), X('e', 'H'),
            X('l', 'e'), 0x00})},
      {"equal neighbours give a zero byte and the rule goes on", u"aabcd",
       Key({'a', 'a', 'b', 'c', 'd', M('a'), 0x00, X('b', 'a'), X('c', 'b'), X('d', 'c'), M('a'),
            0x00, X('b', 'a'), X('c', 'b'), X('d', 'c'), M('a')})},
      {"a first character equal to the mask gives zero filler", std::u16string(1, kFillerMask),
       Key({kFillerMask, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"only the low byte of a code unit counts", u"\u0441\u0142",  // 0x41, 0x42
       Key({'A', 'B', M('A'), X('B', 'A'), M('A'), X('B', 'A'), M('A'), X('B', 'A'), M('A'),
            X('B', 'A'), M('A'), X('B', 'A'), M('A'), X('B', 'A'), M('A'), X('B', 'A')})},
  };
  // SCOPED_TRACE puts the case name into any failure message, so one loop can cover every rule.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PasswordToKey(c.password), c.expected);
  }
}

TEST(JobsPasswordToKey, PasswordsThatDifferOnlyInHighBytesGiveTheSameKey) {
  // Only low bytes count: U+0430 has low byte 0x30, which is the digit '0'.
  EXPECT_EQ(PasswordToKey(u"\u0430"), PasswordToKey(u"0"));  // Cyrillic "а" and the digit
  // Each Cyrillic letter here keeps only its low byte, e.g. U+043F becomes 0x3F '?', so the two
  // strings give the same bytes.
  EXPECT_EQ(PasswordToKey(u"пароль"), PasswordToKey(u"?0@>;L"));
  // One character fewer changes both the copied prefix and the filler cycle, so the keys differ.
  EXPECT_NE(PasswordToKey(u"пароль"), PasswordToKey(u"парол"));
  // The filler mixes neighbours in order, so swapping characters changes the key.
  EXPECT_NE(PasswordToKey(u"ab"), PasswordToKey(u"ba"));
}

class JobsPasswordFile : public ::testing::Test {
 protected:
  // Fails the test unless host saw exactly this one error box.
  void ExpectOnlyError(const char* text) {
    EXPECT_EQ(DescribeAll(host), std::vector<std::string>{StartError(text, BoxOwner::Page)});
  }
  // The reader must not keep the file: an exclusive lock is free again.
  static bool IsReleased(const std::string& path) {
    // A missing or unopenable file counts as not released, so a path that vanished also fails the
    // check.
    const int fd = ::open(path.c_str(), O_RDONLY);
    // LOCK_NB makes flock fail at once instead of waiting when another descriptor still holds a
    // lock on the file.
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  }

  TempDir dir;
  RecordingHost host;
  KeyBytes key{};
};

TEST_F(JobsPasswordFile, OnlyExactlySixteenBytesAreAKey) {
  // The sizes straddle 16 on both sides, plus an empty file and a double-length file.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{32}}) {
    SCOPED_TRACE(size);
    host.Clear();
    const std::string path = dir / "key.pas";
    // Using the size as the seed gives each file different content that is the same on every run.
    const Bytes bytes = RandomBytes(size, static_cast<uint32_t>(size));
    WriteFile(path, bytes);
    // The 0xEE fill means a successful read must overwrite all 16 bytes for the comparison below
    // to pass.
    key.fill(0xEE);
    const bool read = ReadPasswordFile(path, host, key);
    if (size == 16) {
      EXPECT_TRUE(read);
      EXPECT_TRUE(host.Boxes().empty());
      EXPECT_EQ(Bytes(key.begin(), key.end()), bytes);
    } else {
      EXPECT_FALSE(read);
      ExpectOnlyError(text::kPasswordFileDamaged);
    }
    // The lock check runs on both the success path and the failure path.
    EXPECT_TRUE(IsReleased(path));
  }
}

// The file's bytes are used exactly as stored, with no text decoding, so any 16-character ASCII
// file works.
TEST_F(JobsPasswordFile, ASixteenCharacterTextFileIsAKey) {
  const std::string text = "correct horse ba";
  WriteFile(dir / "words.txt", Bytes(text.begin(), text.end()));
  ASSERT_TRUE(ReadPasswordFile(dir / "words.txt", host, key));
  EXPECT_EQ(std::string(key.begin(), key.end()), text);
}

// The relative names below resolve to real 16-byte files under CwdGuard, yet they must still be
// refused like a missing file, a directory or an empty path.
TEST_F(JobsPasswordFile, OnlyAnAbsolutePathNamesAFile) {
  WriteFile(dir / "key.pas", RandomBytes(16, 1));
  ::mkdir((dir / "sub").c_str(), 0755);
  WriteFile(dir / "sub/key.pas", RandomBytes(16, 2));
  const CwdGuard cwd(dir.path());
  // Each of these names an existing 16-byte file, or none at all.
  const std::vector<std::string> paths = {"key.pas",          "sub/key.pas", "./key.pas",
                                          dir / "missing.pas", dir.path(),    ""};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    host.Clear();
    EXPECT_FALSE(ReadPasswordFile(path, host, key));
    ExpectOnlyError(text::kPasswordFileOpenFailed);
  }
  host.Clear();
  EXPECT_TRUE(ReadPasswordFile(dir / "key.pas", host, key));
}

TEST_F(JobsPasswordFile, GeneratedFileHoldsSixteenFreshBytesForTheOwnerOnly) {
  const std::string first = dir / "first.pas";
  const std::string second = dir / "second.pas";
  WriteFile(second, Bytes{'o', 'l', 'd'});
  ::chmod(second.c_str(), 0644);
  // With umask 0 nothing is masked off, so 0600 has to come from the mode that
  // GeneratePasswordFile itself sets.
  const mode_t saved = ::umask(0);  // the most permissive umask must not widen the mode
  // The second call overwrites an existing 3-byte file that is 0644, so it must also replace the
  // old content and narrow the mode.
  const bool generated = GeneratePasswordFile(first, host) && GeneratePasswordFile(second, host);
  ::umask(saved);
  ASSERT_TRUE(generated) << ::testing::PrintToString(host.Texts());
  EXPECT_TRUE(host.Boxes().empty());
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(ReadFile(path).size(), 16u) << path;
    EXPECT_EQ(PermissionBits(path), 0600u) << path;
  }
  // Two generations in a row must differ, and neither may be all zero.
  EXPECT_NE(ReadFile(first), ReadFile(second));
  EXPECT_NE(ReadFile(first), Bytes(16, 0));
}

TEST_F(JobsPasswordFile, FailedGenerationReportsAndLeavesNoFile) {
  ::mkdir((dir / "folder").c_str(), 0755);
  // A path with a missing parent and a path that is a directory must both fail without creating or
  // removing any entry.
  for (const std::string& path : {dir / "missing/key.pas", dir / "folder"}) {
    SCOPED_TRACE(path);
    host.Clear();
    const std::vector<std::string> before = dir.List();
    EXPECT_FALSE(GeneratePasswordFile(path, host));
    ExpectOnlyError(text::kSaveFailed);
    EXPECT_EQ(dir.List(), before);
  }
  struct stat info {};
  ASSERT_EQ(::stat((dir / "folder").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));

  // Created, then the write fails part way: no half key is left behind.
  const std::string path = dir / "half.pas";
  // The child sets RLIMIT_FSIZE to 8 bytes, so the 16-byte write fails after the file already
  // exists. SIGXFSZ is ignored so the write returns an error instead of killing the child.
  const std::string report = InChildProcess(false, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{8, 8};
    // If the limit cannot be set, the empty report fails the comparison below instead of passing
    // silently.
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string();
    RecordingHost child;
    const bool generated = GeneratePasswordFile(path, child);
    return std::string(generated ? "generated" : "failed") + "\n" + DescribeAll(child).at(0);
  });
  // The report's first line shows the call failed; the second is the description of the one box
  // the child saw.
  EXPECT_EQ(report, "failed\n" + StartError(text::kSaveFailed, BoxOwner::Page));
  EXPECT_FALSE(FileExists(path));
}

TEST_F(JobsPasswordFile, GeneratedFileEncryptsAndDecrypts) {
  const std::string keyFile = dir / "key.pas";
  ASSERT_TRUE(GeneratePasswordFile(keyFile, host));
  const Bytes plain = RandomBytes(1000, 3);
  WriteFile(dir / "plain", plain);
  ASSERT_EQ(RunJob(JobKind::Encryption, FromFile(dir / "plain", dir / "enc", keyFile), host),
            kJobDone);
  EXPECT_NE(ReadFile(dir / "enc"), plain);
  host.Clear();
  ASSERT_EQ(RunJob(JobKind::Decryption, FromFile(dir / "enc", dir / "dec", keyFile), host),
            kJobDone);
  EXPECT_EQ(ReadFile(dir / "dec"), plain);
  // Another key cannot read it.
  ASSERT_TRUE(GeneratePasswordFile(dir / "other.pas", host));
  host.Clear();
  // With the wrong key, decryption ends with kJobEnded, shows only kWrongPassword and writes no
  // output file.
  EXPECT_EQ(RunJob(JobKind::Decryption, FromFile(dir / "enc", dir / "dec2", dir / "other.pas"),
                   host),
            kJobEnded);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{text::kWrongPassword});
  EXPECT_FALSE(FileExists(dir / "dec2"));
}

}  // namespace
}  // namespace lw::test
