// What a page needs of the window that shows its job: the receiver of the
// job's events and owner of the main window's boxes, and a pause of that
// window's job-event handling while the page asks the user something (so a
// job's report never opens on top of a question; it waits its turn).
#pragma once

class QWidget;

namespace lw::ui {

class CJobWindow {
 public:
  // Any thread: the widget that receives the job events.
  virtual QWidget* Window() = 0;
  // Window thread; paired calls, may nest.
  virtual void PauseJobEvents() = 0;
  virtual void ResumeJobEvents() = 0;

 protected:
  ~CJobWindow() = default;
};

// Pauses the window's job events for as long as it lives.
class CJobEventPause {
 public:
  explicit CJobEventPause(CJobWindow* window) : m_window(window) {
    if (m_window != nullptr) m_window->PauseJobEvents();
  }
  ~CJobEventPause() {
    if (m_window != nullptr) m_window->ResumeJobEvents();
  }
  CJobEventPause(const CJobEventPause&) = delete;
  CJobEventPause& operator=(const CJobEventPause&) = delete;

 private:
  CJobWindow* m_window;
};

}  // namespace lw::ui
