/*
 * Tests how encryption and decryption jobs finish, checking state, boxes and files afterwards.
 * Covered cases include round trips to a result and in place, and the temporary name and mode an
 * in-place job writes through. Others cover changes to the source's name mid-job, symbolic links,
 * the delete-source option, and failures to delete the source or write the destination. Empty
 * sources and wrong passwords are covered too. Each case runs a CJob against a RecordingHost and
 * checks its final state, the described boxes, and the directory listing and file contents. Cases
 * that need an ordinary user or a file-size limit run in a child process through InChildProcess,
 * which returns the child's last state and boxes as one string.
 */
#include <chrono>
#include <functional>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cipher/container.h"
#include "cipher/texts.h"
#include "job_fixture.h"
#include "jobs/texts.h"

namespace lw::test {
namespace {

class JobsFinish : public ::testing::Test {
 protected:
  JobsFinish() {
    WriteFile(dir / "plain", plain);
    Encrypt(dir / "plain", dir / "container");
    container = ReadFile(dir / "container");
  }

  const Bytes plain = RandomBytes(1000, 1);
  TempDir dir;
  Bytes container;
  RecordingHost host;
};

TEST_F(JobsFinish, RoundTripsToAResultAndInPlace) {
  // Sizes 15, 16 and 17 straddle a multiple of 16, and 4099 lies just past 4096.
  for (const size_t size : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{4099}}) {
    SCOPED_TRACE(size);
    const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
    WriteFile(dir / "data", data);
    host.Clear();
    ASSERT_EQ(RunJob(JobKind::Encryption, Typed(dir / "data", dir / "data.lw"), host), kJobDone);
    // ContainerSize gives the expected container length for a given plain size.
    EXPECT_EQ(ReadFile(dir / "data.lw").size(), ContainerSize(size));
    EXPECT_EQ(ReadFile(dir / "data"), data);
    host.Clear();
    // Decrypting in place turns data.lw back into the original bytes under the same name, with no
    // box shown.
    ASSERT_EQ(RunJob(JobKind::Decryption, Typed(dir / "data.lw", ""), host), kJobDone);
    EXPECT_EQ(ReadFile(dir / "data.lw"), data);
    EXPECT_TRUE(host.Boxes().empty());
  }
  // No temporary or other leftover file remains after all the sizes.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"container", "data", "data.lw", "plain"}));
}

TEST_F(JobsFinish, InPlaceGoesThroughTheSmallestFreeTemporaryName) {
  const struct {
    const char* expected;
    std::vector<std::string> listing;  // after the job
  } cases[] = {
      {"plain.tmp0", {"container", "plain"}},
      // A file or a folder of that name is taken; neither is touched.
      {"plain.tmp2", {"container", "plain", "plain.tmp0", "plain.tmp1"}},
  };
  for (const auto& c : cases) {
    // The second case first creates plain.tmp0 as a file and plain.tmp1 as a folder, so the job
    // has to skip both and use plain.tmp2.
    if (std::string(c.expected) == "plain.tmp2") {
      WriteFile(dir / "plain.tmp0", Bytes{'k', 'e', 'e', 'p'});
      ::mkdir((dir / "plain.tmp1").c_str(), 0755);
    }
    for (const JobKind kind : kKinds) {
      SCOPED_TRACE(std::string(KindName(kind)) + " through " + c.expected);
      host.Clear();
      CJob job(kind, host);
      job.m_cancelEvent.Hold();  // stops the worker at its first cancel poll
      JobFields fields = Typed(dir / "plain", "");
      ASSERT_TRUE(job.Start(fields));
      EXPECT_TRUE(job.IsRunning());
      // While the worker is held, the temporary file exists, so its name and mode can be checked
      // in the middle of the job.
      EXPECT_TRUE(Eventually([&] { return FileExists(dir / c.expected); }));
      // It may hold plain text: private until it takes the source's place.
      EXPECT_EQ(PermissionBits(dir / c.expected), 0600u);
      job.m_cancelEvent.Release();
      job.WaitForWorker();
      ExpectLifecycle(kind, true, host);
      EXPECT_EQ(host.JobStates().back(), kJobDone);
      if (kind == JobKind::Encryption) {
        // Encryption comes first in kKinds and leaves a container under the source's name.
        // Decrypting it in place then restores the plain text, so each case ends with the
        // fixture's files.
        EXPECT_EQ(ReadFile(dir / "plain").size(), container.size());
      } else {
        EXPECT_EQ(ReadFile(dir / "plain"), plain);
      }
      EXPECT_EQ(dir.List(), c.listing);
    }
  }
  // The file that was already called plain.tmp0 keeps its content.
  EXPECT_EQ(ReadFile(dir / "plain.tmp0"), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST_F(JobsFinish, ReplacedSourceKeepsItsPermissionBits) {
  ASSERT_EQ(::chmod((dir / "plain").c_str(), 0640), 0);
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    host.Clear();
    ASSERT_EQ(RunJob(kind, Typed(dir / "plain", ""), host), kJobDone);
    // The result keeps mode 0640 after it replaces the source, although the temporary file was
    // created with 0600.
    EXPECT_EQ(PermissionBits(dir / "plain"), 0640u);
  }
  // Encrypting and then decrypting in place leaves the original content.
  EXPECT_EQ(ReadFile(dir / "plain"), plain);
}

// What happens to the source's name while an in-place job runs.
TEST_F(JobsFinish, InPlaceReplacesOnlyTheFileItStartedWith) {
  const Bytes other = {'n', 'e', 'w'};
  // Each case moves the source away once the temporary file exists and then puts a folder, a new
  // file or nothing under its name. A folder or a new file makes the job refuse to replace and end
  // in kJobEnded with the cannot-replace error. A free name lets the result take it, ending in
  // kJobDone.
  const struct {
    const char* name;
    std::function<void(const std::string&)> meanwhile;
    int64_t state;
    const Bytes* atName;  // content under the source's name afterwards; nullptr: a folder
  } cases[] = {
      {"a folder took the name",
       [](const std::string& source) { ASSERT_EQ(::mkdir(source.c_str(), 0755), 0); }, kJobEnded,
       nullptr},
      {"another file was saved under the name",
       [&](const std::string& source) { WriteFile(source, other); }, kJobEnded, &other},
      {"the name was left empty", [](const std::string&) {}, kJobDone, nullptr},
  };
  for (const JobKind kind : kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(KindName(kind)) + ", " + c.name);
      const bool encrypting = kind == JobKind::Encryption;
      const std::string source = encrypting ? dir / "plain" : dir / "container";
      const Bytes content = ReadFile(source);
      host.Clear();
      CJob job(kind, host);
      job.m_cancelEvent.Hold();
      JobFields fields = Typed(source, "");
      ASSERT_TRUE(job.Start(fields));
      ASSERT_TRUE(Eventually([&] { return FileExists(source + ".tmp0"); }));
      // The original is moved aside so the job finds its name changed. It is renamed back at the
      // end of each case.
      ASSERT_EQ(::rename(source.c_str(), (dir / "moved").c_str()), 0);
      c.meanwhile(source);
      job.m_cancelEvent.Release();
      job.WaitForWorker();
      ExpectLifecycle(kind, true, host);
      EXPECT_EQ(host.JobStates().back(), c.state);
      EXPECT_EQ(ReadFile(dir / "moved"), content);
      // The temporary file is gone afterwards in every case.
      EXPECT_FALSE(FileExists(source + ".tmp0"));
      if (c.state == kJobDone) {
        EXPECT_TRUE(host.Boxes().empty());
        // The result takes the free name.
        if (encrypting) {
          EXPECT_EQ(ReadFile(source).size(), container.size());
        } else {
          EXPECT_EQ(ReadFile(source), plain);
        }
        // The result is removed so that the moved original can take the name again.
        ASSERT_EQ(::unlink(source.c_str()), 0);
      } else {
        EXPECT_EQ(DescribeAll(host),
                  std::vector<std::string>{Describe({text::kCannotReplace, text::kCaptionError,
                                                     BoxIcon::Error, BoxButtons::Ok,
                                                     BoxOwner::Page},
                                                    false)});
        if (c.atName != nullptr) {
          EXPECT_EQ(ReadFile(source), *c.atName);
          ASSERT_EQ(::unlink(source.c_str()), 0);
        } else {
          ASSERT_EQ(::rmdir(source.c_str()), 0);
        }
      }
      ASSERT_EQ(::rename((dir / "moved").c_str(), source.c_str()), 0);
    }
  }
}

