// Stands in for the user at every message box, file dialog and URL handler
// of the windows: questions the window waits for are answered from a
// script; boxes that answer later stay pending until the test answers them,
// so a test can look at the window while a box is open.
#pragma once

#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

#include "jobs/ui/ui_prompts.h"

namespace lw::test {

struct AskedBox {
  QWidget* owner;
  MessageBoxSpec spec;
};

struct ShownBox {
  QWidget* owner;
  MessageBoxSpec spec;
  std::function<void(BoxAnswer)> done;
  bool answered = false;
};

class CScriptedPrompts final : public ui::CUiPrompts {
 public:
  CScriptedPrompts();
  ~CScriptedPrompts() override;

  BoxAnswer Ask(QWidget* owner, const MessageBoxSpec& box) override;
  void Show(QWidget* owner, const MessageBoxSpec& box,
            std::function<void(BoxAnswer)> done) override;
  QString ChooseFile(QWidget* owner, const ui::FileDialogSpec& dialog) override;
  void OpenUrl(const QUrl& url) override;

  // Answers for Ask with more than an OK button, in order; when none is
  // left, Yes (or Ok).
  std::deque<BoxAnswer> m_answers;
  // Called for each Ask before it is answered.
  std::function<void(const MessageBoxSpec&)> m_onAsk;
  // Paths the file dialogs return, in order; an empty string (or none left)
  // is Cancel.
  std::deque<QString> m_files;

  std::vector<AskedBox> m_asked;
  std::vector<ShownBox> m_shown;
  std::vector<ui::FileDialogSpec> m_fileDialogs;
  std::vector<QUrl> m_urls;

  // The first shown box not yet answered, or nullptr.
  ShownBox* Pending();
  // Answers the first pending box; false when none is pending.
  bool AnswerPending(BoxAnswer answer = BoxAnswer::Ok);
  // The texts of every box, asked or shown.
  std::vector<std::string> AskedTexts() const;
  std::vector<std::string> ShownTexts() const;
};

}  // namespace lw::test
