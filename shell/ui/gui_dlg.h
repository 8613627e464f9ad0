// The main window: a fixed-size dialog with the menu, the tab control that
// carries the Encrypt and Decrypt pages and, under it, the progress bar
// that shows while a job runs. It turns the jobs' reports into changes of
// its controls, one at a time and in the order posted: a report that opens
// a box holds the later ones back until the box is dismissed, so what the
// user sees keeps the order in which the worker said it, and the worker
// itself never waits for this window. It also guards closing the window
// and ending the session while a job runs.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QProgressBar>
#include <deque>

#include "jobs/ui/cript.h"
#include "jobs/ui/decript.h"
#include "jobs/ui/job_event.h"
#include "jobs/ui/job_window.h"
#include "tab_control.h"

class QAction;
class QMenuBar;

namespace lw::ui {

class CGuiDlg final : public QDialog, public CJobWindow {
  Q_OBJECT

 public:
  explicit CGuiDlg(QWidget* parent = nullptr);
  ~CGuiDlg() override;

  // The jobs' messages (WM_JOBSTATE, WM_JOBPROGRESS).
  void OnJobState(uint32_t wParam, int64_t lParam);
  void OnJobProgress(uint32_t wParam, int64_t lParam);
  // Every way of closing the window ends here.
  void OnCloseRequest();
  // The session is about to end: false refuses it (a job runs).
  bool OnQueryEndSession();
  // A job runs, or its end has not been shown yet.
  bool JobActive() { return ActivePage() != nullptr; }
  // The file the program was started with: the Encrypt page's source.
  void OpenSourceFile(const QString& path);
  void OnTabChanging(int item);
  void OnTabChanged(int item);
  // Menu commands.
  void OnExit();
  void OnBenchmark();
  void OnHelpFile();
  void OnCheckForUpdates();
  void OnWebSite();
  void OnAbout();

  // CJobWindow.
  QWidget* Window() override { return this; }
  void PauseJobEvents() override;
  void ResumeJobEvents() override;

  // The menu item of a command number.
  QAction* MenuItem(int command) const;

  QIcon m_hIcon;
  CCript m_cript;
  CDecript m_decript;
  // The benchmark's thread and cancel event, the update check's two dialogs
  // and the benchmark's dialogs and system information join here, in this
  // order, with the Benchmark and update-check commands.
  CTabControl m_tab;
  QProgressBar m_progress;
  // The benchmark's folder follows here.

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 public slots:
  void reject() override;

 private:
  void InitDialog();
  void BuildMenu(QMenuBar& menuBar);
  void PumpJobEvents();
  void Dispatch(const CJobReport& report);
  void FinishJobState(CJobPage& own, CJobPage& other);
  CJobPage* ActivePage();
  QWidget* BoxOwnerWidget(CJobPage& page, BoxOwner owner);
  void CloseNow();

  std::deque<CJobReport> m_jobEvents;
  int m_jobEventPauses = 0;
  bool m_pumping = false;
  bool m_closeQuestionOpen = false;
  CJobPage* m_closeAfterJob = nullptr;
  bool m_closing = false;
};

}  // namespace lw::ui
