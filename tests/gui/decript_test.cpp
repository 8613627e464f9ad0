// The Decrypt page: its fields and mode switch, the password limit, and the
// start's checks with their owners: five of them have no owner window and
// leave the main window usable while they are open.
#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "cipher/texts.h"
#include "jobs/texts.h"
#include "resources/resource_ids.h"
#include "shell/ui/gui_dlg.h"
#include "tests/support/files.h"
#include "tests/gui/support/layout_check.h"
#include "tests/gui/support/scripted_prompts.h"
#include "tests/gui/support/window_driver.h"

using namespace lw;
using namespace lw::test;

Q_DECLARE_METATYPE(lw::BoxOwner)

class DecriptTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layoutFitsTexts();
  void modeSwitchKeepsFields();
  void passwordEditTakesSixteenCharacters();
  void startChecks_data();
  void startChecks();
  void ownerlessBoxLeavesTheWindowUsable();
  void pageOwnedBoxIsModalToTheWindow();

 private:
  // Every test reaches the Decrypt page through here, so it relies on init having created m_window
  // first.
  ui::CDecript& Page() { return m_window->m_decript; }
  // Joins a file name onto the temporary directory and converts the result to a QString, so
  // Path("result.bin") names result.bin inside the directory this test case owns.
  QString Path(const char* name) const { return QString::fromStdString(*m_dir / name); }
  // Tab index 1 holds the Decrypt page; init checks this by the page becoming visible after the
  // switch.
  void ShowDecryptPage() { m_window->m_tab.SetCurSel(1); }

  // init creates the scripted prompts first and cleanup destroys them last, so they exist for the
  // window's whole lifetime.
  std::unique_ptr<CScriptedPrompts> m_prompts;
  std::unique_ptr<TempDir> m_dir;
  std::unique_ptr<ui::CGuiDlg> m_window;
};

// The window must be exposed before the tab switch, because the page's isVisible check only means
// something for a shown window.
void DecriptTest::init() {
  m_prompts = std::make_unique<CScriptedPrompts>();
  m_dir = std::make_unique<TempDir>();
  m_window = std::make_unique<ui::CGuiDlg>();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  ShowDecryptPage();
  QVERIFY(Page().isVisible());
}

// Tears down in the reverse of init's order: the window goes before the directory and the prompts
// it was created after.
void DecriptTest::cleanup() {
  m_window.reset();
  m_dir.reset();
  m_prompts.reset();
}

// Any clipped text or overlapping control fails the test, with the joined list as the message. The
// Decrypt page must also lack the confirmation field and the generate button, and its action
// button must show the decrypt caption.
void DecriptTest::layoutFitsTexts() {
  QVERIFY2(ClippedTexts(Page()).isEmpty(), qPrintable(ClippedTexts(Page()).join("; ")));
  QVERIFY2(OverlappingControls(Page()).isEmpty(), qPrintable(OverlappingControls(Page()).join("; ")));
  QCOMPARE(ById(Page(), res::kIdConfirmation), nullptr);
  QCOMPARE(ById(Page(), res::kIdGenerate), nullptr);
  QCOMPARE(Text(Page(), res::kIdAction), QString::fromUtf8("Расшифровать"));
}

// File mode disables the typed-password edit and enables the password-file edit with its browse
// button, and typed mode reverses all three. Neither switch may clear the text already in either
// field.
void DecriptTest::modeSwitchKeepsFields() {
  Fill(Page(), {.password = "secret"});
  Click(Page(), res::kIdModeFile);
  QVERIFY(!ById(Page(), res::kIdPassword)->isEnabled());
  QVERIFY(ById(Page(), res::kIdPasswordFile)->isEnabled());
  QVERIFY(ById(Page(), res::kIdBrowsePasswordFile)->isEnabled());
  ById<QLineEdit>(Page(), res::kIdPasswordFile)->setText("/keys/a.pas");
  Click(Page(), res::kIdModeTyped);
  QVERIFY(ById(Page(), res::kIdPassword)->isEnabled());
  QVERIFY(!ById(Page(), res::kIdPasswordFile)->isEnabled());
  QVERIFY(!ById(Page(), res::kIdBrowsePasswordFile)->isEnabled());
  QCOMPARE(Text(Page(), res::kIdPassword), QString("secret"));
  QCOMPARE(Text(Page(), res::kIdPasswordFile), QString("/keys/a.pas"));
}

