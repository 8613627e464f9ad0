/*
 * Supplies the desktop implementation of the prompt interface on top of Qt's message boxes, file
 * dialogs and QDesktopServices, and picks between it and an installed replacement. NewBox builds a
 * plain-text box from a spec. Ask runs that box to completion and AnswerOf maps the clicked
 * standard button back to a BoxAnswer, while Show hands the same mapping to a callback when the
 * box finishes. Prompts returns the replacement set by SetPrompts when there is one, otherwise a
 * function-local desktop instance.
 */
#include "ui_prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lw::ui {

namespace {

// Maps each BoxIcon to Qt's icon; None, and any value outside the listed cases, falls through to
// NoIcon.
QMessageBox::Icon IconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error:
      return QMessageBox::Critical;
    case BoxIcon::Warning:
      return QMessageBox::Warning;
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Any spec.buttons other than OkCancel or YesNo gets a lone Ok button. Yes is the default for
// YesNo, and Ok stays the default for the other sets, OkCancel included.
QMessageBox* NewBox(QWidget* owner, const MessageBoxSpec& spec) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
  if (spec.buttons == BoxButtons::OkCancel) {
    buttons = QMessageBox::Ok | QMessageBox::Cancel;
  } else if (spec.buttons == BoxButtons::YesNo) {
    buttons = QMessageBox::Yes | QMessageBox::No;
    defaultButton = QMessageBox::Yes;
  }
  auto* box = new QMessageBox(IconOf(spec.icon), QString::fromStdString(spec.caption),
                              QString::fromStdString(spec.text), buttons, owner);
  // Plain text, so the spec's text is shown as given and never read as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(defaultButton);
  return box;
}

// A clicked button that is not one of these four standard ones falls through to the fallback
// below.
BoxAnswer AnswerOf(const QMessageBox& box, BoxButtons buttons) {
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return BoxAnswer::Ok;
    case QMessageBox::Cancel:
      return BoxAnswer::Cancel;
    case QMessageBox::Yes:
      return BoxAnswer::Yes;
    case QMessageBox::No:
      return BoxAnswer::No;
    default:
      break;
  }
  // Closed some other way: the safe answer.
  if (buttons == BoxButtons::YesNo) return BoxAnswer::No;
  // Example: an Ok-only box still answers Ok, and an OkCancel box answers Cancel.
  return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

class CDesktopPrompts final : public CUiPrompts {
 public:
  // An ownerless Ok-only box is shown without modality and deletes itself on close, so the call
  // returns Ok before the user has read it. Every other box blocks in exec, window-modal with an
  // owner and application-modal without one.
  BoxAnswer Ask(QWidget* owner, const MessageBoxSpec& spec) override {
    QMessageBox* box = NewBox(owner, spec);
    if (owner == nullptr && spec.buttons == BoxButtons::Ok) {
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->setWindowModality(Qt::NonModal);
      box->show();
      return BoxAnswer::Ok;
    }
    box->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box->exec();
    const BoxAnswer answer = AnswerOf(*box, spec.buttons);
    // Deleted only after AnswerOf has read the clicked button, which needs the box alive.
    delete box;
    return answer;
  }

  // Returns at once; the box deletes itself on close, and its finished signal delivers the answer.
  // The box is the connection's context, so the connection ends with the box.
  void Show(QWidget* owner, const MessageBoxSpec& spec,
            std::function<void(BoxAnswer)> done) override {
    QMessageBox* box = NewBox(owner, spec);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The button set is copied out so the lambda keeps no reference to spec, which may be gone
    // when the box finishes.
    const BoxButtons buttons = spec.buttons;
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, done = std::move(done)] {
      if (done) done(AnswerOf(*box, buttons));
    });
    if (owner != nullptr) {
      // open makes the box window-modal to owner without blocking, unlike exec.
      box->open();
    } else {
      box->setWindowModality(Qt::NonModal);
      box->show();
    }
  }

  QString ChooseFile(QWidget* owner, const FileDialogSpec& spec) override {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(spec.kind == FileDialogSpec::Kind::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is returned as well.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(spec.filters);
    dialog.setDefaultSuffix(spec.defaultSuffix);
    // The option is inverted: confirmOverwrite true leaves Qt's overwrite question on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirmOverwrite);
    dialog.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) yields an empty string if the selection is empty.
    return dialog.selectedFiles().value(0);
  }

  void OpenUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

// The installed replacement, or null for the desktop prompts; only a pointer is held, so the
// installer keeps it alive while installed.
CUiPrompts* g_installed = nullptr;

}  // namespace

// The desktop instance is built on the first call, even when a replacement is installed.
CUiPrompts& Prompts() {
  static CDesktopPrompts desktop;
  return g_installed != nullptr ? *g_installed : desktop;
}

void SetPrompts(CUiPrompts* prompts) { g_installed = prompts; }

}  // namespace lw::ui
