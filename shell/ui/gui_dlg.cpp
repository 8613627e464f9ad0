/*
 * Implements the main window: it lays out the menu and the template's controls, puts the two job
 * pages in the tab control, and turns the reports that jobs and the benchmark post into changes of
 * its controls. Reports arrive as CJobEvents and wait in m_jobEvents; PumpJobEvents dispatches
 * them in order while no pause is held, and each box a report opens holds a pause until it is
 * answered. Close, Exit and session-end requests all check ActivePage, hold the running job's
 * cancel event while asking, and close only through CloseNow.
 */
#include "gui_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "about_dlg.h"
#include "bench/ui/bench_window.h"
#include "cipher/file_channel.h"
#include "cipher/texts.h"
#include "resources/ui/dialog_builder.h"
#include "resources/ui/program_icon.h"
#include "shell/maker_host.h"
#include "shell_texts.h"
#include "update/ui/check_for_updates.h"

namespace lw::ui {

namespace {

// The bar runs from 0 to 100, and progress reports are scaled into this range.
constexpr int kProgressMax = 100;
// Where a page sits in the tab control, in pixels; never over the tab strip.
constexpr int kPageOffset = 30;
constexpr int kPageGapBelowStrip = 2;

}  // namespace

// m_hIcon is set from ProgramIcon before InitDialog applies it to the window.
CGuiDlg::CGuiDlg(QWidget* parent) : QDialog(parent), m_hIcon(ProgramIcon()) { InitDialog(); }

CGuiDlg::~CGuiDlg() {
  // A benchmark still running is stopped and waited for; the files of a run
  // whose report the window never got to close are removed.
  m_benchThread.reset();
  if (g_benchmarkRunning.load() == 1) FinishBenchmark(m_benchDir);
  // A job still running posts to this window: stop it before the window goes.
  for (CJobPage* page : {static_cast<CJobPage*>(&m_cript), static_cast<CJobPage*>(&m_decript)}) {
    if (page->m_workerThread.IsRunning()) {
      // Set asks the worker to stop, and Release lets it move on if a close or session box was
      // holding it.
      page->m_cancelEvent.Set();
      page->m_cancelEvent.Release();
    }
    // Each worker is waited for, running or not, before the events it posted are dropped.
    page->m_workerThread.WaitForWorker();
  }
  // Events the stopped workers already posted are removed, together with the queued reports, so
  // none reaches a window being destroyed.
  QCoreApplication::removePostedEvents(this, CJobEvent::EventType());
  m_jobEvents.clear();
  // The pages are members, not the tab control's to delete.
  m_cript.setParent(nullptr);
  m_decript.setParent(nullptr);
}

void CGuiDlg::InitDialog() {
  const res::DialogTemplate& dialog = res::MainTemplate();
  // There is no maximise or resize hint because the window has a fixed size; it can still be
  // minimised.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(dialog.caption));
  setWindowIcon(m_hIcon);

  auto* menuBar = new QMenuBar(this);
  BuildMenu(*menuBar);
  auto* client = new QWidget(this);
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  // The tab control and the progress bar are members, bound to their template numbers so that
  // BuildControls places them instead of creating new widgets.
  BuildControls(*client, dialog, units, {{res::kIdTab, &m_tab}, {res::kIdProgress, &m_progress}});
  const QSize clientSize = DialogSize(dialog, units);
  const int menuHeight = menuBar->sizeHint().height();
  // The menu bar sits above a client area of the template's size, and the window is fixed at their
  // combined height.
  menuBar->setGeometry(0, 0, clientSize.width(), menuHeight);
  client->setGeometry(0, menuHeight, clientSize.width(), clientSize.height());
  setFixedSize(clientSize.width(), menuHeight + clientSize.height());

  m_tab.InsertItem(0, QString::fromUtf8(text::kTabEncryption));
  m_tab.InsertItem(1, QString::fromUtf8(text::kTabDecryption));
  // Example: a 24-pixel strip gives y = max(30, 26) = 30, and a 40-pixel strip gives y = 42, just
  // below the strip.
  const QPoint pageOrigin(kPageOffset,
                          std::max(kPageOffset, m_tab.StripHeight() + kPageGapBelowStrip));
  // Each page is stored as its tab's data; OnTabChanging and OnTabChanged read it back to hide and
  // show pages.
  m_tab.SetItemData(0, &m_cript);
  m_cript.setParent(&m_tab);
  m_cript.move(pageOrigin);
  m_cript.show();
  m_tab.SetItemData(1, &m_decript);
  m_decript.setParent(&m_tab);
  m_decript.move(pageOrigin);
  // The Decrypt page starts hidden, since tab 0 is the one shown first.
  m_decript.hide();
  connect(&m_tab, &CTabControl::SelChanging, this, &CGuiDlg::OnTabChanging);
  connect(&m_tab, &CTabControl::SelChanged, this, &CGuiDlg::OnTabChanged);

  m_progress.setRange(0, kProgressMax);
  m_progress.setTextVisible(false);

  for (CJobPage* page : {static_cast<CJobPage*>(&m_cript), static_cast<CJobPage*>(&m_decript)}) {
    // Both pages share the one progress bar and report to this window.
    page->m_progressBar = &m_progress;
    page->m_mainWnd = this;
  }
  // The window manager owns the window menu, so there is no system menu to
  // extend with an About item; the Help menu offers it.
}

void CGuiDlg::BuildMenu(QMenuBar& menuBar) {
  // Maps command numbers to slots; a menu item with no entry here is still created, but nothing is
  // connected to it.
  const std::pair<int, void (CGuiDlg::*)()> handlers[] = {
      {res::kCmdExit, &CGuiDlg::OnExit},
      {res::kCmdBenchmark, &CGuiDlg::OnBenchmark},
      {res::kCmdHelpFile, &CGuiDlg::OnHelpFile},
      {res::kCmdCheckForUpdates, &CGuiDlg::OnCheckForUpdates},
      {res::kCmdWebSite, &CGuiDlg::OnWebSite},
      {res::kCmdAbout, &CGuiDlg::OnAbout},
  };
  for (const res::PopupTemplate& popup : res::MainMenu()) {
    QMenu* menu = menuBar.addMenu(QString::fromUtf8(popup.text));
    for (const res::MenuItemTemplate& item : popup.items) {
      // Command 0 marks a separator in the menu template.
      if (item.command == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(item.text));
      // The action is named after its command so that MenuItem can find it later, for example to
      // disable Benchmark.
      action->setObjectName(ControlName(item.command));
      for (const auto& [command, handler] : handlers) {
        if (command == item.command) connect(action, &QAction::triggered, this, handler);
      }
    }
  }
}

QAction* CGuiDlg::MenuItem(int command) const {
  return findChild<QAction*>(ControlName(command));
}

bool CGuiDlg::event(QEvent* event) {
  if (event->type() == CJobEvent::EventType()) {
    // Only the report is kept; Qt deletes the posted event once it has been handled.
    m_jobEvents.push_back(static_cast<CJobEvent*>(event)->m_report);
    PumpJobEvents();
    return true;
  }
  return QDialog::event(event);
}

void CGuiDlg::PauseJobEvents() { ++m_jobEventPauses; }

void CGuiDlg::ResumeJobEvents() {
  // Pauses nest: pumping restarts only when the last pause is released.
  if (--m_jobEventPauses == 0) PumpJobEvents();
}

void CGuiDlg::PumpJobEvents() {
  // Re-entry guard: a report or resume arriving during dispatch only adds to the queue, which the
  // outer loop then drains.
  if (m_pumping) return;
  m_pumping = true;
  // The pause count is checked before each report, so a box opened by one report stops the loop at
  // once.
  while (m_jobEventPauses == 0 && !m_jobEvents.empty()) {
    // The report is popped before dispatch, so a pause taken inside Dispatch leaves the rest
    // queued in order.
    const CJobReport report = std::move(m_jobEvents.front());
    m_jobEvents.pop_front();
    Dispatch(report);
  }
  m_pumping = false;
}

void CGuiDlg::Dispatch(const CJobReport& report) {
  switch (report.kind) {
    case CJobReport::Kind::Post:
      // Messages of any other number are dropped.
      if (report.message == WM_JOBSTATE) {
        OnJobState(report.wParam, report.lParam);
      } else if (report.message == WM_JOBPROGRESS) {
        OnJobProgress(report.wParam, report.lParam);
      } else if (report.message == WM_WORKDONE) {
        OnBenchmarkDone(report.lParam);
      }
      break;
    case CJobReport::Kind::ResetProgress:
      report.page->ResetProgressBar();
      break;
    case CJobReport::Kind::Notify: {
      // The worker has moved on; its later reports wait until this box is gone.
      PauseJobEvents();
      // The QPointer lets the callback tell whether the window was destroyed before the box was
      // answered.
      QPointer<CGuiDlg> self(this);
      Prompts().Show(BoxOwnerWidget(report.page, report.box.owner), report.box,
                     [self](BoxAnswer) {
                       if (self) self->ResumeJobEvents();
                     });
      break;
    }
  }
}

QWidget* CGuiDlg::BoxOwnerWidget(CJobPage* page, BoxOwner owner) {
  switch (owner) {
    case BoxOwner::Page:
      // Benchmark boxes have no page, so they are owned by the window.
      if (page != nullptr) return page;
      return this;
    case BoxOwner::MainWindow:
      return this;
    case BoxOwner::None:
      break;
  }
  // BoxOwner::None gives a box with no owner.
  return nullptr;
}

void CGuiDlg::OnJobState(uint32_t wParam, int64_t lParam) {
  // wParam is the job kind: 0 means encryption and 1 decryption, and any other value is ignored.
  if (wParam > 1) return;
  const bool encryption = wParam == 0;
  CJobPage& own = encryption ? static_cast<CJobPage&>(m_cript) : m_decript;
  CJobPage& other = encryption ? static_cast<CJobPage&>(m_decript) : m_cript;
  // lParam 0 means a job has started: the other page's button and Benchmark are disabled so that
  // only one job runs.
  if (lParam == 0) {
    other.ActionButton()->setEnabled(false);
    MenuItem(res::kCmdBenchmark)->setEnabled(false);
    return;
  }
  // lParam 1 is a success, which fills the bar and shows the done box unless a close is waiting on
  // a job. Any other lParam, or a pending close, finishes the state at once with no box.
  if (lParam == 1 && m_closeAfterJob == nullptr) {
    m_progress.setValue(kProgressMax);
    PauseJobEvents();
    QPointer<CGuiDlg> self(this);
    Prompts().Show(this,
                   {encryption ? text::kEncryptDone : text::kDecryptDone,
                    text::kCaptionInformation, BoxIcon::Information, BoxButtons::Ok,
                    BoxOwner::MainWindow},
                   [self, &own, &other](BoxAnswer) {
                     if (!self) return;
                     // Finishing waits for the box, so the full bar stays visible until the user
                     // answers.
                     self->FinishJobState(own, other);
                     self->ResumeJobEvents();
                   });
    return;
  }
  FinishJobState(own, other);
}

void CGuiDlg::FinishJobState(CJobPage& own, CJobPage& other) {
  own.RestoreIdleCaption();
  m_progress.hide();
  other.ActionButton()->setEnabled(true);
  MenuItem(res::kCmdBenchmark)->setEnabled(true);
  own.OnFinalStateHandled();
  // If a close was confirmed during this job, the window closes now that the job's end has been
  // handled.
  if (m_closeAfterJob == &own) {
    // The final state is the worker's last word: joining it cannot wait long.
    own.m_workerThread.WaitForWorker();
    CloseNow();
  }
}

void CGuiDlg::OnJobProgress(uint32_t wParam, int64_t lParam) {
  (void)wParam;
  // Example: lParam 250 with a step of 0.2 gives 50. Results of 100 or more clamp to 100, and
  // negative or NaN results become 0.
  const double position = static_cast<double>(lParam) * g_sourceChannel.ProgressStep();
  int value = 0;
  if (position >= kProgressMax) {
    value = kProgressMax;
  } else if (position > 0) {
    value = static_cast<int>(position);  // truncated toward zero
  }
  // While the benchmark runs, its wait dialog's bar takes the position.
  if (g_benchmarkRunning.load() == 1) {
    m_pleaseWait.SetPosition(value);
    return;
  }
  m_progress.setValue(value);
}

// Encryption is checked first; starting a job disables the other page's button (see OnJobState),
// so at most one page is expected to be active.
CJobPage* CGuiDlg::ActivePage() {
  if (m_cript.JobActive()) return &m_cript;
  if (m_decript.JobActive()) return &m_decript;
  return nullptr;
}

void CGuiDlg::OnCloseRequest() {
  // Repeated requests are ignored while closing, while the question is open, or while waiting for
  // a confirmed job to end.
  if (m_closing || m_closeQuestionOpen || m_closeAfterJob != nullptr) return;
  CJobPage* page = ActivePage();
  // With no job running, the window closes at once.
  if (page == nullptr) {
    CloseNow();
    return;
  }
  const bool encryption = page->Kind() == JobKind::Encryption;
  // The worker stays still (between two buffers) while the user decides.
  page->m_cancelEvent.Hold();
  // Reports are paused too, so no job-end box can appear beneath the question.
  PauseJobEvents();
  m_closeQuestionOpen = true;
  QPointer<CGuiDlg> self(this);
  Prompts().Show(this,
                 {encryption ? text::kEncryptCloseQuestion : text::kDecryptCloseQuestion,
                  text::kCaptionAttention, BoxIcon::Warning, BoxButtons::YesNo,
                  BoxOwner::MainWindow},
                 [self, page](BoxAnswer answer) {
                   if (!self) return;
                   self->m_closeQuestionOpen = false;
                   const bool yes = answer == BoxAnswer::Yes;
                   // Yes cancels the job and marks the page; FinishJobState closes the window when
                   // that page's final state arrives.
                   if (yes) {
                     page->m_cancelEvent.Set();
                     self->m_closeAfterJob = page;
                   }
                   // The worker is released either way: after No the job continues, and after Yes
                   // it runs on to its cancelled end.
                   page->m_cancelEvent.Release();
                   // The window closes once the job's final state has been handled;
                   // if that has already happened, now.
                   if (yes && !page->JobActive()) {
                     page->m_workerThread.WaitForWorker();
                     self->CloseNow();
                     return;
                   }
                   self->ResumeJobEvents();
                 });
}

bool CGuiDlg::OnQueryEndSession() {
  CJobPage* page = ActivePage();
  // With no job running, the session may end.
  if (page == nullptr) return true;
  const bool encryption = page->Kind() == JobKind::Encryption;
  page->m_cancelEvent.Hold();
  PauseJobEvents();
  QPointer<CGuiDlg> self(this);
  Prompts().Show(this,
                 {encryption ? text::kEncryptEndSession : text::kDecryptEndSession,
                  text::kCaptionAttention, BoxIcon::Warning, BoxButtons::Ok,
                  BoxOwner::MainWindow},
                 [self, page](BoxAnswer) {
                   if (!self) return;
                   page->m_cancelEvent.Release();
                   self->ResumeJobEvents();
                 });
  // The session end is refused at once; the box only explains why, and the job then carries on.
  return false;
}

void CGuiDlg::OpenSourceFile(const QString& path) {
  // A relative path is resolved against the current directory before the page gets it.
  m_cript.SetSourcePath(QFileInfo(path).absoluteFilePath());
}

void CGuiDlg::CloseNow() {
  // m_closing makes closeEvent accept from here on and OnCloseRequest ignore requests; done(0)
  // emits finished, which the application takes as the program's end.
  m_closing = true;
  done(0);
}

void CGuiDlg::closeEvent(QCloseEvent* event) {
  if (m_closing) {
    event->accept();
    return;
  }
  // The close is refused here; OnCloseRequest decides and closes through CloseNow.
  event->ignore();
  OnCloseRequest();
}

// reject is routed to the close check instead of ending the dialog directly.
void CGuiDlg::reject() { OnCloseRequest(); }

void CGuiDlg::keyPressEvent(QKeyEvent* event) {
  // Esc does not close the main window; the close box, Alt+F4 and Exit do.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CGuiDlg::OnTabChanging(int item) {
  // The page being left is hidden first, and OnTabChanged then shows the new one.
  if (QWidget* page = m_tab.ItemData(item)) page->hide();
}

void CGuiDlg::OnTabChanged(int item) {
  if (QWidget* page = m_tab.ItemData(item)) page->show();
}

void CGuiDlg::OnExit() {
  // A close request, handled once the menu has gone.
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CGuiDlg::OnBenchmark() {
  // The command is disabled while a job runs; the engine serves one user.
  if (ActivePage() != nullptr || g_benchmarkRunning.load() == 1) return;
  QPointer<CGuiDlg> self(this);
  Prompts().Show(this, BenchmarkPrompt(), [self](BoxAnswer answer) {
    if (!self || answer != BoxAnswer::Ok) return;
    // Checked again, because a job or another run may have started while the prompt was open.
    if (self->ActivePage() != nullptr || g_benchmarkRunning.load() == 1) return;
    BeginBenchmark({*self, self->m_benchCancel, self->m_cpuInfo, self->m_clusterSize,
                    self->m_benchDir, self->m_benchResults.m_text, self->m_benchThread},
                   self->m_pleaseWait);
  });
}

void CGuiDlg::OnBenchmarkDone(int64_t result) {
  EndBenchmark(result, m_pleaseWait, m_benchResults, m_benchDir);
}

void CGuiDlg::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) {
  CJobReport report;
  report.message = message;
  report.wParam = wParam;
  report.lParam = lParam;
  // Posted, so the report reaches event() on the window's thread and queues behind earlier ones.
  QCoreApplication::postEvent(this, new CJobEvent(std::move(report)));
}

void CGuiDlg::Notify(const MessageBoxSpec& box) {
  CJobReport report;
  report.kind = CJobReport::Kind::Notify;
  report.box = box;
  QCoreApplication::postEvent(this, new CJobEvent(std::move(report)));
}

BoxAnswer CGuiDlg::Ask(const MessageBoxSpec& box) {
  const CJobEventPause pause(this);
  // A box with no owner is shown without one; any other owner becomes the window, since the
  // benchmark has no page.
  return Prompts().Ask(box.owner == BoxOwner::None ? nullptr : this, box);
}

void CGuiDlg::OnCheckForUpdates() { RunCheckForUpdates(this, m_checkUpdate, m_updateDlg); }

void CGuiDlg::OnHelpFile() {
  const QString name = QString::fromUtf8(text::kHelpFileName);
  // The existence check is relative to the current directory, and the file is opened by its
  // absolute path.
  if (QFileInfo::exists(name)) {
    Prompts().OpenUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(name)));
    return;
  }
  Prompts().Show(nullptr,
                 {text::kHelpNotFound, text::kCaptionError, BoxIcon::Error, BoxButtons::Ok,
                  BoxOwner::None},
                 {});
}

void CGuiDlg::OnWebSite() {
  // StrictMode rejects a malformed host taken from the environment, and an invalid address is not
  // opened.
  const QUrl url(QString::fromStdString(WebSiteUrl(MakerHost())), QUrl::StrictMode);
  if (url.isValid()) Prompts().OpenUrl(url);
}

void CGuiDlg::OnAbout() {
  auto* about = new CAboutDlg(this);
  // The box deletes itself when closed, so repeated About commands do not leave hidden dialogs
  // behind.
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->open();
}

}  // namespace lw::ui
