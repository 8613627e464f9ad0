/*
 * Serves HTTP on the loopback address, on a port the system picks. Each connection keeps its
 * request bytes in a "request" property until the blank line that ends the head. It is then
 * answered once, in whatever mode is set at that moment. Held sockets wait in m_held until
 * AnswerHeld; endless ones stay in m_endless so the destructor can abort them.
 */
#include "http_server.h"

#include <QHostAddress>

namespace lw::test {
namespace {

constexpr char kHeadEnd[] = "\r\n\r\n";
// The declared length is far beyond what is ever sent, so the client never sees the body end.
constexpr qint64 kEndlessLength = 100'000'000;

}  // namespace

CTestHttpServer::CTestHttpServer() {
  m_server.listen(QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, &CTestHttpServer::OnNewConnection);
}

CTestHttpServer::~CTestHttpServer() {
  // QPointer entries become null once a disconnected socket has been deleted, so those are
  // skipped.
  for (const auto& socket : m_held + m_endless) {
    if (socket) socket->abort();
  }
}

QString CTestHttpServer::Host() const {
  return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void CTestHttpServer::Answer(int status, const QByteArray& body) {
  m_mode = Mode::Answer;
  m_status = status;
  m_body = body;
}

void CTestHttpServer::Hold() { m_mode = Mode::Hold; }

void CTestHttpServer::Endless(const QByteArray& start) {
  m_mode = Mode::Endless;
  m_body = start;
}

void CTestHttpServer::AnswerHeld(int status, const QByteArray& body) {
  for (const auto& socket : m_held) {
    // Held clients that already disconnected get nothing, yet the whole list is still cleared.
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
      SendWhole(socket, status, body);
    }
  }
  m_held.clear();
}

void CTestHttpServer::OnNewConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    // Parenting to the server deletes any socket that is still open together with it.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void CTestHttpServer::OnReadable(QTcpSocket* socket) {
  // The head may arrive over several readyRead signals, so the bytes pile up on the socket itself.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  // The "answered" flag limits each connection to one response and one count in m_requests,
  // whatever arrives later.
  if (!request.contains(kHeadEnd) || socket->property("answered").toBool()) return;
  socket->setProperty("answered", true);
  ++m_requests;
  m_lastRequestLine = request.left(request.indexOf("\r\n"));
  Respond(socket);
}

void CTestHttpServer::Respond(QTcpSocket* socket) {
  switch (m_mode) {
    case Mode::Answer:
      SendWhole(socket, m_status, m_body);
      break;
    case Mode::Hold:
      m_held.append(socket);
      break;
    case Mode::Endless:
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                    QByteArray::number(kEndlessLength) + kHeadEnd + m_body);
      m_endless.append(socket);
      break;
  }
}

void CTestHttpServer::SendWhole(QTcpSocket* socket, int status, const QByteArray& body) {
  socket->write("HTTP/1.1 " + QByteArray::number(status) +
                " Status\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + kHeadEnd + body);
  // disconnectFromHost closes only after the pending bytes are written, so the client gets the
  // whole answer.
  socket->disconnectFromHost();
}

}  // namespace lw::test
