// The Encrypt page: its fields and mode switch, the password limit, the
// start's checks and their boxes, the file dialogs, dropped files and the
// password-file generator.
#include <QCheckBox>
#include <QDir>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "cipher/texts.h"
#include "jobs/texts.h"
#include "jobs/ui/page_texts.h"
#include "resources/resource_ids.h"
#include "shell/ui/gui_dlg.h"
#include "tests/support/files.h"
#include "tests/gui/support/layout_check.h"
#include "tests/gui/support/scripted_prompts.h"
#include "tests/gui/support/window_driver.h"

using namespace lw;
using namespace lw::test;

// init and cleanup run around every test function, so each one gets fresh scripted prompts, an
// empty temporary folder and a new main window.
class CriptTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layoutFitsTexts();
  void modeSwitchKeepsFields();
  void passwordEditsTakeSixteenCharacters();
  void startChecks_data();
  void startChecks();
  void startShowsCompletedPaths();
  void overwriteQuestionNoStartsNothing();
  void browseButtons();
  void droppedFileBecomesSource();
  void generator_data();
  void generator();

 private:
  // Valid only between init and cleanup, while m_window exists.
  ui::CCript& Page() { return m_window->m_cript; }
  // Joins a bare name onto the temporary folder, giving an absolute path.
  QString Path(const char* name) const { return QString::fromStdString(*m_dir / name); }

  // Each test scripts dialog answers through m_answers and chosen paths through m_files, and reads
  // back what was asked from m_asked and m_fileDialogs.
  std::unique_ptr<CScriptedPrompts> m_prompts;
  std::unique_ptr<TempDir> m_dir;
  std::unique_ptr<ui::CGuiDlg> m_window;
  // The process's current folder is stored here because startShowsCompletedPaths changes it, and
  // cleanup puts it back.
  QString m_savedCurrent;
};

void CriptTest::init() {
  m_prompts = std::make_unique<CScriptedPrompts>();
  m_dir = std::make_unique<TempDir>();
  m_savedCurrent = QDir::currentPath();
  m_window = std::make_unique<ui::CGuiDlg>();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void CriptTest::cleanup() {
  // Teardown reverses init: the window goes first, then the current folder is restored before the
  // temporary folder is removed, and the prompts go last because they were made first.
  m_window.reset();
  QDir::setCurrent(m_savedCurrent);
  m_dir.reset();
  m_prompts.reset();
}

void CriptTest::layoutFitsTexts() {
  QVERIFY2(ClippedTexts(Page()).isEmpty(), qPrintable(ClippedTexts(Page()).join("; ")));
  QVERIFY2(OverlappingControls(Page()).isEmpty(), qPrintable(OverlappingControls(Page()).join("; ")));
  // Tab order follows the template.
  const int order[] = {res::kIdAction, res::kIdSource, res::kIdResult, res::kIdBrowseSource,
                       res::kIdPassword, res::kIdConfirmation};
  // Steps along the focus chain and skips widgets whose policy lacks the TabFocus bit, which
  // mirrors what the Tab key reaches.
  const auto nextTabStop = [](QWidget* widget) {
    do {
      widget = widget->nextInFocusChain();
    } while ((widget->focusPolicy() & Qt::TabFocus) == 0);
    return widget;
  };
  // Six ids give five neighbour pairs; the bound i + 1 < size stops the loop before the last id,
  // so order[i + 1] always stays in range.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    QCOMPARE(nextTabStop(ById(Page(), order[i])), ById(Page(), order[i + 1]));
  }
  // The typed-mode radio button takes click focus only, so Tab passes it by, which is why it is
  // missing from the order above.
  QCOMPARE(ById(Page(), res::kIdModeTyped)->focusPolicy(), Qt::ClickFocus);
}

