// The check and offer dialogs and the whole menu command, on an offscreen
// display, against a loopback server. Boxes and the browser are answered by
// the scripted prompts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "http_server.h"
#include "resources/ui/dialog_builder.h"
#include "shell/maker_host.h"
#include "shell/ui/gui_dlg.h"
#include "support/layout_check.h"
#include "support/scripted_prompts.h"
#include "update/ui/check_for_updates.h"
#include "update/ui/check_update.h"
#include "update/ui/update_dlg.h"
#include "update/ui/update_templates.h"
#include "update/update_file.h"

namespace lw::ui {
namespace {

using test::CScriptedPrompts;
using test::CTestHttpServer;
using namespace std::chrono_literals;

// Upper bound in milliseconds for each QTest::qWaitFor below; a wait that reaches it fails the
// ASSERT around it instead of hanging the run.
constexpr int kWaitMs = 20000;

// Provides one QApplication for the whole test program, because widgets cannot be created without
// one; gtest calls SetUp before the first test and TearDown after the last.
class GuiEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // Picks the offscreen platform only when none is set, so a run can still be sent to a real
    // display; it has to happen before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps using argc and argv for its whole life, so they are static and do not
    // dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "update_ui_tests";
    static char* argv[] = {name, nullptr};
    m_application = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { m_application.reset(); }

 private:
  std::unique_ptr<QApplication> m_application;
};

// Registering from a namespace-scope initializer lets gtest own and run the environment without a
// custom main; the returned pointer is never read.
[[maybe_unused]] const auto* const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Returns a loopback host:port where nothing listens: port 0 makes the system choose a free port,
// and the server closes it when closed is destroyed at return, so a later connection there is
// refused.
QString ClosedPortHost() {
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  return QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
}

// The ASSERT returns from this helper only, not from the calling test, so the caller goes on with
// the failure already recorded.
void ClickButton(const QWidget& dialog, int id) {
  auto* button = Control<QPushButton>(dialog, id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// Shared by both dialogs: they must show no clipped text and no overlapping controls, have a fixed
// size (minimum equal to maximum) and carry the same title.
void ExpectLayoutFits(QWidget& dialog) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Each list is computed a second time only to put the offending items into the failure message.
  EXPECT_TRUE(test::ClippedTexts(dialog).isEmpty())
      << test::ClippedTexts(dialog).join("; ").toStdString();
  EXPECT_TRUE(test::OverlappingControls(dialog).isEmpty())
      << test::OverlappingControls(dialog).join("; ").toStdString();
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Проверка обновлений"));
}

TEST(CheckUpdateDialog, LayoutFitsItsTexts) {
  CTestHttpServer server;
  // Hold keeps the check unanswered, so the dialog stays open while its layout is measured; reject
  // ends it.
  server.Hold();
  CCheckUpdate dialog;
  dialog.SetHost(server.Host());
  ExpectLayoutFits(dialog);
  // The bar found by its control id must be the very object the dialog moves.
  EXPECT_EQ(Control<QProgressBar>(dialog, kIdCheckProgress), dialog.m_progress);
  EXPECT_EQ(Control<QPushButton>(dialog, kIdCancel)->text(), QString::fromUtf8("Отмена"));
  dialog.reject();
}

// One dialog runs two checks to show that open resets it: after the first accepted check, the
// second starts with m_checkResult back at kCheckNoOutcome and the bar at 1 again.
TEST(CheckUpdateDialog, DeliversTheOutcomeAndStartsAfreshEachTime) {
  CTestHttpServer server;
  CCheckUpdate dialog;
  dialog.SetHost(server.Host());
  EXPECT_EQ(dialog.m_currentVersion, "0.0.2");
  EXPECT_EQ(dialog.m_progress->maximum(), 10);

  // Fields end with '&': version, extra field, download address, change text; 0.0.3 is newer than
  // the dialog's 0.0.2, so the outcome is kCheckNewer and the offer text is built from the version
  // and "B".
  server.Answer(200, "0.0.3&x&http://example.org/dl&B&");
  dialog.open();
  // Straight after open, before the event loop runs, one tick has already happened, so the bar
  // never starts empty.
  EXPECT_EQ(dialog.m_ticks, 1);
  EXPECT_EQ(dialog.m_progress->value(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kWaitMs));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_checkResult, kCheckNewer);
  EXPECT_EQ(dialog.m_latestVersion, "0.0.3");
  EXPECT_EQ(dialog.m_extraField, "x");
  EXPECT_EQ(dialog.m_downloadUrl, "http://example.org/dl");
  EXPECT_EQ(dialog.m_updateText, BuildOfferText("0.0.3", "B"));
  // A timer id of 0 shows the tick timer was killed when the check ended.
  EXPECT_EQ(dialog.m_timerId, 0);

  // A version equal to the current one gives kCheckCurrent, yet the fields are still stored, as
  // the checks on m_latestVersion and m_extraField show.
  server.Answer(200, "0.0.2&y&C&D&");
  dialog.open();
  EXPECT_EQ(dialog.m_checkResult, kCheckNoOutcome);
  EXPECT_EQ(dialog.m_progress->value(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kWaitMs));
  EXPECT_EQ(dialog.m_checkResult, kCheckCurrent);
  EXPECT_EQ(dialog.m_latestVersion, "0.0.2");
  EXPECT_EQ(dialog.m_extraField, "y");
}

// Cancel button, Escape and close must each hide the dialog at once with kCheckCancelled and a
// stopped timer, although the request is still held.
TEST(CheckUpdateDialog, CancelClosesAtOnceAndDropsTheOutcome) {
  const std::function<void(CCheckUpdate&)> cancels[] = {
      [](CCheckUpdate& dialog) { ClickButton(dialog, kIdCancel); },
      [](CCheckUpdate& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
      [](CCheckUpdate& dialog) { dialog.close(); },
  };
  for (const auto& cancel : cancels) {
    CTestHttpServer server;
    CCheckUpdate dialog;
    dialog.SetHost(server.Host());
    server.Hold();
    dialog.open();
    // Waiting until the request reached the server makes the cancel hit a check already in flight,
    // not one not yet sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, kWaitMs));
    cancel(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_checkResult, kCheckCancelled);
    EXPECT_EQ(dialog.m_timerId, 0);

    // The next check starts while the first request is still unanswered;
    // the late answer to the first must change nothing.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 2; }, kWaitMs));
    server.AnswerHeld(200, "0.0.2&x&A&B&");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kWaitMs));
    EXPECT_EQ(dialog.m_checkResult, kCheckCurrent);
    EXPECT_EQ(dialog.m_latestVersion, "0.0.2");
  }
}

