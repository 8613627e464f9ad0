/*
 * Tests how a job refuses or ends when its inputs clash or are damaged: a password file that is
 * also the source or the result, a container whose final block carries a bad pad count, and a
 * source that cannot be read. The fixture encrypts a plain file into a container with a key file
 * and gives that key a hard link and a symbolic link, so the same file can be named three ways.
 * Each check compares the directory listing before and after to prove nothing was written.
 */
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cipher/cipher_core.h"
#include "cipher/texts.h"
#include "job_fixture.h"
#include "jobs/password.h"
#include "jobs/texts.h"

namespace lw::test {
namespace {

class JobsMends : public ::testing::Test {
 protected:
  JobsMends() {
    WriteFile(dir / "plain", plain);
    WriteFile(dir / "key.pas", key);
    ::link((dir / "key.pas").c_str(), (dir / "key.hard").c_str());
    ::symlink((dir / "key.pas").c_str(), (dir / "key.soft").c_str());
    // The result is not checked here; the first test asserts that the container exists before
    // relying on it.
    RunJob(JobKind::Encryption, FromFile(dir / "plain", dir / "container", dir / "key.pas"), host);
    // Clearing after the setup encryption means each test sees only its own boxes and posts.
    host.Clear();
  }

  const Bytes plain = RandomBytes(1000, 1);
  const Bytes key = RandomBytes(16, 2);
  TempDir dir;
  RecordingHost host;
};

TEST_F(JobsMends, PasswordFileThatIsTheSourceOrTheResultIsRefusedBeforeAnyWrite) {
  ASSERT_TRUE(FileExists(dir / "container"));
  const struct {
    JobKind kind;
    const char* source;
    const char* result;
    const char* keyFile;
  } cases[] = {
      {JobKind::Encryption, "key.pas", "", "key.pas"},
      {JobKind::Encryption, "key.pas", "out", "key.pas"},
      {JobKind::Encryption, "key.soft", "", "key.pas"},
      {JobKind::Encryption, "key.hard", "out", "key.pas"},
      {JobKind::Encryption, "key.pas", "", "key.soft"},
      {JobKind::Encryption, "plain", "key.pas", "key.pas"},
      {JobKind::Encryption, "plain", "key.soft", "key.pas"},
      {JobKind::Encryption, "plain", "key.hard", "key.pas"},
      {JobKind::Decryption, "key.pas", "out", "key.pas"},
      {JobKind::Decryption, "container", "key.pas", "key.pas"},
      {JobKind::Decryption, "container", "key.soft", "key.hard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind == JobKind::Encryption ? "encrypt " : "decrypt ") + c.source +
                 " -> " + c.result + " with " + c.keyFile);
    host.Clear();
    const std::vector<std::string> before = dir.List();
    // An empty result name becomes an empty path, which makes the job work in place on the source.
    const std::string result = *c.result ? dir / c.result : std::string();
    EXPECT_EQ(RunJob(c.kind, FromFile(dir / c.source, result, dir / c.keyFile), host), -1);
    // Every clash, whether by the same name, a symbolic link or a hard link, is caught at the
    // start and shown as one asked error box owned by the page.
    EXPECT_EQ(DescribeAll(host),
              std::vector<std::string>{StartError(text::kPasswordFileIsJobFile, BoxOwner::Page)});
    // The key file keeps its bytes, showing that no case wrote into it.
    EXPECT_EQ(ReadFile(dir / "key.pas"), key);
    EXPECT_EQ(dir.List(), before);
  }
}

// Rewrites the container's final block with another pad count, under the same
// key, so that its header still says "right password".
void SetFinalPadCount(const std::string& path, const Bytes& keyBytes, uint8_t pad) {
  // The file must hold at least one block. The last block is decrypted in place with the key
  // bytes, its last byte is set to pad, and it is encrypted again, so only the pad count changes.
  Bytes data = ReadFile(path);
  uint8_t* const last = data.data() + data.size() - kBlockSize;
  g_cipherCore.ExpandDecryptKey(keyBytes.data());
  g_cipherCore.DecryptBlock(last);
  last[kBlockSize - 1] = pad;
  g_cipherCore.ExpandEncryptKey(keyBytes.data());
  g_cipherCore.EncryptBlock(last);
  WriteFile(path, data);
}

TEST_F(JobsMends, DamagedContainerLeavesNoDestinationAndKeepsTheSource) {
  // Pads 0, 17 and 255 must each be rejected, both in place and towards a separate result.
  for (const uint8_t pad : {uint8_t{0}, uint8_t{17}, uint8_t{255}}) {
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::to_string(pad) + (inPlace ? " in place" : " to a result"));
      const std::string damaged = dir / "damaged";
      // ENOENT is accepted so that the first round, before any damaged copy exists, passes.
      ASSERT_EQ(::unlink(damaged.c_str()) == 0 || errno == ENOENT, true);
      // Each round starts from a fresh copy of the good container, so the damage never stacks.
      WriteFile(damaged, ReadFile(dir / "container"));
      SetFinalPadCount(damaged, key, pad);
      const Bytes before = ReadFile(damaged);
      const std::vector<std::string> listing = dir.List();
      host.Clear();
      // Damage found by the worker ends the started job with kJobEnded and one notified error box,
      // and neither the damaged file nor the listing may change.
      EXPECT_EQ(RunJob(JobKind::Decryption,
                       FromFile(damaged, inPlace ? "" : dir / "out", dir / "key.pas"), host),
                kJobEnded);
      EXPECT_EQ(DescribeAll(host), std::vector<std::string>{EngineError(text::kNotAContainer)});
      EXPECT_EQ(ReadFile(damaged), before);
      EXPECT_EQ(dir.List(), listing);
    }
  }
  // The same container with its own pad count decrypts: the damage was the only fault.
  host.Clear();
  // Working in place, the container is replaced by the plain text it holds.
  EXPECT_EQ(RunJob(JobKind::Decryption, FromFile(dir / "container", "", dir / "key.pas"), host),
            kJobDone);
  EXPECT_EQ(ReadFile(dir / "container"), plain);
}

TEST_F(JobsMends, SourceThatCannotBeReadIsNotTakenForAnEmptyOne) {
  // Reading /proc/self/mem from offset 0 fails: address 0 is never mapped.
  const std::string unreadable = "/proc/self/mem";
  const std::vector<std::string> before = dir.List();
  // The job starts and then ends, reporting a read failure instead of encrypting the source as if
  // it were empty.
  EXPECT_EQ(RunJob(JobKind::Encryption, Typed(unreadable, dir / "out"), host), kJobEnded);
  EXPECT_EQ(DescribeAll(host), std::vector<std::string>{EngineError(text::kReadFailed)});
  EXPECT_EQ(dir.List(), before);
}

}  // namespace
}  // namespace lw::test
