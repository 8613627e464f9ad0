// The main window: its layout and menu, whole jobs through the pages with
// the bar and the captions, cancelling, closing and ending the session
// while a job runs, tab switching during a job, the order of a worker's
// boxes and its final state, help and the web site.
#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "cipher/cipher_core.h"
#include "cipher/texts.h"
#include "jobs/texts.h"
#include "resources/resource_ids.h"
#include "shell/ui/gui_dlg.h"
#include "shell/ui/shell_texts.h"
#include "tests/support/files.h"
#include "tests/gui/support/layout_check.h"
#include "tests/support/recording_host.h"
#include "tests/gui/support/scripted_prompts.h"
#include "tests/gui/support/window_driver.h"

using namespace lw;
using namespace lw::test;

namespace {

// Two full work buffers: the bar's step is exactly 50.
constexpr uint64_t kTwoBuffers = 2ull * kBufferSize;

// Copies the QString's UTF-16 code units into a std::u16string. The size counts code units, not
// characters, and no terminator is included.
std::u16string U16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

class GuiDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layoutFitsTexts();
  void menuAndTabs();
  void roundTripThroughThePages_data();
  void roundTripThroughThePages();
  void barFollowsTheBuffers();
  void cancel_data();
  void cancel();
  void closeDuringJob_data();
  void closeDuringJob();
  void closeWithoutJob();
  void endSessionRefusedWhileJobRuns_data();
  void endSessionRefusedWhileJobRuns();
  void tabSwitchDuringJob();
  void workerBoxComesBeforeFinalState_data();
  void workerBoxComesBeforeFinalState();
  void finalStatesRestoreTheWindow_data();
  void finalStatesRestoreTheWindow();
  void helpAndWebSite();
  void startedWithAFile();

 private:
  // Kind 0 gives the Encrypt page and any other value the Decrypt page. OtherOf computes 1 - kind,
  // so it only makes sense for 0 and 1.
  ui::CJobPage& PageOf(int kind) {
    return kind == 0 ? static_cast<ui::CJobPage&>(m_window->m_cript) : m_window->m_decript;
  }
  ui::CJobPage& OtherOf(int kind) { return PageOf(1 - kind); }
  QString Path(const char* name) const { return QString::fromStdString(*m_dir / name); }
  // The tests read this menu item's enabled state as the window-wide sign of whether a job is
  // running.
  QAction* Benchmark() const { return m_window->MenuItem(res::kCmdBenchmark); }
  // Fills the page of kind from plain.bin (encryption) or container.lw
  // (decryption) to result.bin and presses its button.
  void StartJob(int kind, const QString& source = {});
  void MakeContainer(const std::string& plain, const std::string& container);
  // Returns true once a scripted box is pending, meaning it has been shown and is waiting for an
  // answer.
  bool WaitForBox() {
    return WaitFor([this] { return m_prompts->Pending() != nullptr; });
  }

  std::unique_ptr<CScriptedPrompts> m_prompts;
  std::unique_ptr<TempDir> m_dir;
  std::unique_ptr<ui::CGuiDlg> m_window;
  // Holds the working directory as it was at init. cleanup restores it because helpAndWebSite and
  // startedWithAFile move into the temporary directory, which is deleted right after.
  QString m_savedCurrent;
};