// With a 1 ms tick, 15 ticks pass the maximum of 10; the bar must stay at 10 rather than wrap or
// leave its range.
TEST(CheckUpdateDialog, BarStartsAtOneAndStaysFull) {
  CTestHttpServer server;
  server.Hold();
  CCheckUpdate dialog;
  dialog.SetHost(server.Host());
  dialog.SetTickInterval(1ms);
  dialog.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.m_ticks >= 15; }, kWaitMs));
  EXPECT_EQ(dialog.m_progress->value(), 10);
  dialog.reject();
  EXPECT_EQ(dialog.m_checkResult, kCheckCancelled);
}

// The held server never answers, so the 100 ms time-out ends the check and counts as a connection
// error, like a refused connection.
TEST(CheckUpdateDialog, TimeOutIsAConnectionError) {
  CTestHttpServer server;
  server.Hold();
  CCheckUpdate dialog;
  dialog.SetHost(server.Host());
  dialog.SetTimeout(100ms);
  dialog.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kWaitMs));
  EXPECT_EQ(dialog.m_checkResult, kCheckConnectionError);
}

// The dialog is deleted with its parent while its request is held; the test passes when the 300 ms
// wait, which spans both the late answer and the 100 ms time-out, ends without a crash.
TEST(CheckUpdateDialog, DestroyedWhileItsCheckRuns) {
  CTestHttpServer server;
  server.Hold();
  auto owner = std::make_unique<QWidget>();
  auto* dialog = new CCheckUpdate(owner.get());
  dialog->SetHost(server.Host());
  dialog->SetTimeout(100ms);
  dialog->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, kWaitMs));
  owner.reset();  // the main window goes, and the dialog with it
  // Neither the late answer nor the time-out may reach what is gone.
  server.AnswerHeld(200, "0.0.3&x&A&B&");
  QTest::qWait(300);
}

