#include "update/ui/update_dlg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "update/texts.h"
#include "update/ui/dialog_units.h"

namespace lw {

CUpdateDlg::CUpdateDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QString::fromUtf8(text::kCheckCaption));
  setFixedSize(DialogUnitsSize(*this, 233, 156));

  // Plain text only: the change list comes from the network and is shown,
  // never interpreted.
  m_edit = new QPlainTextEdit(this);
  m_edit->setGeometry(DialogUnitsRect(*this, 7, 7, 219, 123));
  m_edit->setReadOnly(true);
  m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* download = new QPushButton(QString::fromUtf8(text::kDownloadButton), this);
  download->setGeometry(DialogUnitsRect(*this, 62, 135, 50, 14));
  download->setDefault(true);
  connect(download, &QPushButton::clicked, this, &CUpdateDlg::accept);

  auto* cancel = new QPushButton(QString::fromUtf8(text::kCancelButton), this);
  cancel->setGeometry(DialogUnitsRect(*this, 119, 135, 50, 14));
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &CUpdateDlg::reject);
}

void CUpdateDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  m_edit->setPlainText(m_text);
  m_edit->moveCursor(QTextCursor::Start);
  m_edit->setFocus();
}

void CUpdateDlg::accept() {
  m_text = m_edit->toPlainText();
  QDialog::accept();
}

}  // namespace lw
