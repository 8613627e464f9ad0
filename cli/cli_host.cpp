/*
 * Turns a job's host callbacks into terminal output on stderr, so a job runs without dialogs.
 * Every entry point takes the one mutex, because a worker can post progress while another thread
 * prints or asks. A progress line is redrawn in place with a carriage return and stays open until
 * a message, a question or a final state ends it with a newline. The last posted job state is kept
 * for the caller to read after the worker ends.
 */
#include "cli_host.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "cipher/file_channel.h"

namespace lw {

namespace {

// Reads one answer line from standard input; EOF or an interruption is "no".
bool ReadYes() {
  // fgets keeps at most 63 bytes; the rest of a longer answer stays unread in stdin, and only the
  // answer's first characters decide.
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
  const std::string answer(line);
  // rfind at position 0 is a prefix test, so a multibyte UTF-8 letter is matched by its whole byte
  // sequence, and "yes" or "да" count like a bare letter.
  return answer.rfind("y", 0) == 0 || answer.rfind("Y", 0) == 0 || answer.rfind("д", 0) == 0 ||
         answer.rfind("Д", 0) == 0;
}

}  // namespace

CCliHost::CCliHost(std::string progressLabel, bool force)
    : m_label(std::move(progressLabel)), m_force(force), m_progressVisible(::isatty(2) == 1) {}

void CCliHost::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) {
  (void)wParam;
  std::lock_guard lock(m_mutex);
  if (message == WM_JOBSTATE) {
    // A nonzero state closes the progress line; state 1 first fills the bar to 100% so the line
    // never ends short of complete.
    if (lParam != 0) {
      if (lParam == 1) DrawProgressLocked(100);
      EndProgressLineLocked();
    }
    m_finalState = lParam;
  } else if (message == WM_JOBPROGRESS) {
    // The posted count is scaled by the source channel's step and clamped, e.g. a step of 0.5 and
    // a count of 250 give 125, drawn as 100.
    const double position = static_cast<double>(lParam) * g_sourceChannel.ProgressStep();
    DrawProgressLocked(position > 100.0 ? 100 : static_cast<int>(position));
  }
}

void CCliHost::ResetProgress() {
  std::lock_guard lock(m_mutex);
  DrawProgressLocked(0);
}

void CCliHost::Notify(const MessageBoxSpec& box) {
  std::lock_guard lock(m_mutex);
  PrintLocked(box);
}

BoxAnswer CCliHost::Ask(const MessageBoxSpec& box) {
  std::lock_guard lock(m_mutex);
  if (box.buttons != BoxButtons::YesNo) {
    PrintLocked(box);
    // A box with only Ok is answered Ok after printing; any other non-question set is answered
    // Cancel.
    return box.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
  }
  // With --force a yes/no question is answered Yes without printing anything.
  if (m_force) return BoxAnswer::Yes;
  EndProgressLineLocked();
  // Only a terminal on stdin can answer; otherwise the question is printed with a hint and
  // answered No.
  if (::isatty(0) == 1) {
    std::fprintf(stderr, "%s: %s [y/N] ", box.caption.c_str(), box.text.c_str());
    std::fflush(stderr);
    return ReadYes() ? BoxAnswer::Yes : BoxAnswer::No;
  }
  std::fprintf(stderr, "%s: %s (no terminal to answer; use --force)\n", box.caption.c_str(),
               box.text.c_str());
  return BoxAnswer::No;
}

void CCliHost::PrintLocked(const MessageBoxSpec& box) {
  EndProgressLineLocked();
  std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  std::fflush(stderr);
}

void CCliHost::DrawProgressLocked(int percent) {
  if (!m_progressVisible) return;
  std::fprintf(stderr, "\r%s: %3d%%", m_label.c_str(), percent);
  std::fflush(stderr);
  // Marks that the next printed text must first end this line.
  m_progressLineOpen = true;
}

void CCliHost::EndProgressLineLocked() {
  if (!m_progressLineOpen) return;
  std::fputc('\n', stderr);
  m_progressLineOpen = false;
}

}  // namespace lw
