// The About box: its texts, icon and size, opened from the Help menu as a
// box modal to the main window, and ended by OK.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "resources/resource_ids.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/gui_dlg.h"
#include "tests/gui/support/layout_check.h"
#include "tests/gui/support/scripted_prompts.h"
#include "tests/gui/support/window_driver.h"

using namespace lw;
using namespace lw::test;

// Each private slot runs as one test case, in the order it is declared.
class AboutDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutFitsTexts();
  void openedFromTheHelpMenu();
};

// The box is shown on its own and the test waits until it is exposed, so the layout checks measure
// real geometry. Equal minimum and maximum sizes mean the box has a fixed size. A label with a
// pixmap counts as the icon, and every label with non-empty text is collected.
void AboutDlgTest::layoutFitsTexts() {
  ui::CAboutDlg about;
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QVERIFY2(ClippedTexts(about).isEmpty(), qPrintable(ClippedTexts(about).join("; ")));
  QVERIFY2(OverlappingControls(about).isEmpty(), qPrintable(OverlappingControls(about).join("; ")));
  QCOMPARE(about.minimumSize(), about.maximumSize());
  QCOMPARE(about.windowTitle(), QString::fromUtf8("О программе Lockweave Light"));
  QStringList texts;
  bool hasIcon = false;
  for (const QLabel* label : about.findChildren<QLabel*>()) {
    if (!label->pixmap().isNull()) hasIcon = true;
    if (!label->text().isEmpty()) texts << label->text();
  }
  QVERIFY(hasIcon);
  QVERIFY(texts.contains("Lockweave Light 0.0.2"));
  // Two texts in all: the version line plus one other text label. The icon label has empty text,
  // so it is not counted.
  QCOMPARE(texts.size(), 2);  // and the maker's notice
  auto* ok = ById<QPushButton>(about, res::kIdOk);
  QVERIFY(ok != nullptr && ok->isDefault());
  QCOMPARE(ok->text(), QString("OK"));
}

// The box is looked up as a child of the main window after its menu command fires. A QPointer
// turns null only once the object is deleted, so the WaitFor calls prove each box is destroyed,
// not just hidden. First Escape ends the box, then the OK button does.
void AboutDlgTest::openedFromTheHelpMenu() {
  CScriptedPrompts prompts;
  ui::CGuiDlg window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.MenuItem(res::kCmdAbout)->trigger();
  auto* about = window.findChild<ui::CAboutDlg*>();
  QVERIFY(about != nullptr);
  QVERIFY(about->isVisible());
  QCOMPARE(about->windowModality(), Qt::WindowModal);
  QCOMPARE(QApplication::activeModalWidget(), about);
  QPointer<ui::CAboutDlg> alive(about);
  QTest::keyClick(about, Qt::Key_Escape);
  QVERIFY(WaitFor([&alive] { return alive.isNull(); }));  // gone, and deleted

  // The first box has already been deleted, so the box found here can only be the one this second
  // trigger made.
  window.MenuItem(res::kCmdAbout)->trigger();
  about = window.findChild<ui::CAboutDlg*>();
  QVERIFY(about != nullptr);
  alive = about;
  Click(*about, res::kIdOk);
  QVERIFY(WaitFor([&alive] { return alive.isNull(); }));
  QVERIFY(window.isVisible());
}

QTEST_MAIN(AboutDlgTest)
#include "about_dlg_test.moc"
