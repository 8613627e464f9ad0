// A file channel that works on a real file until a chosen point, then fails
// the way a disk or network file system can: a read after N calls, a write
// after N calls or N bytes (the rest of that write is lost), the flush to
// disk, or cutting the tail.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cipher/file_channel.h"

namespace lw::test {

class CFailingChannel : public CFileChannel {
 public:
  static constexpr int64_t kNever = -1;

  int64_t readsBeforeFailure = kNever;   // ReadBuffer/ReadCount calls that succeed
  int64_t writesBeforeFailure = kNever;  // Write calls that succeed
  int64_t bytesBeforeFailure = kNever;   // bytes written before a write fails
  bool failSync = false;
  bool failTruncate = false;

  bool ReadBuffer(uint8_t* destination, uint32_t& count) override {
    if (m_inRead) return CFileChannel::ReadBuffer(destination, count);
    if (ReadFails()) return Fail(count);
    m_inRead = true;  // the base may read through ReadCount; count one call
    const bool ok = CFileChannel::ReadBuffer(destination, count);
    m_inRead = false;
    return ok;
  }

  bool ReadCount(uint8_t* destination, uint32_t& count, uint32_t n) override {
    if (m_inRead) return CFileChannel::ReadCount(destination, count, n);
    if (ReadFails()) return Fail(count);
    m_inRead = true;
    const bool ok = CFileChannel::ReadCount(destination, count, n);
    m_inRead = false;
    return ok;
  }

  bool Write(const uint8_t* buffer, uint32_t n) override {
    if (writesBeforeFailure != kNever && m_writes++ >= writesBeforeFailure) return false;
    if (bytesBeforeFailure != kNever && m_bytes + n > bytesBeforeFailure) {
      const auto room = static_cast<uint32_t>(std::max<int64_t>(0, bytesBeforeFailure - m_bytes));
      if (room > 0) CFileChannel::Write(buffer, room);
      m_bytes += room;
      return false;
    }
    m_bytes += n;
    return CFileChannel::Write(buffer, n);
  }

  bool Sync() override { return !failSync && CFileChannel::Sync(); }
  bool TruncateTail(uint64_t n) override { return !failTruncate && CFileChannel::TruncateTail(n); }

 private:
  bool ReadFails() { return readsBeforeFailure != kNever && m_reads++ >= readsBeforeFailure; }
  static bool Fail(uint32_t& count) {
    count = 0;
    return false;
  }

  bool m_inRead = false;
  int64_t m_reads = 0;
  int64_t m_writes = 0;
  int64_t m_bytes = 0;
};

}  // namespace lw::test
