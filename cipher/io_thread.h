// One helper thread of a stream run that performs one whole-buffer file
// operation at a time (a read ahead, or a write behind) while the run's own
// thread transforms the next buffer. The run starts an operation, goes on,
// and later collects its result; it alone decides what the result means and
// reports it, in the order the operations were asked for, so every message,
// post and result code stays as it would be without the helper.
//
// The thread starts on first use and is joined by the destructor, after any
// operation in flight has finished: nothing outlives the run. When no thread
// can be started, the operation simply runs on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "file_channel.h"

namespace lw {

class CIoThread {
 public:
  enum class Kind { Read, Write };

  CIoThread(CFileChannel& channel, Kind kind) : m_channel(channel), m_kind(kind) {}
  ~CIoThread();
  CIoThread(const CIoThread&) = delete;
  CIoThread& operator=(const CIoThread&) = delete;

  // Starts reading one buffer into data (Read), or writing n bytes of data
  // (Write). At most one operation is in flight; the buffer belongs to it
  // until Finish.
  void Start(uint8_t* data, uint32_t n);
  // Waits for the operation in flight; its result, and for a read the count.
  bool Finish(uint32_t& count);
  bool Finish();

 private:
  bool Perform(uint8_t* data, uint32_t& count);
  void Loop();

  CFileChannel& m_channel;
  const Kind m_kind;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_thread;
  bool m_threadFailed = false;
  bool m_requested = false;  // an operation waits for the thread
  bool m_inFlight = false;   // started and not yet finished
  bool m_stop = false;
  uint8_t* m_data = nullptr;
  uint32_t m_count = 0;
  bool m_ok = false;
};

}  // namespace lw
