// The About box (template 100): the icon, the name and version, the
// maker's notice and OK. OK, Esc and the close box end it.
#pragma once

#include <QDialog>

namespace lw::ui {

class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace lw::ui
