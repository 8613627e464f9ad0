/*
 * Tests cancelling encryption and decryption jobs. The fixture writes a random plain file and
 * encrypts it into a container that it keeps in memory. Most cases hold the job's cancel event so
 * the worker stops at its first cancel poll. The cancel answer is queued on RecordingHost, and the
 * test then checks the final job state, the boxes described and the files left. The cases cover
 * Yes and No, a destination that cannot be deleted, a cancel between buffers, and a confirmed
 * cancel after the job has already ended.
 */
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cipher/cipher_core.h"
#include "cipher/texts.h"
#include "job_fixture.h"
#include "jobs/texts.h"

namespace lw::test {
namespace {

// Describe builds the same string that DescribeAll yields for a recorded box, so expected and
// shown boxes compare as plain strings. The question text depends on the job kind.
std::string CancelQuestion(JobKind kind) {
  return Describe({kind == JobKind::Encryption ? text::kEncryptCancelQuestion
                                               : text::kDecryptCancelQuestion,
                   text::kCaptionAttention, BoxIcon::Question, BoxButtons::YesNo, BoxOwner::Page},
                  true);
}

class JobsCancel : public ::testing::Test {
 protected:
  JobsCancel() {
    WriteFile(dir / "plain", plain);
    // The container is made by the code under test, and later tests compare sizes with it and
    // restore sources from it.
    Encrypt(dir / "plain", dir / "container");
    container = ReadFile(dir / "container");
  }
  std::string Source(JobKind kind) const {
    return kind == JobKind::Encryption ? dir / "plain" : dir / "container";
  }
  const Bytes& Content(JobKind kind) const {
    return kind == JobKind::Encryption ? plain : container;
  }

  // Starts a job whose worker waits at its first cancel poll, then asks.
  int64_t StartAndAsk(JobKind kind, JobFields fields, BoxAnswer answer) {
    // Holding the event before Start makes the worker wait at its first cancel poll, so the
    // question always comes while the job is running.
    CJob job(kind, host);
    job.m_cancelEvent.Hold();
    // If Start refuses, the hold is released and -1 is returned in place of a state.
    if (!job.Start(fields)) {
      job.m_cancelEvent.Release();
      return -1;
    }
    // The answer is queued before AskCancel asks. AskCancel returns true only when the answer is
    // Yes.
    host.Answer(answer);
    EXPECT_EQ(job.AskCancel(), answer == BoxAnswer::Yes);
    // After WaitForWorker the job's final state is the last one the host recorded.
    job.WaitForWorker();
    ExpectLifecycle(kind, true, host);
    return host.JobStates().back();
  }

  const Bytes plain = RandomBytes(5000, 1);
  TempDir dir;
  Bytes container;
  RecordingHost host;
};

TEST_F(JobsCancel, YesDeletesTheDestinationAndKeepsTheSource) {
  for (const JobKind kind : kKinds) {
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(KindName(kind)) + (inPlace ? " in place" : " to a result"));
      // An existing result the user agreed to overwrite is gone as well.
      WriteFile(dir / "result", Bytes{'o', 'l', 'd'});
      host.Clear();
      // An empty result field makes the job work in place.
      JobFields fields = Typed(Source(kind), inPlace ? "" : dir / "result");
      fields.deleteSource = true;
      EXPECT_EQ(StartAndAsk(kind, fields, BoxAnswer::Yes), kJobCancelled);
      const std::vector<std::string> boxes = DescribeAll(host);
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back(), CancelQuestion(kind));
      // When writing to a result, the overwrite question for the existing file comes first, making
      // two boxes. In place, only the cancel question appears.
      EXPECT_EQ(boxes.size(), inPlace ? 1u : 2u);  // after the overwrite question
      // The source keeps its content even though deleteSource was set.
      EXPECT_EQ(ReadFile(Source(kind)), Content(kind));
      // In place, the temporary destination is deleted and the unrelated "result" stays. Otherwise
      // "result" was itself the destination and is deleted.
      EXPECT_EQ(dir.List(), inPlace ? (std::vector<std::string>{"container", "plain", "result"})
                                    : (std::vector<std::string>{"container", "plain"}));
      ::unlink((dir / "result").c_str());
    }
  }
}

TEST_F(JobsCancel, NoLetsTheJobFinish) {
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    host.Clear();
    const std::string out = dir / KindName(kind);
    // After No the job runs to kJobDone. Encryption is checked only by output size and decryption
    // by exact content.
    EXPECT_EQ(StartAndAsk(kind, Typed(Source(kind), out), BoxAnswer::No), kJobDone);
    EXPECT_EQ(DescribeAll(host), std::vector<std::string>{CancelQuestion(kind)});
    if (kind == JobKind::Encryption) {
      EXPECT_EQ(ReadFile(out).size(), container.size());
    } else {
      EXPECT_EQ(ReadFile(out), plain);
    }
  }
}

