// The command line as a job front end: messages go to stderr as
// "caption: text", questions are asked on the terminal (or answered by
// --force), and progress is one line that updates in place on a terminal.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "cipher/host.h"

namespace lw {

class CCliHost final : public CJobHost {
 public:
  CCliHost(std::string progressLabel, bool force);

  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ResetProgress() override;
  void Notify(const MessageBoxSpec& box) override;
  BoxAnswer Ask(const MessageBoxSpec& box) override;

  // The last job state posted (-1 before any).
  int64_t FinalState() const { return m_finalState.load(); }

 private:
  void PrintLocked(const MessageBoxSpec& box);
  void DrawProgressLocked(int percent);
  void EndProgressLineLocked();

  const std::string m_label;
  const bool m_force;
  const bool m_progressVisible;
  std::mutex m_mutex;
  bool m_progressLineOpen = false;
  std::atomic<int64_t> m_finalState{-1};
};

}  // namespace lw
