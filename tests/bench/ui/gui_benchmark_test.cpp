// The main window's Benchmark command as the user meets it: the prompt, the
// wait dialog fed by the run's progress, the report, and the clean-up; the
// real 125,000,000-byte run, beside this program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_dir.h"
#include "bench/benchmark.h"
#include "bench/disk.h"
#include "bench/texts.h"
#include "bench/ui/bench_templates.h"
#include "cipher/texts.h"
#include "resources/resource_ids.h"
#include "shell/ui/gui_dlg.h"
#include "tests/gui/support/scripted_prompts.h"
#include "tests/support/files.h"

namespace lw {
namespace {

// Bound for each qWaitFor that waits on the background run. The real run writes about 125 MB
// beside the program, so the bound is generous.
constexpr int kWaitMs = 60000;
using Names = std::vector<std::string>;

// Creates one QApplication for the whole test binary before the first test and destroys it after
// the last, so every fixture's widgets have an application.
class GuiEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // When no platform is set, the offscreen one lets the widgets run without a display; a value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication keeps references to argc and argv for its whole life,
    // so they must outlive SetUp.
    static int argc = 1;
    static char name[] = "bench_gui_tests";
    static char* argv[] = {name, nullptr};
    m_application = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { m_application.reset(); }

 private:
  std::unique_ptr<QApplication> m_application;
};

// gtest takes ownership of the environment. The constant exists only so that the registration runs
// during static initialisation.
const auto* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Lists which of the three benchmark files exist in dir, always in log, result, source order, so
// that tests can compare against a fixed list. Each name is appended to dir with no separator
// added.
Names BenchFilesIn(const std::string& dir) {
  Names present;
  for (const char* name : {kBenchLogName, kBenchResultName, kBenchSourceName}) {
    if (test::FileExists(dir + name)) present.push_back(name);
  }
  return present;
}

class GuiBenchmark : public ::testing::Test {
 protected:
  // Each case checks exactly which files exist afterwards, so files left over from an earlier run
  // would make those checks meaningless.
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(BenchFilesIn(dir).empty()) << "left over in " << dir;
    window.show();
  }
  // A name may be a file or, after TheRunsOwnMessageComesBeforeTheReport, a directory. unlink
  // removes the one and rmdir the other; whichever call does not fit simply fails unchecked.
  void TearDown() override {
    // Whatever a failed case left beside the program must not fail the next.
    for (const char* name : {kBenchLogName, kBenchResultName, kBenchSourceName}) {
      ::unlink((dir + name).c_str());
      ::rmdir((dir + name).c_str());
    }
  }
  void Command() { window.MenuItem(res::kCmdBenchmark)->trigger(); }

  const std::string dir = BenchDirectory();
  test::CScriptedPrompts prompts;
  ui::CGuiDlg window;
};

TEST_F(GuiBenchmark, CancelAtThePromptDoesNothing) {
  Command();
  ASSERT_EQ(prompts.m_shown.size(), 1u);
  const MessageBoxSpec& prompt = prompts.m_shown[0].spec;
  EXPECT_EQ(prompt.text, text::kBenchPrompt);
  EXPECT_EQ(prompt.caption, text::kBenchCaption);
  EXPECT_EQ(prompt.buttons, BoxButtons::OkCancel);
  EXPECT_EQ(prompt.icon, BoxIcon::Information);
  EXPECT_EQ(prompts.m_shown[0].owner, &window);
  // Cancel must end everything. After a short wait for queued events there is no wait dialog, no
  // report text, no thread and no files.
  ASSERT_TRUE(prompts.AnswerPending(BoxAnswer::Cancel));
  QTest::qWait(50);
  EXPECT_FALSE(window.m_pleaseWait.isVisible());
  EXPECT_TRUE(window.m_benchResults.m_text.empty());
  EXPECT_EQ(window.m_benchThread, nullptr);
  EXPECT_TRUE(BenchFilesIn(dir).empty());
}

