/*
 * Wait dialog for a benchmark run. Open ties it to the run's cancel event, SetPosition moves the
 * bar, and WorkDone ends it. Cancel, Esc and the close box only set the event, so the dialog stays
 * until WorkDone.
 */
#include "please_wait.h"

#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "bench_templates.h"
#include "resources/ui/dialog_builder.h"

namespace lw::ui {
namespace {

constexpr int kBarMaximum = 100;
constexpr int kCancelResult = 2;

}  // namespace

CPleaseWait::CPleaseWait(QWidget* parent) : QDialog(parent) {
  const res::DialogTemplate& dialog = PleaseWaitTemplate();
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(dialog.caption));
  // Created before BuildControls so that the builder places this bar under kIdBenchProgress.
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, kBarMaximum);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  BuildControls(*this, dialog, units, {{kIdBenchProgress, m_progress}});
  setFixedSize(DialogSize(dialog, units));
  m_cancelButton = Control<QPushButton>(*this, kIdBenchCancel);
  connect(m_cancelButton, &QPushButton::clicked, this, &CPleaseWait::reject);
}

void CPleaseWait::Open(CCancelEvent& cancel) {
  m_cancel = &cancel;
  // The bar and button are reset here because the same dialog is reused by later runs.
  m_progress->setValue(0);
  m_cancelButton->setEnabled(true);
  setWindowModality(Qt::ApplicationModal);
  show();
}

void CPleaseWait::SetPosition(int position) {
  m_progress->setValue(std::clamp(position, 0, kBarMaximum));
}

void CPleaseWait::WorkDone(bool cancelled) {
  // Cleared first, so any Esc after the end finds no run to signal.
  m_cancel = nullptr;
  done(cancelled ? kCancelResult : 0);
}

void CPleaseWait::reject() {
  if (m_cancel == nullptr) return;  // no run to stop
  m_cancel->Set();
  // Disabled so that a second Cancel is not offered while the worker is still finishing.
  m_cancelButton->setEnabled(false);
}

}  // namespace lw::ui