void GuiDlgTest::init() {
  m_prompts = std::make_unique<CScriptedPrompts>();
  m_dir = std::make_unique<TempDir>();
  m_savedCurrent = QDir::currentPath();
  m_window = std::make_unique<ui::CGuiDlg>();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Answers every still-pending box with Ok until AnswerPending returns false, so a test that failed
// midway leaves no box open when the window is destroyed.
void GuiDlgTest::cleanup() {
  while (m_prompts->AnswerPending(BoxAnswer::Ok)) {
  }
  m_window.reset();
  // The directory is restored before m_dir is reset, so the process is not left standing in a
  // deleted directory.
  QDir::setCurrent(m_savedCurrent);
  m_dir.reset();
  m_prompts.reset();
}

// Runs a real encryption job outside the window with a RecordingHost and the same password
// StartJob types. It waits for kJobDone and joins the worker, so the container is complete before
// any test uses it.
void GuiDlgTest::MakeContainer(const std::string& plain, const std::string& container) {
  RecordingHost host;
  CJob job(JobKind::Encryption, host);
  JobFields fields;
  fields.sourcePath = plain;
  fields.resultPath = container;
  fields.password = fields.confirmation = U16("пароль");
  QVERIFY(job.Start(fields));
  QCOMPARE(host.WaitForFinalState(), int64_t(kJobDone));
  job.WaitForWorker();
}

// Decryption needs tab 1 selected first, because init leaves tab 0 showing. Both password fields
// get the same text, and the job goes to result.bin.
void GuiDlgTest::StartJob(int kind, const QString& source) {
  if (kind == 1) m_window->m_tab.SetCurSel(1);
  const QString from = !source.isEmpty() ? source : Path(kind == 0 ? "plain.bin" : "container.lw");
  Fill(PageOf(kind), {from, Path("result.bin"), "пароль", "пароль"});
  Click(PageOf(kind), res::kIdAction);
}

// Overlap is checked with each tab showing. Equal minimum and maximum sizes mean a fixed window.
// Each page must sit at x 30, below the tab strip and inside the tab control, and the progress bar
// must lie below the tab control.
void GuiDlgTest::layoutFitsTexts() {
  QVERIFY2(ClippedTexts(*m_window).isEmpty(), qPrintable(ClippedTexts(*m_window).join("; ")));
  QVERIFY2(OverlappingControls(*m_window).isEmpty(), qPrintable(OverlappingControls(*m_window).join("; ")));
  m_window->m_tab.SetCurSel(1);
  QVERIFY2(OverlappingControls(*m_window).isEmpty(), qPrintable(OverlappingControls(*m_window).join("; ")));
  // Fixed size, and the pages inside the tab control below its strip.
  QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
  for (QWidget* page : {static_cast<QWidget*>(&m_window->m_cript),
                        static_cast<QWidget*>(&m_window->m_decript)}) {
    QCOMPARE(page->parentWidget(), &m_window->m_tab);
    QCOMPARE(page->x(), 30);
    QVERIFY(page->y() >= 30 && page->y() > m_window->m_tab.StripHeight());
    QVERIFY(m_window->m_tab.rect().contains(page->geometry()));
  }
  QVERIFY(m_window->m_progress.geometry().top() > m_window->m_tab.geometry().bottom());
}

// The menu is flattened into one list: each popup's title, then each item as "objectName text", or
// "-" for a separator. Comparing the whole list also checks the order.
void GuiDlgTest::menuAndTabs() {
  QCOMPARE(m_window->windowTitle(), QString("Lockweave Light 0.0.2"));
  auto* menuBar = m_window->findChild<QMenuBar*>();
  QVERIFY(menuBar != nullptr);
  QStringList menu;
  for (QAction* popup : menuBar->actions()) {
    menu << popup->text();
    for (QAction* item : popup->menu()->actions()) {
      menu << (item->isSeparator() ? QString("-") : item->objectName() + " " + item->text());
    }
  }
  const QStringList expected = {
      QString::fromUtf8("Файл"),        QString::fromUtf8("32771 Выход"),
      QString::fromUtf8("Инструменты"), QString::fromUtf8("32778 Benchmark..."),
      QString::fromUtf8("Справка"),     QString::fromUtf8("32777 Помощь"),
      "-",
      QString::fromUtf8("32775 Проверить наличие обновлений"),
      QString::fromUtf8("32772 Web-сайт Lockweave"),
      "-",
      QString::fromUtf8("32774 О программе..."),
  };
  QCOMPARE(menu, expected);
  QCOMPARE(m_window->m_tab.objectName(), QString("1000"));
  QCOMPARE(m_window->m_tab.Bar()->tabText(0), QString::fromUtf8("Шифрование"));
  QCOMPARE(m_window->m_tab.Bar()->tabText(1), QString::fromUtf8("Дешифрование"));
  QCOMPARE(m_window->m_tab.ItemData(0), &m_window->m_cript);
  QCOMPARE(m_window->m_tab.ItemData(1), &m_window->m_decript);
  QVERIFY(m_window->m_cript.isVisible());
  QVERIFY(!m_window->m_decript.isVisible());
  QCOMPARE(m_window->m_progress.objectName(), QString("1011"));
  QVERIFY(m_window->m_progress.isHidden());
  QCOMPARE(m_window->m_progress.maximum(), 100);
}

void GuiDlgTest::roundTripThroughThePages_data() {
  QTest::addColumn<bool>("fileMode");
  QTest::newRow("typed password") << false;
  QTest::newRow("generated password file") << true;
}

// In file mode a key file is generated first. The scripted Ok and file name answer Generate, and
// the chosen path must appear in the field. Then plain.bin is encrypted to container.lw and
// decrypted back to restored.bin with the same password or key.
void GuiDlgTest::roundTripThroughThePages() {
  QFETCH(bool, fileMode);
  const Bytes plain = RandomBytes(1000, 7);
  WriteFile(*m_dir / "plain.bin", plain);
  const QString key = Path("key.pas");
  if (fileMode) {
    Click(m_window->m_cript, res::kIdModeFile);
    m_prompts->m_answers = {BoxAnswer::Ok};
    m_prompts->m_files = {key};
    Click(m_window->m_cript, res::kIdGenerate);
    QCOMPARE(Text(m_window->m_cript, res::kIdPasswordFile), key);
  }
  QList<int> bar;
  connect(&m_window->m_progress, &QProgressBar::valueChanged, this, [&bar](int v) { bar << v; });

  const char* doneTexts[] = {"Шифрование успешно завершено!", "Дешифрование успешно завершено!"};
  const char* idle[] = {"Шифровать", "Расшифровать"};
  const char* results[] = {"container.lw", "restored.bin"};
  for (int kind : {0, 1}) {
    bar.clear();
    ui::CJobPage& page = PageOf(kind);
    if (kind == 1) m_window->m_tab.SetCurSel(1);
    Fill(page, {Path(kind == 0 ? "plain.bin" : "container.lw"), Path(results[kind]), "pw", "pw",
                fileMode ? key : QString(), fileMode});
    Click(page, res::kIdAction);
    QCOMPARE(Text(page, res::kIdAction), QString::fromUtf8("Отменить"));
    // While the success box is open, the job's final state has not been applied: the bar shows
    // only 0 and 100, the button still offers cancel, and the other page and the benchmark item
    // stay disabled.
    QVERIFY(WaitForBox());
    // The success box is open: the bar stands at 100, nothing is restored yet.
    const ShownBox& box = *m_prompts->Pending();
    QCOMPARE(box.spec.text, std::string(doneTexts[kind]));
    QCOMPARE(box.spec.caption, std::string(text::kCaptionInformation));
    QCOMPARE(box.spec.icon, BoxIcon::Information);
    QCOMPARE(box.owner, static_cast<QWidget*>(m_window.get()));
    QCOMPARE(bar, QList<int>({0, 100}));
    QVERIFY(m_window->m_progress.isVisible());
    QCOMPARE(Text(page, res::kIdAction), QString::fromUtf8("Отменить"));
    QVERIFY(!OtherOf(kind).ActionButton()->isEnabled());
    QVERIFY(!Benchmark()->isEnabled());

    // Answering the box is what applies the final state: idle caption, hidden bar, and the other
    // page and the benchmark item enabled again.
    m_prompts->AnswerPending();
    QCOMPARE(Text(page, res::kIdAction), QString::fromUtf8(idle[kind]));
    QVERIFY(m_window->m_progress.isHidden());
    QVERIFY(OtherOf(kind).ActionButton()->isEnabled());
    QVERIFY(Benchmark()->isEnabled());
    QVERIFY(!page.JobActive());
    // A job never clears the fields.
    QCOMPARE(Text(page, res::kIdPassword), QString("pw"));
  }
  // The round trip must restore the plaintext byte for byte. Exactly two boxes appear, the two
  // success boxes.
  QVERIFY(ReadFile(*m_dir / "restored.bin") == plain);
  QCOMPARE(m_prompts->m_shown.size(), size_t(2));
}

// Encryption of exactly two buffers steps the bar 0, 50, 100. For decryption of B-sized buffers:
// B/(2B+32)×100 is just under 50 and cut to 49, 2B/(2B+32)×100 is cut to 99, and the end of the
// job gives 100.
void GuiDlgTest::barFollowsTheBuffers() {
  MakeSparseFile(*m_dir / "plain.bin", kTwoBuffers);
  QList<int> bar;
  connect(&m_window->m_progress, &QProgressBar::valueChanged, this, [&bar](int v) { bar << v; });
  StartJob(0);
  QVERIFY(WaitForBox());
  QCOMPARE(bar, QList<int>({0, 50, 100}));
  m_prompts->AnswerPending();

  // The container is two buffers and 32 bytes: each buffer is a little
  // less than half of it, and the position is cut, not rounded.
  QVERIFY(QFile::rename(Path("result.bin"), Path("container.lw")));
  bar.clear();
  StartJob(1);
  QVERIFY(WaitForBox());
  QCOMPARE(bar, QList<int>({0, 49, 99, 100}));
  m_prompts->AnswerPending();
  // Decryption yields exactly the two buffers of plaintext, without the container's 32 extra
  // bytes.
  QCOMPARE(QFileInfo(Path("result.bin")).size(), qint64(kTwoBuffers));
  // A position beyond the range shows as its end.
  m_window->OnJobProgress(0, 1000);
  QCOMPARE(m_window->m_progress.value(), 100);
}

void GuiDlgTest::cancel_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("yes");
  QTest::newRow("encryption, yes") << 0 << true;
  QTest::newRow("encryption, no") << 0 << false;
  QTest::newRow("decryption, yes") << 1 << true;
  QTest::newRow("decryption, no") << 1 << false;
}

