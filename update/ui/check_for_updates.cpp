/*
 * Runs the check dialog modally, then either shows the outcome's box or, for a newer version,
 * fills the offer dialog with the converted offer text and opens the download page once the user
 * accepts.
 */
#include "update/ui/check_for_updates.h"

#include <QString>
#include <QUrl>

#include "jobs/ui/ui_prompts.h"
#include "update/cp1251.h"
#include "update/outcome_message.h"
#include "update/ui/check_update.h"
#include "update/ui/update_dlg.h"
#include "update/web_address.h"

namespace lw::ui {

void RunCheckForUpdates(QWidget* owner, CCheckUpdate& check, CUpdateDlg& offer) {
  check.exec();
  const int outcome = check.m_checkResult;
  if (const auto box = OutcomeBox(outcome)) {
    Prompts().Ask(owner, *box);
    return;
  }
  // Only a newer version reaches the offer; a cancelled or unfinished check ends here with no
  // message.
  if (outcome != kCheckNewer) return;
  offer.m_text = QString::fromUtf8(Cp1251ToUtf8(check.m_updateText));
  if (offer.exec() == QDialog::Accepted) OpenDownloadPage(check.m_downloadUrl);
}

bool OpenDownloadPage(std::string_view address) {
  if (!IsWebAddress(address)) return false;
  // The address is tested once as raw bytes and again after parsing, so an address with no host or
  // with another scheme never reaches OpenUrl.
  const QUrl url(QString::fromUtf8(Cp1251ToUtf8(address)), QUrl::TolerantMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  Prompts().OpenUrl(url);
  return true;
}

}  // namespace lw::ui