// Both inputs are 17 characters long and only the first 16 survive. This covers keystrokes and an
// insert of Cyrillic text alike, so the limit counts characters rather than bytes.
void DecriptTest::passwordEditTakesSixteenCharacters() {
  auto* edit = ById<QLineEdit>(Page(), res::kIdPassword);
  QTest::keyClicks(edit, "0123456789abcdefg");
  QCOMPARE(edit->text(), QString("0123456789abcdef"));
  edit->clear();
  edit->insert(QString::fromUtf8("абвгдеёжзийклмноп"));  // a paste
  QCOMPARE(edit->text(), QString::fromUtf8("абвгдеёжзийклмно"));
}

// Each row leaves exactly one thing wrong and gives the error text expected for it. Only the two
// password-file rows expect the page as the box's owner; every other row expects no owner.
void DecriptTest::startChecks_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("password");
  QTest::addColumn<bool>("fileMode");
  QTest::addColumn<QString>("passwordFile");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<BoxOwner>("owner");

  // A default QString is empty, and inDir passes an empty name through unchanged, so the field
  // stays blank in that row.
  const QString none;
  QTest::newRow("no source") << none << "pw" << false << none
                             << QString::fromUtf8(text::kNoSource) << BoxOwner::None;
  QTest::newRow("no password") << "container.lw" << none << false << none
                               << QString::fromUtf8(text::kNoPassword) << BoxOwner::None;
  QTest::newRow("no password file") << "container.lw" << "pw" << true << none
                                    << QString::fromUtf8(text::kNoPasswordFile) << BoxOwner::None;
  QTest::newRow("password file missing")
      << "container.lw" << none << true << "missing.pas"
      << QString::fromUtf8(text::kPasswordFileOpenFailed) << BoxOwner::Page;
  QTest::newRow("password file damaged")
      << "container.lw" << none << true << "long.pas"
      << QString::fromUtf8(text::kPasswordFileDamaged) << BoxOwner::Page;
  QTest::newRow("source missing") << "missing.lw" << "pw" << false << none
                                  << QString::fromUtf8(text::kSourceOpenFailed) << BoxOwner::None;
  QTest::newRow("not a container") << "odd.lw" << "pw" << false << none
                                   << QString::fromUtf8(text::kNotAContainer) << BoxOwner::None;
}

