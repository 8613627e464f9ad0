// A job front end for tests: records every post and box in order, answers
// questions from a script, and lets a test wait for a job's final state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cipher/host.h"

namespace lw::test {

struct Post {
  uint32_t message;
  uint32_t wParam;
  int64_t lParam;
  bool operator==(const Post&) const = default;
};

struct Box {
  MessageBoxSpec spec;
  bool asked;  // true for Ask (front-end thread), false for Notify (worker)
};

class RecordingHost : public CJobHost {
 public:
  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ResetProgress() override;
  void Notify(const MessageBoxSpec& box) override;
  BoxAnswer Ask(const MessageBoxSpec& box) override;
  void ShowCompletedPaths(const std::string& source, const std::string& result) override;

  // Answers for YesNo/OkCancel questions, used in order; Yes when the script is empty.
  void Answer(BoxAnswer answer);
  // Called (on the asking thread) for every question, before it is answered.
  void OnAsk(std::function<void(const MessageBoxSpec&)> hook);

  // Waits until a WM_JOBSTATE with a state other than 0 arrives; returns it, or -1.
  int64_t WaitForFinalState(std::chrono::milliseconds timeout = std::chrono::seconds(120));

  std::vector<Post> Posts() const;
  std::vector<int64_t> ProgressCounts() const;
  std::vector<int64_t> JobStates() const;
  std::vector<Box> Boxes() const;
  std::vector<std::string> Texts() const;  // the texts of all boxes, in order
  int ResetCount() const;
  std::pair<std::string, std::string> CompletedPaths() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Post> m_posts;
  std::vector<Box> m_boxes;
  std::deque<BoxAnswer> m_answers;
  std::function<void(const MessageBoxSpec&)> m_onAsk;
  int m_resets = 0;
  std::pair<std::string, std::string> m_paths;
};

}  // namespace lw::test
