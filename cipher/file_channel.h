// One exclusively held file for the stream runs. "Exclusive" is an flock held
// for as long as the channel is open, so a second open of the same file - by
// this process under another spelling, or by another program that locks -
// fails. The result side takes that lock before it empties the file, so a
// result path that names the held source can never truncate it.
//
// The I/O members are virtual so that tests can stand a failing channel in
// the place of a real one.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "host.h"

namespace lw {

// The two accepted dispositions; their values are the traditional ones.
enum Disposition : int {
  CREATE_ALWAYS = 2,  // create or empty, write-only
  OPEN_EXISTING = 3,  // existing file, read-only
};

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class CFileChannel {
 public:
  CFileChannel() = default;
  virtual ~CFileChannel();
  CFileChannel(const CFileChannel&) = delete;
  CFileChannel& operator=(const CFileChannel&) = delete;

  virtual bool Open(int disposition);
  virtual bool OpenNamed(const std::string& path, int disposition);
  // Reads up to kBufferSize bytes; count is 0 at the end of the file.
  virtual bool ReadBuffer(uint8_t* destination, uint32_t& count);
  // Reads up to n bytes, retrying short reads until n or the end of the file.
  virtual bool ReadCount(uint8_t* destination, uint32_t& count, uint32_t n);
  virtual bool Write(const uint8_t* buffer, uint32_t n);
  // Cuts n bytes off the end of the file.
  virtual bool TruncateTail(uint64_t n);
  // Makes the written data durable before anything reports success.
  virtual bool Sync();
  // A hint after a large write: start putting what has been written since the
  // last call on disk now, so the final Sync has little left to wait for.
  void FlushBehind();
  void ComputeProgressStep();
  bool HasContainerSize();
  // Closes the handle; a failure is reported through host with no owner
  // window. Returns false when closing (and so, possibly, writing) failed.
  bool Close(CJobHost& host);

  bool IsOpen() const { return m_handle >= 0; }
  bool Identify(FileIdentity& identity) const;
  // Permission bits of the open file (0 when unknown).
  mode_t PermissionBits() const;
  // Creates new files (and re-modes existing ones) readable by the owner only.
  void SetPrivate(bool isPrivate) { m_private = isPrivate; }
  void SetPath(const std::string& path) { m_path = path; }
  const std::string& Path() const { return m_path; }
  uint32_t BytesWritten() const { return m_bytesWritten; }
  int64_t FileSize() const { return m_fileSize; }
  double ProgressStep() const { return m_progressStep; }

 protected:
  bool OpenPath(const std::string& path, int disposition);

  int m_handle = -1;
  uint32_t m_bytesWritten = 0;
  int64_t m_fileSize = 0;
  std::string m_path;
  double m_progressStep = 0.0;
  bool m_private = false;
  uint64_t m_flushedUpTo = 0;  // FlushBehind has started writeback below this offset
};

// The two process-wide channels: every job reads its source through the first
// and writes its result through the second.
extern CFileChannel g_resultChannel;
extern CFileChannel g_sourceChannel;

}  // namespace lw