// Through a symbolic link the user names the file behind it. Replacing or
// deleting the link itself would report success and leave the plain text.
TEST_F(JobsFinish, SourceNamedThroughASymbolicLinkIsTheFileBehindIt) {
  const std::string link = dir / "link";
  // The link targets the relative name "plain", so it resolves inside the temporary directory.
  ASSERT_EQ(::symlink("plain", link.c_str()), 0);
  const auto isLink = [&] {
    struct stat info {};
    return ::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  };
  {
    SCOPED_TRACE("in place");
    ASSERT_EQ(RunJob(JobKind::Encryption, Typed(link, ""), host), kJobDone);
    // The link itself survives as a link while the file it names is replaced.
    EXPECT_TRUE(isLink());
    EXPECT_EQ(ReadFile(dir / "plain").size(), container.size());
    host.Clear();
    ASSERT_EQ(RunJob(JobKind::Decryption, Typed(link, ""), host), kJobDone);
    EXPECT_TRUE(isLink());
    EXPECT_EQ(ReadFile(dir / "plain"), plain);
  }
  {
    SCOPED_TRACE("delete source");
    ::unlink(link.c_str());
    // A fresh plain file is written and the link is recreated for the delete-source case.
    WriteFile(dir / "plain", plain);
    ASSERT_EQ(::symlink("plain", link.c_str()), 0);
    host.Clear();
    JobFields fields = Typed(link, dir / "out");
    fields.deleteSource = true;
    ASSERT_EQ(RunJob(JobKind::Encryption, fields, host), kJobDone);
    // Deleting the source must remove the file behind the link, not just the link.
    EXPECT_FALSE(FileExists(dir / "plain")) << "the plain text is still there";
  }
}

