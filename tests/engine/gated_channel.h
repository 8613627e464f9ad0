// A file channel on a real file whose calls a test can steer: a chosen write
// waits inside Write until the test opens the gate (so something else can
// happen while that write is in flight), a chosen read or write fails, and
// the channel counts its calls and how many are running right now.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "cipher/cipher_core.h"
#include "cipher/file_channel.h"

namespace lw::test {

class CGatedChannel : public CFileChannel {
 public:
  static constexpr int kNever = 0;

  int gatedWrite = kNever;  // the n-th Write (from 1) waits for OpenGate
  int failingRead = kNever;   // the n-th ReadBuffer/ReadCount fails
  int failingWrite = kNever;  // the n-th Write fails without writing

  ~CGatedChannel() override { OpenGate(); }

  bool ReadBuffer(uint8_t* destination, uint32_t& count) override {
    // The base's ReadBuffer goes through the virtual ReadCount: count one call.
    return Read([&] { return CFileChannel::ReadCount(destination, count, kBufferSize); }, count);
  }
  bool ReadCount(uint8_t* destination, uint32_t& count, uint32_t n) override {
    return Read([&] { return CFileChannel::ReadCount(destination, count, n); }, count);
  }

  bool Write(const uint8_t* buffer, uint32_t n) override {
    InCall inCall(*this);
    const int call = ++m_writes;
    if (call == gatedWrite) {
      std::unique_lock lock(m_mutex);
      m_gateEntered = true;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return m_gateOpen; });
    }
    if (call == failingWrite) return false;
    return CFileChannel::Write(buffer, n);
  }

  // Waits until n reads have been asked for.
  void WaitForReads(int n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_reads >= n; });
  }
  // Waits until the gated write has started (and is held).
  void WaitUntilGateEntered() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_gateEntered; });
  }
  void OpenGate() {
    std::lock_guard lock(m_mutex);
    m_gateOpen = true;
    m_changed.notify_all();
  }

  int Reads() const { return m_reads; }
  int Writes() const { return m_writes; }
  // Calls that have started and not returned.
  int Running() const { return m_running; }

 private:
  struct InCall {
    explicit InCall(CGatedChannel& c) : channel(c) { ++channel.m_running; }
    ~InCall() { --channel.m_running; }
    CGatedChannel& channel;
  };

  template <typename Call>
  bool Read(Call call, uint32_t& count) {
    InCall inCall(*this);
    int callNumber = 0;
    {
      std::lock_guard lock(m_mutex);
      callNumber = ++m_reads;
      m_changed.notify_all();
    }
    if (callNumber == failingRead) {
      count = 0;
      return false;
    }
    return call();
  }

  std::atomic<int> m_reads{0};
  std::atomic<int> m_writes{0};
  std::atomic<int> m_running{0};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_gateEntered = false;
  bool m_gateOpen = false;
};

}  // namespace lw::test
