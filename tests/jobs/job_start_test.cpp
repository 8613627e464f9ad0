/*
 * Tests the checks a job makes before its worker starts, and how it treats paths. The fixture
 * stands in a temporary directory through CwdGuard, records its real path in here, and prepares a
 * plain file, its container, a 16-byte and a 15-byte key file, an empty folder and a copy of the
 * plain file in sub. Tests spoil one field at a time and expect either a refused start with one
 * asked box and an unchanged listing and source, or a finished job whose completed paths and
 * results are checked.
 */
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cipher/file_channel.h"
#include "cipher/texts.h"
#include "job_fixture.h"
#include "jobs/texts.h"

namespace lw::test {
namespace {

class JobsStart : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so dir exists before cwd enters it, and cwd already
  // stands in it when here resolves its real path.
  JobsStart() : cwd(dir.path()), here(RealPath(dir.path())) {
    WriteFile(dir / "plain", plain);
    Encrypt(dir / "plain", dir / "container");
    container = ReadFile(dir / "container");
    WriteFile(dir / "key.pas", RandomBytes(16, 2));
    WriteFile(dir / "bad.pas", RandomBytes(15, 3));
    ::mkdir((dir / "folder").c_str(), 0755);
    ::mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/plain", plain);
  }

  // A source the job of this kind accepts.
  std::string Source(JobKind kind) const {
    // Encryption reads the plain file, decryption the container made from it.
    return kind == JobKind::Encryption ? dir / "plain" : dir / "container";
  }
  const Bytes& Content(JobKind kind) const {
    return kind == JobKind::Encryption ? plain : container;
  }

