// The offer dialog (template 130): what the newer version brings, with
// "Загрузить" (OK) and "Отмена" (Cancel). It only shows m_text; what
// follows is the caller's.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace lw::ui {

class CUpdateDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CUpdateDlg(QWidget* parent = nullptr);

  QPlainTextEdit* m_edit = nullptr;
  // Shown when the dialog opens, read back when it closes with OK.
  QString m_text;

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace lw::ui