// With the worker held, pressing the running page's button asks a page-owned Yes/No question. Yes
// ends the job with no box and no result file. No lets the job finish normally.
void GuiDlgTest::cancel() {
  QFETCH(int, kind);
  QFETCH(bool, yes);
  const Bytes plain = RandomBytes(5000, 9);
  WriteFile(*m_dir / "plain.bin", plain);
  if (kind == 1) MakeContainer(*m_dir / "plain.bin", *m_dir / "container.lw");
  ui::CJobPage& page = PageOf(kind);
  // The worker stops at its first look at the cancel event.
  page.m_cancelEvent.Hold();
  StartJob(kind);
  QVERIFY(page.JobActive());
  m_prompts->m_answers = {yes ? BoxAnswer::Yes : BoxAnswer::No};
  Click(page, res::kIdAction);
  QCOMPARE(m_prompts->m_asked.size(), size_t(1));
  const AskedBox& question = m_prompts->m_asked[0];
  QCOMPARE(question.spec.text, std::string(kind == 0 ? text::kEncryptCancelQuestion
                                                     : text::kDecryptCancelQuestion));
  QCOMPARE(question.spec.caption, std::string(text::kCaptionAttention));
  QCOMPARE(question.spec.icon, BoxIcon::Question);
  QCOMPARE(question.spec.buttons, BoxButtons::YesNo);
  QCOMPARE(question.owner, static_cast<QWidget*>(&page));

  if (yes) {
    QVERIFY(WaitFor([&page] { return !page.JobActive(); }));
    QVERIFY(m_prompts->m_shown.empty());  // no box for a cancelled job
    QVERIFY(!FileExists(*m_dir / "result.bin"));
  } else {
    QVERIFY(WaitForBox());
    m_prompts->AnswerPending();
    // 16 header bytes, 312 whole blocks, the final block.
    QCOMPARE(ReadFile(*m_dir / "result.bin").size(), kind == 0 ? size_t(5024) : plain.size());
  }
  QCOMPARE(Text(page, res::kIdAction), QString::fromUtf8(kind == 0 ? "Шифровать" : "Расшифровать"));
  QVERIFY(m_window->m_progress.isHidden());
  QVERIFY(OtherOf(kind).ActionButton()->isEnabled());
  // The source file must be untouched whatever was answered.
  QVERIFY(ReadFile(*m_dir / "plain.bin") == plain);
}