TEST(UpdateDialog, ShowsTheTextAndReadsItBack) {
  CUpdateDlg dialog;
  ExpectLayoutFits(dialog);
  dialog.hide();
  EXPECT_EQ(Control<QPlainTextEdit>(dialog, kIdUpdateText), dialog.m_edit);
  EXPECT_TRUE(dialog.m_edit->isReadOnly());
  auto* download = Control<QPushButton>(dialog, res::kIdOk);
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->text(), QString::fromUtf8("Загрузить"));
  EXPECT_TRUE(download->isDefault());

  // Shown as plain text, markup and all.
  dialog.m_text = QString::fromUtf8("Доступна более новая версия программы:\r\n<b>B</b>");
  dialog.open();
  EXPECT_EQ(dialog.m_edit->toPlainText(),
            QString::fromUtf8("Доступна более новая версия программы:\n<b>B</b>"));
  // Return presses the default Download button, which accepts.
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_text, dialog.m_edit->toPlainText());

  dialog.open();
  ClickButton(dialog, kIdCancel);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// CScriptedPrompts records addresses instead of opening a browser. Only http and https addresses
// with a host are passed on, the scheme lowercased, and a host given as non-ASCII bytes must
// arrive in its Unicode form.
TEST(OpenDownloadPage, OnlyWebAddressesReachTheDesktop) {
  CScriptedPrompts prompts;
  const std::pair<std::string, QString> cases[] = {
      {"http://example.org/dl", "http://example.org/dl"},
      {"HTTPS://example.org/dl?v=1", "https://example.org/dl?v=1"},
      {"http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/", QString::fromUtf8("http://пример.рф/")},
      {"file:///etc/passwd", ""},
      {"ftp://example.org/dl", ""},
      {"javascript:alert(1)", ""},
      {"http:///etc/passwd", ""},
  };
  for (const auto& [address, opened] : cases) {
    prompts.m_urls.clear();
    // The return value must agree with whether an address was recorded.
    EXPECT_EQ(OpenDownloadPage(address), !opened.isEmpty()) << address;
    if (opened.isEmpty()) {
      EXPECT_TRUE(prompts.m_urls.empty()) << address;
    } else {
      ASSERT_EQ(prompts.m_urls.size(), 1u) << address;
      EXPECT_EQ(prompts.m_urls[0].toString(), opened);
    }
  }
}

// What the simulated user does: nothing, Download at the offer, Cancel at the offer, or Cancel
// during the check.
enum class Act { None, Download, CancelOffer, CancelCheck };

// One row of the whole-command table: how the server behaves, what the user does, the expected
// message box or none, whether the offer appeared, and the addresses opened.
struct FlowCase {
  const char* name;
  QByteArray body;  // empty: no server at all; "hold": no answer
  Act act;
  const char* boxText;  // nullptr: no box
  const char* boxCaption;
  BoxIcon boxIcon;
  bool offerShown;
  QStringList opened;
};

