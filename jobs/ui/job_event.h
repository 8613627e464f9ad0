// What a job's worker reports to the window, carried as a posted Qt event:
// a job-state or progress post, the reset of the progress bar, or a box that
// needs no answer. Posting never waits, and events posted to one window
// arrive there in the order posted.
#pragma once

#include <QEvent>
#include <cstdint>

#include "cipher/host.h"

namespace lw::ui {

class CJobPage;

struct CJobReport {
  enum class Kind { Post, ResetProgress, Notify };
  CJobPage* page = nullptr;
  Kind kind = Kind::Post;
  uint32_t message = 0;
  uint32_t wParam = 0;
  int64_t lParam = 0;
  MessageBoxSpec box;
};

class CJobEvent final : public QEvent {
 public:
  static QEvent::Type EventType();

  explicit CJobEvent(CJobReport report) : QEvent(EventType()), m_report(std::move(report)) {}

  CJobReport m_report;
};

}  // namespace lw::ui
