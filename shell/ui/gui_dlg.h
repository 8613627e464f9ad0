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
#include <memory>
#include <string>

#include "bench/benchmark.h"
#include "bench/ui/bench_results.h"
#include "bench/ui/please_wait.h"
#include "jobs/ui/cript.h"
#include "jobs/ui/decript.h"
#include "jobs/ui/job_event.h"
#include "jobs/ui/job_window.h"
#include "tab_control.h"
#include "update/ui/check_update.h"
#include "update/ui/update_dlg.h"

class QAction;
class QMenuBar;

namespace lw::ui {

// The window is also the benchmark's front end: the run posts, notifies and
// asks through it, like a job through its page.
class CGuiDlg final : public QDialog, public CJobWindow, public CJobHost {
  Q_OBJECT

 public:
  explicit CGuiDlg(QWidget* parent = nullptr);
  ~CGuiDlg() override;

  // The jobs' messages (WM_JOBSTATE, WM_JOBPROGRESS).
  void OnJobState(uint32_t wParam, int64_t lParam);
  void OnJobProgress(uint32_t wParam, int64_t lParam);
  // The benchmark worker's last message (WM_WORKDONE).
  void OnBenchmarkDone(int64_t result);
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

  // CJobHost, for the benchmark run.
  void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) override;
  void ResetProgress() override {}
  void Notify(const MessageBoxSpec& box) override;
  BoxAnswer Ask(const MessageBoxSpec& box) override;

  // The menu item of a command number.
  QAction* MenuItem(int command) const;

  QIcon m_hIcon;
  CCript m_cript;
  CDecript m_decript;
  std::unique_ptr<CBenchThread> m_benchThread;
  CCancelEvent m_benchCancel;
  CUpdateDlg m_updateDlg{this};
  CCheckUpdate m_checkUpdate{this};
  CBenchResults m_benchResults{this};
  CPleaseWait m_pleaseWait{this};
  ProcessorInfo m_cpuInfo{};
  CClusterSize m_clusterSize;
  CTabControl m_tab;
  QProgressBar m_progress;
  std::string m_benchDir;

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
  // page is nullptr for the benchmark's boxes.
  QWidget* BoxOwnerWidget(CJobPage* page, BoxOwner owner);
  void CloseNow();

  std::deque<CJobReport> m_jobEvents;
  int m_jobEventPauses = 0;
  bool m_pumping = false;
  bool m_closeQuestionOpen = false;
  CJobPage* m_closeAfterJob = nullptr;
  bool m_closing = false;
};

}  // namespace lw::ui
