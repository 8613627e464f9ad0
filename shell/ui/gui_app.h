// The application object: sets the program up (names, version, Russian
// standard dialog texts, no settings store), runs the main window until it
// is closed and ends.
#pragma once

#include <QApplication>
#include <QTranslator>

namespace lw::ui {

class CGuiApp final : public QApplication {
  Q_OBJECT

 public:
  CGuiApp(int& argc, char** argv);

  // Runs the main window until it has been closed; source, when not empty,
  // becomes the Encrypt page's source. Returns the exit code.
  int InitInstance(const QString& source);

 private:
  QTranslator m_qtTexts;
};

// The program keeps no settings. Qt's own widgets (the file dialog's
// history, for one) would write a settings file; their store is pointed at
// a place where no file can be created.
void KeepNoSettings();

}  // namespace lw::ui
