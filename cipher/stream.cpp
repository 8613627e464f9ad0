// The two stream runs. One read and one write per 25 MiB buffer, the blocks
// transformed in place in bulk, one progress post and one cancel poll per
// buffer. A container's result is flushed to disk before the run reports
// Done, so nothing replaces or deletes a source on the strength of data that
// could still be lost.
#include <cstring>

#include "cipher_core.h"
#include "container.h"
#include "texts.h"

namespace lw {

namespace {

constexpr uint32_t kBlocksPerBuffer = kBufferSize / kBlockSize;

void Report(CJobHost& host, const char* message, BoxIcon icon) {
  host.Notify({message, text::kCaptionError, icon, BoxButtons::Ok, BoxOwner::MainWindow});
}

}  // namespace

StreamResult CCipherCore::EncryptStreamOn(BlockPath path, CJobHost& host, CCancelEvent& cancel,
                                          CFileChannel& result, CFileChannel& source) {
  if (const char* refusal = BlockPathRefusalFor(path)) {
    Report(host, refusal, BoxIcon::Error);
    return Refused;
  }
  uint8_t* const buffer = m_buffer;
  if (!source.ReadBuffer(buffer, m_readCount)) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return ReadFailed;
  }
  if (m_readCount == 0) return EmptySource;
  if (!result.Open(CREATE_ALWAYS)) {
    Report(host, text::kCreateResultFailed, BoxIcon::Error);
    return Refused;
  }
  EncryptBlocks(path, m_header, 1);
  if (!result.Write(m_header, kBlockSize)) {
    Report(host, text::kEncryptWriteFailed, BoxIcon::None);
    return WriteFailed;
  }
  if (cancel.Poll()) return Cancelled;
  int64_t buffersDone = 0;
  while (m_readCount == kBufferSize) {
    EncryptBlocks(path, buffer, kBlocksPerBuffer);
    if (!result.Write(buffer, kBufferSize)) {
      Report(host, text::kEncryptWriteFailed, BoxIcon::None);
      return WriteFailed;
    }
    if (!source.ReadBuffer(buffer, m_readCount)) {
      Report(host, text::kReadFailed, BoxIcon::Error);
      return ReadFailed;
    }
    host.PostMessage(WM_JOBPROGRESS, 0, ++buffersDone);
    if (cancel.Poll()) return Cancelled;
  }
  // The final block: the last r source bytes, zero filler, the pad count.
  const uint32_t remainder = m_readCount % kBlockSize;
  const uint32_t whole = m_readCount - remainder;
  EncryptBlocks(path, buffer, whole / kBlockSize);
  uint8_t* const last = buffer + whole;
  std::memset(last + remainder, 0, kBlockSize - 1 - remainder);
  last[kBlockSize - 1] = static_cast<uint8_t>(kBlockSize - remainder);
  EncryptBlocks(path, last, 1);
  if (!result.Write(buffer, whole + kBlockSize) || !result.Sync()) {
    Report(host, text::kEncryptWriteFailed, BoxIcon::None);
    return WriteFailed;
  }
  return Done;
}

StreamResult CCipherCore::DecryptStreamOn(BlockPath path, CJobHost& host, CCancelEvent& cancel,
                                          CFileChannel& result, CFileChannel& source) {
  if (const char* refusal = BlockPathRefusalFor(path)) {
    Report(host, refusal, BoxIcon::Error);
    return Refused;
  }
  uint8_t* const buffer = m_buffer;
  if (!source.ReadCount(buffer, m_readCount, kBlockSize) || m_readCount != kBlockSize) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return ReadFailed;
  }
  DecryptBlocks(path, buffer, 1);
  for (int k = 0; k < 8; ++k) {
    if (buffer[2 * k] != kHeaderCheckBytes[k]) {
      Report(host, text::kWrongPassword, BoxIcon::Error);
      return Refused;
    }
  }
  if (!source.ReadBuffer(buffer, m_readCount)) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return ReadFailed;
  }
  if (m_readCount < kBlockSize) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return Refused;
  }
  if (!result.Open(CREATE_ALWAYS)) {
    Report(host, text::kCreateResultFailed, BoxIcon::Error);
    return Refused;
  }
  int64_t buffersDone = 0;
  for (;;) {
    if (cancel.Poll()) return Cancelled;
    if (m_readCount != kBufferSize) break;
    DecryptBlocks(path, buffer, kBlocksPerBuffer);
    const uint8_t lastByte = buffer[kBufferSize - 1];
    if (!result.Write(buffer, kBufferSize)) {
      Report(host, text::kDecryptWriteFailed, BoxIcon::Error);
      return WriteFailed;
    }
    if (!source.ReadBuffer(buffer, m_readCount)) {
      Report(host, text::kReadFailed, BoxIcon::Error);
      return ReadFailed;
    }
    if (m_readCount == 0) {
      // The body ended with the buffer just written: its last byte is the pad count.
      if (lastByte < 1 || lastByte > kBlockSize) {
        Report(host, text::kNotAContainer, BoxIcon::Error);
        return Damaged;
      }
      if (!result.TruncateTail(lastByte) || !result.Sync()) {
        Report(host, text::kDecryptWriteFailed, BoxIcon::Error);
        return WriteFailed;
      }
      return Done;
    }
    host.PostMessage(WM_JOBPROGRESS, 0, ++buffersDone);
  }
  // The last buffer; a remainder below one block is ignored.
  const uint32_t whole = m_readCount - m_readCount % kBlockSize;
  DecryptBlocks(path, buffer, whole / kBlockSize);
  const uint32_t pad = whole > 0 ? buffer[whole - 1] : 0;
  if (pad < 1 || pad > kBlockSize || pad > whole) {
    Report(host, text::kNotAContainer, BoxIcon::Error);
    return Damaged;
  }
  if (!result.Write(buffer, whole - pad) || !result.Sync()) {
    Report(host, text::kDecryptWriteFailed, BoxIcon::Error);
    return WriteFailed;
  }
  return Done;
}

StreamResult CCipherCore::EncryptStream(CJobHost& host, CCancelEvent& cancel,
                                        CFileChannel& result, CFileChannel& source) {
  return EncryptStreamOn(BlockPath::Plain, host, cancel, result, source);
}

StreamResult CCipherCore::DecryptStream(CJobHost& host, CCancelEvent& cancel,
                                        CFileChannel& result, CFileChannel& source) {
  return DecryptStreamOn(BlockPath::Plain, host, cancel, result, source);
}

StreamResult CCipherCore::EncryptStreamSimd(CJobHost& host, CCancelEvent& cancel,
                                            CFileChannel& result, CFileChannel& source) {
  return EncryptStreamOn(BlockPath::Simd, host, cancel, result, source);
}

StreamResult CCipherCore::DecryptStreamSimd(CJobHost& host, CCancelEvent& cancel,
                                            CFileChannel& result, CFileChannel& source) {
  return DecryptStreamOn(BlockPath::Simd, host, cancel, result, source);
}

}  // namespace lw
