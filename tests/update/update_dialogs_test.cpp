// The check and offer dialogs and the whole menu command, on an offscreen
// display, against a loopback server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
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
#include "update/ui/check_for_updates.h"
#include "update/ui/check_update.h"
#include "update/ui/update_dlg.h"

namespace lw {
namespace {

using test::CTestHttpServer;
using namespace std::chrono_literals;

constexpr int kWaitMs = 20000;

class GuiEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "update_ui_tests";
    static char* argv[] = {name, nullptr};
    m_application = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { m_application.reset(); }

 private:
  std::unique_ptr<QApplication> m_application;
};

const auto* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Stands in for the desktop's handlers, so that nothing is really opened.
class UrlRecorder final : public QObject {
  Q_OBJECT

 public:
  UrlRecorder() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlRecorder() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  Q_INVOKABLE void Open(const QUrl& url) { opened.append(url.toString()); }

  QStringList opened;

 private:
  static constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "javascript"};
};

QString ClosedPortHost() {
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  return QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
}

QPushButton* ButtonLabelled(QWidget& dialog, const char* label) {
  for (auto* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(label)) return button;
  }
  return nullptr;
}

TEST(CheckUpdateDialog, DeliversTheOutcomeAndStartsAfreshEachTime) {
  CTestHttpServer server;
  CCheckUpdate dialog;
  dialog.SetHost(server.Host());
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Проверка обновлений"));
  EXPECT_EQ(dialog.m_currentVersion, "0.0.2");
  EXPECT_EQ(dialog.m_progress->maximum(), 10);

  server.Answer(200, "0.0.3&x&http://example.org/dl&B&");
  dialog.open();
  EXPECT_EQ(dialog.m_ticks, 1);
  EXPECT_EQ(dialog.m_progress->value(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kWaitMs));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_checkResult, kCheckNewer);
  EXPECT_EQ(dialog.m_latestVersion, "0.0.3");
  EXPECT_EQ(dialog.m_extraField, "x");
  EXPECT_EQ(dialog.m_downloadUrl, "http://example.org/dl");
  EXPECT_EQ(dialog.m_updateText, BuildOfferText("0.0.3", "B"));

  server.Answer(200, "0.0.2&y&C&D&");
  dialog.open();
  EXPECT_EQ(dialog.m_checkResult, kCheckNoOutcome);
  EXPECT_EQ(dialog.m_progress->value(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kWaitMs));
  EXPECT_EQ(dialog.m_checkResult, kCheckCurrent);
  EXPECT_EQ(dialog.m_latestVersion, "0.0.2");
  EXPECT_EQ(dialog.m_extraField, "y");
}

TEST(CheckUpdateDialog, CancelClosesAtOnceAndDropsTheOutcome) {
  const std::function<void(CCheckUpdate&)> cancels[] = {
      [](CCheckUpdate& dialog) { ButtonLabelled(dialog, "Отмена")->click(); },
      [](CCheckUpdate& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
      [](CCheckUpdate& dialog) { dialog.close(); },
  };
  for (const auto& cancel : cancels) {
    CTestHttpServer server;
    CCheckUpdate dialog;
    dialog.SetHost(server.Host());
    server.Hold();
    dialog.open();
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
  server.AnswerHeld(200, "0.0.3&x&A&B&");
  QTest::qWait(300);
  SUCCEED() << "a late answer or time-out reached nothing";
}

TEST(UpdateDialog, ShowsTheTextAndReadsItBack) {
  CUpdateDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Проверка обновлений"));
  dialog.m_text = QString::fromUtf8("Доступна более новая версия программы:\r\n<b>B</b>");
  dialog.open();
  EXPECT_TRUE(dialog.m_edit->isReadOnly());
  EXPECT_EQ(dialog.m_edit->toPlainText(),
            QString::fromUtf8("Доступна более новая версия программы:\n<b>B</b>"));
  QPushButton* download = ButtonLabelled(dialog, "Загрузить");
  ASSERT_NE(download, nullptr);
  EXPECT_TRUE(download->isDefault());
  download->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_text, dialog.m_edit->toPlainText());

  dialog.open();
  ButtonLabelled(dialog, "Отмена")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(OpenDownloadPage, OnlyWebAddressesReachTheDesktop) {
  UrlRecorder recorder;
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
    recorder.opened.clear();
    EXPECT_EQ(OpenDownloadPage(address), !opened.isEmpty()) << address;
    EXPECT_EQ(recorder.opened, opened.isEmpty() ? QStringList() : QStringList{opened}) << address;
  }
}

enum class Act { None, Download, CancelOffer, CancelCheck };

struct FlowCase {
  const char* name;
  QByteArray body;  // empty: no server at all
  Act act;
  const char* boxText;  // nullptr: no box
  const char* boxCaption;
  QMessageBox::Icon boxIcon;
  bool offerShown;
  QStringList opened;
};

TEST(CheckForUpdates, WholeCommand) {
  const FlowCase cases[] = {
      {"current", "0.0.2&x&A&B&", Act::None, "У Вас уже установлена последняя версия программы.",
       "Обновление", QMessageBox::Information, false, {}},
      {"no server", "", Act::None, "Ошибка соединения.", "Ошибка", QMessageBox::Critical, false,
       {}},
      {"download", "0.0.3&x&http://example.org/dl&B&", Act::Download, nullptr, nullptr,
       QMessageBox::NoIcon, true, {"http://example.org/dl"}},
      {"offer cancelled", "0.0.3&x&http://example.org/dl&B&", Act::CancelOffer, nullptr,
       nullptr, QMessageBox::NoIcon, true, {}},
      {"not a web address", "0.0.3&x&file:///etc/passwd&B&", Act::Download, nullptr, nullptr,
       QMessageBox::NoIcon, true, {}},
      {"check cancelled", "hold", Act::CancelCheck, nullptr, nullptr, QMessageBox::NoIcon, false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlRecorder recorder;
    CTestHttpServer server;
    QWidget owner;
    CCheckUpdate check(&owner);
    CUpdateDlg offer(&owner);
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

    QString boxText;
    QString boxCaption;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    QWidget* boxOwner = nullptr;
    QString offerText;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxText = box->text();
        boxCaption = box->windowTitle();
        boxIcon = box->icon();
        boxOwner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
      } else if (modal == &offer && offer.isVisible()) {
        offerText = offer.m_edit->toPlainText();
        ButtonLabelled(offer, c.act == Act::Download ? "Загрузить" : "Отмена")->click();
      } else if (modal == &check && c.act == Act::CancelCheck && server.Requests() == 1) {
        ButtonLabelled(check, "Отмена")->click();
      }
    });
    driver.start(5);

    RunCheckForUpdates(&owner, check, offer);
    driver.stop();

    EXPECT_EQ(boxText, c.boxText ? QString::fromUtf8(c.boxText) : QString());
    if (c.boxText) {
      EXPECT_EQ(boxCaption, QString::fromUtf8(c.boxCaption));
      EXPECT_EQ(boxIcon, c.boxIcon);
      EXPECT_EQ(boxOwner, &owner);
    }
    EXPECT_EQ(!offerText.isEmpty(), c.offerShown);
    if (c.offerShown) {
      EXPECT_EQ(offerText, QString::fromUtf8("Доступна более новая версия программы:\n"
                                             "Lockweave Light 0.0.3\n\nИзменения в программе:\nB"));
    }
    EXPECT_EQ(recorder.opened, c.opened);
  }
}

}  // namespace
}  // namespace lw

#include "update_dialogs_test.moc"
