// The AES-128 engine: one process-wide object that holds the round keys, the
// 25 MiB work buffer and the container header block, and runs the streams.
// It lives in static storage: the buffer is allocated once for the process
// and reused by every run, so a job never allocates per buffer or per block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_path.h"
#include "cancel_event.h"
#include "file_channel.h"
#include "host.h"
#include "stream_result.h"

namespace lw {

constexpr uint32_t kBufferSize = 26'214'400;  // 25 MiB, a whole number of blocks
constexpr uint32_t kBlockSize = 16;
constexpr size_t kRoundKeyWords = 44;
static_assert(kBufferSize % kBlockSize == 0);

using Key = uint8_t[16];

// The expanded schedule in force (encryption or decryption, whichever ran last).
extern uint32_t g_roundKeys[kRoundKeyWords];

class CCipherCore {
 public:
  CCipherCore();
  CCipherCore(const CCipherCore&) = delete;
  CCipherCore& operator=(const CCipherCore&) = delete;

  void ExpandEncryptKey(const uint8_t key[16]);
  void ExpandDecryptKey(const uint8_t key[16]);
  void EncryptBlock(uint8_t* block);
  void DecryptBlock(uint8_t* block);
  void EncryptBlockSimd(uint8_t* block);
  void DecryptBlockSimd(uint8_t* block);
  // The hardware path's back end in force (the processor must have it).
  void EncryptBlockHardware(uint8_t* block);
  void DecryptBlockHardware(uint8_t* block);
  // Forgets the expanded key once a job no longer needs it.
  void WipeKeys();

  void SetHeaderBlock(const uint8_t header[16]);

  StreamResult EncryptStream(CJobHost& host, CCancelEvent& cancel, CFileChannel& result,
                             CFileChannel& source);
  StreamResult DecryptStream(CJobHost& host, CCancelEvent& cancel, CFileChannel& result,
                             CFileChannel& source);
  StreamResult EncryptStreamSimd(CJobHost& host, CCancelEvent& cancel, CFileChannel& result,
                                 CFileChannel& source);
  StreamResult DecryptStreamSimd(CJobHost& host, CCancelEvent& cancel, CFileChannel& result,
                                 CFileChannel& source);
  // The runs on an explicit path; the jobs pass ActiveBlockPath().
  StreamResult EncryptStreamOn(BlockPath path, CJobHost& host, CCancelEvent& cancel,
                               CFileChannel& result, CFileChannel& source);
  StreamResult DecryptStreamOn(BlockPath path, CJobHost& host, CCancelEvent& cancel,
                               CFileChannel& result, CFileChannel& source);

  uint8_t* Buffer() { return m_buffer; }
  const uint8_t* HeaderBlock() const { return m_header; }
  uint32_t ReadCount() const { return m_readCount; }

 private:
  uint32_t* m_roundKeys;
  alignas(64) uint8_t m_buffer[kBufferSize];
  alignas(16) uint8_t m_header[kBlockSize];
  uint32_t m_readCount = 0;
};

extern CCipherCore g_cipherCore;

}  // namespace lw
