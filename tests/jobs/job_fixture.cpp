/*
 * Supplies the job tests with shared helpers: a guard that enters a directory and returns from it,
 * builders of job fields for typed or file passwords, and RunJob, which starts a job, waits for
 * its worker and then checks through ExpectLifecycle what the recording host saw. Describe and its
 * wrappers turn message boxes into single strings, so expected and actual boxes compare as text.
 * InChildProcess runs a body in a forked child and passes its string back through a pipe, and
 * Eventually polls a condition.
 */
#include "job_fixture.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cipher/file_channel.h"
#include "cipher/texts.h"

namespace lw::test {

namespace {

// Maps each enumerator to the word Describe prints; a value outside the listed enumerators yields
// "?", so a bad value still shows in the string.
const char* Name(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::None: return "no icon";
    case BoxIcon::Error: return "error";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Information: return "information";
    case BoxIcon::Question: return "question";
  }
  return "?";
}

const char* Name(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok: return "ok";
    case BoxButtons::OkCancel: return "ok-cancel";
    case BoxButtons::YesNo: return "yes-no";
  }
  return "?";
}

const char* Name(BoxOwner owner) {
  switch (owner) {
    case BoxOwner::Page: return "page";
    case BoxOwner::MainWindow: return "main window";
    case BoxOwner::None: return "no owner";
  }
  return "?";
}

}  // namespace

// Saves the current directory before changing it, so the destructor can return there. If chdir
// fails the constructor throws, no destructor runs and the working directory stays as it was.
CwdGuard::CwdGuard(const std::string& directory) {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
  m_saved = buffer;
  if (::chdir(directory.c_str()) != 0) throw std::runtime_error("chdir failed: " + directory);
}

// A destructor cannot report failure by throwing, so a directory that cannot be restored aborts
// the run rather than letting later tests work in the wrong directory.
CwdGuard::~CwdGuard() {
  if (::chdir(m_saved.c_str()) != 0) std::abort();
}

// Resolves symbolic links and dot segments and throws when the path does not exist, so it suits
// only paths already created.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) throw std::runtime_error("realpath failed");
  return buffer;
}

// The confirmation is set equal to the password, so the start's mismatch check passes unless a
// test spoils one of them.
JobFields Typed(const std::string& source, const std::string& result,
                const std::u16string& password) {
  JobFields fields;
  fields.sourcePath = source;
  fields.resultPath = result;
  fields.password = password;
  fields.confirmation = password;
  fields.mode = PasswordMode::Typed;
  return fields;
}

// Password and confirmation stay at their defaults; only the file path supplies the key.
JobFields FromFile(const std::string& source, const std::string& result,
                   const std::string& passwordFile) {
  JobFields fields;
  fields.sourcePath = source;
  fields.resultPath = result;
  fields.passwordFilePath = passwordFile;
  fields.mode = PasswordMode::File;
  return fields;
}

void ExpectLifecycle(JobKind kind, bool started, const RecordingHost& host) {
  // Picks the running flag of the job's kind; once the worker has finished, that flag must be back
  // at 0.
  const auto flag = kind == JobKind::Encryption ? &g_encryptRunning : &g_decryptRunning;
  EXPECT_EQ(flag->load(), 0);
  EXPECT_FALSE(g_sourceChannel.IsOpen());
  EXPECT_FALSE(g_resultChannel.IsOpen());
  const std::vector<Post> posts = host.Posts();
  // A refused start must leave no posts and no progress reset at all.
  if (!started) {
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(host.ResetCount(), 0);
    return;
  }
  const auto wParam = static_cast<uint32_t>(kind);
  // ASSERT returns only from this function, so RunJob still goes on to read the states.
  ASSERT_GE(posts.size(), 2u);
  EXPECT_EQ(posts.front(), (Post{WM_JOBSTATE, wParam, kJobStarted}));
  EXPECT_EQ(posts.back().message, WM_JOBSTATE);
  EXPECT_EQ(posts.back().wParam, wParam);
  EXPECT_TRUE(posts.back().lParam >= kJobDone && posts.back().lParam <= kJobEnded)
      << posts.back().lParam;
  EXPECT_EQ(host.JobStates().size(), 2u) << "state 0, then exactly one final state";
  const std::vector<int64_t> progress = host.ProgressCounts();
  // Progress counts must run 1, 2, 3 and so on with no gap or repeat: {1,2,3} passes, while {1,3}
  // fails at index 1 because 3 is not 2.
  for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<int64_t>(i + 1));
  EXPECT_EQ(host.ResetCount(), 1);
}

