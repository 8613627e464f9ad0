// Whole-program runs of lockweave-cli under the faults a real machine has:
// a file-size limit (writes end short, then fail with EFBIG), a full file
// system, a read-only directory, and - through the preloaded fault library -
// failing reads, writes, syncs, closes, renames and deletions. Whatever
// fails, the source stays byte-identical, stderr says what happened, and the
// program does not report success.
#include <gtest/gtest.h>

#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "cipher/cipher_core.h"
#include "cipher/container.h"
#include "cli_process.h"
#include "container_check.h"

namespace lw::test {
namespace {

// Mounts made by these tests live in a namespace of this process alone and
// vanish with it, even when a test dies half-way.
const bool g_privateMounts = [] {
  // unshare(CLONE_NEWNS) gives this process its own mount namespace, and remounting "/"
  // recursively private stops later mounts from reaching the host's namespace. Both calls need
  // privilege. If either fails the flag is false, TinyFileSystem then never calls mount, and the
  // tiny-file-system cases skip.
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

constexpr size_t kSmall = 100'000;
// The part past the first buffer is 4096 + 7 = 4103 bytes, which leaves 7 bytes over a multiple of
// 16, so the second read comes back short.
constexpr size_t kMultiBuffer = kBufferSize + 4096 + 7;  // two reads, two data writes
// 1 << 20 = 1,048,576 bytes is both the tmpfs size option and the basis of the 2 MiB source that
// cannot fit on a tiny result file system. In the in-place cases, a 700,000-byte source fits, but
// the source plus a temporary copy of about the same size does not.
constexpr uint64_t kTinyFsBytes = 1 << 20;

// Each text is searched for in stderr as a substring, so it must match the program's message byte
// for byte. The encryption and decryption write-failure texts differ only in their final
// punctuation, and that is what tells the two cases apart.
constexpr char kEncryptWriteFailed[] = "Ошибка записи в файл!";
constexpr char kDecryptWriteFailed[] = "Ошибка записи в файл.";
constexpr char kCreateFailed[] = "Ошибка создания результируещего файла.";
constexpr char kReadFailed[] = "Ошибка чтения данных.";
constexpr char kCloseFailed[] = "Ошибка закрытия файла.";
constexpr char kCannotReplace[] = "Невозможно заменить исходный файл.";
// These are the two messages where the job's output is complete. Cases that use them still expect
// exit status 1, with Leftover::Complete.
constexpr char kEncryptNotDeleted[] =
    "Шифрование успешно завершено, однако исходный файл не может быть удален.";
constexpr char kDecryptNotDeleted[] =
    "Дешифрование успешно завершено, однако исходный файл не может быть удален.";

// How the fault is brought about.
enum class Fault {
  FileSizeLimit,      // RLIMIT_FSIZE = value
  ReadOnlyResultDir,  // the result's directory has no write permission
  ReadOnlySourceDir,  // the source's directory (where an in-place job writes) neither
  TinyResultFs,       // the result lands on a 1 MiB file system
  TinySourceFs,       // the source (and so the temporary file) sits on one
  // Only this kind passes the shim fields on, as LW_FAULT_OP, LW_FAULT_MATCH, LW_FAULT_AFTER and
  // LW_FAULT_ERRNO.
  Injected,           // the preloaded library fails shimOp on paths containing shimMatch
};

// What may be left beside the intact source.
enum class Leftover {
  Nothing,   // no temporary file, no result
  // Partial is the default in FaultCase, so a row that names no leftover accepts at most one
  // temporary file and any result, as long as each passes IsPartial.
  Partial,   // a partial temporary file or result may stay (the write-failure rule)
  Complete,  // the result is complete (only the source could not be deleted)
};

// One row of the table. shimOp and shimMatch are concatenated into std::string only for
// Fault::Injected, so every Injected row must set both. shimErrno defaults to EIO, and
// deleteSource adds --delete-source.
struct FaultCase {
  const char* name;
  bool encrypt;
  bool inPlace;
  size_t size;
  Fault fault;
  uint64_t limit = 0;
  const char* shimOp = nullptr;
  const char* shimMatch = nullptr;
  long shimAfter = 0;
  int shimErrno = EIO;
  bool deleteSource = false;
  const char* message = nullptr;
  Leftover leftover = Leftover::Partial;
};

// Builds the gtest parameter name from the case's ASCII letters and digits alone, because gtest
// accepts only alphanumeric names and underscores. For example, "decrypt to result, file size
// limit" becomes "decrypttoresultfilesizelimit". Names must still differ after stripping, or gtest
// rejects the duplicate.
std::string PrintName(const ::testing::TestParamInfo<FaultCase>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// A 1 MiB tmpfs, unmounted again at the end of the test.
class TinyFileSystem {
 public:
  // mkdir's result is ignored, so an existing directory is reused. The mount is attempted only
  // after the private namespace was set up, so a failed unshare never leads to a mount in the
  // shared namespace. The size option is given in bytes.
  explicit TinyFileSystem(const std::string& path) : m_path(path) {
    ::mkdir(path.c_str(), 0755);
    const std::string options = "size=" + std::to_string(kTinyFsBytes);
    m_mounted = g_privateMounts &&
                ::mount("lockweave-tiny", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  // MNT_DETACH unmounts even while files are still open inside. The destructor runs when the
  // test's std::optional goes out of scope, including after GTEST_SKIP returns.
  ~TinyFileSystem() {
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return m_mounted; }

 private:
  std::string m_path;
  bool m_mounted = false;
};

// gtest builds a new fixture for each test, so the directory, the key file and both caches belong
// to one test alone.
class CliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    keyFile = dir / "key.pas";
    WriteKeyFile(keyFile);
  }

  // Sizes are cached so that Original, IsComplete and IsPartial compare against the same bytes
  // within a test. std::map nodes do not move on insert, so returned references stay valid.
  const Bytes& Plain(size_t size) {
    auto found = plains.find(size);
    if (found == plains.end()) found = plains.emplace(size, RandomBytes(size, 7)).first;
    return found->second;
  }

  // A container of Plain(size), made by the program itself.
  const Bytes& Container(size_t size) {
    // The container is cached per size. On a miss the program encrypts a plain copy with the
    // fixture's key file, and both files are removed again. Only EXPECT guards the exit status, so
    // a failed run still caches whatever was read.
    auto found = containers.find(size);
    if (found != containers.end()) return found->second;
    const std::string plainPath = dir / "made.plain";
    const std::string containerPath = dir / "made.lw";
    WriteFile(plainPath, Plain(size));
    const CliOutcome made = Run({"encrypt", plainPath, containerPath, "--password-file", keyFile});
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    Bytes container = ReadFile(containerPath);
    std::remove(plainPath.c_str());
    std::remove(containerPath.c_str());
    return containers.emplace(size, std::move(container)).first->second;
  }

  const Bytes& Original(bool encrypt, size_t size) {
    return encrypt ? Plain(size) : Container(size);
  }

  // An empty result means in place, so only the source path is passed. --force is always appended,
  // and callers add any further flags after it.
  std::vector<std::string> JobArgs(bool encrypt, const std::string& source,
                                   const std::string& result) const {
    std::vector<std::string> args = {encrypt ? "encrypt" : "decrypt", source};
    if (!result.empty()) args.push_back(result);
    args.insert(args.end(), {"--password-file", keyFile, "--force"});
    return args;
  }

  CliOutcome Run(std::vector<std::string> args) { return RunCli({.args = std::move(args)}); }

  // The file a job left, judged against the plain text of size.
  bool IsComplete(bool encrypt, const Bytes& file, size_t size) {
    return encrypt ? OpenContainer(file, FaultKey()) == std::optional<Bytes>(Plain(size))
                   : file == Plain(size);
  }
  // Partial output is judged by the helpers in container_check against the same plain bytes.
  bool IsPartial(bool encrypt, const Bytes& file, size_t size) {
    return encrypt ? IsPartialContainerOf(file, Plain(size), FaultKey())
                   : IsPartialPlainOf(file, Plain(size));
  }

  TempDir dir;
  std::string keyFile;
  std::map<size_t, Bytes> plains;
  std::map<size_t, Bytes> containers;
};

class FaultTable : public CliFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTable, SourceSurvivesAndFailureIsReported) {
  const FaultCase& c = GetParam();
  const Bytes original = Original(c.encrypt, c.size);

  // Separate src and out directories let a read-only or tmpfs fault hit one side only. They also
  // give the injected rows distinct substrings to match, such as "/src/file" and "/out/result".
  std::string sourceDir = dir / "src";
  std::string resultDir = dir / "out";
  ::mkdir(sourceDir.c_str(), 0755);
  ::mkdir(resultDir.c_str(), 0755);
  // The tmpfs is mounted on a "tiny" subdirectory, which then becomes the source or result
  // directory. Because the optional lives to the end of the test, the unmount comes after every
  // check.
  std::optional<TinyFileSystem> tiny;
  if (c.fault == Fault::TinySourceFs || c.fault == Fault::TinyResultFs) {
    const std::string& mountPoint = c.fault == Fault::TinySourceFs ? sourceDir : resultDir;
    tiny.emplace(mountPoint + "/tiny");
    if (!tiny->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    (c.fault == Fault::TinySourceFs ? sourceDir : resultDir) = mountPoint + "/tiny";
  }
  const std::string source = sourceDir + "/file";
  // An empty result selects an in-place job, and resultExists is then never checked.
  const std::string result = c.inPlace ? std::string() : resultDir + "/result";
  WriteFile(source, original);

  CliLaunch launch{.args = JobArgs(c.encrypt, source, result)};
  if (c.deleteSource) launch.args.push_back("--delete-source");
  std::string readOnlyDir;
  switch (c.fault) {
    case Fault::FileSizeLimit:
      launch.fileSizeLimit = c.limit;
      break;
    case Fault::ReadOnlyResultDir:
    case Fault::ReadOnlySourceDir:
      readOnlyDir = c.fault == Fault::ReadOnlyResultDir ? resultDir : sourceDir;
      ::chmod(readOnlyDir.c_str(), 0555);
      // Requests that the child obey directory permissions. The later kCannotObey check shows that
      // the launcher can report when it cannot.
      launch.obeyPermissions = true;
      break;
    case Fault::Injected:
      launch.preloadFaultShim = true;
      // Each part of the fault comes from the row, and the errno is passed as its number.
      launch.env = {std::string("LW_FAULT_OP=") + c.shimOp,
                    std::string("LW_FAULT_MATCH=") + c.shimMatch,
                    "LW_FAULT_AFTER=" + std::to_string(c.shimAfter),
                    "LW_FAULT_ERRNO=" + std::to_string(c.shimErrno)};
      break;
    default:
      break;
  }
  const CliOutcome outcome = RunCli(launch);
  // Write permission is restored right after the run, before any skip or assertion can return, so
  // later cleanup of the directory is not blocked.
  if (!readOnlyDir.empty()) ::chmod(readOnlyDir.c_str(), 0755);
  // When the launcher reports that it cannot obey permissions, the run says nothing about the
  // program, so the case is skipped rather than failed.
  if (launch.obeyPermissions && outcome.exitStatus == kCannotObey) {
    GTEST_SKIP() << "root's permission override cannot be dropped here";
  }

  // Every row expects a normal exit with status 1, never a signal and never success. The expected
  // message must appear somewhere in stderr.
  EXPECT_EQ(outcome.signal, 0) << "the program died";
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_NE(outcome.err.find(c.message), std::string::npos) << "stderr: " << outcome.err;
  // ASSERT stops the test here because comparing contents needs the file to exist. Whatever
  // failed, the source must be byte-identical to the original.
  ASSERT_TRUE(FileExists(source));
  EXPECT_TRUE(ReadFile(source) == original) << "the source changed";

  // With Partial, at most one temporary may stay, and a single one is read under the name source
  // plus ".tmp0".
  const int temporaries = CountTemporaries(source);
  const bool resultExists = !c.inPlace && FileExists(result);
  switch (c.leftover) {
    case Leftover::Nothing:
      EXPECT_EQ(temporaries, 0);
      EXPECT_FALSE(resultExists);
      break;
    case Leftover::Partial:
      EXPECT_LE(temporaries, 1);
      if (temporaries == 1) {
        EXPECT_TRUE(IsPartial(c.encrypt, ReadFile(source + ".tmp0"), c.size));
      }
      if (resultExists) {
        EXPECT_TRUE(IsPartial(c.encrypt, ReadFile(result), c.size));
      }
      break;
    case Leftover::Complete:
      // ASSERT, because ReadFile of a missing result would make the following comparison
      // meaningless.
      ASSERT_TRUE(resultExists);
      EXPECT_TRUE(IsComplete(c.encrypt, ReadFile(result), c.size));
      break;
  }
}

// Limits set through the kernel rather than the shim. A limit of 8 stops the write inside the
// 16-byte header. ContainerSize(kSmall) - 1 lets everything but the last byte through. kBufferSize
// + 1000 fails in the second data write of a kMultiBuffer source. The read-only rows expect
// kCreateFailed with nothing left behind.
INSTANTIATE_TEST_SUITE_P(
    RealLimits, FaultTable,
    ::testing::Values(
        // The limit cuts a write short, and the next part of it fails with EFBIG.
        FaultCase{.name = "encrypt to result, file size limit in the first buffer",
                  .encrypt = true, .inPlace = false, .size = kSmall,
                  .fault = Fault::FileSizeLimit, .limit = 65'536,
                  .message = kEncryptWriteFailed},
        FaultCase{.name = "encrypt in place, file size limit at the header",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::FileSizeLimit, .limit = 8,
                  .message = kEncryptWriteFailed},
        FaultCase{.name = "encrypt in place, file size limit one byte short of the container",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::FileSizeLimit, .limit = ContainerSize(kSmall) - 1,
                  .message = kEncryptWriteFailed},
        FaultCase{.name = "encrypt to result, file size limit in the second buffer",
                  .encrypt = true, .inPlace = false, .size = kMultiBuffer,
                  .fault = Fault::FileSizeLimit, .limit = kBufferSize + 1000,
                  .message = kEncryptWriteFailed},
        FaultCase{.name = "decrypt to result, file size limit",
                  .encrypt = false, .inPlace = false, .size = kSmall,
                  .fault = Fault::FileSizeLimit, .limit = 65'536,
                  .message = kDecryptWriteFailed},
        FaultCase{.name = "decrypt in place, file size limit one byte short",
                  .encrypt = false, .inPlace = true, .size = kSmall,
                  .fault = Fault::FileSizeLimit, .limit = kSmall - 1,
                  .message = kDecryptWriteFailed},
        // Full disk: a tmpfs of 1 MiB.
        FaultCase{.name = "encrypt to result on a full file system",
                  .encrypt = true, .inPlace = false, .size = 2 * kTinyFsBytes,
                  .fault = Fault::TinyResultFs, .message = kEncryptWriteFailed},
        FaultCase{.name = "encrypt in place on a full file system",
                  .encrypt = true, .inPlace = true, .size = 700'000,
                  .fault = Fault::TinySourceFs, .message = kEncryptWriteFailed},
        FaultCase{.name = "decrypt in place on a full file system",
                  .encrypt = false, .inPlace = true, .size = 700'000,
                  .fault = Fault::TinySourceFs, .message = kDecryptWriteFailed},
        // Read-only directories: the destination cannot even be created.
        FaultCase{.name = "encrypt to result in a read-only directory",
                  .encrypt = true, .inPlace = false, .size = kSmall,
                  .fault = Fault::ReadOnlyResultDir, .message = kCreateFailed,
                  .leftover = Leftover::Nothing},
        FaultCase{.name = "encrypt in place in a read-only directory",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::ReadOnlySourceDir, .message = kCreateFailed,
                  .leftover = Leftover::Nothing},
        FaultCase{.name = "decrypt in place in a read-only directory",
                  .encrypt = false, .inPlace = true, .size = kSmall,
                  .fault = Fault::ReadOnlySourceDir, .message = kCreateFailed,
                  .leftover = Leftover::Nothing}),
    PrintName);

// Faults from the preloaded library, each aimed at one call on paths containing shimMatch. The
// rename rows expect nothing beside the source. The deletion rows expect a complete result, even
// though deleting the source, or syncing the result's folder first, fails.
INSTANTIATE_TEST_SUITE_P(
    InjectedFaults, FaultTable,
    ::testing::Values(
        FaultCase{.name = "encrypt, source read fails after the first buffer",
                  .encrypt = true, .inPlace = true, .size = kMultiBuffer,
                  .fault = Fault::Injected, .shimOp = "read", .shimMatch = "/src/file",
                  .shimAfter = 1, .message = kReadFailed},
        FaultCase{.name = "decrypt, source read fails at the body",
                  .encrypt = false, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "read", .shimMatch = "/src/file",
                  .shimAfter = 1, .message = kReadFailed, .leftover = Leftover::Nothing},
        FaultCase{.name = "encrypt in place, write fails after the header",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "write", .shimMatch = "/src/file.tmp",
                  .shimAfter = 1, .message = kEncryptWriteFailed},
        FaultCase{.name = "decrypt to result, disk full on write",
                  .encrypt = false, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "write", .shimMatch = "/out/result",
                  .shimErrno = ENOSPC, .message = kDecryptWriteFailed},
        FaultCase{.name = "encrypt in place, sync fails",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "fdatasync", .shimMatch = "/src/file.tmp",
                  .message = kEncryptWriteFailed},
        FaultCase{.name = "decrypt to result, sync fails",
                  .encrypt = false, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "fdatasync", .shimMatch = "/out/result",
                  .message = kDecryptWriteFailed},
        FaultCase{.name = "encrypt in place, closing the temporary file fails",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "close", .shimMatch = "/src/file.tmp",
                  .message = kCloseFailed},
        FaultCase{.name = "decrypt to result, closing the result fails",
                  .encrypt = false, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "close", .shimMatch = "/out/result",
                  .message = kCloseFailed},
        FaultCase{.name = "encrypt in place, rename fails",
                  .encrypt = true, .inPlace = true, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "rename", .shimMatch = "/src/file",
                  .message = kCannotReplace, .leftover = Leftover::Nothing},
        FaultCase{.name = "decrypt in place, rename fails",
                  .encrypt = false, .inPlace = true, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "rename", .shimMatch = "/src/file",
                  .message = kCannotReplace, .leftover = Leftover::Nothing},
        FaultCase{.name = "encrypt and delete the source, deletion fails",
                  .encrypt = true, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "unlink", .shimMatch = "/src/file",
                  .deleteSource = true, .message = kEncryptNotDeleted,
                  .leftover = Leftover::Complete},
        FaultCase{.name = "encrypt and delete the source, syncing the result's folder fails",
                  .encrypt = true, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "fsync", .shimMatch = "/out",
                  .deleteSource = true, .message = kEncryptNotDeleted,
                  .leftover = Leftover::Complete},
        FaultCase{.name = "decrypt and delete the source, deletion fails",
                  .encrypt = false, .inPlace = false, .size = kSmall,
                  .fault = Fault::Injected, .shimOp = "unlink", .shimMatch = "/src/file",
                  .deleteSource = true, .message = kDecryptNotDeleted,
                  .leftover = Leftover::Complete}),
    PrintName);

}  // namespace
}  // namespace lw::test
