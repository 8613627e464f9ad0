/*
 * Shows a finished benchmark report in a fixed-size dialog built from the results template. The
 * caller fills m_text (CR LF line breaks) before Open. Each programmatic show copies m_text into
 * the field, and the copy button puts m_text on the clipboard unchanged. The dialog is ended only
 * through reject, which gives result 2.
 */
#include "bench_results.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "bench_templates.h"
#include "resources/ui/dialog_builder.h"

namespace lw::ui {
namespace {

// Equals kIdBenchCancel, the id of the button that ends the dialog.
constexpr int kCancelResult = 2;

}  // namespace

CBenchResults::CBenchResults(QWidget* parent) : QDialog(parent) {
  const res::DialogTemplate& dialog = BenchResultsTemplate();
  SetPopupFrame(*this, dialog);
  // The report field is created here so that BuildControls places this widget under kIdBenchReport
  // instead of making its own.
  m_edit = NewReportBox(this);
  m_edit->setTabChangesFocus(true);
  // Read-only text still takes the keyboard, so that it can be selected.
  m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  BuildControls(*this, dialog, units, {{kIdBenchReport, m_edit}});
  setFixedSize(DialogSize(dialog, units));
  // The control with the standard OK id is the default "Копировать в буфер" button, so it copies
  // and the dialog stays open.
  connect(Control<QPushButton>(*this, res::kIdOk), &QPushButton::clicked, this,
          &CBenchResults::OnCopyToClipboard);
  auto* ok = Control<QPushButton>(*this, kIdBenchCancel);
  // Without this, the "OK" button would become the default on focus, and Enter would close the
  // dialog instead of copying.
  ok->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &CBenchResults::reject);
}

void CBenchResults::Open() {
  setWindowModality(Qt::ApplicationModal);
  show();
}

void CBenchResults::reject() { done(kCancelResult); }

void CBenchResults::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as a restore from minimised, keeps the field as it is, including the
  // user's selection.
  if (event->spontaneous()) return;
  // The field shows lines; the line breaks themselves are the report's CR LF.
  m_edit->setPlainText(QString::fromStdU16String(m_text).replace(QStringLiteral("\r\n"),
                                                                  QStringLiteral("\n")));
  m_edit->setFocus();
}

void CBenchResults::OnCopyToClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  clipboard->setText(QString::fromStdU16String(m_text));
}

}  // namespace lw::ui