// Reuses cancel's rows: kind and the Yes or No answer.
void GuiDlgTest::closeDuringJob_data() { cancel_data(); }

void GuiDlgTest::closeDuringJob() {
  QFETCH(int, kind);
  QFETCH(bool, yes);
  WriteFile(*m_dir / "plain.bin", RandomBytes(5000, 9));
  if (kind == 1) MakeContainer(*m_dir / "plain.bin", *m_dir / "container.lw");
  ui::CJobPage& page = PageOf(kind);
  page.m_cancelEvent.Hold();
  StartJob(kind);
  // Waiting until the other page is disabled ensures the window has entered its running state
  // before close is requested.
  QVERIFY(WaitFor([this, kind] { return !OtherOf(kind).ActionButton()->isEnabled(); }));
  QSignalSpy finished(m_window.get(), &QDialog::finished);

  // Closing during a job keeps the window open and raises a window-owned warning question.
  m_window->close();
  QVERIFY(m_window->isVisible());
  ShownBox* question = m_prompts->Pending();
  QVERIFY(question != nullptr);
  QCOMPARE(question->spec.text, std::string(kind == 0 ? text::kEncryptCloseQuestion
                                                      : text::kDecryptCloseQuestion));
  QCOMPARE(question->spec.caption, std::string(text::kCaptionAttention));
  QCOMPARE(question->spec.icon, BoxIcon::Warning);
  QCOMPARE(question->spec.buttons, BoxButtons::YesNo);
  QCOMPARE(question->owner, static_cast<QWidget*>(m_window.get()));
  m_window->close();  // a second request while the question is open asks nothing more
  QCOMPARE(m_prompts->m_shown.size(), size_t(1));

  // On Yes, the window closes only after the worker ends. Afterwards the directory holds just
  // plain.bin, plus container.lw for decryption, hence the count of 1 or 2.
  m_prompts->AnswerPending(yes ? BoxAnswer::Yes : BoxAnswer::No);
  if (yes) {
    // The window goes once the worker has ended; the cancel reached the job.
    QVERIFY(WaitFor([this] { return !m_window->isVisible(); }));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!page.JobActive());
    QVERIFY(!page.m_workerThread.IsRunning());
    QCOMPARE(m_prompts->m_shown.size(), size_t(1));  // no box after the question
    QVERIFY(!FileExists(*m_dir / "result.bin"));
    QCOMPARE(m_dir->List().size(), size_t(kind == 0 ? 1 : 2));  // no temporary files either
    return;
  }
  // No: the job goes on where it was held and the window stays.
  QVERIFY(WaitForBox());
  QCOMPARE(m_prompts->Pending()->spec.text,
           std::string(kind == 0 ? "Шифрование успешно завершено!"
                                 : "Дешифрование успешно завершено!"));
  m_prompts->AnswerPending();
  QVERIFY(m_window->isVisible());
  QCOMPARE(finished.count(), 0);
  QVERIFY(FileExists(*m_dir / "result.bin"));
}