// Each row gets a fresh set of files: a 64-byte container.lw, a 40-byte odd.lw, a 17-byte
// long.pas, and an 8-byte result.bin that already exists.
void DecriptTest::startChecks() {
  QFETCH(QString, source);
  QFETCH(QString, password);
  QFETCH(bool, fileMode);
  QFETCH(QString, passwordFile);
  QFETCH(QString, expected);
  QFETCH(BoxOwner, owner);
  WriteFile(*m_dir / "container.lw", RandomBytes(64, 1));
  WriteFile(*m_dir / "odd.lw", RandomBytes(40, 2));  // not a whole number of blocks
  WriteFile(*m_dir / "long.pas", RandomBytes(17, 3));
  WriteFile(*m_dir / "result.bin", RandomBytes(8, 4));  // would be asked about
  // An empty name stays empty instead of turning into the directory's own path, so a row's blank
  // field really reaches the page blank.
  const auto inDir = [this](const QString& name) {
    return name.isEmpty() ? name : Path(name.toUtf8().constData());
  };
  // The result is always the existing result.bin. If a check let the job through, an overwrite
  // question would follow the error.
  Fill(Page(), {inDir(source), Path("result.bin"), password, {}, inDir(passwordFile), fileMode});
  Click(Page(), res::kIdAction);

  // Exactly one box may be asked. A second entry would mean the check passed and the job went on
  // to the overwrite question.
  QCOMPARE(m_prompts->m_asked.size(), size_t(1));  // no overwrite question
  const AskedBox& box = m_prompts->m_asked[0];
  QCOMPARE(QString::fromStdString(box.spec.text), expected);
  QCOMPARE(box.spec.caption, std::string(text::kCaptionError));
  QCOMPARE(box.spec.icon, BoxIcon::Error);
  QCOMPARE(box.spec.owner, owner);
  // The widget actually passed as owner must match the spec: the page itself for Page rows, and
  // null for None rows.
  QCOMPARE(box.owner, owner == BoxOwner::Page ? static_cast<QWidget*>(&Page()) : nullptr);
  // No job started, and result.bin still holds its original 8 bytes.
  QVERIFY(!Page().JobActive());
  QCOMPARE(ReadFile(*m_dir / "result.bin").size(), size_t(8));
}

// With the desktop's own boxes: an owner-less box is a window of its own and
// blocks nothing.
void DecriptTest::ownerlessBoxLeavesTheWindowUsable() {
  // Dropping the scripted prompts makes the click open a real QMessageBox. Because that box does
  // not block, Click returns while the box is still shown.
  m_prompts.reset();
  Click(Page(), res::kIdAction);  // no source
  QMessageBox* box = nullptr;
  // Keeps the last visible QMessageBox among the top-level windows. If none is found, box stays
  // null and the next check fails.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible()) {
      box = candidate;
    }
  }
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QString::fromUtf8(text::kNoSource));
  QCOMPARE(box->windowTitle(), QString::fromUtf8(text::kCaptionError));
  QCOMPARE(box->icon(), QMessageBox::Critical);
  // The box must be non-modal, and no modal widget may be active anywhere in the application.
  QCOMPARE(box->windowModality(), Qt::NonModal);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  // The window still works: the user can switch to the Encrypt page.
  m_window->m_tab.SetCurSel(0);
  QVERIFY(m_window->m_cript.isVisible());
  // After Ok is clicked, the QPointer turning null shows the box was deleted, not merely hidden.
  box->button(QMessageBox::Ok)->click();
  QVERIFY(WaitFor([box = QPointer<QMessageBox>(box)] { return box.isNull(); }));
}

// A window-modal box keeps Click from returning until it is dismissed, so the box is inspected
// from a 10 ms timer that runs inside the box's own event loop. The timer stops first so the
// lambda cannot act twice. It then records whether text, modality and parent match, and clicks Ok
// so that Click can return.
void DecriptTest::pageOwnedBoxIsModalToTheWindow() {
  m_prompts.reset();
  // File mode with an existing container and a password file that does not exist triggers the
  // page-owned open error; no password is typed.
  Click(Page(), res::kIdModeFile);
  ById<QLineEdit>(Page(), res::kIdSource)->setText(Path("container.lw"));
  ById<QLineEdit>(Page(), res::kIdPasswordFile)->setText(Path("missing.pas"));
  bool seen = false;
  QTimer poll;
  connect(&poll, &QTimer::timeout, this, [&seen, &poll, this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    seen = box->text() == QString::fromUtf8(text::kPasswordFileOpenFailed) &&
           box->windowModality() == Qt::WindowModal && box->parentWidget() == &Page();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  Click(Page(), res::kIdAction);  // returns once the box is dismissed
  // seen also stays false if no modal box ever appeared; in that case Click returned without ever
  // blocking.
  QVERIFY(seen);
}

QTEST_MAIN(DecriptTest)
#include "decript_test.moc"
