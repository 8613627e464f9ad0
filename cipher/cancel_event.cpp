/*
 * Poll parks the worker on the condition variable while a hold is in force, then takes and clears
 * the set flag in one exchange; Release wakes every parked poller.
 */
#include "cancel_event.h"

namespace lw {

bool CCancelEvent::Poll() {
  if (m_held.load(std::memory_order_acquire)) {
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return !m_held.load(std::memory_order_acquire); });
  }
  return m_set.exchange(false, std::memory_order_acq_rel);
}

void CCancelEvent::Hold() {
  std::lock_guard lock(m_mutex);
  m_held.store(true, std::memory_order_release);
}

void CCancelEvent::Release() {
  {
    // m_held changes under the mutex, so a poller cannot test the predicate and then miss this
    // notify.
    std::lock_guard lock(m_mutex);
    m_held.store(false, std::memory_order_release);
  }
  m_released.notify_all();
}

}  // namespace lw
