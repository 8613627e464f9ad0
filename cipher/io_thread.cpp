/*
 * Start hands a buffer to the helper through the mutex-guarded fields, and Finish waits until Loop
 * clears m_requested, then returns the count and result that Loop stored. If no thread could be
 * spawned, Start runs Perform inline and leaves m_requested false, so Finish returns at once.
 */
#include "io_thread.h"

#include <system_error>

namespace lw {

CIoThread::~CIoThread() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();  // the loop finishes an operation in flight first
}

bool CIoThread::Perform(uint8_t* data, uint32_t& count) {
  if (m_kind == Kind::Read) return m_channel.ReadBuffer(data, count);
  if (!m_channel.Write(data, count)) return false;
  m_channel.FlushBehind();
  return true;
}

void CIoThread::Start(uint8_t* data, uint32_t n) {
  // A failed spawn is remembered, so later calls go straight to the inline path without trying
  // again.
  if (!m_thread.joinable() && !m_threadFailed) {
    try {
      m_thread = std::thread(&CIoThread::Loop, this);
    } catch (const std::system_error&) {
      m_threadFailed = true;
    }
  }
  m_inFlight = true;
  if (m_threadFailed) {
    m_count = n;
    m_ok = Perform(data, m_count);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_data = data;
    m_count = n;
    m_requested = true;
  }
  m_changed.notify_all();
}

bool CIoThread::Finish(uint32_t& count) {
  if (!m_inFlight) return false;
  m_inFlight = false;
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return !m_requested; });
  count = m_count;
  return m_ok;
}

bool CIoThread::Finish() {
  uint32_t ignored = 0;
  return Finish(ignored);
}

void CIoThread::Loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_requested || m_stop; });
    if (!m_requested) return;  // stopped with nothing to do
    uint8_t* const data = m_data;
    uint32_t count = m_count;
    // The mutex is released during the file work so that Finish and the destructor can take it and
    // wait meanwhile.
    lock.unlock();
    const bool ok = Perform(data, count);
    lock.lock();
    m_count = count;
    m_ok = ok;
    m_requested = false;
    m_changed.notify_all();
  }
}

}  // namespace lw
