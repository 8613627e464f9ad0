// One update check over the network: a plain HTTP GET of the update file that
// reads at most its first kUpdateReadLimit bytes, then parses them.
//
// Everything a check uses (its network access, reply, timer, bytes and
// fields) belongs to the check object itself, and an abandoned check drops
// its request at once and never signals again. So a check that the user has
// given up can neither feed a later check nor reach a dialog or window that
// is gone, whenever its server answers.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

#include "update/update_file.h"

class QNetworkReply;

namespace lw {

// A server that never answers must not hold a check forever.
constexpr std::chrono::milliseconds kUpdateTimeout{30000};

class CUpdateCheck final : public QObject {
  Q_OBJECT

 public:
  // host is "host" or "host:port" of the maker's web server.
  explicit CUpdateCheck(const QString& host, std::chrono::milliseconds timeout = kUpdateTimeout,
                        QObject* parent = nullptr);
  ~CUpdateCheck() override;

  // Sends the request. Finished follows exactly once, always after Start has
  // returned, unless the check is abandoned first.
  void Start();
  // Drops the request and the outcome: Finished is never emitted after this,
  // and the object deletes itself once control is back in the event loop.
  void Abandon();

  int Outcome() const { return m_outcome; }
  const UpdateFields& Fields() const { return m_fields; }

 signals:
  void Finished(int outcome);

 private:
  void OnReadyRead();
  void OnReplyFinished();
  // downloaded: false when no answer arrived (the text is then empty).
  void Complete(bool downloaded);
  void DropReply();

  const QString m_host;
  QNetworkAccessManager m_network;
  QTimer m_timer;
  QPointer<QNetworkReply> m_reply;
  QByteArray m_received;
  UpdateFields m_fields;
  int m_outcome = kCheckNoOutcome;
  bool m_started = false;
  bool m_ended = false;
};

}  // namespace lw
