#include "gui_app.h"

#include <QLibraryInfo>
#include <QSessionManager>
#include <QSettings>

#include "gui_dlg.h"
#include "resources/ui/program_icon.h"
#include "resources/version_record.h"

namespace lw::ui {

namespace {

// A path below a file: no folder, and so no settings file, can exist there.
constexpr const char kNoSettingsPath[] = "/dev/null/lockweave";
// The name under which the framework would keep per-user settings; the
// program stores nothing there.
constexpr const char kSettingsKeyName[] = "Local AppWizard-Generated Applications";

}  // namespace

void KeepNoSettings() {
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QString::fromUtf8(kNoSettingsPath));
  }
}

CGuiApp::CGuiApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromUtf8(res::kProductName));
  setApplicationVersion(QString::fromUtf8(res::kVersionText));
  setOrganizationName(QString::fromUtf8(kSettingsKeyName));
  setDesktopFileName(QString::fromUtf8(res::kInternalName));
  // Every window shows the program icon, the owner-less boxes included.
  setWindowIcon(ProgramIcon());
  KeepNoSettings();
  // The interface is Russian: so are the standard buttons and dialogs.
  if (m_qtTexts.load(QStringLiteral("qtbase_ru"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&m_qtTexts);
  }
}

int CGuiApp::InitInstance(const QString& source) {
  CGuiDlg window;
  if (!source.isEmpty()) window.OpenSourceFile(source);
  // The log-off, shutdown or restart is refused while a job runs; the
  // session manager is asked for the right to show the warning first.
  connect(this, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager& manager) {
    if (window.JobActive()) manager.allowsInteraction();
    if (!window.OnQueryEndSession()) manager.cancel();
  });
  // The window's end is the program's end, even while an owner-less box is open.
  connect(&window, &QDialog::finished, this, &QCoreApplication::quit);
  window.show();
  exec();
  return 0;
}

}  // namespace lw::ui
