/*
 * Checks a laid-out widget tree for two things: text that does not fit its control, and sibling
 * controls whose geometries intersect. Each finding becomes one readable line. ClippedTexts visits
 * every descendant that is not a window and picks the size that control needs from its class: a
 * label's hint, a computed push-button text size, a check or radio hint width, a group-box title,
 * a line-edit hint height, or each tab's text. It reports the control through Describe when Fits
 * fails. OverlappingControls treats the window and each descendant in turn as a parent and
 * compares that parent's visible direct child widgets pairwise.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <algorithm>

namespace lw::test {

namespace {

// Formats one finding, naming the widget by its object name, or by its class name when the object
// name is empty, as in "QLabel 'Save' needs 80x16, has 60x16".
QString Describe(const QWidget& widget, const QString& text, QSize needed) {
  return QStringLiteral("%1 '%2' needs %3x%4, has %5x%6")
      .arg(widget.objectName().isEmpty() ? widget.metaObject()->className() : widget.objectName(),
           text)
      .arg(needed.width())
      .arg(needed.height())
      .arg(widget.width())
      .arg(widget.height());
}

// Both dimensions must fit, so a control that is wide enough but too short still fails.
bool Fits(const QWidget& widget, QSize needed) {
  return needed.width() <= widget.width() && needed.height() <= widget.height();
}

// Text width plus twice the sum of the style's button margin and frame width, so margin 6 and
// frame 1 add 14 pixels to the text advance. The height is only the font height, so a button is
// reported only when it cannot show one line of text.
QSize PushButtonNeeds(const QPushButton& button) {
  const QStyle* style = button.style();
  const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                           style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
  const QFontMetrics metrics = button.fontMetrics();
  return {metrics.horizontalAdvance(button.text()) + margins, metrics.height()};
}

}  // namespace

QStringList ClippedTexts(const QWidget& window) {
  QStringList clipped;
  // findChildren is recursive, so controls at every depth are checked. Children that are windows
  // of their own are skipped because this layout does not size them.
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->isWindow()) continue;
    QSize needed;
    QString text;
    // An empty label fails this test, matches none of the later classes, and ends at the final
    // continue.
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
      needed = label->sizeHint();
      text = label->text();
    } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
      needed = PushButtonNeeds(*push);
      text = push->text();
    } else if (qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget)) {
      // The width takes indicator, spacing and text; the height only needs
      // the taller of indicator and text (the hint adds room for a focus frame).
      const bool radio = qobject_cast<const QRadioButton*>(widget) != nullptr;
      // Radio buttons use the exclusive-indicator metric and check boxes use the plain indicator
      // metric.
      const int indicator = widget->style()->pixelMetric(
          radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, widget);
      needed = {widget->sizeHint().width(), std::max(indicator, widget->fontMetrics().height())};
      // The cast holds because both QRadioButton and QCheckBox derive from QAbstractButton.
      text = static_cast<const QAbstractButton*>(widget)->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      // Only the title is measured; the group's contents are checked as children in their own
      // right.
      needed = {group->fontMetrics().horizontalAdvance(group->title()),
                group->fontMetrics().height()};
      text = group->title();
    } else if (qobject_cast<const QLineEdit*>(widget)) {
      // A line edit's text scrolls, so no width is required and only the hint height must fit; a
      // squashed edit is reported with empty text.
      needed = {0, widget->sizeHint().height()};
    } else if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
      // Each tab's text is compared with its own tab rectangle and reported separately from the
      // strip as a whole.
      for (int i = 0; i < bar->count(); ++i) {
        const QSize tab(bar->fontMetrics().horizontalAdvance(bar->tabText(i)),
                        bar->fontMetrics().height());
        if (tab.width() > bar->tabRect(i).width() || tab.height() > bar->tabRect(i).height()) {
          clipped << Describe(*bar, bar->tabText(i), tab);
        }
      }
      needed = bar->sizeHint();
      text = QStringLiteral("tab strip");
      // The whole strip is reported only when its hint is wider than its parent, and the continue
      // below bypasses the Fits test against the bar's own size.
      if (bar->parentWidget() != nullptr && needed.width() > bar->parentWidget()->width()) {
        clipped << Describe(*bar, text, needed);
      }
      continue;
    } else {
      continue;
    }
    if (!Fits(*widget, needed)) clipped << Describe(*widget, text, needed);
  }
  return clipped;
}

// Only direct children of one parent are compared, so a control is never paired with a control
// nested inside one of its siblings.
QStringList OverlappingControls(const QWidget& window) {
  QStringList overlapping;
  QList<const QWidget*> parents{&window};
  for (const QWidget* child : window.findChildren<QWidget*>()) parents << child;
  for (const QWidget* parent : parents) {
    QList<const QWidget*> controls;
    for (const QObject* object : parent->children()) {
      const auto* widget = qobject_cast<const QWidget*>(object);
      // Hidden children and separate windows take no room in the parent's layout, so they cannot
      // overlap anything.
      if (widget == nullptr || widget->isWindow() || widget->isHidden()) continue;
      // A group box is dropped from the comparison entirely, so it is not checked even against its
      // siblings.
      if (qobject_cast<const QGroupBox*>(widget)) continue;
      controls << widget;
    }
    // Each unordered pair is tested once because j starts after i. Rectangles that merely touch do
    // not count, since QRect::intersects needs a shared area.
    for (qsizetype i = 0; i < controls.size(); ++i) {
      for (qsizetype j = i + 1; j < controls.size(); ++j) {
        if (controls[i]->geometry().intersects(controls[j]->geometry())) {
          // Pairs are named by object name only, so two unnamed controls give just " and ".
          overlapping << QStringLiteral("%1 and %2")
                             .arg(controls[i]->objectName(), controls[j]->objectName());
        }
      }
    }
  }
  return overlapping;
}

}  // namespace lw::test
