// The wait dialog of a benchmark run: a progress bar fed by the run's
// progress posts, and Cancel. It closes when the worker reports its end -
// also after Cancel, so that the window takes no new command while the
// worker may still be finishing its buffer on the shared engine and files.
#pragma once

#include <QDialog>

#include "cipher/cancel_event.h"

class QProgressBar;
class QPushButton;

namespace lw::ui {

class CPleaseWait final : public QDialog {
  Q_OBJECT

 public:
  explicit CPleaseWait(QWidget* parent = nullptr);

  // Opens the dialog, modal, for the run that cancel stops; the bar at 0.
  void Open(CCancelEvent& cancel);
  // A bar position; one outside 0..100 shows as the nearest end.
  void SetPosition(int position);
  // The worker's last message: ends the dialog with 0, or 2 after a cancel.
  void WorkDone(bool cancelled);

  QProgressBar* m_progress = nullptr;

 public slots:
  // Cancel, Esc and the close box: the run is asked to stop.
  void reject() override;

 private:
  CCancelEvent* m_cancel = nullptr;
  QPushButton* m_cancelButton = nullptr;
};

}  // namespace lw::ui
