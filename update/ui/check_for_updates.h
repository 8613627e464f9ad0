// The whole "check for updates" command of the main window: the check
// dialog, then the outcome's message box or the offer and, after
// "Загрузить", the download page in the user's web browser.
#pragma once

#include <string_view>

class QWidget;

namespace lw::ui {

class CCheckUpdate;
class CUpdateDlg;

// owner is the main window that owns both dialogs and the message boxes.
void RunCheckForUpdates(QWidget* owner, CCheckUpdate& check, CUpdateDlg& offer);

// Hands a Windows-1251 download address to the desktop's handler, only when
// it is an http or https address. True when it was handed over (whether
// the handler then manages to open it is not reported).
bool OpenDownloadPage(std::string_view address);

}  // namespace lw::ui
