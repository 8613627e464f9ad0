/*
 * Builds the About box from its template at a fixed size and wires OK to accept.
 */
#include "about_dlg.h"

#include <QPushButton>

#include "resources/ui/dialog_builder.h"

namespace lw::ui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const res::DialogTemplate& dialog = res::AboutTemplate();
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(dialog.caption));
  // The base units come from the dialog's own font, so the template's dialog units scale with that
  // font before the size is fixed.
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  BuildControls(*this, dialog, units);
  setFixedSize(DialogSize(dialog, units));
  connect(Control<QPushButton>(*this, res::kIdOk), &QPushButton::clicked, this,
          &QDialog::accept);
}

}  // namespace lw::ui