TEST_F(JobsFinish, DeleteSourceOptionWorksOnlyOutsideInPlace) {
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    const bool encrypting = kind == JobKind::Encryption;
    const std::string source = encrypting ? dir / "plain" : dir / "container";
    const Bytes& content = encrypting ? plain : container;
    const auto expectDone = [&](const std::string& path) {
      if (encrypting) {
        EXPECT_EQ(ReadFile(path).size(), container.size());
      } else {
        EXPECT_EQ(ReadFile(path), plain);
      }
    };
    host.Clear();
    JobFields fields = Typed(source, dir / "out");
    fields.deleteSource = true;
    // When writing to a separate result, the source is deleted and no box is shown.
    ASSERT_EQ(RunJob(kind, fields, host), kJobDone);
    EXPECT_FALSE(FileExists(source));
    EXPECT_TRUE(host.Boxes().empty());
    expectDone(dir / "out");
    ::unlink((dir / "out").c_str());

    WriteFile(source, content);
    host.Clear();
    fields = Typed(source, "");
    fields.deleteSource = true;
    ASSERT_EQ(RunJob(kind, fields, host), kJobDone);
    // In place, the result takes over the source's name, so deleteSource has nothing more to
    // remove.
    expectDone(source);  // in place the option has no effect
    // The source content is restored so that the next kind and the final listing start from the
    // same files.
    WriteFile(source, content);
  }
  // Only the fixture's two files remain after both kinds.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"container", "plain"}));
}

TEST_F(JobsFinish, SourceThatCannotBeDeletedGivesTheWarningAndKeepsTheResult) {
  const std::string from = dir / "from";
  const std::string to = dir / "to";
  ::mkdir(from.c_str(), 0755);
  ::mkdir(to.c_str(), 0755);
  WriteFile(from + "/plain", plain);
  WriteFile(from + "/container", container);
  // Root bypasses directory permissions, so when running as root the tree is handed to
  // kOrdinaryUser. InChildProcess is called with true, and its empty report leads to the skip
  // below.
  if (::geteuid() == 0) {
    for (const std::string& path : {dir.path(), from, to, from + "/plain", from + "/container"}) {
      ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
  }
  // A read-only parent folder means its entries cannot be deleted, while they can still be read.
  ASSERT_EQ(::chmod(from.c_str(), 0555), 0);
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    const bool encrypting = kind == JobKind::Encryption;
    const std::string source = from + (encrypting ? "/plain" : "/container");
    const std::string result = to + (encrypting ? "/container" : "/plain");
    // The job runs in a child process that reports its last state and then each box description on
    // a line of its own.
    const std::string report = InChildProcess(true, [&] {
      RecordingHost child;
      JobFields fields = Typed(source, result);
      fields.deleteSource = true;
      CJob job(kind, child);
      if (!job.Start(fields)) return std::string("not started");
      job.WaitForWorker();
      std::string text = std::to_string(child.JobStates().back());
      for (const std::string& box : DescribeAll(child)) text += "\n" + box;
      return text;
    });
    if (report.empty()) GTEST_SKIP() << "cannot run as an ordinary user here";
    const std::string warning = Describe(
        {encrypting ? text::kEncryptSourceNotDeleted : text::kDecryptSourceNotDeleted,
         text::kCaptionAttention, BoxIcon::Warning, BoxButtons::Ok, BoxOwner::Page},
        false);
    // The report must be state 3 followed by the source-not-deleted warning and nothing else.
    EXPECT_EQ(report, "3\n" + warning);
    // The source is still there and the result is still complete.
    EXPECT_EQ(ReadFile(source), encrypting ? plain : container);
    if (encrypting) {
      EXPECT_EQ(ReadFile(result).size(), container.size());
    } else {
      EXPECT_EQ(ReadFile(result), plain);
    }
  }
}

