// A file channel over a byte vector, for running the engine's streams on
// fuzzed input without touching the disk. It holds /dev/null as its handle
// while open, so the channel's own open/closed bookkeeping (IsOpen, Close)
// works unchanged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "cipher/cipher_core.h"
#include "cipher/file_channel.h"

namespace lw::fuzz {

class CMemoryChannel : public CFileChannel {
 public:
  void SetContent(const uint8_t* data, size_t size) {
    m_content.assign(data, data + size);
    m_position = 0;
  }
  const std::vector<uint8_t>& Content() const { return m_content; }
  // Every open of the result, also a refused one, counts.
  int CreateCount() const { return m_creates; }

  bool Open(int disposition) override { return OpenMemory(disposition); }
  bool OpenNamed(const std::string& path, int disposition) override {
    if (!OpenMemory(disposition)) return false;
    SetPath(path);
    return true;
  }

  bool ReadBuffer(uint8_t* destination, uint32_t& count) override {
    return ReadCount(destination, count, kBufferSize);
  }

  bool ReadCount(uint8_t* destination, uint32_t& count, uint32_t n) override {
    count = 0;
    if (!IsOpen()) return false;
    const size_t available = m_content.size() - m_position;
    count = static_cast<uint32_t>(std::min<size_t>(n, available));
    std::copy_n(m_content.data() + m_position, count, destination);
    m_position += count;
    return true;
  }

  bool Write(const uint8_t* buffer, uint32_t n) override {
    m_bytesWritten = 0;
    if (!IsOpen()) return false;
    m_content.insert(m_content.end(), buffer, buffer + n);
    m_bytesWritten = n;
    return true;
  }

  bool TruncateTail(uint64_t n) override {
    if (!IsOpen() || n > m_content.size()) return false;
    m_content.resize(m_content.size() - n);
    return true;
  }

  bool Sync() override { return IsOpen(); }

 private:
  bool OpenMemory(int disposition) {
    if (m_handle >= 0) ::close(m_handle);
    m_handle = -1;
    if (disposition != OPEN_EXISTING && disposition != CREATE_ALWAYS) return false;
    if (disposition == CREATE_ALWAYS) {
      ++m_creates;
      m_content.clear();
    }
    m_position = 0;
    m_handle = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return m_handle >= 0;
  }

  std::vector<uint8_t> m_content;
  size_t m_position = 0;
  int m_creates = 0;
};

}  // namespace lw::fuzz