// Switching to file mode disables the typed edits but keeps their text. It also updates
// m_fields.mode right away.
void CriptTest::modeSwitchKeepsFields() {
  Fill(Page(), {.password = "secret", .confirmation = "secret2"});
  Click(Page(), res::kIdModeFile);
  const int fileControls[] = {res::kIdPasswordFile, res::kIdBrowsePasswordFile, res::kIdGenerate};
  const int typedControls[] = {res::kIdPassword, res::kIdConfirmation};
  for (int id : fileControls) QVERIFY2(ById(Page(), id)->isEnabled(), qPrintable(QString::number(id)));
  for (int id : typedControls) QVERIFY(!ById(Page(), id)->isEnabled());
  QCOMPARE(Text(Page(), res::kIdPassword), QString("secret"));
  QCOMPARE(Text(Page(), res::kIdConfirmation), QString("secret2"));
  QCOMPARE(Page().m_fields.mode, PasswordMode::File);

  // The path is set straight on the edit, with no click. m_fields.passwordFilePath still shows it
  // after the switch back, so switching modes reads the controls into the fields.
  ById<QLineEdit>(Page(), res::kIdPasswordFile)->setText("/keys/a.pas");
  Click(Page(), res::kIdModeTyped);
  for (int id : fileControls) QVERIFY(!ById(Page(), id)->isEnabled());
  for (int id : typedControls) QVERIFY(ById(Page(), id)->isEnabled());
  QCOMPARE(Text(Page(), res::kIdPasswordFile), QString("/keys/a.pas"));
  QCOMPARE(Text(Page(), res::kIdPassword), QString("secret"));
  QVERIFY(ById<QRadioButton>(Page(), res::kIdModeTyped)->isChecked());
  QCOMPARE(Page().m_fields.passwordFilePath, std::string("/keys/a.pas"));
}

// Seventeen letters are typed and only sixteen stay. The pasted Cyrillic text keeps
// "пароль-из-буфера": 6 + 1 + 2 + 1 + 6 = 16 characters, which is far fewer than its UTF-8 bytes.
// So the limit counts characters, for typing and pasting alike.
void CriptTest::passwordEditsTakeSixteenCharacters() {
  for (int id : {res::kIdPassword, res::kIdConfirmation}) {
    auto* edit = ById<QLineEdit>(Page(), id);
    QTest::keyClicks(edit, "abcdefghijklmnopq");
    QCOMPARE(edit->text(), QString("abcdefghijklmnop"));
    edit->clear();
    edit->insert(QString::fromUtf8("пароль-из-буфера-обмена"));  // a paste
    QCOMPARE(edit->text(), QString::fromUtf8("пароль-из-буфера"));
  }
}

// Each row fills the page once and names the one error box the start must show. A null QString
// stands for an empty field.
void CriptTest::startChecks_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("confirmation");
  QTest::addColumn<bool>("fileMode");
  QTest::addColumn<QString>("passwordFile");
  QTest::addColumn<QString>("expected");

  const QString none;
  QTest::newRow("no source") << none << "pw" << "pw" << false << none
                             << QString::fromUtf8(text::kNoSource);
  QTest::newRow("no password") << "plain.bin" << none << none << false << none
                               << QString::fromUtf8(text::kNoPassword);
  QTest::newRow("confirmation differs")
      << "plain.bin" << "pw" << "Pw" << false << none << QString::fromUtf8(text::kPasswordMismatch);
  // The two typed passwords differ, yet file mode reports only the missing password file, so the
  // typed fields are not checked in file mode.
  QTest::newRow("no password file") << "plain.bin" << "pw" << "other" << true << none
                                    << QString::fromUtf8(text::kNoPasswordFile);
  QTest::newRow("password file missing") << "plain.bin" << none << none << true << "missing.pas"
                                         << QString::fromUtf8(text::kPasswordFileOpenFailed);
  // short.pas is written with 15 bytes, one fewer than the 16 the generator writes below.
  QTest::newRow("password file damaged") << "plain.bin" << none << none << true << "short.pas"
                                         << QString::fromUtf8(text::kPasswordFileDamaged);
  // A bad password file is reported before any trouble with the source.
  QTest::newRow("damaged before source") << "missing.bin" << none << none << true << "short.pas"
                                         << QString::fromUtf8(text::kPasswordFileDamaged);
  QTest::newRow("source missing") << "missing.bin" << "pw" << "pw" << false << none
                                  << QString::fromUtf8(text::kSourceOpenFailed);
}