// RunCheckForUpdates blocks until the command is done, while the 5 ms user timer keeps firing
// inside its event loop, so every user action comes from that timer.
TEST(CheckForUpdates, WholeCommand) {
  const FlowCase cases[] = {
      {"current", "0.0.2&x&A&B&", Act::None, "У Вас уже установлена последняя версия программы.",
       "Обновление", BoxIcon::Information, false, {}},
      {"no server", "", Act::None, "Ошибка соединения.", "Ошибка", BoxIcon::Error, false, {}},
      {"download", "0.0.3&x&http://example.org/dl&B&", Act::Download, nullptr, nullptr,
       BoxIcon::None, true, {"http://example.org/dl"}},
      {"offer cancelled", "0.0.3&x&http://example.org/dl&B&", Act::CancelOffer, nullptr,
       nullptr, BoxIcon::None, true, {}},
      {"not a web address", "0.0.3&x&file:///etc/passwd&B&", Act::Download, nullptr, nullptr,
       BoxIcon::None, true, {}},
      {"check cancelled", "hold", Act::CancelCheck, nullptr, nullptr, BoxIcon::None, false, {}},
  };
  // Each row gets fresh prompts, server and widgets so no state carries over; SCOPED_TRACE names
  // the row in failures.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedPrompts prompts;
    CTestHttpServer server;
    QWidget owner;
    CCheckUpdate check(&owner);
    CUpdateDlg offer(&owner);
    // An empty body means no server: the host points at a closed port, the connection is refused
    // and the error box appears.
    if (c.body.isEmpty()) {
      check.SetHost(ClosedPortHost());
    } else {
      check.SetHost(server.Host());
      if (c.body == "hold") {
        server.Hold();
      } else {
        server.Answer(200, c.body);
      }
    }

    // Stands in for the user at the two dialogs.
    QString offerText;
    QTimer user;
    // Captures the offer text before clicking, since the offer is hidden afterwards. The check is
    // cancelled only once its request has reached the server, so a live request is interrupted.
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (offer.isVisible()) {
        offerText = offer.m_edit->toPlainText();
        ClickButton(offer, c.act == Act::Download ? res::kIdOk : kIdCancel);
      } else if (check.isVisible() && c.act == Act::CancelCheck && server.Requests() == 1) {
        ClickButton(check, kIdCancel);
      }
    });
    user.start(5);
    RunCheckForUpdates(&owner, check, offer);
    user.stop();

    if (c.boxText != nullptr) {
      // A box row must produce exactly one box, owned by the main window and with only an OK
      // button.
      ASSERT_EQ(prompts.m_asked.size(), 1u);
      const auto& box = prompts.m_asked[0];
      EXPECT_EQ(box.owner, &owner);
      EXPECT_EQ(box.spec.text, c.boxText);
      EXPECT_EQ(box.spec.caption, c.boxCaption);
      EXPECT_EQ(box.spec.icon, c.boxIcon);
      EXPECT_EQ(box.spec.buttons, BoxButtons::Ok);
    } else {
      EXPECT_TRUE(prompts.m_asked.empty());
    }
    EXPECT_TRUE(prompts.m_shown.empty());
    // The offer counts as shown exactly when its text was captured; that text has CR LF already
    // turned into LF by the edit.
    EXPECT_EQ(!offerText.isEmpty(), c.offerShown);
    if (c.offerShown) {
      EXPECT_EQ(offerText, QString::fromUtf8("Доступна более новая версия программы:\n"
                                             "Lockweave Light 0.0.3\n\nИзменения в программе:\nB"));
    }
    // In the "not a web address" row Download is clicked, but the file address is refused, so
    // nothing is opened.
    QStringList opened;
    for (const QUrl& url : prompts.m_urls) opened << url.toString();
    EXPECT_EQ(opened, c.opened);
  }
}

// Sets the host variable before the window is built, so the window's own dialogs reach the test
// server.
TEST(CheckForUpdates, FromTheMainWindowsMenu) {
  CTestHttpServer server;
  const QByteArray saved = qgetenv(kMakerHostVariable);
  qputenv(kMakerHostVariable, server.Host().toUtf8());
  CScriptedPrompts prompts;
  {
    CGuiDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.m_checkUpdate.parentWidget(), &window);
    EXPECT_EQ(window.m_updateDlg.parentWidget(), &window);
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (window.m_updateDlg.isVisible()) ClickButton(window.m_updateDlg, res::kIdOk);
    });
    user.start(5);

    // The first trigger finds a newer version and the timer clicks Download; the second finds the
    // current version and shows a box owned by the window. Each trigger downloads afresh, giving
    // two requests.
    server.Answer(200, "0.0.3&x&https://example.org/dl&B&");
    window.MenuItem(res::kCmdCheckForUpdates)->trigger();
    ASSERT_EQ(prompts.m_urls.size(), 1u);
    EXPECT_EQ(prompts.m_urls[0].toString(), "https://example.org/dl");

    server.Answer(200, "0.0.2&x&A&B&");
    window.MenuItem(res::kCmdCheckForUpdates)->trigger();
    ASSERT_EQ(prompts.m_asked.size(), 1u);
    EXPECT_EQ(prompts.m_asked[0].owner, &window);
    EXPECT_EQ(prompts.m_asked[0].spec.text, "У Вас уже установлена последняя версия программы.");
    EXPECT_EQ(server.Requests(), 2);
  }
  // isNull tells an unset variable from an empty one, so an absent variable is unset again instead
  // of left empty.
  if (saved.isNull()) {
    qunsetenv(kMakerHostVariable);
  } else {
    qputenv(kMakerHostVariable, saved);
  }
}

}  // namespace
}  // namespace lw::ui
