// The engine and the jobs reach their front end (the desktop window, the
// command line, a test) only through this interface. A worker thread posts and
// notifies and never waits for an answer; only the thread that starts a job
// asks questions, so a front end that waits for its worker can never deadlock.
#pragma once

#include <cstdint>
#include <string>

namespace lw {

// Posted message numbers, kept from the window-message protocol: the job state
// (wParam = job kind, lParam = state) and the count of full work buffers.
constexpr uint32_t WM_USER = 0x400;
constexpr uint32_t WM_JOBSTATE = WM_USER + 0x71;
constexpr uint32_t WM_JOBPROGRESS = WM_USER + 0x73;

enum class BoxIcon { None, Error, Warning, Information, Question };
enum class BoxButtons { Ok, OkCancel, YesNo };
enum class BoxAnswer { Ok, Cancel, Yes, No };
// Who owns a message box: the page that asks, the main window, or nobody
// (the box then leaves the main window usable).
enum class BoxOwner { Page, MainWindow, None };

struct MessageBoxSpec {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  BoxOwner owner = BoxOwner::Page;
};

class CJobHost {
 public:
  virtual ~CJobHost() = default;

  // Any thread. Delivered to the front end in the order posted, never waits.
  virtual void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) = 0;
  // Worker thread: the job resets its progress display to 0 and shows it.
  virtual void ResetProgress() = 0;
  // Worker thread: a box that needs no answer; shown without blocking the worker.
  virtual void Notify(const MessageBoxSpec& box) = 0;
  // Starting thread only: a modal box or question, returns the answer.
  virtual BoxAnswer Ask(const MessageBoxSpec& box) = 0;
  // Starting thread: the job completed the source and result paths.
  virtual void ShowCompletedPaths(const std::string& source, const std::string& result) {
    (void)source;
    (void)result;
  }
};

}  // namespace lw
