/*
 * A Qt widget page that both fronts one job and serves as that job's CJobHost: it copies its
 * widgets into JobFields, starts or cancels the CJob, and answers the job's calls back. Questions
 * (Ask, ChooseFile) run modally on the front-end thread within a CJobEventPause on the main
 * window. Reports from the worker (PostMessage, ResetProgress, Notify) become CJobEvents posted to
 * the main window's widget. Each handler runs ReadControls before changing m_fields and ShowFields
 * after, so text the user typed is not lost. m_awaitingFinalState keeps the page busy from a
 * successful start until OnFinalStateHandled.
 */
#include "job_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "jobs/password.h"
#include "job_event.h"
#include "page_texts.h"
#include "resources/ui/dialog_builder.h"

namespace lw::ui {

namespace {

std::u16string ToU16(const QString& text) {
  // Copies the QString's UTF-16 code units; size counts code units, so a surrogate pair counts as
  // two.
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QString FromU16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets an edit's text only when it differs, so that showing the fields does
// not move the cursor of an edit the user is working in.
void SetEditText(QLineEdit* edit, const QString& text) {
  if (edit != nullptr && edit->text() != text) edit->setText(text);
}

}  // namespace

CJobPage::CJobPage(JobKind kind, const res::DialogTemplate& dialog)
    : m_workerThread(kind, *this), m_cancelEvent(m_workerThread.m_cancelEvent), m_template(dialog) {
  const res::DialogBaseUnits units = BaseUnitsOf(font());
  setFixedSize(DialogSize(dialog, units));
  BuildControls(*this, dialog, units);
  // A control missing from a template comes back null: m_confirmation and m_generate are checked
  // for null below, since the Decrypt page has neither.
  m_action = Control<QPushButton>(*this, res::kIdAction);
  m_source = Control<QLineEdit>(*this, res::kIdSource);
  m_result = Control<QLineEdit>(*this, res::kIdResult);
  m_password = Control<QLineEdit>(*this, res::kIdPassword);
  m_confirmation = Control<QLineEdit>(*this, res::kIdConfirmation);
  m_passwordFile = Control<QLineEdit>(*this, res::kIdPasswordFile);
  m_browsePasswordFile = Control<QPushButton>(*this, res::kIdBrowsePasswordFile);
  m_generate = Control<QPushButton>(*this, res::kIdGenerate);
  m_modeTyped = Control<QRadioButton>(*this, res::kIdModeTyped);
  m_modeFile = Control<QRadioButton>(*this, res::kIdModeFile);
  m_deleteSource = Control<QCheckBox>(*this, res::kIdDeleteSource);

  connect(m_modeTyped, &QRadioButton::clicked, this, &CJobPage::OnModeSwitch);
  connect(m_modeFile, &QRadioButton::clicked, this, &CJobPage::OnModeSwitch);
  connect(Control<QPushButton>(*this, res::kIdBrowseSource), &QPushButton::clicked, this,
          &CJobPage::OnBrowseSource);
  connect(m_browsePasswordFile, &QPushButton::clicked, this, &CJobPage::OnBrowsePasswordFile);
  connect(m_action, &QPushButton::clicked, this, &CJobPage::OnAction);

  // A file dropped anywhere on the page, edits included, becomes its source.
  setAcceptDrops(true);
  // Each line edit gets a filter so that a file dropped on it is handled by the page, as
  // eventFilter shows.
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);

