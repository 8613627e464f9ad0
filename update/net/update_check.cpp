#include "update/net/update_check.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <string_view>

#include "update/update_url.h"

namespace lw {
namespace {

// The agent text that the maker's server has always seen from this program.
constexpr char kUserAgent[] = "Microsoft Internet Explorer";

// The system's proxy settings, except for the loopback address, which no
// proxy can reach on our behalf.
class CSystemProxyFactory final : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    const QString host = query.peerHostName();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        QHostAddress(host).isLoopback()) {
      return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
    return systemProxyForQuery(query);
  }
};

// An answer with an error status is still an answer: its body is parsed like
// any other. Only a failure to get a whole answer leaves the text empty.
bool AnswerArrived(const QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  const QNetworkReply::NetworkError error = reply.error();
  if (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) return false;
  return error != QNetworkReply::ProtocolFailure;
}

}  // namespace

CUpdateCheck::CUpdateCheck(const QString& host, std::chrono::milliseconds timeout,
                           QObject* parent)
    : QObject(parent), m_host(host) {
  m_network.setProxyFactory(new CSystemProxyFactory);
  m_timer.setSingleShot(true);
  m_timer.setInterval(timeout);
  connect(&m_timer, &QTimer::timeout, this, [this] { Complete(false); });
}

CUpdateCheck::~CUpdateCheck() {
  m_ended = true;
  DropReply();
}

void CUpdateCheck::Start() {
  if (m_started) return;
  m_started = true;
  m_timer.start();
  const QUrl url(QString::fromStdString(UpdateFileUrl(m_host.toStdString())), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) {
    // A malformed host setting reaches no server; say so from the event loop
    // like every other ending.
    QMetaObject::invokeMethod(this, [this] { Complete(false); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
  m_reply = m_network.get(request);
  // Nothing past the limit is wanted, so nothing past it is buffered.
  m_reply->setReadBufferSize(static_cast<qint64>(kUpdateReadLimit));
  connect(m_reply, &QNetworkReply::readyRead, this, &CUpdateCheck::OnReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &CUpdateCheck::OnReplyFinished);
}

void CUpdateCheck::Abandon() {
  if (!m_ended) {
    m_ended = true;
    m_timer.stop();
    DropReply();
  }
  deleteLater();
}

void CUpdateCheck::OnReadyRead() {
  if (m_ended || !m_reply) return;
  const auto wanted = static_cast<qint64>(kUpdateReadLimit) - m_received.size();
  m_received += m_reply->read(wanted);
  // The first kUpdateReadLimit bytes are all that counts: do not wait for
  // the rest of a longer body.
  if (m_received.size() >= static_cast<qsizetype>(kUpdateReadLimit)) Complete(true);
}

void CUpdateCheck::OnReplyFinished() {
  if (m_ended || !m_reply) return;
  OnReadyRead();
  if (m_ended) return;
  Complete(AnswerArrived(*m_reply));
}

void CUpdateCheck::Complete(bool downloaded) {
  if (m_ended) return;
  m_ended = true;
  m_timer.stop();
  DropReply();
  const std::string_view received =
      downloaded ? std::string_view(m_received.constData(), static_cast<size_t>(m_received.size()))
                 : std::string_view();
  m_outcome = ParseUpdateFile(received, kCurrentVersion, m_fields);
  emit Finished(m_outcome);
}

void CUpdateCheck::DropReply() {
  if (!m_reply) return;
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  disconnect(reply, nullptr, this, nullptr);
  reply->abort();
  reply->deleteLater();
}

}  // namespace lw