int64_t RunJob(CJob& job, JobFields& fields, RecordingHost& host) {
  // Only a started job has a worker to wait for; a refused start goes straight to the checks.
  const bool started = job.Start(fields);
  if (started) job.WaitForWorker();
  ExpectLifecycle(job.Kind(), started, host);
  const std::vector<int64_t> states = host.JobStates();
  // Returns -1 both for a refused start and, should the host have recorded no state, for a started
  // one; the lifecycle check above already flags the second case.
  return started && !states.empty() ? states.back() : -1;
}

// Fields are taken by copy, so the caller's fields never see the completed paths; the job lives
// only for this call.
int64_t RunJob(JobKind kind, JobFields fields, RecordingHost& host) {
  CJob job(kind, host);
  return RunJob(job, fields, host);
}

// Joins the parts with '|' in a fixed order, asked or notified first, so two boxes compare equal
// only when every part matches.
std::string Describe(const MessageBoxSpec& box, bool asked) {
  return std::string(asked ? "asked" : "notified") + "|" + box.caption + "|" + Name(box.icon) +
         "|" + Name(box.buttons) + "|" + Name(box.owner) + "|" + box.text;
}

std::string Describe(const Box& box) { return Describe(box.spec, box.asked); }

std::vector<std::string> DescribeAll(const RecordingHost& host) {
  std::vector<std::string> all;
  for (const Box& box : host.Boxes()) all.push_back(Describe(box));
  return all;
}

// A box from a refused start: asked, with the error caption and icon, an Ok button and the given
// owner.
std::string StartError(const char* text, BoxOwner owner) {
  return Describe({text, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok, owner}, true);
}

// An error from the running worker: notified rather than asked, and always owned by the main
// window.
std::string EngineError(const char* text, BoxIcon icon) {
  return Describe({text, text::kCaptionError, icon, BoxButtons::Ok, BoxOwner::MainWindow}, false);
}

// On failure the host's texts are printed, so the cause of a failed encryption shows in the log.
void Encrypt(const std::string& plain, const std::string& container,
             const std::u16string& password) {
  RecordingHost host;
  ASSERT_EQ(RunJob(JobKind::Encryption, Typed(plain, container, password), host), kJobDone)
      << ::testing::PrintToString(host.Texts());
}

// Returns 0 when stat fails, so a missing file reads as having no permissions. The mask keeps the
// permission, set-id and sticky bits and drops the file type.
mode_t PermissionBits(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::string InChildProcess(bool asOrdinaryUser, const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "";
  // The child must not print this process's buffered output a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) return "";
  if (child == 0) {
    ::close(channel[0]);
    // The supplementary groups and the group id are dropped before the user id, because once the
    // user id is no longer root the process may no longer change them. A failed drop exits with 2,
    // which the parent turns into an empty result.
    if (asOrdinaryUser && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)) {
      ::_exit(2);
    }
    const std::string report = body();
    // One write sends the whole report while the parent reads at the same time, so a report larger
    // than the pipe buffer still drains; a short write exits with 1.
    const ssize_t written = ::write(channel[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  // With the parent's write end closed above, read returns 0 once the child has exited and closed
  // its end, instead of blocking forever.
  std::string report;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0) report.append(chunk, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Any non-zero exit or death by signal gives "", so a partial report is never returned.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : "";
}

bool Eventually(const std::function<bool()>& condition) {
  // Tests the condition about every millisecond for up to 60 seconds; the condition is checked
  // before the deadline each round, so one that is already true returns at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lw::test
