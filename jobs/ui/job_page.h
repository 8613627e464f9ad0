// What the Encrypt and Decrypt pages share: the fields and their exchange
// with the controls, the password-mode switch, the browse buttons, the
// action button that starts or cancels the job, and the page's side of the
// job (CJobHost): the worker's posts and boxes travel to the main window as
// posted events, the start's questions are asked here, on the window thread.
#pragma once

#include <QString>
#include <QWidget>

#include "job_event.h"
#include "job_window.h"
#include "jobs/job.h"
#include "resources/templates.h"
#include "ui_prompts.h"

class QCheckBox;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace lw::ui {

class CJobPage : public QWidget, public CJobHost {
  Q_OBJECT

 public:
  ~CJobPage() override;

  JobKind Kind() const { return m_workerThread.Kind(); }
  const res::DialogTemplate& Template() const { return m_template; }

  // Reading the controls copies each control's value into its field;
  // showing the fields does the reverse.
  void ReadControls();
  void ShowFields();

  QPushButton* ActionButton() const { return m_action; }
  void RestoreIdleCaption();
  // The job's worker runs, or the window has not yet handled its final state.
  bool JobActive() const;
  // The window has handled the job's final state.
  void OnFinalStateHandled();
  // The worker's reset of the progress bar, carried out on the window thread.
  void ResetProgressBar();
  // Fills the source path (a dropped file, the command line).
  void SetSourcePath(const QString& path);

  // The page's fields.
  JobFields m_fields;
  // The job core; it owns the worker thread of the last job, which the
  // window waits for through it.
  CJob m_workerThread;
  CCancelEvent& m_cancelEvent;
  // Handed over by the main window once it has created the pages.
  CJobWindow* m_mainWnd = nullptr;
  QProgressBar* m_progressBar = nullptr;

 protected:
  CJobPage(JobKind kind, const res::DialogTemplate& dialog);

  // CJobHost.
  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ResetProgress() override;
  void Notify(const MessageBoxSpec& box) override;
  BoxAnswer Ask(const MessageBoxSpec& box) override;
  void ShowCompletedPaths(const std::string& source, const std::string& result) override;

  // Button handlers.
  void OnModeSwitch();
  void OnBrowseSource();
  void OnBrowsePasswordFile();
  void OnAction();

  QString ChooseFile(const FileDialogSpec& dialog);

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QPushButton* m_action = nullptr;
  QLineEdit* m_source = nullptr;
  QLineEdit* m_result = nullptr;
  QLineEdit* m_password = nullptr;
  QLineEdit* m_confirmation = nullptr;  // Encrypt page only
  QLineEdit* m_passwordFile = nullptr;
  QPushButton* m_browsePasswordFile = nullptr;
  QPushButton* m_generate = nullptr;  // Encrypt page only
  QRadioButton* m_modeTyped = nullptr;
  QRadioButton* m_modeFile = nullptr;
  QCheckBox* m_deleteSource = nullptr;

 private:
  void Post(CJobReport report);
  QWidget* OwnerFor(BoxOwner owner);
  static QString DroppedFile(const QMimeData* mime);

  const res::DialogTemplate& m_template;
  bool m_awaitingFinalState = false;
};

}  // namespace lw::ui
