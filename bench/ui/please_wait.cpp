#include "please_wait.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "bench/texts.h"
#include "dialog_units.h"

namespace lw {
namespace {

constexpr int kBarMaximum = 100;
constexpr int kCancelResult = 2;

}  // namespace

CPleaseWait::CPleaseWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  using bench_ui::DluRect;
  setWindowTitle(QString::fromUtf8(text::kPleaseWaitTitle));
  setFixedSize(bench_ui::DluSize(*this, 186, 59));

  auto* label = new QLabel(QString::fromUtf8(text::kPleaseWait), this);
  label->setGeometry(DluRect(*this, 7, 7, 94, 8));

  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QString::number(kBarId));
  m_progress->setGeometry(DluRect(*this, 7, 20, 172, 14));
  m_progress->setRange(0, kBarMaximum);
  m_progress->setTextVisible(false);

  m_cancelButton = new QPushButton(QString::fromUtf8(text::kCancelButton), this);
  m_cancelButton->setObjectName(QString::number(kCancelResult));
  m_cancelButton->setGeometry(DluRect(*this, 66, 38, 50, 14));
  connect(m_cancelButton, &QPushButton::clicked, this, &CPleaseWait::reject);
}

void CPleaseWait::Open(CCancelEvent& cancel) {
  m_cancel = &cancel;
  m_progress->setValue(0);
  m_cancelButton->setEnabled(true);
  setWindowModality(Qt::ApplicationModal);
  show();
}

void CPleaseWait::SetPosition(int position) {
  m_progress->setValue(std::clamp(position, 0, kBarMaximum));
}

void CPleaseWait::WorkDone(bool cancelled) {
  m_cancel = nullptr;
  done(cancelled ? kCancelResult : 0);
}

void CPleaseWait::reject() {
  if (m_cancel == nullptr) return;  // no run to stop
  m_cancel->Set();
  m_cancelButton->setEnabled(false);
}

}  // namespace lw