  ShowFields();
}

CJobPage::~CJobPage() {
  // The worker posts to the window and reads nothing of the page's widgets,
  // but it must end before the page (its host) does.
  if (m_workerThread.IsRunning()) {
    m_cancelEvent.Set();
    m_cancelEvent.Release();
  }
  m_workerThread.WaitForWorker();
}

void CJobPage::ReadControls() {
  m_fields.sourcePath = m_source->text().toStdString();
  m_fields.resultPath = m_result->text().toStdString();
  m_fields.password = ToU16(m_password->text());
  // On the Decrypt page there is no confirmation edit, and the field keeps whatever it held.
  if (m_confirmation != nullptr) m_fields.confirmation = ToU16(m_confirmation->text());
  m_fields.passwordFilePath = m_passwordFile->text().toStdString();
  m_fields.mode = m_modeFile->isChecked() ? PasswordMode::File : PasswordMode::Typed;
  m_fields.deleteSource = m_deleteSource->isChecked();
}

void CJobPage::ShowFields() {
  SetEditText(m_source, QString::fromStdString(m_fields.sourcePath));
  SetEditText(m_result, QString::fromStdString(m_fields.resultPath));
  SetEditText(m_password, FromU16(m_fields.password));
  SetEditText(m_confirmation, FromU16(m_fields.confirmation));
  SetEditText(m_passwordFile, QString::fromStdString(m_fields.passwordFilePath));
  const bool typed = m_fields.mode == PasswordMode::Typed;
  m_modeTyped->setChecked(typed);
  m_modeFile->setChecked(!typed);
  m_deleteSource->setChecked(m_fields.deleteSource);
  // Typed passwords are capped at kMaxPasswordLength code units, the most PasswordToKey uses.
  for (QLineEdit* edit : {m_password, m_confirmation}) {
    if (edit != nullptr) edit->setMaxLength(static_cast<int>(kMaxPasswordLength));
  }
}

// Only the chosen mode's controls stay enabled; reading first and showing after keeps the edits'
// contents.
void CJobPage::OnModeSwitch() {
  ReadControls();
  const bool typed = m_fields.mode == PasswordMode::Typed;
  m_password->setEnabled(typed);
  if (m_confirmation != nullptr) m_confirmation->setEnabled(typed);
  m_passwordFile->setEnabled(!typed);
  m_browsePasswordFile->setEnabled(!typed);
  if (m_generate != nullptr) m_generate->setEnabled(!typed);
  ShowFields();
}

void CJobPage::OnBrowseSource() {
  ReadControls();
  const QString path = ChooseFile(
      {FileDialogSpec::Kind::Open, {QString::fromUtf8(text::kAllFilesFilter)}, {}, true});
  if (path.isEmpty()) return;
  m_fields.sourcePath = path.toStdString();
  ShowFields();
}

void CJobPage::OnBrowsePasswordFile() {
  ReadControls();
  const QString path = ChooseFile({FileDialogSpec::Kind::Open,
                                   {QString::fromUtf8(text::kPasswordFileFilter),
                                    QString::fromUtf8(text::kAllFilesFilter)},
                                   {},
                                   true});
  if (path.isEmpty()) return;
  m_fields.passwordFilePath = path.toStdString();
  ShowFields();
}

void CJobPage::OnAction() {
  // While a job runs or its final state is still pending, the same button asks to cancel instead
  // of starting.
  if (JobActive()) {
    m_workerThread.AskCancel();
    return;
  }
  ReadControls();
  // Start writes the completed paths back into m_fields and has already shown any error.
  if (!m_workerThread.Start(m_fields)) return;
  m_action->setText(QString::fromUtf8(text::kCancelCaption));
  // Stays set until OnFinalStateHandled, so the page stays busy even after the worker lowers its
  // running flag.
  m_awaitingFinalState = true;
}

void CJobPage::RestoreIdleCaption() {
  // The idle caption is the action control's text in the page's template.
  m_action->setText(QString::fromUtf8(res::FindControl(m_template, res::kIdAction)->text));
}

bool CJobPage::JobActive() const { return m_workerThread.IsRunning() || m_awaitingFinalState; }

void CJobPage::OnFinalStateHandled() { m_awaitingFinalState = false; }

void CJobPage::ResetProgressBar() {
  if (m_progressBar == nullptr) return;
  m_progressBar->setValue(0);
  m_progressBar->show();
}

void CJobPage::SetSourcePath(const QString& path) {
  ReadControls();
  m_fields.sourcePath = path.toStdString();
  ShowFields();
}

QString CJobPage::ChooseFile(const FileDialogSpec& dialog) {
  const CJobEventPause pause(m_mainWnd);
  return Prompts().ChooseFile(this, dialog);
}

void CJobPage::Post(CJobReport report) {
  // With no main window, the report is dropped.
  if (m_mainWnd == nullptr) return;
  report.page = this;
  // postEvent does not wait, so the worker thread can call this; the event carries this page so
  // its receiver knows the sender.
  QCoreApplication::postEvent(m_mainWnd->Window(), new CJobEvent(std::move(report)));
}

void CJobPage::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam) {
  CJobReport report;
  report.message = message;
  report.wParam = wParam;
  report.lParam = lParam;
  Post(std::move(report));
}

void CJobPage::ResetProgress() {
  CJobReport report;
  report.kind = CJobReport::Kind::ResetProgress;
  Post(std::move(report));
}

// A box needing no answer is posted rather than shown, so the worker never waits on the user.
void CJobPage::Notify(const MessageBoxSpec& box) {
  CJobReport report;
  report.kind = CJobReport::Kind::Notify;
  report.box = box;
  Post(std::move(report));
}

// Start, AskCancel, OnGenerate and the password-file error reports call this on the front-end
// thread; it returns the user's answer.
BoxAnswer CJobPage::Ask(const MessageBoxSpec& box) {
  const CJobEventPause pause(m_mainWnd);
  return Prompts().Ask(OwnerFor(box.owner), box);
}

// Start calls this with the paths from CompletePath, so the user sees them before the job runs.
void CJobPage::ShowCompletedPaths(const std::string& source, const std::string& result) {
  m_fields.sourcePath = source;
  m_fields.resultPath = result;
  ShowFields();
}

// Page boxes sit on this page, main-window boxes on the main window (or this page's top-level
// window while there is none), and None has no owner.
QWidget* CJobPage::OwnerFor(BoxOwner owner) {
  switch (owner) {
    case BoxOwner::Page:
      return this;
    case BoxOwner::MainWindow:
      return m_mainWnd != nullptr ? m_mainWnd->Window() : window();
    case BoxOwner::None:
      break;
  }
  return nullptr;
}

// Only the first local-file URL counts; a drag of only remote URLs or plain text is refused.
QString CJobPage::DroppedFile(const QMimeData* mime) {
  if (mime == nullptr) return {};
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

void CJobPage::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CJobPage::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CJobPage::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  SetSourcePath(path);
  event->acceptProposedAction();
}

// Edits see drags before the page does: accepting a file here and calling dropEvent makes a file
// dropped on an edit become the source. A DragEnter can be cast to QDragMoveEvent because
// QDragEnterEvent derives from it. Drags without a file go on to the default handling.
bool CJobPage::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData()).isEmpty()) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (DroppedFile(drop->mimeData()).isEmpty()) break;
      dropEvent(drop);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lw::ui
