/*
 * Implements the UI prompt interface with scripted answers and records of every call. Constructing
 * an instance installs it as the global prompt handler through ui::SetPrompts, and destroying it
 * sets the handler to nullptr, so its lifetime must cover every window that prompts. Ask records
 * each box and answers at once from m_answers. Show queues a box with its callback until the test
 * calls AnswerPending. ChooseFile and OpenUrl record their arguments.
 */
#include "scripted_prompts.h"

namespace lw::test {

CScriptedPrompts::CScriptedPrompts() { ui::SetPrompts(this); }

CScriptedPrompts::~CScriptedPrompts() { ui::SetPrompts(nullptr); }

BoxAnswer CScriptedPrompts::Ask(QWidget* owner, const MessageBoxSpec& box) {
  m_asked.push_back({owner, box});
  if (m_onAsk) m_onAsk(box);
  // A box with only an OK button neither needs nor consumes an entry from m_answers.
  if (box.buttons == BoxButtons::Ok) return BoxAnswer::Ok;
  // Once the script runs out, a Yes/No question gets Yes and any other multi-button box gets Ok.
  if (m_answers.empty()) return box.buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
  const BoxAnswer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

void CScriptedPrompts::Show(QWidget* owner, const MessageBoxSpec& box,
                            std::function<void(BoxAnswer)> done) {
  // The box starts unanswered, and its callback runs only when AnswerPending reaches it.
  m_shown.push_back({owner, box, std::move(done), false});
}

QString CScriptedPrompts::ChooseFile(QWidget*, const ui::FileDialogSpec& dialog) {
  m_fileDialogs.push_back(dialog);
  // An empty queue returns an empty QString, which the window reads as Cancel.
  if (m_files.empty()) return {};
  QString path = m_files.front();
  m_files.pop_front();
  return path;
}

void CScriptedPrompts::OpenUrl(const QUrl& url) { m_urls.push_back(url); }

ShownBox* CScriptedPrompts::Pending() {
  // Boxes are answered in the order they were shown. Answered entries stay in m_shown, so
  // ShownTexts still lists them.
  for (ShownBox& box : m_shown) {
    if (!box.answered) return &box;
  }
  return nullptr;
}

bool CScriptedPrompts::AnswerPending(BoxAnswer answer) {
  ShownBox* box = Pending();
  if (box == nullptr) return false;
  box->answered = true;
  // The callback may show further boxes: take it out before calling it.
  std::function<void(BoxAnswer)> done = std::move(box->done);
  // If the callback shows another box, push_back may reallocate m_shown and leave box dangling,
  // which is why nothing after this call touches it.
  if (done) done(answer);
  return true;
}

std::vector<std::string> CScriptedPrompts::AskedTexts() const {
  std::vector<std::string> texts;
  for (const AskedBox& box : m_asked) texts.push_back(box.spec.text);
  return texts;
}

std::vector<std::string> CScriptedPrompts::ShownTexts() const {
  std::vector<std::string> texts;
  for (const ShownBox& box : m_shown) texts.push_back(box.spec.text);
  return texts;
}

}  // namespace lw::test
