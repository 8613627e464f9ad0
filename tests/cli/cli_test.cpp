/*
 * Drives the built tool end to end through RunCli and CliProcess and checks exit codes, messages,
 * output and the files left behind. Usage tests run in a bare scratch directory. The CliJobs
 * fixture gives each test a fresh directory holding sub/plain with 3000 random bytes, runs the
 * tool there and feeds the typed password on standard input. Without a terminal a successful job
 * must stay silent, which Succeed enforces.
 */
#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "tests/support/files.h"

namespace lw::test {
namespace {

using Args = std::vector<std::string>;

// Header block, the whole blocks, and the final block with the pad count.
uint64_t ContainerSizeOf(uint64_t plainSize) { return 16 + 16 * (plainSize / 16) + 16; }

// Each byte taken as the character U+00XX, written in UTF-8.
std::string BytesAsCharacters(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text += c;
    } else {
      // Example: byte 0xD0 becomes 0xC3 0x90 (0xC0 | 3, then 0x80 | 0x10), while ASCII bytes pass
      // through unchanged.
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

mode_t PermissionBits(const std::string& path) {
  struct stat info {};
  // A path that cannot be stat-ed yields 0, which no expected mode matches.
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(CliUsage, VersionAndHelp) {
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "0.0.2\n");
  const CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.out, "lockweave-cli genkey FILE [--force]")) << help.out;
}

TEST(CliUsage, UsageErrorsExitWithTwoAndTouchNothing) {
  TempDir dir;
  WriteFile(dir / "plain", Bytes{'x'});
  // Each of these command lines must be refused with status 2 and the usage text, and afterwards
  // the directory must still hold only plain.
  const Args cases[] = {
      {},
      {"frobnicate"},
      {"encrypt"},
      {"decrypt"},
      {"encrypt", "plain", "out", "extra"},
      {"encrypt", "plain", "--bogus"},
      {"encrypt", "plain", "--password-file"},
      {"genkey"},
      {"genkey", "a.pas", "b.pas"},
      {"genkey", "a.pas", "--delete-source"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliRun run = RunCli(args, {.input = "secret\n", .cwd = dir.path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "Usage:")) << run.err;
    EXPECT_EQ(dir.List(), std::vector<std::string>{"plain"});
  }
}

class CliJobs : public ::testing::Test {
 protected:
  // Runs after both members are built, since plain is declared before dir; each test gets its own
  // TempDir, so no files carry over between tests.
  CliJobs() {
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/plain", plain);
  }
  // Runs the tool in the scratch directory, so relative names are relative to it.
  CliRun Run(const Args& args, const std::string& input = "") const {
    return RunCli(args, {.input = input, .cwd = dir.path()});
  }
  // A run that must succeed silently: no progress or anything else without a terminal.
  void Succeed(const Args& args, const std::string& input = "") const {
    const CliRun run = Run(args, input);
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(args) << "\n" << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
  }

  const Bytes plain = RandomBytes(3000, 1);
  TempDir dir;
};

TEST_F(CliJobs, RoundTripsWithATypedPassword) {
  // The cases share one directory and run in order; each decrypt restores sub/plain, so the next
  // case starts from the plaintext again. The second decrypt names its result by absolute path,
  // and the tool must still treat it as equal to the relative source.
  const struct {
    const char* name;
    Args encrypt;
    Args decrypt;
    std::string container;
    std::string restored;
  } cases[] = {
      {"in place", {"encrypt", "sub/plain"}, {"decrypt", "sub/plain"}, "sub/plain", "sub/plain"},
      {"result equal to the source", {"encrypt", "sub/plain", "sub/plain"},
       {"decrypt", "sub/plain", dir / "sub/plain"}, "sub/plain", "sub/plain"},
      {"to a result", {"encrypt", "sub/plain", "sub/plain.lw"},
       {"decrypt", "sub/plain.lw", "back"}, "sub/plain.lw", "back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Succeed(c.encrypt, "Secret phrase\n");
    // 3000 bytes give 16 + 16 * 187 + 16 = 3024.
    EXPECT_EQ(ReadFile(dir / c.container).size(), ContainerSizeOf(plain.size()));
    Succeed(c.decrypt, "Secret phrase\n");
    EXPECT_EQ(ReadFile(dir / c.restored), plain);
    // sub/plain.tmp0 is where an in-place job writes before replacing the source; it must be gone
    // after success.
    EXPECT_FALSE(FileExists(dir / "sub/plain.tmp0"));
  }
  EXPECT_EQ(ReadFile(dir / "sub/plain"), plain);
}

TEST_F(CliJobs, RoundTripsWithAGeneratedPasswordFile) {
  Succeed({"genkey", "key.pas"});
  // A generated key is 16 bytes with mode 0600.
  EXPECT_EQ(ReadFile(dir / "key.pas").size(), 16u);
  EXPECT_EQ(PermissionBits(dir / "key.pas"), 0600u);
  // Relative names throughout: the tool makes them absolute before the job sees them.
  Succeed({"encrypt", "sub/plain", "sub/plain.lw", "--password-file", "key.pas"});
  Succeed({"decrypt", "sub/plain.lw", "--password-file", "key.pas"});
  EXPECT_EQ(ReadFile(dir / "sub/plain.lw"), plain);
}

TEST_F(CliJobs, GenkeyOverwritesOnlyWithForce) {
  Succeed({"genkey", "key.pas"});
  const Bytes first = ReadFile(dir / "key.pas");
  // Loosened to 0644 so that the later 0600 check shows the forced run set the mode again.
  ASSERT_EQ(::chmod((dir / "key.pas").c_str(), 0644), 0);

  const CliRun refused = Run({"genkey", "key.pas"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;
  EXPECT_EQ(ReadFile(dir / "key.pas"), first);

  Succeed({"genkey", "key.pas", "--force"});
  EXPECT_NE(ReadFile(dir / "key.pas"), first);
  EXPECT_EQ(ReadFile(dir / "key.pas").size(), 16u);
  EXPECT_EQ(PermissionBits(dir / "key.pas"), 0600u);

  // A result inside a directory that does not exist fails with status 1, and the directory is not
  // created.
  const CliRun failed = Run({"genkey", "missing/key.pas"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(Contains(failed.err, "Ошибка сохранения файла.")) << failed.err;
  EXPECT_FALSE(FileExists(dir / "missing"));
}

TEST_F(CliJobs, WrongPasswordLeavesNoFile) {
  Succeed({"encrypt", "sub/plain", "enc"}, "right\n");
  const Bytes container = ReadFile(dir / "enc");
  // With a named result and in place alike, a wrong password exits 1 and leaves the directory and
  // the container exactly as they were.
  for (const Args& args : {Args{"decrypt", "enc", "dec"}, Args{"decrypt", "enc"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliRun run = Run(args, "wrong\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "Неверно указан пароль.")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"enc", "sub"}));
    EXPECT_EQ(ReadFile(dir / "enc"), container);
  }
}

TEST_F(CliJobs, EmptyPasswordIsRefusedWithTheJobsMessage) {
  // Empty input means no password line at all.
  const CliRun run = Run({"encrypt", "sub/plain", "enc"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "Укажите пароль.")) << run.err;
  EXPECT_FALSE(FileExists(dir / "enc"));
}

TEST_F(CliJobs, ExistingResultWithoutATerminalNeedsForce) {
  WriteFile(dir / "out", Bytes{'o', 'l', 'd'});
  // With no terminal to put the overwrite question to, the question appears in the refusal and out
  // keeps its old bytes.
  const CliRun refused = Run({"encrypt", "sub/plain", "out"}, "pw\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(
      Contains(refused.err, "Результирующий файл уже существует. Вы хотите его перезаписать?"))
      << refused.err;
  EXPECT_EQ(ReadFile(dir / "out"), (Bytes{'o', 'l', 'd'}));

  Succeed({"encrypt", "sub/plain", "out", "--force"}, "pw\n");
  Succeed({"decrypt", "out", "back"}, "pw\n");
  EXPECT_EQ(ReadFile(dir / "back"), plain);
}

TEST_F(CliJobs, PasswordsAreCountedInUtf16UnitsAndLongerOnesRefused) {
  // Length is counted in UTF-16 units, not bytes or code points: the 16 Cyrillic letters are 32
  // UTF-8 bytes but 16 units, and a character outside the BMP takes a surrogate pair, so 15 + 2 =
  // 17 units is refused.
  const struct {
    const char* name;
    std::string password;  // UTF-8, as typed
    const char* refusal;   // nullptr: accepted
  } cases[] = {
      {"16 ASCII characters", "0123456789abcdef", nullptr},
      {"16 Cyrillic letters (32 bytes)", "абвгдеёжзийклмно", nullptr},
      {"17 ASCII characters", "0123456789abcdefg", "longer than 16"},
      {"15 characters and one outside the BMP", "0123456789abcde\xF0\x9F\x98\x80",
       "longer than 16"},
      {"not UTF-8", "pass\xFFword", "UTF-8"},
  };
  // enc and dec are removed after each case, so the next encrypt never meets an existing result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Run({"encrypt", "sub/plain", "enc"}, c.password + "\n");
    if (c.refusal == nullptr) {
      EXPECT_EQ(run.status, 0) << run.err;
      Succeed({"decrypt", "enc", "dec"}, c.password + "\n");
      EXPECT_EQ(ReadFile(dir / "dec"), plain);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Contains(run.err, c.refusal)) << run.err;
      // A refused password leaves only sub behind.
      EXPECT_EQ(dir.List(), std::vector<std::string>{"sub"});
    }
    ::unlink((dir / "enc").c_str());
    ::unlink((dir / "dec").c_str());
  }
}

TEST_F(CliJobs, CyrillicPasswordIsKeyedFromItsUtf16Form) {
  Succeed({"encrypt", "sub/plain", "enc"}, "пароль\n");
  // The same low bytes of each UTF-16 unit: the same key.
  Succeed({"decrypt", "enc", "dec"}, "?0@>;L\n");
  EXPECT_EQ(ReadFile(dir / "dec"), plain);
  // The UTF-8 bytes taken one by one as characters are another key.
  const CliRun run = Run({"decrypt", "enc", "dec2"}, BytesAsCharacters("пароль") + "\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "Неверно указан пароль.")) << run.err;
}

TEST_F(CliJobs, DeleteSourceRemovesTheSourceAfterSuccess) {
  // On success each job removes its source: the encrypt deletes sub/plain, and the decrypt deletes
  // enc while rebuilding sub/plain.
  Succeed({"encrypt", "sub/plain", "enc", "--delete-source"}, "pw\n");
  EXPECT_FALSE(FileExists(dir / "sub/plain"));
  Succeed({"decrypt", "enc", "sub/plain", "--delete-source"}, "pw\n");
  EXPECT_FALSE(FileExists(dir / "enc"));
  EXPECT_EQ(ReadFile(dir / "sub/plain"), plain);
}

TEST_F(CliJobs, ProgressIsShownOnlyOnATerminal) {
  const CliRun run =
      RunCli({"encrypt", "sub/plain", "enc"}, {.input = "pw\n", .cwd = dir.path(),
                                               .stderrTerminal = true});
  // With standard error on a pseudo-terminal the tool shows progress, redrawn with a carriage
  // return, up to 100%.
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "\rШифрование: 100%")) << run.err;
  // Without a terminal the same job is silent (Succeed checks it).
  Succeed({"decrypt", "enc", "dec"}, "pw\n");
}

TEST_F(CliJobs, InterruptStopsTheJobAndLeavesNoPartialFile) {
  const std::string big = dir / "big";
  // A 1 GiB sparse source keeps the job running long enough to be interrupted partway while
  // costing little disk.
  MakeSparseFile(big, 1ull << 30);
  struct stat before {};
  ASSERT_EQ(::stat(big.c_str(), &before), 0);
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "to a result");
    // In place, the job writes to big.tmp0 first; otherwise it writes to big.lw directly.
    const std::string destination = inPlace ? big + ".tmp0" : dir / "big.lw";
    CliProcess process(inPlace ? Args{"encrypt", "big"} : Args{"encrypt", "big", "big.lw"},
                       {.input = "pw\n", .cwd = dir.path()});
    bool appeared = false;
    // Polls every millisecond, up to 60000 tries, until the destination exists, so the interrupt
    // lands after writing has begun.
    for (int i = 0; i < 60000 && !appeared; ++i) {
      appeared = FileExists(destination);
      if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(appeared);
    process.Signal(SIGINT);
    const CliRun run = process.Wait();
    // Signal 0 with status 130 means the tool caught SIGINT, cleaned up and exited by itself
    // rather than being killed by the signal.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"big", "sub"}));
    struct stat after {};
    ASSERT_EQ(::stat(big.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    // An unchanged size and modification time show the source was never written, in place or not.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

}  // namespace
}  // namespace lw::test
