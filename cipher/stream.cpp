// The two stream runs. One read and one write per 25 MiB buffer, the blocks
// transformed in place in bulk, one progress post and one cancel poll per
// buffer. A container's result is flushed to disk before the run reports
// Done, so nothing replaces or deletes a source on the strength of data that
// could still be lost.
//
// The file work overlaps the transform: while buffer k is written behind by
// one helper thread, buffer k+1 is transformed here and buffer k+2 is read
// ahead by another, in three static buffers that rotate. The run's own
// thread still takes every decision in the order of a run without helpers:
// the write of buffer k is judged before the read that followed it, the
// progress post and the cancel poll come after both, and no buffer is handed
// to the writer before the poll that precedes it, so a cancelled run leaves
// exactly the bytes it would have left. What happens early is only what no
// one can observe: reading ahead and transforming in memory.
#include <cstring>

#include "cipher_core.h"
#include "container.h"
#include "io_thread.h"
#include "texts.h"

namespace lw {

namespace {

constexpr uint32_t kBlocksPerBuffer = kBufferSize / kBlockSize;
constexpr int kBufferCount = 3;

// The two buffers beside the engine's own work buffer. Static, like it: a run
// never allocates a buffer, and pages never touched cost no memory.
alignas(64) uint8_t g_spareBuffers[kBufferCount - 1][kBufferSize];

void Report(CJobHost& host, const char* message, BoxIcon icon) {
  host.Notify({message, text::kCaptionError, icon, BoxButtons::Ok, BoxOwner::MainWindow});
}

// Encrypts count bytes at the start of buffer in place. A buffer short of full
// is the last one: its final block gets the last r source bytes, zero filler
// and the pad count. Returns the bytes to write.
uint32_t EncryptBuffer(BlockPath path, uint8_t* buffer, uint32_t count) {
  if (count == kBufferSize) {
    EncryptBlocks(path, buffer, kBlocksPerBuffer);
    return kBufferSize;
  }
  const uint32_t remainder = count % kBlockSize;
  const uint32_t whole = count - remainder;
  EncryptBlocks(path, buffer, whole / kBlockSize);
  uint8_t* const last = buffer + whole;
  std::memset(last + remainder, 0, kBlockSize - 1 - remainder);
  last[kBlockSize - 1] = static_cast<uint8_t>(kBlockSize - remainder);
  EncryptBlocks(path, last, 1);
  return whole + kBlockSize;
}

// The buffer after, and the one after that, in the rotation of three.
int Next(int slot) { return (slot + 1) % kBufferCount; }
int AfterNext(int slot) { return (slot + 2) % kBufferCount; }

}  // namespace

StreamResult CCipherCore::EncryptStreamOn(BlockPath path, CJobHost& host, CCancelEvent& cancel,
                                          CFileChannel& result, CFileChannel& source) {
  if (const char* refusal = BlockPathRefusalFor(path)) {
    Report(host, refusal, BoxIcon::Error);
    return Refused;
  }
  uint8_t* const buffers[kBufferCount] = {m_buffer, g_spareBuffers[0], g_spareBuffers[1]};
  if (!source.ReadBuffer(buffers[0], m_readCount)) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return ReadFailed;
  }
  if (m_readCount == 0) return EmptySource;
  // Declared after nothing they touch: both are joined before the run returns.
  CIoThread reader(source, CIoThread::Kind::Read);
  CIoThread writer(result, CIoThread::Kind::Write);
  if (m_readCount == kBufferSize) reader.Start(buffers[1], 0);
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
  int current = 0;
  uint32_t length = EncryptBuffer(path, buffers[current], m_readCount);
  int64_t buffersDone = 0;
  while (m_readCount == kBufferSize) {
    writer.Start(buffers[current], kBufferSize);
    const int next = Next(current);
    uint32_t nextCount = 0;
    const bool readOk = reader.Finish(nextCount);
    if (readOk && nextCount == kBufferSize) reader.Start(buffers[AfterNext(current)], 0);
    if (readOk) length = EncryptBuffer(path, buffers[next], nextCount);
    if (!writer.Finish()) {
      Report(host, text::kEncryptWriteFailed, BoxIcon::None);
      return WriteFailed;
    }
    m_readCount = nextCount;
    if (!readOk) {
      Report(host, text::kReadFailed, BoxIcon::Error);
      return ReadFailed;
    }
    host.PostMessage(WM_JOBPROGRESS, 0, ++buffersDone);
    if (cancel.Poll()) return Cancelled;
    current = next;
  }
  if (!result.Write(buffers[current], length) || !result.Sync()) {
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
  uint8_t* const buffers[kBufferCount] = {m_buffer, g_spareBuffers[0], g_spareBuffers[1]};
  if (!source.ReadCount(buffers[0], m_readCount, kBlockSize) || m_readCount != kBlockSize) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return ReadFailed;
  }
  DecryptBlocks(path, buffers[0], 1);
  for (int k = 0; k < 8; ++k) {
    if (buffers[0][2 * k] != kHeaderCheckBytes[k]) {
      Report(host, text::kWrongPassword, BoxIcon::Error);
      return Refused;
    }
  }
  if (!source.ReadBuffer(buffers[0], m_readCount)) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return ReadFailed;
  }
  if (m_readCount < kBlockSize) {
    Report(host, text::kReadFailed, BoxIcon::Error);
    return Refused;
  }
  CIoThread reader(source, CIoThread::Kind::Read);
  CIoThread writer(result, CIoThread::Kind::Write);
  if (m_readCount == kBufferSize) reader.Start(buffers[1], 0);
  if (!result.Open(CREATE_ALWAYS)) {
    Report(host, text::kCreateResultFailed, BoxIcon::Error);
    return Refused;
  }
  if (cancel.Poll()) return Cancelled;
  int current = 0;
  // Whole blocks only; a remainder below one block is ignored.
  DecryptBlocks(path, buffers[current], m_readCount / kBlockSize);
  int64_t buffersDone = 0;
  while (m_readCount == kBufferSize) {
    const uint8_t lastByte = buffers[current][kBufferSize - 1];
    writer.Start(buffers[current], kBufferSize);
    const int next = Next(current);
    uint32_t nextCount = 0;
    const bool readOk = reader.Finish(nextCount);
    if (readOk && nextCount == kBufferSize) reader.Start(buffers[AfterNext(current)], 0);
    if (readOk) DecryptBlocks(path, buffers[next], nextCount / kBlockSize);
    if (!writer.Finish()) {
      Report(host, text::kDecryptWriteFailed, BoxIcon::Error);
      return WriteFailed;
    }
    m_readCount = nextCount;
    if (!readOk) {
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
    if (cancel.Poll()) return Cancelled;
    current = next;
  }
  // The last buffer, its whole blocks already decrypted.
  const uint8_t* const buffer = buffers[current];
  const uint32_t whole = m_readCount - m_readCount % kBlockSize;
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
