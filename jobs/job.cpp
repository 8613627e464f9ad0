#include "job.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/container.h"
#include "cipher/random_source.h"
#include "cipher/secure_wipe.h"
#include "cipher/texts.h"
#include "complete_path.h"
#include "password.h"
#include "texts.h"

namespace lw {

std::atomic<uint8_t> g_encryptRunning{0};
std::atomic<uint8_t> g_decryptRunning{0};

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsFile(const std::string& path, const FileIdentity& identity) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && FileIdentity{info.st_dev, info.st_ino} == identity;
}

// SOURCE.tmpN with the smallest N for which nothing of that name exists.
std::string FreeTemporaryName(const std::string& source) {
  for (unsigned long n = 0;; ++n) {
    std::string candidate = source + ".tmp" + std::to_string(n);
    if (!Exists(candidate)) return candidate;
  }
}

bool SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Moves the finished (and already synced) temporary file over the source,
// keeping the source's permission bits, and makes the rename itself durable.
// A different file saved under the source's name while the job ran is never
// overwritten; a source deleted meanwhile comes back as the result.
bool ReplaceSource(const std::string& temporary, const std::string& source,
                   const FileIdentity& sourceFile) {
  struct stat info {};
  if (::stat(source.c_str(), &info) == 0) {
    if (FileIdentity{info.st_dev, info.st_ino} != sourceFile) return false;
    ::chmod(temporary.c_str(), info.st_mode & 07777);
  }
  if (::rename(temporary.c_str(), source.c_str()) != 0) return false;
  SyncDirectoryOf(source);
  return true;
}

}  // namespace

CJob::CJob(JobKind kind, CJobHost& host) : m_kind(kind), m_host(host) { RunningFlag() = 0; }

CJob::~CJob() {
  if (m_workerThread.joinable()) {
    // Nothing may outlive its front end: stop a job that is still running.
    m_cancelEvent.Set();
    m_cancelEvent.Release();
    m_workerThread.join();
  }
}

std::atomic<uint8_t>& CJob::RunningFlag() const {
  return m_kind == JobKind::Encryption ? g_encryptRunning : g_decryptRunning;
}

bool CJob::IsRunning() const { return RunningFlag().load() == 1; }

void CJob::WaitForWorker() {
  if (m_workerThread.joinable()) m_workerThread.join();
}

// The decryption page shows its start errors without an owner.
BoxOwner CJob::StartOwner() const {
  return m_kind == JobKind::Encryption ? BoxOwner::Page : BoxOwner::None;
}

bool CJob::Start(JobFields& fields) {
  const bool encrypting = m_kind == JobKind::Encryption;
  const auto error = [this](const char* message, BoxOwner owner) {
    m_host.Ask({message, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok, owner});
    return false;
  };

  if (fields.sourcePath.empty()) return error(text::kNoSource, StartOwner());
  if (fields.mode == PasswordMode::Typed) {
    if (fields.password.empty()) return error(text::kNoPassword, StartOwner());
    if (encrypting && fields.password != fields.confirmation) {
      return error(text::kPasswordMismatch, BoxOwner::Page);
    }
  } else if (fields.passwordFilePath.empty()) {
    return error(text::kNoPasswordFile, StartOwner());
  }

  KeyBytes key{};
  FileIdentity keyFile{};
  const bool fromFile = fields.mode == PasswordMode::File;
  if (!fromFile) {
    key = PasswordToKey(fields.password);
  } else if (!ReadPasswordFile(fields.passwordFilePath, m_host, key, &keyFile)) {
    return false;
  }
  if (encrypting) {
    g_cipherCore.ExpandEncryptKey(key.data());
  } else {
    g_cipherCore.ExpandDecryptKey(key.data());
  }
  SecureWipe(key.data(), key.size());

  fields.sourcePath = CompletePath(fields.sourcePath);
  fields.resultPath = CompletePath(fields.resultPath);
  m_host.ShowCompletedPaths(fields.sourcePath, fields.resultPath);
  const std::string& source = fields.sourcePath;

  // Only an absolute path names a file; a relative one (with a '/') does not.
  if (source.front() != '/' || !g_sourceChannel.OpenNamed(source, OPEN_EXISTING)) {
    g_cipherCore.WipeKeys();
    return error(text::kSourceOpenFailed, StartOwner());
  }
  const auto endStart = [this](const char* message, BoxOwner owner) {
    if (message != nullptr) {
      m_host.Ask({message, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok, owner});
    }
    g_sourceChannel.Close(m_host);
    g_cipherCore.WipeKeys();
    return false;
  };
  FileIdentity sourceFile{};
  const bool identified = g_sourceChannel.Identify(sourceFile);
  // Encrypting the key file with itself, or writing over it, would lose the key.
  if (fromFile && identified && sourceFile == keyFile) {
    return endStart(text::kPasswordFileIsJobFile, BoxOwner::Page);
  }
  if (!encrypting && !g_sourceChannel.HasContainerSize()) {
    return endStart(text::kNotAContainer, BoxOwner::None);
  }

  Plan plan;
  // Through a symbolic link the job acts on the file behind it: replacing or
  // deleting the link itself would leave the plain text in place.
  std::unique_ptr<char, decltype(&::free)> real(::realpath(source.c_str(), nullptr), &::free);
  plan.source = real ? std::string(real.get()) : source;
  plan.deleteSource = fields.deleteSource;
  plan.sourceFile = sourceFile;
  plan.inPlace = fields.resultPath.empty() || fields.resultPath == source;
  if (plan.inPlace) {
    plan.destination = FreeTemporaryName(plan.source);
  } else {
    plan.destination = fields.resultPath;
    if (fromFile && IsFile(plan.destination, keyFile)) {
      return endStart(text::kPasswordFileIsJobFile, BoxOwner::Page);
    }
    if (Exists(plan.destination) &&
        m_host.Ask({text::kResultExists, text::kCaptionAttention, BoxIcon::Warning,
                    BoxButtons::YesNo, BoxOwner::Page}) != BoxAnswer::Yes) {
      return endStart(nullptr, BoxOwner::Page);
    }
  }
  g_resultChannel.SetPath(plan.destination);
  // The temporary file may hold the plain text: nobody else reads it before
  // it takes the source's place (and permissions).
  g_resultChannel.SetPrivate(plan.inPlace);

  m_cancelEvent.Reset();
  WaitForWorker();
  // Raised here as well as by the worker, so that no second start or close
  // request can slip in before the new thread gets to run.
  RunningFlag() = 1;
  try {
    m_workerThread = std::thread(&CJob::Worker, this, std::move(plan));
  } catch (const std::system_error&) {
    RunningFlag() = 0;
    return endStart(text::kWorkerStartFailed, StartOwner());
  }
  return true;
}

