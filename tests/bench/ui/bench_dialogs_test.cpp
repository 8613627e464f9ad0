// A stand-in main window drives real benchmark runs through the wait and
// results dialogs: the worker's posts arrive on the window's thread, in order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <mutex>

#include "bench/benchmark.h"
#include "bench/ui/bench_results.h"
#include "bench/ui/bench_templates.h"
#include "bench/ui/bench_window.h"
#include "bench/ui/please_wait.h"
#include "cipher/cipher_core.h"
#include "cipher/stream_result.h"
#include "tests/support/files.h"

namespace lw {
namespace {

// Upper bound for each qWaitFor, which keeps processing events while it waits for the worker's
// queued posts.
constexpr int kWaitMs = 30000;
using Names = std::vector<std::string>;
using ui::CBenchResults;
using ui::CPleaseWait;

class GuiEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // The offscreen platform is chosen only when none is set, so the dialogs can be shown without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps using argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "bench_ui_tests";
    static char* argv[] = {name, nullptr};
    m_application = std::make_unique<QApplication>(argc, argv);
  }
  // The application is destroyed only after every test has run.
  void TearDown() override { m_application.reset(); }

 private:
  std::unique_ptr<QApplication> m_application;
};

// Registered during static initialization; Google Test takes ownership of the environment.
const auto* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The window's message routing: progress goes to the wait dialog while the
// benchmark runs, the worker's last message ends the run on this thread.
class WindowHost final : public CJobHost {
 public:
  WindowHost(CPleaseWait& wait, CBenchResults& results, const std::string& benchDir)
      : m_wait(wait), m_results(results), m_benchDir(benchDir) {}

  // Called on the worker thread. The queued call on qApp runs the lambda on the GUI thread in post
  // order, so dialogs are only touched there. Progress moves the bar only while g_benchmarkRunning
  // is 1; lParam, the buffers done, times ProgressStep is cut to an int, so 1 and 2 times a step
  // just under 50 give 49 and 99.
  void PostMessage(uint32_t message, uint32_t, int64_t lParam) override {
    QMetaObject::invokeMethod(
        qApp,
        [this, message, lParam] {
          if (message == WM_JOBPROGRESS && g_benchmarkRunning.load() == 1) {
            m_wait.SetPosition(
                static_cast<int>(static_cast<double>(lParam) * g_sourceChannel.ProgressStep()));
          } else if (message == WM_WORKDONE) {
            ui::EndBenchmark(lParam, m_wait, m_results, m_benchDir);
          }
        },
        Qt::QueuedConnection);
  }
  void ResetProgress() override {}
  // Notify and Ask may come from the worker, so notes is filled under the mutex; Ask always
  // answers Ok.
  void Notify(const MessageBoxSpec& box) override {
    std::lock_guard lock(m_mutex);
    notes.push_back(box.text);
  }
  BoxAnswer Ask(const MessageBoxSpec& box) override {
    std::lock_guard lock(m_mutex);
    notes.push_back(box.text);
    return BoxAnswer::Ok;
  }

  std::vector<std::string> notes;

 private:
  CPleaseWait& m_wait;
  CBenchResults& m_results;
  // A reference to the fixture's benchDir, so EndBenchmark sees the path the run fills in later,
  // not the empty string at construction.
  const std::string& m_benchDir;
  std::mutex m_mutex;
};

class BenchDialogs : public ::testing::Test {
 protected:
  // The report target is the results dialog's own text, so the run writes the report straight into
  // the dialog.
  BenchmarkParts Parts() {
    return {host, cancel, cpu, cluster, benchDir, results.m_text, thread};
  }
  bool Begin(uint64_t size) {
    return ui::BeginBenchmark(Parts(), wait, {size, dir.path()});
  }
  std::string File(const char* name) { return dir / name; }

  test::TempDir dir;
  QWidget window;
  // Members are built in order: both dialogs are children of window, host needs wait, results and
  // benchDir first, and thread is destroyed first.
  CPleaseWait wait{&window};
  CBenchResults results{&window};
  CCancelEvent cancel;
  ProcessorInfo cpu{};
  CClusterSize cluster;
  std::string benchDir;
  WindowHost host{wait, results, benchDir};
  std::unique_ptr<CBenchThread> thread;
};

