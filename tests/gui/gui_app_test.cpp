// Start-up: the program keeps no settings, not even the ones Qt's own file
// dialog would write.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTest>
#include <cstdlib>

#include "shell/ui/gui_app.h"
#include "tests/support/files.h"

using namespace lw;
using namespace lw::test;

class GuiAppTest : public QObject {
  Q_OBJECT

 private slots:
  void fileDialogWritesNoSettings();
};

// HOME and XDG_CONFIG_HOME are pointed into an empty temporary directory before KeepNoSettings
// runs. A non-native file dialog is then shown and rejected, and a probe value is written through
// QSettings. The directory must still list nothing afterwards.
void GuiAppTest::fileDialogWritesNoSettings() {
  TempDir home;
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("HOME", home.path().c_str(), 1);
  ui::KeepNoSettings();
  {
    QFileDialog dialog(nullptr, "", QString::fromStdString(home.path()));
    // Forces Qt's own widget dialog instead of the platform dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.reject();
  }
  {
    // The inner scopes make the dialog and QSettings destructors run, and QSettings writes on
    // destruction, before the directory is listed.
    QSettings settings(QSettings::UserScope, "Lockweave");
    settings.setValue("probe", 1);
  }
  QCOMPARE(home.List(), std::vector<std::string>{});
}

QTEST_MAIN(GuiAppTest)
#include "gui_app_test.moc"
