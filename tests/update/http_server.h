// A small HTTP server on the loopback address for the update check's tests.
// It answers each request from its current script: a whole answer, no
// answer at all (until told), or a body that starts and never ends.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace lw::test {

class CTestHttpServer final : public QObject {
  Q_OBJECT

 public:
  CTestHttpServer();
  ~CTestHttpServer() override;

  // "127.0.0.1:port", the form of the host setting.
  QString Host() const;

  // Every later request gets this status and body, then the connection closes.
  void Answer(int status, const QByteArray& body);
  // Later requests get nothing until AnswerHeld.
  void Hold();
  // Later requests get a status line, a Content-Length far beyond start,
  // then start, and then nothing more: the body never ends.
  void Endless(const QByteArray& start);
  // Answers every request that is still held.
  void AnswerHeld(int status, const QByteArray& body);

  int Requests() const { return m_requests; }
  // The request line of the last request, e.g. "GET /path HTTP/1.1".
  QByteArray LastRequestLine() const { return m_lastRequestLine; }

 private:
  enum class Mode { Answer, Hold, Endless };

  void OnNewConnection();
  void OnReadable(QTcpSocket* socket);
  void Respond(QTcpSocket* socket);
  static void SendWhole(QTcpSocket* socket, int status, const QByteArray& body);

  QTcpServer m_server;
  Mode m_mode = Mode::Answer;
  int m_status = 200;
  QByteArray m_body;
  QList<QPointer<QTcpSocket>> m_held;
  QList<QPointer<QTcpSocket>> m_endless;
  int m_requests = 0;
  QByteArray m_lastRequestLine;
};

}  // namespace lw::test