  const Bytes plain = RandomBytes(100, 1);
  TempDir dir;
  const CwdGuard cwd;
  const std::string here;
  Bytes container;
  RecordingHost host;
};

TEST_F(JobsStart, ChecksComeInOrderWithTheirMessagesAndOwners) {
  // Used only by the last check to hold the source open; it is closed after every check so later
  // checks find the source free.
  CFileChannel holder;  // another program holding the source
  struct Check {
    const char* name;
    std::function<void(JobKind, JobFields&)> spoil;
    const char* text;
    BoxOwner encryptOwner;
    BoxOwner decryptOwner;
    // Set for the confirmation checks, which decryption skips because it ignores the confirmation.
    bool encryptionOnly = false;
  };
  const auto filePassword = [this](JobFields& f, const std::string& path) {
    f.mode = PasswordMode::File;
    f.passwordFilePath = path;
  };
  // The combined cases fix the order: an empty source is reported before an empty password, and an
  // empty password, a differing confirmation or a damaged password file before a missing source. A
  // bare password-file name is refused although key.pas exists here, and so is a relative source
  // containing a slash.
  const Check checks[] = {
      {"source empty", [](JobKind, JobFields& f) { f.sourcePath.clear(); }, text::kNoSource,
       BoxOwner::Page, BoxOwner::None},
      {"source and password empty",
       [](JobKind, JobFields& f) {
         f.sourcePath.clear();
         f.password = f.confirmation = u"";
       },
       text::kNoSource, BoxOwner::Page, BoxOwner::None},
      {"password empty", [](JobKind, JobFields& f) { f.password = f.confirmation = u""; },
       text::kNoPassword, BoxOwner::Page, BoxOwner::None},
      {"password empty, source missing",
       [this](JobKind, JobFields& f) {
         f.password = f.confirmation = u"";
         f.sourcePath = dir / "missing";
       },
       text::kNoPassword, BoxOwner::Page, BoxOwner::None},
      {"confirmation differs", [](JobKind, JobFields& f) { f.confirmation = u"secreT"; },
       text::kPasswordMismatch, BoxOwner::Page, BoxOwner::Page, true},
      {"confirmation differs, source missing",
       [this](JobKind, JobFields& f) {
         f.confirmation = u"secret ";
         f.sourcePath = dir / "missing";
       },
       text::kPasswordMismatch, BoxOwner::Page, BoxOwner::Page, true},
      {"password file path empty", [&](JobKind, JobFields& f) { filePassword(f, ""); },
       text::kNoPasswordFile, BoxOwner::Page, BoxOwner::None},
      {"password file missing", [&](JobKind, JobFields& f) { filePassword(f, dir / "none.pas"); },
       text::kPasswordFileOpenFailed, BoxOwner::Page, BoxOwner::Page},
      {"password file named bare (it exists here)",
       [&](JobKind, JobFields& f) { filePassword(f, "key.pas"); }, text::kPasswordFileOpenFailed,
       BoxOwner::Page, BoxOwner::Page},
      {"password file damaged, source missing",
       [&](JobKind, JobFields& f) {
         filePassword(f, dir / "bad.pas");
         f.sourcePath = dir / "missing";
       },
       text::kPasswordFileDamaged, BoxOwner::Page, BoxOwner::Page},
      {"source missing", [this](JobKind, JobFields& f) { f.sourcePath = dir / "missing"; },
       text::kSourceOpenFailed, BoxOwner::Page, BoxOwner::None},
      {"source is a folder", [this](JobKind, JobFields& f) { f.sourcePath = dir / "folder"; },
       text::kSourceOpenFailed, BoxOwner::Page, BoxOwner::None},
      {"relative source with a slash (it exists here)",
       [](JobKind, JobFields& f) { f.sourcePath = "sub/plain"; }, text::kSourceOpenFailed,
       BoxOwner::Page, BoxOwner::None},
      {"source held open by someone else",
       [&](JobKind kind, JobFields&) { ASSERT_TRUE(holder.OpenNamed(Source(kind), OPEN_EXISTING)); },
       text::kSourceOpenFailed, BoxOwner::Page, BoxOwner::None},
  };
  for (const JobKind kind : kKinds) {
    for (const Check& check : checks) {
      if (check.encryptionOnly && kind != JobKind::Encryption) continue;
      SCOPED_TRACE(std::string(KindName(kind)) + ": " + check.name);
      host.Clear();
      // Each check starts from valid typed fields and changes only what its spoil function
      // touches.
      JobFields fields = Typed(Source(kind), dir / "result");
      check.spoil(kind, fields);
      const std::vector<std::string> before = dir.List();
      // -1 means the start refused; for several checks the owner of the box differs by kind, as
      // the table gives.
      EXPECT_EQ(RunJob(kind, fields, host), -1);
      const BoxOwner owner = kind == JobKind::Encryption ? check.encryptOwner : check.decryptOwner;
      EXPECT_EQ(DescribeAll(host), std::vector<std::string>{StartError(check.text, owner)});
      EXPECT_EQ(dir.List(), before);
      holder.Close(host);
    }
    // After all the checks of a kind, the source still holds its original bytes.
    EXPECT_EQ(ReadFile(Source(kind)), Content(kind));
  }
}

TEST_F(JobsStart, ConfirmationCountsOnlyForTypedEncryption) {
  // With a file password, the typed password and confirmation may differ and encryption still
  // finishes.
  JobFields encrypt = FromFile(dir / "plain", dir / "enc", dir / "key.pas");
  encrypt.password = u"one";
  encrypt.confirmation = u"two";
  EXPECT_EQ(RunJob(JobKind::Encryption, encrypt, host), kJobDone);

  host.Clear();
  // Typed decryption ignores the confirmation and recovers the plain text without showing any box.
  JobFields decrypt = Typed(dir / "container", dir / "dec");
  decrypt.confirmation = u"anything else";
  EXPECT_EQ(RunJob(JobKind::Decryption, decrypt, host), kJobDone);
  EXPECT_EQ(ReadFile(dir / "dec"), plain);
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(JobsStart, SourceThatIsNoContainerIsRefusedBeforeTheOverwriteQuestion) {
  WriteFile(dir / "result", Bytes{'k', 'e', 'e', 'p'});
  // Sources of 0, 15, 16, 31, 33 and 40 bytes are each refused as no container before any question
  // about the existing result, which keeps its four bytes.
  for (const size_t size : {size_t{0}, size_t{15}, size_t{16}, size_t{31}, size_t{33}, size_t{40}}) {
    SCOPED_TRACE(size);
    host.Clear();
    WriteFile(dir / "short", RandomBytes(size, 9));
    EXPECT_EQ(RunJob(JobKind::Decryption, Typed(dir / "short", dir / "result"), host), -1);
    EXPECT_EQ(DescribeAll(host),
              std::vector<std::string>{StartError(text::kNotAContainer, BoxOwner::None)});
    EXPECT_EQ(ReadFile(dir / "result"), (Bytes{'k', 'e', 'e', 'p'}));
  }
}

TEST_F(JobsStart, CompletedPathsAreShownAndKeptAlsoWhenTheStartFails) {
  // Both names are bare and relative, and the source does not exist, so the start fails.
  JobFields fields = Typed("missing", "out.lw");
  CJob job(JobKind::Encryption, host);
  EXPECT_EQ(RunJob(job, fields, host), -1);
  EXPECT_EQ(host.Texts(), std::vector<std::string>{text::kSourceOpenFailed});
  // Paths are completed against the working directory and written back to the caller's fields and
  // to the host even though the start failed; the password fields are left as typed.
  EXPECT_EQ(fields.sourcePath, here + "/missing");
  EXPECT_EQ(fields.resultPath, here + "/out.lw");
  EXPECT_EQ(host.CompletedPaths(), std::make_pair(here + "/missing", here + "/out.lw"));
  EXPECT_EQ(fields.password, u"secret");
  EXPECT_EQ(fields.confirmation, u"secret");
}

TEST_F(JobsStart, BareNamesAreFoundHereAndARelativeResultIsCreatedHere) {
  // A bare source name is looked up here, while a result containing a slash is kept as written and
  // created relative to the working directory.
  JobFields fields = Typed("plain", "sub/out.lw");
  CJob job(JobKind::Encryption, host);
  ASSERT_EQ(RunJob(job, fields, host), kJobDone);
  EXPECT_EQ(fields.sourcePath, here + "/plain");
  EXPECT_EQ(fields.resultPath, "sub/out.lw");
  EXPECT_EQ(host.CompletedPaths(), std::make_pair(here + "/plain", std::string("sub/out.lw")));
  EXPECT_EQ(fields.password, u"secret");

  host.Clear();
  // A bare result name is completed to a path in here.
  fields = Typed(dir / "sub/out.lw", "back");
  CJob decrypt(JobKind::Decryption, host);
  ASSERT_EQ(RunJob(decrypt, fields, host), kJobDone);
  EXPECT_EQ(fields.resultPath, here + "/back");
  EXPECT_EQ(ReadFile(dir / "back"), plain);
}

TEST_F(JobsStart, ExistingResultIsOverwrittenOnlyAfterYes) {
  const Bytes old = {'o', 'l', 'd'};
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    // The expected overwrite question: asked, with the attention caption, a warning icon and Yes
    // and No buttons, owned by the page.
    const std::string question =
        Describe({text::kResultExists, text::kCaptionAttention, BoxIcon::Warning,
                  BoxButtons::YesNo, BoxOwner::Page},
                 true);
    WriteFile(dir / "result", old);
    host.Clear();
    // Answering No refuses the start and leaves the old result and the listing untouched.
    host.Answer(BoxAnswer::No);
    const std::vector<std::string> before = dir.List();
    EXPECT_EQ(RunJob(kind, Typed(Source(kind), dir / "result"), host), -1);
    EXPECT_EQ(DescribeAll(host), std::vector<std::string>{question});
    EXPECT_EQ(ReadFile(dir / "result"), old);
    EXPECT_EQ(dir.List(), before);

    host.Clear();
    host.Answer(BoxAnswer::No);
    // A folder under the result name also triggers the question.
    EXPECT_EQ(RunJob(kind, Typed(Source(kind), dir / "folder"), host), -1)
        << "a folder of that name counts as existing";
    EXPECT_EQ(DescribeAll(host), std::vector<std::string>{question});

    host.Clear();
    // Answering Yes lets the job finish, and the question is still the only box.
    host.Answer(BoxAnswer::Yes);
    EXPECT_EQ(RunJob(kind, Typed(Source(kind), dir / "result"), host), kJobDone);
    EXPECT_EQ(DescribeAll(host), std::vector<std::string>{question});
    if (kind == JobKind::Encryption) {
      // For encryption only the size is compared with the fixture's container; decryption must
      // give back the plain text exactly.
      EXPECT_EQ(ReadFile(dir / "result").size(), container.size());
    } else {
      EXPECT_EQ(ReadFile(dir / "result"), plain);
    }
  }
}

TEST_F(JobsStart, ResultEqualToTheSourceWorksInPlaceWithoutAQuestion) {
  // Encryption and then decryption run in place on the same file, so the file ends with its
  // original bytes.
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    host.Clear();
    // The same file under the same name once completed.
    EXPECT_EQ(RunJob(kind, Typed("plain", dir / "plain"), host), kJobDone);
    EXPECT_TRUE(host.Boxes().empty());
  }
  EXPECT_EQ(ReadFile(dir / "plain"), plain);
  // No file named plain.tmp0 is left behind.
  EXPECT_FALSE(FileExists(dir / "plain.tmp0"));
}