bool CJob::AskCancel() {
  m_cancelEvent.Hold();
  const bool yes =
      m_host.Ask({m_kind == JobKind::Encryption ? text::kEncryptCancelQuestion
                                                : text::kDecryptCancelQuestion,
                  text::kCaptionAttention, BoxIcon::Question, BoxButtons::YesNo,
                  BoxOwner::Page}) == BoxAnswer::Yes;
  if (yes) m_cancelEvent.Set();
  m_cancelEvent.Release();
  return yes;
}

void CJob::Worker(Plan plan) {
  RunningFlag() = 1;
  const auto kind = static_cast<uint32_t>(m_kind);
  m_host.PostMessage(WM_JOBSTATE, kind, kJobStarted);
  m_host.ResetProgress();
  if (m_kind == JobKind::Encryption) {
    uint32_t words[4];
    FillRandomWords(words);
    uint8_t header[16];
    BuildHeaderPlaintext(words, header);
    g_cipherCore.SetHeaderBlock(header);
  }
  g_sourceChannel.ComputeProgressStep();
  const BlockPath path = ActiveBlockPath();
  const StreamResult result =
      m_kind == JobKind::Encryption
          ? g_cipherCore.EncryptStreamOn(path, m_host, m_cancelEvent, g_resultChannel,
                                         g_sourceChannel)
          : g_cipherCore.DecryptStreamOn(path, m_host, m_cancelEvent, g_resultChannel,
                                         g_sourceChannel);
  g_cipherCore.WipeKeys();
  const bool created = g_resultChannel.IsOpen();
  const bool resultClosed = g_resultChannel.Close(m_host);
  g_sourceChannel.Close(m_host);
  Finish(plan, result, created, resultClosed);
  RunningFlag() = 0;
}

bool CJob::DeleteDestination(const Plan& plan) {
  if (::unlink(plan.destination.c_str()) == 0 || errno == ENOENT) return true;
  m_host.Notify({text::kCannotDeleteResult, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok,
                 BoxOwner::Page});
  return false;
}

void CJob::Finish(const Plan& plan, int result, bool created, bool resultClosed) {
  const bool encrypting = m_kind == JobKind::Encryption;
  const auto notify = [this](const char* message, const char* caption, BoxIcon icon) {
    m_host.Notify({message, caption, icon, BoxButtons::Ok, BoxOwner::Page});
  };
  int64_t state = kJobEnded;
  switch (result) {
    case Done:
      if (!resultClosed) break;  // the result may be incomplete: replace and delete nothing
      if (plan.inPlace) {
        if (ReplaceSource(plan.destination, plan.source, plan.sourceFile)) {
          state = kJobDone;
        } else {
          ::unlink(plan.destination.c_str());
          notify(text::kCannotReplace, text::kCaptionError, BoxIcon::Error);
        }
      } else if (plan.deleteSource) {
        // The result's name must be on disk before the only other copy goes.
        if (SyncDirectoryOf(plan.destination) && ::unlink(plan.source.c_str()) == 0) {
          state = kJobDone;
        } else {
          notify(encrypting ? text::kEncryptSourceNotDeleted : text::kDecryptSourceNotDeleted,
                 text::kCaptionAttention, BoxIcon::Warning);
        }
      } else {
        state = kJobDone;
      }
      break;
    case EmptySource:
      notify(text::kSourceEmpty, text::kCaptionAttention, BoxIcon::Information);
      break;
    case Cancelled:
      state = DeleteDestination(plan) ? kJobCancelled : kJobEnded;
      break;
    case ReadFailed:
    case Damaged:
      // A partial result of a failed read or a damaged container is worthless.
      if (created) DeleteDestination(plan);
      break;
    default:  // WriteFailed, Refused: the engine has reported
      break;
  }
  m_host.PostMessage(WM_JOBSTATE, static_cast<uint32_t>(m_kind), state);
}

}  // namespace lw
