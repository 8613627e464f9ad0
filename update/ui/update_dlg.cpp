/*
 * Builds the offer dialog from its template. Each showing that the program asks for loads m_text
 * into the report box and puts focus on the download button. OK copies the box's text back into
 * m_text before the dialog closes.
 */
#include "update/ui/update_dlg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "resources/ui/dialog_builder.h"
#include "update/ui/update_templates.h"

namespace lw::ui {

CUpdateDlg::CUpdateDlg(QWidget* parent) : QDialog(parent) {
  const res::DialogTemplate& dialog = UpdateTemplate();
  SetPopupFrame(*this, dialog);
  // Plain text only: the change list comes from the network and is shown,
  // never interpreted.
  m_edit = NewReportBox(this);
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  BuildControls(*this, dialog, units, {{kIdUpdateText, m_edit}});
  setFixedSize(DialogSize(dialog, units));
  connect(Control<QPushButton>(*this, res::kIdOk), &QPushButton::clicked, this,
          &CUpdateDlg::accept);
  connect(Control<QPushButton>(*this, kIdCancel), &QPushButton::clicked, this,
          &CUpdateDlg::reject);
}

void CUpdateDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // When the window system re-shows the dialog after minimising, the text and the scroll position
  // are kept.
  if (event->spontaneous()) return;
  m_edit->setPlainText(m_text);
  // The view opens at the headline.
  m_edit->moveCursor(QTextCursor::Start);
  Control<QPushButton>(*this, res::kIdOk)->setFocus();
}

void CUpdateDlg::accept() {
  // The caller reads m_text after accept, so it gets whatever the box holds at that moment.
  m_text = m_edit->toPlainText();
  QDialog::accept();
}

}  // namespace lw::ui
