// Message boxes, file dialogs and the desktop's URL handler, behind one
// interface: the windows call these and never the toolkit's dialogs
// directly, so a test can stand in for the user and answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "cipher/host.h"

class QWidget;

namespace lw::ui {

struct FileDialogSpec {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  QStringList filters;    // name filters, e.g. "Файл с паролем (*.pas)"
  QString defaultSuffix;  // added to a typed name that has no extension
  bool confirmOverwrite = true;
};

class CUiPrompts {
 public:
  virtual ~CUiPrompts() = default;

  // A box the caller waits for, modal to owner's window. Without an owner a
  // box with only OK is shown without modality and Ok is returned at once,
  // so the main window stays usable while it is open.
  virtual BoxAnswer Ask(QWidget* owner, const MessageBoxSpec& box) = 0;

  // A box that answers later: modal to owner's window, or without modality
  // when there is no owner; done receives the answer once it is dismissed.
  virtual void Show(QWidget* owner, const MessageBoxSpec& box,
                    std::function<void(BoxAnswer)> done) = 0;

  // The chosen absolute path, or an empty string after Cancel.
  virtual QString ChooseFile(QWidget* owner, const FileDialogSpec& dialog) = 0;

  // Hands a document or address to the desktop; the outcome is not reported.
  virtual void OpenUrl(const QUrl& url) = 0;
};

// The prompts in use: the desktop's own unless a replacement is installed.
CUiPrompts& Prompts();
// Installs a replacement (tests); nullptr restores the desktop's own.
void SetPrompts(CUiPrompts* prompts);

}  // namespace lw::ui
