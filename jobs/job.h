// The encryption and decryption jobs without their windows: the start checks
// in their order, the key, the destination (in place through a temporary file,
// or the result after the overwrite question), the worker and the finish.
// A front end (desktop page, command line, test) drives it through CJobHost.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "cipher/cancel_event.h"
#include "cipher/file_channel.h"
#include "cipher/host.h"

namespace lw {

enum class JobKind : uint32_t { Encryption = 0, Decryption = 1 };

// The states posted with WM_JOBSTATE: 0 once, then exactly one of 1, 2, 3.
enum JobState : int64_t { kJobStarted = 0, kJobDone = 1, kJobCancelled = 2, kJobEnded = 3 };

enum class PasswordMode { Typed = 0, File = 1 };

// What a page holds for its job.
struct JobFields {
  std::string sourcePath;
  std::string resultPath;
  std::u16string password;
  std::u16string confirmation;  // encryption only
  std::string passwordFilePath;
  PasswordMode mode = PasswordMode::Typed;
  bool deleteSource = false;
};

// 1 while the respective worker runs; raised and lowered only by it.
extern std::atomic<uint8_t> g_encryptRunning;
extern std::atomic<uint8_t> g_decryptRunning;

class CJob {
 public:
  CJob(JobKind kind, CJobHost& host);
  ~CJob();
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  // Front-end thread. Checks the fields, completes their paths (written back
  // into fields), opens the source and starts the worker. False when the start
  // ended early; whatever the user must know has been shown.
  bool Start(JobFields& fields);

  // Front-end thread, while the job runs: holds the worker still, asks the
  // cancel question, sets the cancel event on Yes. True on Yes.
  bool AskCancel();

  bool IsRunning() const;
  // Waits for the worker thread of the last job to end (it never waits for us).
  void WaitForWorker();

  JobKind Kind() const { return m_kind; }
  CCancelEvent m_cancelEvent;

 private:
  struct Plan {
    std::string source;
    std::string destination;
    FileIdentity sourceFile;  // the file the job opened, to replace no other
    bool inPlace = false;
    bool deleteSource = false;
  };
  void Worker(Plan plan);
  void Finish(const Plan& plan, int result, bool created, bool resultClosed);
  bool DeleteDestination(const Plan& plan);
  BoxOwner StartOwner() const;
  std::atomic<uint8_t>& RunningFlag() const;

  const JobKind m_kind;
  CJobHost& m_host;
  std::thread m_workerThread;
};

}  // namespace lw