TEST_F(GuiBenchmark, WholeRunThroughTheWindow) {
  std::vector<int> positions;
  // Records every position the wait dialog's bar takes. Multiples of 20.97 truncated to int give
  // 20, 41, 62 and 83.
  QObject::connect(window.m_pleaseWait.m_progress, &QProgressBar::valueChanged,
                   [&](int value) { positions.push_back(value); });
  // The main window's own bar is read before the run, so the test can show that the run leaves it
  // where it was.
  const int mainBar = window.m_progress.value();

  Command();
  ASSERT_TRUE(prompts.AnswerPending(BoxAnswer::Ok));
  ASSERT_TRUE(window.m_pleaseWait.isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.m_benchResults.isVisible(); }, kWaitMs));

  // Four full buffers at a step of about 20.97; the partial fifth posts none.
  EXPECT_EQ(positions, (std::vector<int>{20, 41, 62, 83}));
  EXPECT_EQ(window.m_progress.value(), mainBar);
  EXPECT_FALSE(window.m_progress.isVisible());
  EXPECT_FALSE(window.m_pleaseWait.isVisible());
  EXPECT_EQ(window.m_benchDir, dir);
  EXPECT_EQ(BenchFilesIn(dir), (Names{kBenchLogName, kBenchResultName, kBenchSourceName}));
  // 125,000,000 is a multiple of 16, so the result holds all 125,000,000 bytes plus a 16-byte
  // header block and a final block of pad only.
  EXPECT_EQ(test::ReadFile(dir + kBenchResultName).size(), 125'000'032u);

  const auto mount = MountOf(dir);
  ASSERT_TRUE(mount.has_value());
  const QString report = QString::fromStdU16String(window.m_benchResults.m_text);
  // The report names the mount point of the bench directory, and this line ends with a space and
  // then CRLF.
  EXPECT_TRUE(report.contains(QString::fromStdString("HDD information (drive " +
                                                      mount->mountPoint + ") \r\n")))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("---------------\r\nEncrypting speed: ")));
  // The edit shows the same report with each CRLF turned into LF.
  EXPECT_EQ(window.m_benchResults.m_edit->toPlainText(), QString(report).replace("\r\n", "\n"));
  EXPECT_TRUE(prompts.AskedTexts().empty());

  // Closing the report with Escape is the clean-up. Afterwards all three files are gone,
  // g_benchmarkRunning is back to 0 and the command is enabled again.
  QTest::keyClick(&window.m_benchResults, Qt::Key_Escape);
  EXPECT_FALSE(window.m_benchResults.isVisible());
  EXPECT_TRUE(BenchFilesIn(dir).empty());
  EXPECT_EQ(g_benchmarkRunning.load(), 0);
  EXPECT_TRUE(window.MenuItem(res::kCmdBenchmark)->isEnabled());
}

TEST_F(GuiBenchmark, TheRunsOwnMessageComesBeforeTheReport) {
  // A result that cannot be created: the run refuses after its message.
  const std::string result = dir + kBenchResultName;
  // A directory at the result's name makes the result uncreatable. TearDown removes it with rmdir.
  ASSERT_EQ(::mkdir(result.c_str(), 0700), 0);
  Command();
  ASSERT_TRUE(prompts.AnswerPending(BoxAnswer::Ok));
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.Pending() != nullptr; }, kWaitMs));
  EXPECT_EQ(prompts.Pending()->spec.text, text::kCreateResultFailed);
  EXPECT_EQ(prompts.Pending()->owner, &window);
  // This pause is long enough for a report shown out of order to appear.
  QTest::qWait(100);
  EXPECT_FALSE(window.m_benchResults.isVisible()) << "the report waits for the message";
  ASSERT_TRUE(prompts.AnswerPending(BoxAnswer::Ok));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.m_benchResults.isVisible(); }, kWaitMs));
  EXPECT_TRUE(window.m_benchResults.m_text.find(u"Encrypting speed: ") != std::u16string::npos);
  // The report's Cancel button is found by its object name, which is the decimal form of its id.
  QTest::mouseClick(
      window.m_benchResults.findChild<QPushButton*>(QString::number(ui::kIdBenchCancel)),
      Qt::LeftButton);
  EXPECT_FALSE(window.m_benchResults.isVisible());
  // The log and source were removed, so only the test's own directory at the result name remains.
  EXPECT_EQ(BenchFilesIn(dir), Names{kBenchResultName});
}

}  // namespace
}  // namespace lw