// Runs a job in a child process whose file size limit makes the destination's
// writes fail part way; returns the final state and the boxes, one a line.
std::string RunWithFileSizeLimit(JobKind kind, const JobFields& fields, rlim_t limit) {
  // SIGXFSZ is ignored so that passing the limit makes write fail with an error instead of ending
  // the child. An empty report means setrlimit failed.
  return InChildProcess(false, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both set to the same value, which caps every file the job
    // writes at that many bytes.
    const rlimit small{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string();
    RecordingHost child;
    JobFields copy = fields;
    CJob job(kind, child);
    if (!job.Start(copy)) return std::string("not started");
    job.WaitForWorker();
    std::string text = std::to_string(child.JobStates().back());
    for (const std::string& box : DescribeAll(child)) text += "\n" + box;
    return text;
  });
}

TEST_F(JobsFinish, WriteFailureNeitherReplacesNorDeletesTheSource) {
  constexpr rlim_t kLimit = 4096;
  // The 100000-byte input is far beyond the 4096-byte limit, so the destination's writes fail part
  // way whichever kind runs.
  const Bytes large = RandomBytes(100000, 7);
  WriteFile(dir / "large", large);
  Encrypt(dir / "large", dir / "large.lw");
  const Bytes largeContainer = ReadFile(dir / "large.lw");
  for (const JobKind kind : kKinds) {
    for (const bool inPlace : {true, false}) {
      const bool encrypting = kind == JobKind::Encryption;
      SCOPED_TRACE(std::string(KindName(kind)) + (inPlace ? " in place" : " to a result"));
      const std::string source = encrypting ? dir / "large" : dir / "large.lw";
      // In place, the destination is the source's name with .tmp0 appended.
      const std::string destination = inPlace ? source + ".tmp0" : dir / "out";
      JobFields fields = Typed(source, inPlace ? "" : dir / "out");
      fields.deleteSource = true;
      const std::string report = RunWithFileSizeLimit(kind, fields, kLimit);
      // Both kinds end in state 3 with a write-failure error. Only the encryption error is
      // described with BoxIcon::None.
      EXPECT_EQ(report, "3\n" + (encrypting ? EngineError(text::kEncryptWriteFailed, BoxIcon::None)
                                            : EngineError(text::kDecryptWriteFailed)));
      EXPECT_EQ(ReadFile(source), encrypting ? large : largeContainer);
      // What was written so far stays for the user to judge.
      EXPECT_EQ(ReadFile(destination).size(), kLimit);
      // The partial destination is removed so the next case starts from a clean directory.
      ASSERT_EQ(::unlink(destination.c_str()), 0);
    }
  }
}

// An empty source is refused in place, with a new result name, and with an existing result. Only
// the existing result brings up the overwrite question before the notice.
TEST_F(JobsFinish, EmptySourceCreatesNothingAndLeavesAnExistingResult) {
  WriteFile(dir / "empty", {});
  WriteFile(dir / "result", Bytes{'o', 'l', 'd'});
  const std::string notice =
      Describe({text::kSourceEmpty, text::kCaptionAttention, BoxIcon::Information, BoxButtons::Ok,
                BoxOwner::Page},
               false);
  for (const std::string& result : {std::string(), dir / "new", dir / "result"}) {
    SCOPED_TRACE(result);
    host.Clear();
    const std::vector<std::string> before = dir.List();
    EXPECT_EQ(RunJob(JobKind::Encryption, Typed(dir / "empty", result), host), kJobEnded);
    const std::vector<std::string> boxes = DescribeAll(host);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), notice);
    EXPECT_EQ(boxes.size(), result == dir / "result" ? 2u : 1u);  // after the overwrite question
    // Nothing is created or removed in any of the three cases.
    EXPECT_EQ(dir.List(), before);
  }
  EXPECT_EQ(ReadFile(dir / "result"), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(ReadFile(dir / "empty").empty());
}

TEST_F(JobsFinish, WrongKeyCreatesNothing) {
  WriteFile(dir / "sized", RandomBytes(32, 5));  // a container's size, but no container
  for (const std::string& source : {dir / "container", dir / "sized"}) {
    for (const std::string& result : {std::string(), dir / "out"}) {
      SCOPED_TRACE(source + " -> " + result);
      host.Clear();
      const std::vector<std::string> before = dir.List();
      // Both a real container and a random file of container size are opened with a different
      // password. Each gives only the wrong-password error, and no output file is created.
      EXPECT_EQ(RunJob(JobKind::Decryption, Typed(source, result, u"Secret"), host), kJobEnded);
      EXPECT_EQ(DescribeAll(host), std::vector<std::string>{EngineError(text::kWrongPassword)});
      EXPECT_EQ(dir.List(), before);
    }
  }
  // The container used as a source is left unchanged.
  EXPECT_EQ(ReadFile(dir / "container"), container);
}

}  // namespace
}  // namespace lw::test