// Exit only posts the close request, so the window is still visible right after trigger and closes
// once events are processed. Exactly one finished signal is emitted and no box is shown.
void GuiDlgTest::closeWithoutJob() {
  QSignalSpy finished(m_window.get(), &QDialog::finished);
  // Esc does not close the main window.
  QTest::keyClick(m_window.get(), Qt::Key_Escape);
  QVERIFY(m_window->isVisible());
  // Exit posts a close request; with no job the window closes at once, unasked.
  m_window->MenuItem(res::kCmdExit)->trigger();
  QVERIFY(m_window->isVisible());
  QVERIFY(WaitFor([this] { return !m_window->isVisible(); }));
  QCOMPARE(finished.count(), 1);
  QVERIFY(m_prompts->m_shown.empty());
}

void GuiDlgTest::endSessionRefusedWhileJobRuns_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("encryption") << 0;
  QTest::newRow("decryption") << 1;
}

// With no job, OnQueryEndSession allows the end silently. With a held job it refuses on every
// call, each time showing a window-owned warning with a single Ok button. The total of three boxes
// is the two warnings plus the success box.
void GuiDlgTest::endSessionRefusedWhileJobRuns() {
  QFETCH(int, kind);
  WriteFile(*m_dir / "plain.bin", RandomBytes(5000, 9));
  if (kind == 1) MakeContainer(*m_dir / "plain.bin", *m_dir / "container.lw");
  QVERIFY(m_window->OnQueryEndSession());  // no job: allowed, silently
  QVERIFY(m_prompts->m_shown.empty());

  ui::CJobPage& page = PageOf(kind);
  page.m_cancelEvent.Hold();
  StartJob(kind);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Refused every time, also right after the warning was acknowledged.
    QVERIFY(!m_window->OnQueryEndSession());
    ShownBox* warning = m_prompts->Pending();
    QVERIFY(warning != nullptr);
    QCOMPARE(warning->spec.text,
             std::string(kind == 0 ? text::kEncryptEndSession : text::kDecryptEndSession));
    QCOMPARE(warning->spec.caption, std::string(text::kCaptionAttention));
    QCOMPARE(warning->spec.icon, BoxIcon::Warning);
    QCOMPARE(warning->spec.buttons, BoxButtons::Ok);
    QCOMPARE(warning->owner, static_cast<QWidget*>(m_window.get()));
    m_prompts->AnswerPending();
  }
  // The job went on.
  QVERIFY(WaitForBox());
  m_prompts->AnswerPending();
  QVERIFY(FileExists(*m_dir / "result.bin"));
  QVERIFY(m_window->OnQueryEndSession());
  QCOMPARE(m_prompts->m_shown.size(), size_t(3));
}

