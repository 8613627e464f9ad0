// An auto-reset event that a stream run polls once per work buffer, plus a hold
// that keeps the worker still at that same point while the front end asks the
// user a question. Holding only between buffers means the worker never holds a
// file, lock or allocator while it waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace lw {

class CCancelEvent {
 public:
  // Safe from any thread and from a signal handler.
  void Set() noexcept { m_set.store(true, std::memory_order_release); }
  void Reset() noexcept { m_set.store(false, std::memory_order_release); }

  // Worker side: waits while held, then reports (and clears) a set event.
  bool Poll();

  // Front-end side: never blocks on the worker.
  void Hold();
  void Release();

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> m_set{false};
  std::atomic<bool> m_held{false};
  std::mutex m_mutex;
  std::condition_variable m_released;
};

}  // namespace lw
