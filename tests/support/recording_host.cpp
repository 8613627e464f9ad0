/*
 * Implements a job host that the worker thread and the test thread can share. Every call is
 * recorded under one mutex, and the test reads the records back as copies. PostMessage wakes
 * WaitForFinalState through the condition variable, and Ask takes its answers from a queue that
 * Answer fills.
 */
#include "recording_host.h"

namespace lw::test {

void RecordingHost::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) {
  {
    std::lock_guard lock(m_mutex);
    m_posts.push_back({message, wParam, lParam});
  }
  // notify_all runs after the lock is released, so a woken waiter can take the mutex at once.
  m_changed.notify_all();
}

void RecordingHost::ResetProgress() {
  std::lock_guard lock(m_mutex);
  ++m_resets;
}

void RecordingHost::Notify(const MessageBoxSpec& box) {
  std::lock_guard lock(m_mutex);
  m_boxes.push_back({box, false});
}

BoxAnswer RecordingHost::Ask(const MessageBoxSpec& box) {
  // The hook is copied under the lock and run without it, so the hook can call Answer or other
  // members without deadlocking.
  std::function<void(const MessageBoxSpec&)> hook;
  {
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({box, true});
    hook = m_onAsk;
  }
  if (hook) hook(box);
  std::lock_guard lock(m_mutex);
  // Ok-only boxes never use up a scripted answer.
  if (box.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  // With an empty script, YesNo gets Yes and every other kind gets Ok, OkCancel included.
  if (m_answers.empty()) return box.buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
  const BoxAnswer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

void RecordingHost::ShowCompletedPaths(const std::string& source, const std::string& result) {
  std::lock_guard lock(m_mutex);
  m_paths = {source, result};
}

void RecordingHost::Answer(BoxAnswer answer) {
  std::lock_guard lock(m_mutex);
  m_answers.push_back(answer);
}

void RecordingHost::OnAsk(std::function<void(const MessageBoxSpec&)> hook) {
  std::lock_guard lock(m_mutex);
  m_onAsk = std::move(hook);
}

int64_t RecordingHost::WaitForFinalState(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  int64_t state = -1;
  // The predicate runs before the first wait, so a final state posted earlier is still found. The
  // first nonzero WM_JOBSTATE wins, and -1 remains after a timeout.
  m_changed.wait_for(lock, timeout, [&] {
    for (const Post& post : m_posts) {
      if (post.message == WM_JOBSTATE && post.lParam != 0) {
        state = post.lParam;
        return true;
      }
    }
    return false;
  });
  return state;
}

std::vector<Post> RecordingHost::Posts() const {
  std::lock_guard lock(m_mutex);
  return m_posts;
}

std::vector<int64_t> RecordingHost::ProgressCounts() const {
  std::lock_guard lock(m_mutex);
  std::vector<int64_t> counts;
  for (const Post& post : m_posts) {
    if (post.message == WM_JOBPROGRESS) counts.push_back(post.lParam);
  }
  return counts;
}

std::vector<int64_t> RecordingHost::JobStates() const {
  std::lock_guard lock(m_mutex);
  std::vector<int64_t> states;
  for (const Post& post : m_posts) {
    if (post.message == WM_JOBSTATE) states.push_back(post.lParam);
  }
  return states;
}

std::vector<Box> RecordingHost::Boxes() const {
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

std::vector<std::string> RecordingHost::Texts() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> texts;
  for (const Box& box : m_boxes) texts.push_back(box.spec.text);
  return texts;
}

int RecordingHost::ResetCount() const {
  std::lock_guard lock(m_mutex);
  return m_resets;
}

std::pair<std::string, std::string> RecordingHost::CompletedPaths() const {
  std::lock_guard lock(m_mutex);
  return m_paths;
}

// The Ask hook and the completed paths survive Clear.
void RecordingHost::Clear() {
  std::lock_guard lock(m_mutex);
  m_posts.clear();
  m_boxes.clear();
  m_answers.clear();
  m_resets = 0;
}

}  // namespace lw::test
