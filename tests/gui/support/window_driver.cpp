/*
 * Provides helpers that let GUI tests act on windows as a user would. ById finds a control by
 * using the decimal string of its resource number as the object name. The helpers fill a job page
 * from a PageInput, click buttons with a simulated left mouse click, read back edit or button
 * text, and run the event loop until a condition holds. Fill depends on Click and ById, so the
 * page's controls must carry those object names.
 */
#include "window_driver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include "resources/resource_ids.h"

namespace lw::test {

namespace {

// QTest::qWaitFor processes events and polls the condition until it holds or this many
// milliseconds have passed.
constexpr int kWaitLimitMs = 60'000;

void SetEdit(const QWidget& page, int id, const QString& text) {
  // A missing edit is skipped silently, so a page without one of the fields, such as the
  // confirmation, still accepts a full PageInput.
  if (auto* edit = ById<QLineEdit>(page, id)) edit->setText(text);
}

}  // namespace

void Fill(ui::CJobPage& page, const PageInput& input) {
  // The mode is chosen by a real click rather than by setting it directly, so the page receives
  // the same signals it would get from a user.
  Click(page, input.fileMode ? res::kIdModeFile : res::kIdModeTyped);
  SetEdit(page, res::kIdSource, input.source);
  SetEdit(page, res::kIdResult, input.result);
  SetEdit(page, res::kIdPassword, input.password);
  SetEdit(page, res::kIdConfirmation, input.confirmation);
  SetEdit(page, res::kIdPasswordFile, input.passwordFile);
  ById<QCheckBox>(page, res::kIdDeleteSource)->setChecked(input.deleteSource);
}

void Click(const QWidget& parent, int id) {
  auto* button = ById<QAbstractButton>(parent, id);
  // QVERIFY2 records a failure and returns from Click, so no click happens when the number matches
  // no button.
  QVERIFY2(button != nullptr, qPrintable(QStringLiteral("no button %1").arg(id)));
  QTest::mouseClick(button, Qt::LeftButton);
}

QString Text(const QWidget& parent, int id) {
  // Edits are tried before buttons, and any other kind of widget yields an empty string.
  if (auto* edit = ById<QLineEdit>(parent, id)) return edit->text();
  if (auto* button = ById<QAbstractButton>(parent, id)) return button->text();
  return {};
}

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitLimitMs); }

}  // namespace lw::test
