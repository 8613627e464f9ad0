// Helpers shared by the job tests: a working-directory guard, ready-made job
// fields, running a job to its end while checking what every job must do
// (state 0 first, then exactly one final state, one progress reset, the
// running flag lowered, both channels closed), and boxes in a comparable form.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "jobs/job.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"

namespace lw::test {

inline constexpr JobKind kKinds[] = {JobKind::Encryption, JobKind::Decryption};

inline const char* KindName(JobKind kind) {
  return kind == JobKind::Encryption ? "encryption" : "decryption";
}

// Changes into a directory for the lifetime of the guard.
class CwdGuard {
 public:
  explicit CwdGuard(const std::string& directory);
  ~CwdGuard();
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;

 private:
  std::string m_saved;
};

// The directory as getcwd reports it once we stand in it.
std::string RealPath(const std::string& path);

JobFields Typed(const std::string& source, const std::string& result,
                const std::u16string& password = u"secret");
JobFields FromFile(const std::string& source, const std::string& result,
                   const std::string& passwordFile);

// Starts a job and waits for its worker. Returns the final state, or -1 when
// the start ended early. Checks the lifecycle every job owes its front end.
// host must hold no posts from an earlier job; the fields show the completed paths.
int64_t RunJob(JobKind kind, JobFields fields, RecordingHost& host);
int64_t RunJob(CJob& job, JobFields& fields, RecordingHost& host);
void ExpectLifecycle(JobKind kind, bool started, const RecordingHost& host);

// "asked|caption|icon|buttons|owner|text": one string, so a mismatch shows whole.
std::string Describe(const MessageBoxSpec& box, bool asked);
std::string Describe(const Box& box);
std::vector<std::string> DescribeAll(const RecordingHost& host);
std::string StartError(const char* text, BoxOwner owner);
std::string EngineError(const char* text, BoxIcon icon = BoxIcon::Error);

// Encrypts plain into container with a typed password (asserts success).
void Encrypt(const std::string& plain, const std::string& container,
             const std::u16string& password = u"secret");

mode_t PermissionBits(const std::string& path);

// Runs body in a forked child (as an ordinary user when asked: root may
// delete from a read-only folder) and returns what body returned, or "" when
// the child could not do so. Nothing the child changes reaches this process.
inline constexpr uid_t kOrdinaryUser = 65534;  // "nobody"
std::string InChildProcess(bool asOrdinaryUser, const std::function<std::string()>& body);

// Waits, within a generous bound, for something the worker does on its own.
bool Eventually(const std::function<bool()>& condition);

}  // namespace lw::test
