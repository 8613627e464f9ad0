#include "file_channel.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cipher_core.h"
#include "texts.h"

namespace lw {

namespace {

constexpr mode_t kPublicCreateMode = 0666;  // narrowed by the user's umask
constexpr mode_t kPrivateMode = 0600;

// Retries reads interrupted by signals and short reads until n bytes or the end.
bool ReadFully(int fd, uint8_t* destination, uint32_t n, uint32_t& count) {
  count = 0;
  while (count < n) {
    const ssize_t got = ::read(fd, destination + count, n - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    count += static_cast<uint32_t>(got);
  }
  return true;
}

}  // namespace

CFileChannel::~CFileChannel() {
  if (m_handle >= 0) ::close(m_handle);
}

bool CFileChannel::Open(int disposition) { return OpenPath(m_path, disposition); }

bool CFileChannel::OpenNamed(const std::string& path, int disposition) {
  if (!OpenPath(path, disposition)) return false;
  m_path = path;
  return true;
}

bool CFileChannel::OpenPath(const std::string& path, int disposition) {
  if (m_handle >= 0) {
    // Reopening forgets the previous file, as a fresh handle would.
    ::close(m_handle);
  }
  m_handle = -1;
  // O_NONBLOCK only for the open itself: a FIFO or device must not hang it.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (disposition == OPEN_EXISTING) {
    flags |= O_RDONLY;
  } else if (disposition == CREATE_ALWAYS) {
    flags |= O_WRONLY | O_CREAT;  // no O_TRUNC: the lock comes first
  } else {
    return false;
  }
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), flags, m_private ? kPrivateMode : kPublicCreateMode);
  if (fd < 0) return false;
  struct stat info {};
  const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!usable) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (disposition == OPEN_EXISTING) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  } else {
    if ((m_private && ::fchmod(fd, kPrivateMode) != 0) || ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return false;
    }
  }
  m_handle = fd;
  m_flushedUpTo = 0;
  return true;
}

bool CFileChannel::ReadBuffer(uint8_t* destination, uint32_t& count) {
  return ReadCount(destination, count, kBufferSize);
}

bool CFileChannel::ReadCount(uint8_t* destination, uint32_t& count, uint32_t n) {
  count = 0;
  if (m_handle < 0) return false;
  return ReadFully(m_handle, destination, n, count);
}

bool CFileChannel::Write(const uint8_t* buffer, uint32_t n) {
  m_bytesWritten = 0;
  if (m_handle < 0) return false;
  while (m_bytesWritten < n) {
    const ssize_t put = ::write(m_handle, buffer + m_bytesWritten, n - m_bytesWritten);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    m_bytesWritten += static_cast<uint32_t>(put);
  }
  return true;
}

bool CFileChannel::TruncateTail(uint64_t n) {
  struct stat info {};
  if (m_handle < 0 || ::fstat(m_handle, &info) != 0) return false;
  if (n > static_cast<uint64_t>(info.st_size)) return false;
  const off_t newSize = info.st_size - static_cast<off_t>(n);
  return ::ftruncate(m_handle, newSize) == 0 && ::lseek(m_handle, newSize, SEEK_SET) == newSize;
}

bool CFileChannel::Sync() { return m_handle >= 0 && ::fdatasync(m_handle) == 0; }

void CFileChannel::FlushBehind() {
  // Measured on a 1 GiB job: starting writeback of each buffer as soon as it
  // is written lets the disk work while the next ones are read and
  // transformed, and leaves the final fdatasync little to wait for. That beat
  // both fdatasync alone and O_DSYNC (which waits for the disk on every write)
  // and dropping written pages from the cache after waiting for them.
  if (m_handle < 0) return;
  const off_t end = ::lseek(m_handle, 0, SEEK_CUR);
  if (end < 0 || static_cast<uint64_t>(end) <= m_flushedUpTo) return;
  const auto start = static_cast<off_t>(m_flushedUpTo);
  // Only a hint: Sync still makes the data durable, whatever this answers.
  ::sync_file_range(m_handle, start, end - start, SYNC_FILE_RANGE_WRITE);
  m_flushedUpTo = static_cast<uint64_t>(end);
}

void CFileChannel::ComputeProgressStep() {
  struct stat info {};
  if (m_handle < 0 || ::fstat(m_handle, &info) != 0) {
    m_progressStep = 0.0;
    return;
  }
  m_fileSize = info.st_size;
  // An empty file never produces a progress post; 0 keeps the step finite.
  m_progressStep =
      m_fileSize > 0 ? 100.0 / (static_cast<double>(m_fileSize) / static_cast<double>(kBufferSize))
                     : 0.0;
}

bool CFileChannel::HasContainerSize() {
  struct stat info {};
  if (m_handle < 0 || ::fstat(m_handle, &info) != 0 || info.st_size < 0) return false;
  m_fileSize = info.st_size;
  return m_fileSize >= 32 && m_fileSize % 16 == 0;
}

bool CFileChannel::Close(CJobHost& host) {
  if (m_handle < 0) return true;
  const int fd = m_handle;
  // The descriptor is gone whatever close() answers; never close it twice.
  m_handle = -1;
  if (::close(fd) == 0) return true;
  host.Notify({text::kCloseFailed, text::kCaptionError, BoxIcon::None, BoxButtons::Ok,
               BoxOwner::None});
  return false;
}

bool CFileChannel::Identify(FileIdentity& identity) const {
  struct stat info {};
  if (m_handle < 0 || ::fstat(m_handle, &info) != 0) return false;
  identity = {info.st_dev, info.st_ino};
  return true;
}

mode_t CFileChannel::PermissionBits() const {
  struct stat info {};
  if (m_handle < 0 || ::fstat(m_handle, &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace lw
