// The results dialog: the report in a read-only field that scrolls instead of
// wrapping, "Копировать в буфер" (the default button, so Enter copies and the
// dialog stays) and "OK" (like Esc and the close box, ends it).
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace lw::ui {

class CBenchResults final : public QDialog {
  Q_OBJECT

 public:
  explicit CBenchResults(QWidget* parent = nullptr);

  // Shows m_text, modal; finished() follows when it ends.
  void Open();
  // Puts m_text (the member, CR LF line breaks) on the clipboard as text.
  void OnCopyToClipboard();

  QPlainTextEdit* m_edit = nullptr;
  std::u16string m_text;

 public slots:
  // "OK", Esc and the close box: ends the dialog with the cancel result (2).
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace lw::ui