TEST_F(BenchDialogs, CompleteRunShowsTheBarThenTheReportAndCleansUpAfterIt) {
  std::vector<int> positions;
  QObject::connect(wait.m_progress, &QProgressBar::valueChanged,
                   [&](int value) { positions.push_back(value); });
  int waitResult = -1;
  QObject::connect(&wait, &QDialog::finished, [&](int result) { waitResult = result; });
  window.show();

  // Two full buffers and a little more: from 0, a step just under 50 per buffer.
  ASSERT_TRUE(Begin(uint64_t{kBufferSize} * 2 + 100));
  EXPECT_TRUE(wait.isVisible());
  EXPECT_TRUE(wait.isModal());
  EXPECT_EQ(wait.m_progress->value(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return results.isVisible(); }, kWaitMs));

  EXPECT_FALSE(wait.isVisible());
  // A run that completes closes the wait dialog with result 0 before the results dialog appears.
  EXPECT_EQ(waitResult, 0);
  EXPECT_EQ(positions, (std::vector<int>{49, 99}));
  EXPECT_TRUE(host.notes.empty());
  // While the report is open, all three files are there.
  EXPECT_EQ(dir.List(), (Names{kBenchLogName, kBenchResultName, kBenchSourceName}));
  EXPECT_EQ(g_benchmarkRunning.load(), 1);

  const QString report = QString::fromStdU16String(results.m_text);
  ASSERT_TRUE(report.contains(QStringLiteral("\r\n---------------\r\nEncrypting speed: ")));
  // The editor shows plain "\n" line breaks, while the stored report keeps "\r\n".
  EXPECT_EQ(results.m_edit->toPlainText(), QString(report).replace("\r\n", "\n"));
  EXPECT_TRUE(results.m_edit->isReadOnly());
  EXPECT_EQ(results.m_edit->lineWrapMode(), QPlainTextEdit::NoWrap);

  // Enter copies (the default button) and leaves the dialog open.
  QGuiApplication::clipboard()->clear();
  // Return presses the default button, which copies the stored report with its "\r\n" breaks
  // intact and leaves the dialog open.
  QTest::keyClick(&results, Qt::Key_Return);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
  EXPECT_TRUE(results.isVisible());

  int resultsResult = -1;
  QObject::connect(&results, &QDialog::finished, [&](int result) { resultsResult = result; });
  // Buttons are found by an object name equal to their id number as text. Closing through this
  // button gives result 2 and, through FinishBenchmark, removes all the files and clears the
  // running flag.
  QTest::mouseClick(results.findChild<QPushButton*>(QString::number(ui::kIdBenchCancel)),
                    Qt::LeftButton);
  EXPECT_FALSE(results.isVisible());
  EXPECT_EQ(resultsResult, 2);
  EXPECT_TRUE(dir.List().empty());
  EXPECT_EQ(g_benchmarkRunning.load(), 0);
}

// The cancel button is disabled at once, but the wait dialog closes with result 2 only after the
// worker posts its end; a cancelled run leaves only the log and shows no results.
TEST_F(BenchDialogs, CancelClosesTheWaitDialogOnceTheWorkerStopped) {
  int waitResult = -1;
  QObject::connect(&wait, &QDialog::finished, [&](int result) { waitResult = result; });
  window.show();
  ASSERT_TRUE(Begin(uint64_t{kBufferSize} * 4));
  auto* cancelButton = wait.findChild<QPushButton*>(QString::number(ui::kIdBenchCancel));
  ASSERT_NE(cancelButton, nullptr);
  QTest::mouseClick(cancelButton, Qt::LeftButton);
  EXPECT_FALSE(cancelButton->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return waitResult != -1; }, kWaitMs));

  EXPECT_EQ(waitResult, 2);
  EXPECT_FALSE(results.isVisible());
  EXPECT_EQ(dir.List(), Names{kBenchLogName});
  EXPECT_EQ(results.m_text.find(u"Encrypting speed"), std::u16string::npos);
  EXPECT_EQ(g_benchmarkRunning.load(), 0);

  // A position outside the bar's range shows as the nearest end.
  wait.SetPosition(150);
  EXPECT_EQ(wait.m_progress->value(), 100);
  wait.SetPosition(-3);
  EXPECT_EQ(wait.m_progress->value(), 0);
}

// Escape on the wait dialog acts as its cancel button: result 2, and only the log is left.
TEST_F(BenchDialogs, EscapeIsCancel) {
  window.show();
  ASSERT_TRUE(Begin(uint64_t{kBufferSize} * 4));
  QTest::keyClick(&wait, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wait.isVisible(); }, kWaitMs));
  EXPECT_EQ(wait.result(), 2);
  EXPECT_EQ(dir.List(), Names{kBenchLogName});
}

}  // namespace
}  // namespace lw
