#include "bench_results.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "bench/texts.h"
#include "dialog_units.h"

namespace lw {
namespace {

constexpr int kCancelResult = 2;

}  // namespace

CBenchResults::CBenchResults(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  using bench_ui::DluRect;
  setWindowTitle(QString::fromUtf8(text::kResultsTitle));
  setFixedSize(bench_ui::DluSize(*this, 239, 156));

  m_edit = new QPlainTextEdit(this);
  m_edit->setObjectName(QString::number(kEditId));
  m_edit->setGeometry(DluRect(*this, 7, 7, 225, 124));
  m_edit->setReadOnly(true);
  m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_edit->setTabChangesFocus(true);
  // Read-only text still takes the keyboard, so that it can be selected.
  m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  auto* copy = new QPushButton(QString::fromUtf8(text::kCopyButton), this);
  copy->setObjectName(QString::number(kCopyId));
  copy->setGeometry(DluRect(*this, 153, 135, 79, 14));
  copy->setDefault(true);
  connect(copy, &QPushButton::clicked, this, &CBenchResults::OnCopyToClipboard);

  auto* ok = new QPushButton(QString::fromUtf8(text::kOkButton), this);
  ok->setObjectName(QString::number(kOkId));
  ok->setGeometry(DluRect(*this, 95, 135, 49, 14));
  ok->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &CBenchResults::reject);

  // The field comes first in the tab order, then the buttons as placed.
  setTabOrder(m_edit, copy);
  setTabOrder(copy, ok);
}

void CBenchResults::Open() {
  setWindowModality(Qt::ApplicationModal);
  show();
}

void CBenchResults::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // The field shows lines; the line breaks themselves are the report's CR LF.
  m_edit->setPlainText(QString::fromStdU16String(m_text).replace(QStringLiteral("\r\n"),
                                                                  QStringLiteral("\n")));
  m_edit->setFocus();
}

void CBenchResults::reject() { done(kCancelResult); }

void CBenchResults::OnCopyToClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  clipboard->setText(QString::fromStdU16String(m_text));
}

}  // namespace lw
