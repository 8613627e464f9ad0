// The whole check against a real HTTP server on the loopback address.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "http_server.h"
#include "qt_app.h"
#include "update/cp1251.h"
#include "update/net/update_check.h"

namespace lw {
namespace {

using test::CTestHttpServer;
using namespace std::chrono_literals;

// Long enough that reaching it would fail the test, not pass it.
constexpr auto kLongTimeout = 60s;
constexpr int kWaitMs = 20000;

class UpdateCheckTest : public ::testing::Test {
 protected:
  // The server below needs the application before the fixture exists.
  static void SetUpTestSuite() { test::EnsureCoreApplication(); }

  // Runs one check to its end and returns it.
  std::unique_ptr<CUpdateCheck> Run(const QString& host,
                                    std::chrono::milliseconds timeout = kLongTimeout) {
    auto check = std::make_unique<CUpdateCheck>(host, timeout);
    QSignalSpy finished(check.get(), &CUpdateCheck::Finished);
    check->Start();
    EXPECT_EQ(finished.count(), 0) << "Finished must come from the event loop";
    EXPECT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.count(), 1);
    if (finished.count() == 1) {
      EXPECT_EQ(finished.at(0).at(0).toInt(), check->Outcome());
    }
    return check;
  }

  CTestHttpServer m_server;
};

struct AnswerCase {
  int status;
  QByteArray body;
  int outcome;
};

TEST_F(UpdateCheckTest, AnswerBodyDecidesTheOutcome) {
  const AnswerCase cases[] = {
      {200, "0.0.3&x&http://example.org/dl&B&", kCheckNewer},
      {200, "0.0.2&x&A&B&", kCheckCurrent},
      {200, "", kCheckConnectionError},
      // The status is not examined: an error page is parsed like any body.
      {404, "<html><body>Not Found</body></html>", kCheckConnectionError},
      {404, "0.0.3&x&A&B&", kCheckNewer},
      {500, "0.0.2&x&A&B&", kCheckCurrent},
      // A body longer than the limit: only its start counts.
      {200, "0.0.3&x&A&B&" + QByteArray(5000, 'z'), kCheckNewer},
      {200, "0.0.3&x&A&" + QByteArray(1014, 'b') + "&", kCheckConnectionError},
      {200, QByteArray("0.0.3&x&A&B\0&", 13), kCheckConnectionError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.left(40).toStdString());
    m_server.Answer(c.status, c.body);
    const auto check = Run(m_server.Host());
    EXPECT_EQ(check->Outcome(), c.outcome);
  }
  EXPECT_EQ(m_server.LastRequestLine(), "GET /lockweave/latestversion.txt HTTP/1.1");
}

TEST_F(UpdateCheckTest, NewerVersionFillsTheFields) {
  m_server.Answer(200, "0.1&extra&http://example.org/dl&\xC8\xE7\xEC\xE5\xED\xE5\xED\xEE&\r\n");
  const auto check = Run(m_server.Host());
  ASSERT_EQ(check->Outcome(), kCheckNewer);
  const UpdateFields& fields = check->Fields();
  EXPECT_EQ(fields.latestVersion, "0.1");
  EXPECT_EQ(fields.extraField, "extra");
  EXPECT_EQ(fields.downloadUrl, "http://example.org/dl");
  EXPECT_EQ(Cp1251ToUtf8(fields.updateText),
            "Доступна более новая версия программы:\r\nLockweave Light 0.1\r\n\r\n"
            "Изменения в программе:\r\nИзменено");
}

TEST_F(UpdateCheckTest, NoServerIsAConnectionError) {
  quint16 port = 0;
  {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    port = closed.serverPort();
  }
  EXPECT_EQ(Run(QStringLiteral("127.0.0.1:%1").arg(port))->Outcome(), kCheckConnectionError);
  // A malformed host setting reaches no server either.
  EXPECT_EQ(Run(QStringLiteral("bad host/x"))->Outcome(), kCheckConnectionError);
}

TEST_F(UpdateCheckTest, ServerThatNeverAnswersTimesOut) {
  m_server.Hold();
  const auto check = Run(m_server.Host(), 200ms);
  EXPECT_EQ(check->Outcome(), kCheckConnectionError);
  EXPECT_EQ(m_server.Requests(), 1);
}

TEST_F(UpdateCheckTest, BodyThatNeverEndsIsNotAwaited) {
  m_server.Endless("0.0.3&x&A&B&" + QByteArray(2000, 'z'));
  EXPECT_EQ(Run(m_server.Host())->Outcome(), kCheckNewer);
  // Cut inside field 3: the start decides, still without waiting.
  m_server.Endless("0.0.3&x&A&" + QByteArray(2000, 'b') + "&");
  EXPECT_EQ(Run(m_server.Host())->Outcome(), kCheckConnectionError);
}

TEST_F(UpdateCheckTest, AbandonedCheckNeverReportsAndLaterCheckWorks) {
  m_server.Hold();
  QPointer<CUpdateCheck> abandoned = new CUpdateCheck(m_server.Host(), kLongTimeout);
  QSignalSpy abandonedFinished(abandoned.data(), &CUpdateCheck::Finished);
  abandoned->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Requests() == 1; }, kWaitMs));
  abandoned->Abandon();

  auto later = std::make_unique<CUpdateCheck>(m_server.Host(), kLongTimeout);
  QSignalSpy laterFinished(later.get(), &CUpdateCheck::Finished);
  later->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Requests() == 2; }, kWaitMs));
  // Both requests get an answer; only the later check may take its own.
  m_server.AnswerHeld(200, "0.0.3&x&A&B&");
  ASSERT_TRUE(laterFinished.wait(kWaitMs));
  EXPECT_EQ(later->Outcome(), kCheckNewer);
  EXPECT_EQ(later->Fields().latestVersion, "0.0.3");

  EXPECT_TRUE(QTest::qWaitFor([&] { return abandoned.isNull(); }, kWaitMs));
  EXPECT_EQ(abandonedFinished.count(), 0);
  EXPECT_EQ(laterFinished.count(), 1);
}

TEST_F(UpdateCheckTest, CheckDestroyedWhileWaitingLeavesNothingBehind) {
  m_server.Hold();
  auto check = std::make_unique<CUpdateCheck>(m_server.Host(), 100ms);
  check->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.Requests() == 1; }, kWaitMs));
  check.reset();
  // Neither its time-out nor a late answer may reach anything now.
  m_server.AnswerHeld(200, "0.0.3&x&A&B&");
  QTest::qWait(300);
  m_server.Answer(200, "0.0.2&x&A&B&");
  EXPECT_EQ(Run(m_server.Host())->Outcome(), kCheckCurrent);
}

}  // namespace
}  // namespace lw
