// A soak of 500 jobs in one process through CJob and a recording front end:
// random sizes (mostly small, a few of several work buffers), in place and
// to a result, with cancels, wrong passwords, damaged containers and empty
// sources among them. After every job: the expected final state, the data
// right, and no file in the folder but the ones that belong there. At the
// end, resident memory is where it was after the first large job; leaks are
// the leak checker's business in the sanitizer build.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "cipher/cipher_core.h"
#include "container_check.h"
#include "jobs/job.h"
#include "tests/support/recording_host.h"

namespace lw::test {
namespace {

constexpr int kJobs = 500;
constexpr std::u16string_view kPassword = u"soak пароль";
constexpr std::u16string_view kWrongPassword = u"not the password";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their allocators keep freed memory on purpose
#else
constexpr bool kSanitized = false;
#endif
constexpr long kFlatResidentBytes = 16l << 20;

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

enum class Action { RoundTrip, Cancel, WrongPassword, Damaged, Empty };

class Soak : public ::testing::Test {
 protected:
  // Runs one job to its end; returns its final state.
  int64_t RunJob(JobKind kind, const std::string& source, const std::string& result,
                 std::u16string_view password, bool cancel = false) {
    RecordingHost host;
    CJob job(kind, host);
    JobFields fields;
    fields.sourcePath = source;
    fields.resultPath = result;
    fields.password = std::u16string(password);
    fields.confirmation = fields.password;
    if (!job.Start(fields)) return -1;
    if (cancel) job.m_cancelEvent.Set();
    job.WaitForWorker();
    ++jobs;
    const std::vector<int64_t> states = host.JobStates();
    EXPECT_EQ(states.size(), 2u);
    return states.empty() ? -2 : states.back();
  }

  // Everything in the folder must be one of the named files.
  void ExpectOnly(std::set<std::string> names) {
    names.insert("source");
    std::set<std::string> present;
    for (const std::string& name : dir.List()) present.insert(name);
    EXPECT_EQ(present, names) << "after job " << jobs;
  }

  Bytes Make(std::mt19937& random, bool large) {
    const uint32_t pick = large ? 0 : random() % 1000;
    size_t size;
    if (pick < 10) {
      size = 2 * kBufferSize + random() % 1000;  // several work buffers
    } else if (pick < 100) {
      size = 65'536 + random() % (2 << 20);
    } else {
      size = 1 + random() % 65'536;
    }
    return RandomBytes(size, random());
  }

  TempDir dir;
  const std::string source = dir / "source";
  const std::string result = dir / "result";
  int jobs = 0;
};

TEST_F(Soak, FiveHundredJobsLeaveNoStrayFileAndFlatMemory) {
  std::mt19937 random(20240601);
  long residentAtStart = 0;
  std::map<Action, int> done;

  while (jobs < kJobs) {
    if (jobs > 0 && residentAtStart == 0) residentAtStart = ResidentBytes();
    const uint32_t pick = random() % 100;
    const Action action = pick < 60 || jobs == 0 ? Action::RoundTrip
                          : pick < 72 ? Action::Cancel
                          : pick < 84 ? Action::WrongPassword
                          : pick < 96 ? Action::Damaged
                                      : Action::Empty;
    const bool inPlace = random() % 2 == 0;
    const std::string destination = inPlace ? "" : result;
    const std::string produced = inPlace ? source : result;
    const std::string producedName = inPlace ? "source" : "result";
    // The first job is a large round trip: it brings the whole work buffer in.
    const bool first = jobs == 0;
    const Bytes plain = Make(random, first);
    WriteFile(source, action == Action::Empty ? Bytes() : plain);
    ++done[action];

    switch (action) {
      case Action::RoundTrip: {
        ASSERT_EQ(RunJob(JobKind::Encryption, source, destination, kPassword), kJobDone);
        ExpectOnly({producedName});
        ASSERT_EQ(RunJob(JobKind::Decryption, produced, destination, kPassword), kJobDone);
        ExpectOnly({producedName});
        EXPECT_TRUE(ReadFile(produced) == plain) << "job " << jobs;
        break;
      }
      case Action::Cancel: {
        const int64_t state = RunJob(JobKind::Encryption, source, destination, kPassword, true);
        // A small job may finish before its first cancel poll.
        EXPECT_TRUE(state == kJobCancelled || state == kJobDone) << state;
        if (state == kJobCancelled) {
          ExpectOnly({});
          EXPECT_TRUE(ReadFile(source) == plain);
        }
        break;
      }
      case Action::WrongPassword: {
        ASSERT_EQ(RunJob(JobKind::Encryption, source, "", kPassword), kJobDone);
        const Bytes container = ReadFile(source);
        EXPECT_EQ(RunJob(JobKind::Decryption, source, destination, kWrongPassword), kJobEnded);
        ExpectOnly({});
        EXPECT_TRUE(ReadFile(source) == container);
        break;
      }
      case Action::Damaged: {
        ASSERT_EQ(RunJob(JobKind::Encryption, source, "", kPassword), kJobDone);
        Bytes container = ReadFile(source);
        container[container.size() - 1 - random() % 16] ^= static_cast<uint8_t>(1 + random() % 255);
        WriteFile(source, container);
        const int64_t state = RunJob(JobKind::Decryption, source, destination, kPassword);
        // The damage lands in the final block; one time in sixteen its pad
        // count still looks possible and the job completes with wrong bytes.
        EXPECT_TRUE(state == kJobEnded || state == kJobDone) << state;
        if (state == kJobEnded) {
          ExpectOnly({});
          EXPECT_TRUE(ReadFile(source) == container);
        } else {
          ExpectOnly({producedName});
        }
        break;
      }
      case Action::Empty: {
        EXPECT_EQ(RunJob(JobKind::Encryption, source, destination, kPassword), kJobEnded);
        ExpectOnly({});
        break;
      }
    }
    std::remove(result.c_str());
    if (HasFatalFailure()) return;
  }

  const long residentAtEnd = ResidentBytes();
  std::printf("soak: %d jobs (%d round trips, %d cancels, %d wrong passwords, %d damaged, "
              "%d empty); resident memory after the first (large) job %ld KiB, at the end %ld KiB\n",
              jobs, done[Action::RoundTrip], done[Action::Cancel], done[Action::WrongPassword],
              done[Action::Damaged], done[Action::Empty], residentAtStart >> 10,
              residentAtEnd >> 10);
  RecordProperty("resident_start_kib", std::to_string(residentAtStart >> 10));
  RecordProperty("resident_end_kib", std::to_string(residentAtEnd >> 10));
  if (!kSanitized) {
    EXPECT_LT(residentAtEnd - residentAtStart, kFlatResidentBytes);
  }
}

}  // namespace
}  // namespace lw::test