// Only the plain.bin and short.pas files exist. Any other name in a row points at nothing, so the
// row gets its missing-file error.
void CriptTest::startChecks() {
  QFETCH(QString, source);
  QFETCH(QString, password);
  QFETCH(QString, confirmation);
  QFETCH(bool, fileMode);
  QFETCH(QString, passwordFile);
  QFETCH(QString, expected);
  WriteFile(*m_dir / "plain.bin", RandomBytes(100, 1));
  WriteFile(*m_dir / "short.pas", RandomBytes(15, 2));
  // An empty name stays empty. Passing it through Path would yield the folder itself, and the
  // field would no longer be empty.
  const auto inDir = [this](const QString& name) {
    return name.isEmpty() ? name : Path(name.toUtf8().constData());
  };
  Fill(Page(), {inDir(source), Path("result.bin"), password, confirmation, inDir(passwordFile),
                fileMode});
  Click(Page(), res::kIdAction);

  // Exactly one box must appear: the first failed check ends the start, and no later check adds a
  // second box.
  QCOMPARE(m_prompts->m_asked.size(), size_t(1));
  const AskedBox& box = m_prompts->m_asked[0];
  QCOMPARE(QString::fromStdString(box.spec.text), expected);
  QCOMPARE(box.spec.caption, std::string(text::kCaptionError));
  QCOMPARE(box.spec.icon, BoxIcon::Error);
  QCOMPARE(box.spec.buttons, BoxButtons::Ok);
  QCOMPARE(box.owner, static_cast<QWidget*>(&Page()));  // the Encrypt page owns all of them
  // The action button keeps its start caption and no job is active, so the failed checks started
  // nothing. No result file was created either.
  QCOMPARE(Text(Page(), res::kIdAction), QString::fromUtf8("Шифровать"));
  QVERIFY(!Page().JobActive());
  QVERIFY(!FileExists(*m_dir / "result.bin"));
  // The fields keep what was typed.
  QCOMPARE(Text(Page(), res::kIdPassword), password);
  QCOMPARE(Text(Page(), res::kIdConfirmation), confirmation);
}

// With the temporary folder as the current folder, the bare names resolve inside it. After the
// start fails on the missing source, the edits show the absolute paths the start built.
void CriptTest::startShowsCompletedPaths() {
  QDir::setCurrent(QString::fromStdString(m_dir->path()));
  Fill(Page(), {"missing.bin", "out.bin", "pw", "pw"});
  Click(Page(), res::kIdAction);
  QCOMPARE(m_prompts->AskedTexts(), std::vector<std::string>{text::kSourceOpenFailed});
  // The bare names were completed, and the page shows it although the start ended.
  QCOMPARE(Text(Page(), res::kIdSource), Path("missing.bin"));
  QCOMPARE(Text(Page(), res::kIdResult), Path("out.bin"));
}

// The result already exists and the scripted No declines the overwrite. The existing bytes must
// survive untouched, and no job may run.
void CriptTest::overwriteQuestionNoStartsNothing() {
  WriteFile(*m_dir / "plain.bin", RandomBytes(100, 1));
  const Bytes existing = RandomBytes(50, 3);
  WriteFile(*m_dir / "result.bin", existing);
  m_prompts->m_answers = {BoxAnswer::No};
  Fill(Page(), {Path("plain.bin"), Path("result.bin"), "pw", "pw"});
  Click(Page(), res::kIdAction);
  QCOMPARE(m_prompts->m_asked.size(), size_t(1));
  const AskedBox& box = m_prompts->m_asked[0];
  QCOMPARE(box.spec.text, std::string(text::kResultExists));
  QCOMPARE(box.spec.caption, std::string(text::kCaptionAttention));
  QCOMPARE(box.spec.icon, BoxIcon::Warning);
  QCOMPARE(box.spec.buttons, BoxButtons::YesNo);
  QCOMPARE(box.owner, static_cast<QWidget*>(&Page()));
  QVERIFY(!Page().JobActive());
  QVERIFY(ReadFile(*m_dir / "result.bin") == existing);
  // The source was closed again: the next start can open it.
  m_prompts->m_answers = {BoxAnswer::Yes};
  // A second start, answered Yes, must open the same source. That works only if the declined start
  // closed it.
  Click(Page(), res::kIdAction);
  QVERIFY(Page().JobActive());
  // The job runs in the background. WaitFor polls until its completion box is pending, which holds
  // the success text.
  QVERIFY(WaitFor([this] { return m_prompts->Pending() != nullptr; }));
  QCOMPARE(m_prompts->Pending()->spec.text, std::string("Шифрование успешно завершено!"));
  // The completion box is answered here rather than left open.
  m_prompts->AnswerPending();
}

