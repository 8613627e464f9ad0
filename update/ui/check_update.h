// The check dialog (template 131): a bar that creeps forward every two
// seconds while one update check runs, closed by the check's end or at once
// by Cancel. The object is reused for every check; each check runs on state
// of its own (a CUpdateCheck that this dialog owns and abandons on Cancel),
// so a cancelled check that is still under way can never touch this dialog
// or a later check.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <chrono>
#include <string>

#include "update/check_outcome.h"
#include "update/net/update_check.h"

class QProgressBar;

namespace lw::ui {

class CCheckUpdate final : public QDialog {
  Q_OBJECT

 public:
  explicit CCheckUpdate(QWidget* parent = nullptr);
  ~CCheckUpdate() override;

  // Where and at what pace checks run; by default the maker's server
  // setting, kUpdateTimeout and one bar step every two seconds.
  void SetHost(const QString& host);
  void SetTimeout(std::chrono::milliseconds timeout);
  void SetTickInterval(std::chrono::milliseconds interval);

  // Narrow texts are Windows-1251. After kCheckNewer, m_updateText holds
  // the offer text.
  std::string m_latestVersion;
  std::string m_extraField;
  std::string m_updateText;
  std::string m_downloadUrl;
  int m_checkResult = kCheckNoOutcome;
  std::string m_currentVersion;
  QProgressBar* m_progress = nullptr;
  int m_ticks = 0;
  int m_timerId = 0;

 public slots:
  // Cancel, Esc and the close box: closes at once and drops the outcome.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void OnCheckFinished(int outcome);
  void StopTimer();

  QString m_host;
  std::chrono::milliseconds m_timeout = kUpdateTimeout;
  std::chrono::milliseconds m_tickInterval;
  QPointer<CUpdateCheck> m_check;
};

}  // namespace lw::ui