// While the encryption job runs, the Decrypt page's button is disabled, so clicking it asks
// nothing. Switching tabs back and forth leaves the Encrypt page showing its cancel caption.
// Releasing the cancel event lets the worker go on to its success box.
void GuiDlgTest::tabSwitchDuringJob() {
  WriteFile(*m_dir / "plain.bin", RandomBytes(5000, 9));
  ui::CJobPage& encrypt = m_window->m_cript;
  ui::CJobPage& decrypt = m_window->m_decript;
  encrypt.m_cancelEvent.Hold();
  StartJob(0);
  QVERIFY(WaitFor([&decrypt] { return !decrypt.ActionButton()->isEnabled(); }));
  QVERIFY(!Benchmark()->isEnabled());
  m_window->m_tab.SetCurSel(1);
  QVERIFY(decrypt.isVisible());
  QVERIFY(!encrypt.isVisible());
  Click(decrypt, res::kIdAction);  // disabled: nothing happens
  QVERIFY(m_prompts->m_asked.empty());
  m_window->m_tab.SetCurSel(0);
  QVERIFY(encrypt.isVisible());
  QVERIFY(!decrypt.isVisible());
  QCOMPARE(Text(encrypt, res::kIdAction), QString::fromUtf8("Отменить"));
  m_window->m_tab.SetCurSel(1);
  encrypt.m_cancelEvent.Release();
  QVERIFY(WaitForBox());
  m_prompts->AnswerPending();
  QVERIFY(decrypt.ActionButton()->isEnabled());
  QVERIFY(Benchmark()->isEnabled());
  QCOMPARE(Text(encrypt, res::kIdAction), QString::fromUtf8("Шифровать"));
}

void GuiDlgTest::workerBoxComesBeforeFinalState_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<int>("owner");  // 0 the page, 1 the main window
  QTest::newRow("empty source") << 0 << QString::fromUtf8(text::kSourceEmpty) << 0;
  QTest::newRow("wrong password") << 1 << QString::fromUtf8(text::kWrongPassword) << 1;
}

// plain.bin is empty, and container.lw is made from other.bin with a different password, so the
// encryption row fails on the empty source and the decryption row on the password. The page stays
// running behind the worker's box, and answering it applies the final state with no success box
// and no result file.
void GuiDlgTest::workerBoxComesBeforeFinalState() {
  QFETCH(int, kind);
  QFETCH(QString, expected);
  QFETCH(int, owner);
  WriteFile(*m_dir / "plain.bin", {});
  WriteFile(*m_dir / "other.bin", RandomBytes(100, 3));
  MakeContainer(*m_dir / "other.bin", *m_dir / "container.lw");
  ui::CJobPage& page = PageOf(kind);
  if (kind == 1) m_window->m_tab.SetCurSel(1);
  Fill(page, {Path(kind == 0 ? "plain.bin" : "container.lw"), Path("result.bin"), "wrong",
              "wrong"});
  Click(page, res::kIdAction);
  QVERIFY(WaitForBox());
  const ShownBox& box = *m_prompts->Pending();
  QCOMPARE(QString::fromStdString(box.spec.text), expected);
  QCOMPARE(box.owner, owner == 0 ? static_cast<QWidget*>(&page) : m_window.get());
  // The final state waits behind the box.
  QCOMPARE(Text(page, res::kIdAction), QString::fromUtf8("Отменить"));
  QVERIFY(!OtherOf(kind).ActionButton()->isEnabled());
  QVERIFY(page.JobActive());
  m_prompts->AnswerPending();
  QVERIFY(WaitFor([&page] { return !page.JobActive(); }));
  QCOMPARE(Text(page, res::kIdAction), QString::fromUtf8(kind == 0 ? "Шифровать" : "Расшифровать"));
  QVERIFY(OtherOf(kind).ActionButton()->isEnabled());
  QCOMPARE(m_prompts->m_shown.size(), size_t(1));  // no success box
  QVERIFY(!FileExists(*m_dir / "result.bin"));
}

void GuiDlgTest::finalStatesRestoreTheWindow_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("restored");
  QTest::newRow("decryption cancelled") << 1 << 2 << true;
  QTest::newRow("decryption ended") << 1 << 3 << true;
  QTest::newRow("encryption, unknown state") << 0 << 9 << true;
  QTest::newRow("unknown kind") << 2 << 3 << false;
}

