/*
 * Showing the dialog starts a CUpdateCheck and a tick timer, and each tick moves the bar one step.
 * The check's Finished signal copies its fields into the public members and closes the dialog as
 * accepted. Cancel abandons the running check and closes the dialog with kCheckCancelled. Only one
 * check runs per showing, and m_check is set exactly while that check is under way.
 */
#include "update/ui/check_update.h"

#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimerEvent>
#include <algorithm>

#include "resources/ui/dialog_builder.h"
#include "shell/maker_host.h"
#include "update/ui/update_templates.h"
#include "update/update_file.h"

namespace lw::ui {
namespace {

// The bar starts at one step, so with two-second ticks and ten steps it is full after nine ticks,
// about eighteen seconds, and then stays full.
constexpr std::chrono::milliseconds kTickInterval{2000};
constexpr int kBarSteps = 10;

}  // namespace

CCheckUpdate::CCheckUpdate(QWidget* parent)
    : QDialog(parent), m_currentVersion(kCurrentVersion), m_tickInterval(kTickInterval) {
  const res::DialogTemplate& dialog = CheckUpdateTemplate();
  SetPopupFrame(*this, dialog);
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, kBarSteps);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  BuildControls(*this, dialog, units, {{kIdCheckProgress, m_progress}});
  setFixedSize(DialogSize(dialog, units));
  connect(Control<QPushButton>(*this, kIdCancel), &QPushButton::clicked, this,
          &CCheckUpdate::reject);
}

CCheckUpdate::~CCheckUpdate() {
  // The check is our child and goes with us; it must not report into a
  // dialog that is half destroyed.
  if (m_check) m_check->Abandon();
}

void CCheckUpdate::SetHost(const QString& host) { m_host = host; }
void CCheckUpdate::SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
void CCheckUpdate::SetTickInterval(std::chrono::milliseconds interval) {
  m_tickInterval = interval;
}

void CCheckUpdate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window system's own re-showing (after minimising) starts nothing.
  if (event->spontaneous() || m_check) return;

  // The bar moves at once, and any timer still recorded is killed first, so only one tick timer
  // ever runs.
  m_ticks = 1;
  m_progress->setValue(m_ticks);
  StopTimer();
  m_timerId = startTimer(m_tickInterval);

  m_checkResult = kCheckNoOutcome;
  const QString host = m_host.isEmpty() ? QString::fromStdString(MakerHost()) : m_host;
  m_check = new CUpdateCheck(host, m_timeout, this);
  connect(m_check, &CUpdateCheck::Finished, this, &CCheckUpdate::OnCheckFinished);
  m_check->Start();
}

void CCheckUpdate::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timerId) {
    QDialog::timerEvent(event);
    return;
  }
  ++m_ticks;
  m_progress->setValue(std::min(m_ticks, kBarSteps));
}

void CCheckUpdate::OnCheckFinished(int outcome) {
  CUpdateCheck* check = m_check;
  // A signal from a check other than the current one, or one that arrives after Cancel has cleared
  // m_check, is ignored.
  if (check == nullptr || sender() != check) return;
  m_check = nullptr;
  const UpdateFields& fields = check->Fields();
  m_latestVersion = fields.latestVersion;
  m_extraField = fields.extraField;
  m_downloadUrl = fields.downloadUrl;
  m_updateText = fields.updateText;
  m_checkResult = outcome;
  // deleteLater rather than delete, because this slot runs inside the check's own signal emission.
  check->deleteLater();
  StopTimer();
  done(QDialog::Accepted);
}

void CCheckUpdate::reject() {
  StopTimer();
  if (m_check) {
    m_check->Abandon();
    m_check = nullptr;
  }
  // Cancelling overwrites any earlier result, so the caller always sees kCheckCancelled after a
  // cancel.
  m_checkResult = kCheckCancelled;
  QDialog::reject();
}

void CCheckUpdate::StopTimer() {
  if (m_timerId != 0) killTimer(m_timerId);
  m_timerId = 0;
}

}  // namespace lw::ui