// Swaps the destination for a folder of the same name, so deleting it on cancel fails. The job
// then ends in kJobEnded, with the error box following the cancel question.
TEST_F(JobsCancel, DestinationThatCannotBeDeletedEndsWithState3) {
  for (const JobKind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    const std::string out = dir / "out";
    host.Clear();
    CJob job(kind, host);
    job.m_cancelEvent.Hold();
    JobFields fields = Typed(Source(kind), out);
    ASSERT_TRUE(job.Start(fields));
    // Eventually polls until the destination file appears, and only then is it replaced.
    ASSERT_TRUE(Eventually([&] { return FileExists(out); }));
    // The destination's name now belongs to a folder, which unlink cannot remove.
    ASSERT_EQ(::unlink(out.c_str()), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    host.Answer(BoxAnswer::Yes);
    EXPECT_TRUE(job.AskCancel());
    job.WaitForWorker();
    ExpectLifecycle(kind, true, host);
    EXPECT_EQ(host.JobStates().back(), kJobEnded);
    EXPECT_EQ(DescribeAll(host),
              (std::vector<std::string>{
                  CancelQuestion(kind),
                  Describe({text::kCannotDeleteResult, text::kCaptionError, BoxIcon::Error,
                            BoxButtons::Ok, BoxOwner::Page},
                           false)}));
    EXPECT_EQ(ReadFile(Source(kind)), Content(kind));
    // The folder is removed so the next kind finds the name free.
    ASSERT_EQ(::rmdir(out.c_str()), 0);
  }
}

// Holds the worker right after its first full buffer, so that the question
// comes while a partial destination of that size is on disk.
class HoldAfterFirstBuffer : public RecordingHost {
 public:
  // The event is kept by reference because the job, and with it its cancel event, is built after
  // this host, which the job needs at construction.
  explicit HoldAfterFirstBuffer(CCancelEvent*& event) : m_event(event) {}
  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override {
    RecordingHost::PostMessage(message, wParam, lParam);
    // A progress count of 1 marks the first full buffer. Holding the event here stops the worker
    // at its next cancel poll, and the promise tells the test that the partial file is on disk.
    if (message == WM_JOBPROGRESS && lParam == 1) {
      m_event->Hold();
      m_held.set_value();
    }
  }
  std::future<void> Held() { return m_held.get_future(); }

 private:
  CCancelEvent*& m_event;
  std::promise<void> m_held;
};

TEST_F(JobsCancel, CancelBetweenBuffersDeletesThePartialResult) {
  const std::string source = dir / "large";
  // A sparse source two buffers long leaves room for a pause between buffers without writing that
  // much real data.
  MakeSparseFile(source, 2ull * kBufferSize);
  struct stat before {};
  ASSERT_EQ(::stat(source.c_str(), &before), 0);
  CCancelEvent* event = nullptr;
  HoldAfterFirstBuffer holder(event);
  CJob job(JobKind::Encryption, holder);
  // The pointer is set before Start, so it is valid by the time the worker posts progress.
  event = &job.m_cancelEvent;
  std::future<void> held = holder.Held();
  JobFields fields = Typed(source, dir / "large.lw");
  fields.deleteSource = true;
  ASSERT_TRUE(job.Start(fields));
  held.wait();
  struct stat partial {};
  ASSERT_EQ(::stat((dir / "large.lw").c_str(), &partial), 0);
  // At this point the partial destination is 16 bytes plus exactly one buffer.
  EXPECT_EQ(partial.st_size, 16 + static_cast<off_t>(kBufferSize));
  EXPECT_TRUE(job.AskCancel());
  job.WaitForWorker();
  ExpectLifecycle(JobKind::Encryption, true, holder);
  EXPECT_EQ(holder.JobStates().back(), kJobCancelled);
  // Only the first progress message was posted before the cancel.
  EXPECT_EQ(holder.ProgressCounts(), std::vector<int64_t>{1});
  EXPECT_FALSE(FileExists(dir / "large.lw"));
  struct stat after {};
  ASSERT_EQ(::stat(source.c_str(), &after), 0);
  // Unchanged size and modification time show that the source was neither rewritten nor deleted,
  // despite deleteSource.
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

// Once a job has finished, a confirmed AskCancel still returns true but posts no further state and
// leaves the output alone. A later Start on the same object runs normally, so the confirmed cancel
// is not carried over.
TEST_F(JobsCancel, ConfirmedCancelAfterTheEndChangesNothingAndTheNextStartClearsIt) {
  CJob job(JobKind::Encryption, host);
  JobFields fields = Typed(dir / "plain", dir / "one");
  ASSERT_EQ(RunJob(job, fields, host), kJobDone);
  EXPECT_FALSE(job.IsRunning());
  host.Answer(BoxAnswer::Yes);
  EXPECT_TRUE(job.AskCancel());
  EXPECT_EQ(host.JobStates(), (std::vector<int64_t>{kJobStarted, kJobDone}));
  EXPECT_EQ(ReadFile(dir / "one").size(), container.size());

  host.Clear();
  fields = Typed(dir / "plain", dir / "two");
  EXPECT_EQ(RunJob(job, fields, host), kJobDone);
  EXPECT_EQ(ReadFile(dir / "two").size(), container.size());
}

}  // namespace
}  // namespace lw::test