// The first browse has no scripted file, which acts as Cancel. The source edit keeps "typed", and
// m_fields is still filled from the controls.
void CriptTest::browseButtons() {
  ById<QLineEdit>(Page(), res::kIdResult)->setText("kept-result");
  // Cancel: nothing changes, but the fields are read from the controls.
  ById<QLineEdit>(Page(), res::kIdSource)->setText("typed");
  Click(Page(), res::kIdBrowseSource);
  QCOMPARE(Page().m_fields.sourcePath, std::string("typed"));
  QCOMPARE(Text(Page(), res::kIdSource), QString("typed"));

  // The next file dialog returns this path as the user's choice.
  m_prompts->m_files = {"/data/chosen file.doc"};
  Click(Page(), res::kIdBrowseSource);
  QCOMPARE(Text(Page(), res::kIdSource), QString("/data/chosen file.doc"));
  QCOMPARE(Text(Page(), res::kIdResult), QString("kept-result"));
  // Both browses opened a dialog, so two are recorded and index 1 is the second. A source dialog
  // opens an existing file, offers only the all-files filter and adds no suffix.
  QCOMPARE(m_prompts->m_fileDialogs.size(), size_t(2));
  const ui::FileDialogSpec& source = m_prompts->m_fileDialogs[1];
  QCOMPARE(source.kind, ui::FileDialogSpec::Kind::Open);
  QCOMPARE(source.filters, QStringList{QString::fromUtf8(text::kAllFilesFilter)});
  QVERIFY(source.defaultSuffix.isEmpty());

  Click(Page(), res::kIdModeFile);
  m_prompts->m_files = {"/keys/k.pas"};
  Click(Page(), res::kIdBrowsePasswordFile);
  QCOMPARE(Text(Page(), res::kIdPasswordFile), QString("/keys/k.pas"));
  const QStringList passwordFilters{QString::fromUtf8(text::kPasswordFileFilter),
                                    QString::fromUtf8(text::kAllFilesFilter)};
  // The password-file dialog lists its own filter first and the all-files filter second.
  QCOMPARE(m_prompts->m_fileDialogs.back().filters, passwordFilters);
}

// A drop on the page itself or on the result edit both fill the source edit and leave the result
// edit alone.
void CriptTest::droppedFileBecomesSource() {
  const QString dropped = Path("dropped.txt");
  ById<QLineEdit>(Page(), res::kIdResult)->setText("result");
  for (QWidget* target : {static_cast<QWidget*>(&Page()), ById(Page(), res::kIdResult)}) {
    ById<QLineEdit>(Page(), res::kIdSource)->clear();
    QMimeData mime;
    // The URL and the same URL as text are both set, so the drop carries both forms.
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    mime.setText(QUrl::fromLocalFile(dropped).toString());
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // A Qt event is created accepted. Clearing the flag first means isAccepted afterwards proves
    // the target accepted the drag.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCOMPARE(Text(Page(), res::kIdSource), dropped);
    QCOMPARE(Text(Page(), res::kIdResult), QString("result"));
  }
}

// The answer is stored as an int so it can fill a test column. An empty chosen path makes the save
// dialog act as cancelled.
void CriptTest::generator_data() {
  QTest::addColumn<int>("answer");        // to the question
  QTest::addColumn<QString>("chosen");    // by the save dialog; empty: Cancel
  QTest::addColumn<bool>("existing");     // a file is already there
  QTest::addColumn<bool>("saved");

  QTest::newRow("question cancelled") << int(BoxAnswer::Cancel) << "new.pas" << false << false;
  QTest::newRow("dialog cancelled") << int(BoxAnswer::Ok) << "" << false << false;
  QTest::newRow("saved") << int(BoxAnswer::Ok) << "new.pas" << false << true;
  QTest::newRow("saved over a file") << int(BoxAnswer::Ok) << "new.pas" << true << true;
  QTest::newRow("cannot save") << int(BoxAnswer::Ok) << "no-such-dir/new.pas" << false << false;
}