// The two OnJobState calls with state 0 disable both buttons; then the bar and cancel captions are
// set by hand to look like a running job. A single final-state call follows: kind 0 or 1 restores
// the window whatever the state number, while kind 2 restores nothing, and no call shows a box.
void GuiDlgTest::finalStatesRestoreTheWindow() {
  QFETCH(int, kind);
  QFETCH(int, state);
  QFETCH(bool, restored);
  m_window->OnJobState(1, 0);
  m_window->OnJobState(0, 0);
  QVERIFY(!m_window->m_cript.ActionButton()->isEnabled());
  QVERIFY(!m_window->m_decript.ActionButton()->isEnabled());
  m_window->m_progress.show();
  for (ui::CJobPage* page : {&PageOf(0), &PageOf(1)}) page->ActionButton()->setText("Отменить");

  m_window->OnJobState(uint32_t(kind), state);
  QVERIFY(m_prompts->m_shown.empty());
  QCOMPARE(m_window->m_progress.isHidden(), restored);
  QCOMPARE(Benchmark()->isEnabled(), restored);
  if (restored) {
    QCOMPARE(Text(PageOf(kind), res::kIdAction),
             QString::fromUtf8(kind == 0 ? "Шифровать" : "Расшифровать"));
    QVERIFY(OtherOf(kind).ActionButton()->isEnabled());
  }
}

// From the temporary directory with no Help.chm, help shows an ownerless error box and opens no
// URL. Once the file exists, it is opened as a local-file URL with no new box. The web-site URL is
// built from LOCKWEAVE_HOST.
void GuiDlgTest::helpAndWebSite() {
  QDir::setCurrent(QString::fromStdString(m_dir->path()));
  m_window->MenuItem(res::kCmdHelpFile)->trigger();
  QCOMPARE(m_prompts->m_shown.size(), size_t(1));
  const ShownBox& missing = m_prompts->m_shown[0];
  QCOMPARE(missing.spec.text, std::string(text::kHelpNotFound));
  QCOMPARE(missing.spec.caption, std::string(text::kCaptionError));
  QCOMPARE(missing.spec.icon, BoxIcon::Error);
  QCOMPARE(missing.owner, nullptr);
  QVERIFY(m_prompts->m_urls.empty());

  WriteFile(*m_dir / "Help.chm", RandomBytes(10, 1));
  m_window->MenuItem(res::kCmdHelpFile)->trigger();
  QCOMPARE(m_prompts->m_shown.size(), size_t(1));
  QCOMPARE(m_prompts->m_urls.size(), size_t(1));
  QCOMPARE(m_prompts->m_urls[0], QUrl::fromLocalFile(Path("Help.chm")));

  const char* saved = std::getenv("LOCKWEAVE_HOST");
  // The old value is copied, because setenv may overwrite the storage that getenv's pointer refers
  // to. The variable is restored or removed right after the trigger.
  const std::string restore = saved != nullptr ? saved : "";
  ::setenv("LOCKWEAVE_HOST", "maker.test:8080", 1);
  m_window->MenuItem(res::kCmdWebSite)->trigger();
  if (saved != nullptr) {
    ::setenv("LOCKWEAVE_HOST", restore.c_str(), 1);
  } else {
    ::unsetenv("LOCKWEAVE_HOST");
  }
  QCOMPARE(m_prompts->m_urls.back(), QUrl("http://maker.test:8080/lockweave/Index.html"));
}

// The relative path resolves against the current directory, which is the temporary one, even
// though the file does not exist. The result field keeps its text, and the Decrypt page's source
// stays empty.
void GuiDlgTest::startedWithAFile() {
  QDir::setCurrent(QString::fromStdString(m_dir->path()));
  ById<QLineEdit>(m_window->m_cript, res::kIdResult)->setText("kept");
  m_window->OpenSourceFile("sub/report.doc");
  QCOMPARE(Text(m_window->m_cript, res::kIdSource), Path("sub/report.doc"));
  QCOMPARE(Text(m_window->m_cript, res::kIdResult), QString("kept"));
  QVERIFY(Text(m_window->m_decript, res::kIdSource).isEmpty());
}

QTEST_MAIN(GuiDlgTest)
#include "gui_dlg_test.moc"
