// lockweave-cli check-update against a loopback server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTest>

#include "http_server.h"
#include "qt_app.h"

namespace lw {
namespace {

// Upper limit for one run of the command-line tool, in milliseconds.
constexpr int kWaitMs = 60000;

// exitCode stays -1 when the tool could not start, timed out or did not exit normally.
struct CliRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// The server runs in this process, so the event loop must turn while the
// tool runs.
CliRun RunCli(const QString& host, const QStringList& arguments = {"check-update"}) {
  // qWaitFor keeps the event loop turning while it polls, so the in-process server can answer. A
  // blocking waitForFinished would stall the server.
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // LOCKWEAVE_HOST points the tool at the test server instead of its usual host.
  environment.insert(QStringLiteral("LOCKWEAVE_HOST"), host);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(LW_CLI_PATH), arguments);
  CliRun run;
  if (!process.waitForStarted()) return run;
  if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

struct CliCase {
  QByteArray body;
  int exitCode;
  QByteArray out;
};

TEST(CheckUpdateCommand, PrintsTheOutcome) {
  test::EnsureCoreApplication();
  test::CTestHttpServer server;
  // Each body is a server answer with '&'-separated fields. The last case lacks the closing '&'
  // and must give exit code 1, no output and the connection error on stderr.
  const CliCase cases[] = {
      {"0.0.2&x&A&B&", 0, "У Вас уже установлена последняя версия программы.\n"},
      {"0.0.3&x&http://example.org/dl&\xC8\xE7\xEC\xE5\xED\xE5\xED\xEE\r\n- \xB9 1&", 0,
       "Доступна более новая версия программы:\nLockweave Light 0.0.3\n\n"
       "Изменения в программе:\nИзменено\n- № 1\n\nhttp://example.org/dl\n"},
      // Control bytes from the network never reach the terminal.
      {"0.0.3&x&http://example.org/dl&B\x1b]0;title\x07 end&", 0,
       "Доступна более новая версия программы:\nLockweave Light 0.0.3\n\n"
       "Изменения в программе:\nB]0;title end\n\nhttp://example.org/dl\n"},
      {"0.0.3&x&A&B", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    server.Answer(200, c.body);
    const CliRun run = RunCli(server.Host());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
    // On success stderr is empty; on failure it holds only the connection error line.
    EXPECT_EQ(run.err.toStdString(), c.exitCode == 0 ? "" : "Ошибка соединения.\n");
  }
}

TEST(CheckUpdateCommand, NoServerAndStrayArguments) {
  test::EnsureCoreApplication();
  quint16 port = 0;
  {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    port = closed.serverPort();
  }
  const CliRun refused = RunCli(QStringLiteral("127.0.0.1:%1").arg(port));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out.toStdString(), "");
  EXPECT_EQ(refused.err.toStdString(), "Ошибка соединения.\n");

  const CliRun stray = RunCli(QStringLiteral("127.0.0.1:%1").arg(port),
                              {QStringLiteral("check-update"), QStringLiteral("now")});
  // An extra argument after check-update gives exit code 2.
  EXPECT_EQ(stray.exitCode, 2);
}

}  // namespace
}  // namespace lw