// An empty chosen path stays empty instead of becoming the folder path. The Generate button is
// disabled in typed mode and enabled after switching to file mode.
void CriptTest::generator() {
  QFETCH(int, answer);
  QFETCH(QString, chosen);
  QFETCH(bool, existing);
  QFETCH(bool, saved);
  const QString target = chosen.isEmpty() ? chosen : Path(chosen.toUtf8().constData());
  // A 100-byte file is placed first. The saved case then expects 16 bytes, so the file is
  // replaced, not appended to.
  if (existing) WriteFile(target.toStdString(), RandomBytes(100, 4));
  QVERIFY(!ById(Page(), res::kIdGenerate)->isEnabled());  // typed mode
  Click(Page(), res::kIdModeFile);
  ById<QLineEdit>(Page(), res::kIdPasswordFile)->setText("/old/key.pas");
  m_prompts->m_answers = {BoxAnswer(answer)};
  m_prompts->m_files = {target};
  Click(Page(), res::kIdGenerate);

  QVERIFY(!m_prompts->m_asked.empty());
  const AskedBox& question = m_prompts->m_asked[0];
  QCOMPARE(question.spec.text, std::string(text::kGenerated));
  QCOMPARE(question.spec.caption, std::string(text::kCaptionAttention));
  QCOMPARE(question.spec.icon, BoxIcon::Information);
  QCOMPARE(question.spec.buttons, BoxButtons::OkCancel);
  QCOMPARE(question.owner, static_cast<QWidget*>(&Page()));
  // The save dialog opens only after OK on the question. It asks for the pas suffix and confirms
  // before overwriting.
  const bool dialogShown = BoxAnswer(answer) == BoxAnswer::Ok;
  QCOMPARE(m_prompts->m_fileDialogs.size(), size_t(dialogShown ? 1 : 0));
  if (dialogShown) {
    const ui::FileDialogSpec& dialog = m_prompts->m_fileDialogs[0];
    QCOMPARE(dialog.kind, ui::FileDialogSpec::Kind::Save);
    QCOMPARE(dialog.defaultSuffix, QString("pas"));
    QVERIFY(dialog.confirmOverwrite);
    QCOMPARE(dialog.filters, QStringList({QString::fromUtf8(text::kPasswordFileFilter),
                                          QString::fromUtf8(text::kAllFilesFilter)}));
  }
  // File mode stays selected whatever the question, dialog or save led to.
  QVERIFY(ById<QRadioButton>(Page(), res::kIdModeFile)->isChecked());
  if (saved) {
    QCOMPARE(m_prompts->m_asked.size(), size_t(1));
    QCOMPARE(Text(Page(), res::kIdPasswordFile), target);
    // A saved key file is exactly 16 bytes, and the path edit now names it.
    QCOMPARE(ReadFile(target.toStdString()).size(), size_t(16));
    return;
  }
  // On every unsaved path the old password-file path remains, and no file appears at the chosen
  // target.
  QCOMPARE(Text(Page(), res::kIdPasswordFile), QString("/old/key.pas"));
  if (!target.isEmpty()) QVERIFY(!FileExists(target.toStdString()));
  // A target inside a missing folder cannot be written, so the failure adds a second, error box
  // owned by the page.
  if (chosen.startsWith("no-such-dir")) {
    QCOMPARE(m_prompts->m_asked.size(), size_t(2));
    QCOMPARE(m_prompts->m_asked[1].spec.text, std::string(text::kSaveFailed));
    QCOMPARE(m_prompts->m_asked[1].spec.icon, BoxIcon::Error);
    QCOMPARE(m_prompts->m_asked[1].owner, static_cast<QWidget*>(&Page()));
  } else {
    QCOMPARE(m_prompts->m_asked.size(), size_t(1));
  }
}

QTEST_MAIN(CriptTest)
#include "cript_test.moc"
