/*
 * Gets a Qt event type for job reports on first use and reuses it afterwards.
 */
#include "job_event.h"

namespace lw::ui {

QEvent::Type CJobEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace lw::ui