TEST_F(JobsStart, ResultNamingTheSourceByAnotherSpellingLeavesTheSourceIntact) {
  ASSERT_EQ(::link((dir / "plain").c_str(), (dir / "plain.hard").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "plain").c_str(), (dir / "plain.soft").c_str()), 0);
  ASSERT_EQ(::link((dir / "container").c_str(), (dir / "container.hard").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "container").c_str(), (dir / "container.soft").c_str()), 0);
  // Each spelling reaches the source through ./, sub/.., a hard link or a symbolic link.
  for (const JobKind kind : kKinds) {
    const std::string name = kind == JobKind::Encryption ? "plain" : "container";
    for (const std::string& spelling :
         {dir.path() + "/./" + name, dir / "sub/../" + name, dir / name + ".hard",
          dir / name + ".soft"}) {
      SCOPED_TRACE(std::string(KindName(kind)) + " to " + spelling);
      host.Clear();
      // Yes is preset so the job goes past any overwrite question and reaches the creation of the
      // result.
      host.Answer(BoxAnswer::Yes);
      const std::vector<std::string> before = dir.List();
      // The job starts and then ends with kJobEnded because the result cannot be created; only the
      // second of the two boxes is compared.
      EXPECT_EQ(RunJob(kind, Typed(Source(kind), spelling), host), kJobEnded);
      const std::vector<std::string> boxes = DescribeAll(host);
      ASSERT_EQ(boxes.size(), 2u);
      EXPECT_EQ(boxes[1], EngineError(text::kCreateResultFailed));
      // The source keeps its content, and no file appears or disappears.
      EXPECT_EQ(ReadFile(Source(kind)), Content(kind));
      EXPECT_EQ(dir.List(), before);
    }
  }
}

}  // namespace
}  // namespace lw::test
