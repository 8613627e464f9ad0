/*
 * Turns a dialog template into Qt widgets laid out in pixels. BaseUnitsOf measures a font to get
 * the base units, and ToPixels and DialogSize scale template rectangles and sizes with them.
 * BuildControls walks a template's controls in order, creating each widget or taking one already
 * made from the bound map, then names it, places it, chains its tab order and applies the disabled
 * and hidden styles. SetPopupFrame and NewReportBox prepare a dialog's frame and a read-only text
 * box.
 */
#include "dialog_builder.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "program_icon.h"

namespace lw::ui {

namespace {

// Template texts are stored as UTF-8, so they are decoded as such.
QString Text(const res::ControlTemplate& control) { return QString::fromUtf8(control.text); }

// Creates the widget for one template row, parented to parent. A tab control, like any kind not
// listed, becomes a bare QWidget, so a real widget for it can only come through BuildControls's
// bound map.
QWidget* Create(const res::ControlTemplate& control, QWidget& parent) {
  switch (control.kind) {
    case res::ControlKind::PushButton:
      return new QPushButton(Text(control), &parent);
    case res::ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(Text(control), &parent);
      button->setDefault(true);
      return button;
    }
    case res::ControlKind::GroupBox:
      return new QGroupBox(Text(control), &parent);
    case res::ControlKind::Label: {
      auto* label = new QLabel(Text(control), &parent);
      // Plain text, so label texts are never read as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case res::ControlKind::Edit: {
      auto* edit = new QLineEdit(&parent);
      // Only the password bit is read here; BuildControls applies the tab-stop, disabled and
      // hidden bits.
      if (control.style & res::kStylePassword) edit->setEchoMode(QLineEdit::Password);
      return edit;
    }
    case res::ControlKind::RadioButton:
      return new QRadioButton(Text(control), &parent);
    case res::ControlKind::CheckBox:
      return new QCheckBox(Text(control), &parent);
    case res::ControlKind::Icon: {
      auto* icon = new QLabel(&parent);
      icon->setPixmap(ProgramIcon().pixmap(kIconSize, kIconSize));
      return icon;
    }
    case res::ControlKind::ProgressBar:
      return new QProgressBar(&parent);
    case res::ControlKind::TabControl:
      break;
  }
  return new QWidget(&parent);
}

QRect Geometry(const res::ControlTemplate& control, res::DialogBaseUnits units) {
  QRect rect = ToPixels(control.rect, units);
  // An icon control takes the icon's own size, whatever the template says.
  if (control.kind == res::ControlKind::Icon) rect.setSize({kIconSize, kIconSize});
  return rect;
}

bool TakesTabFocus(const res::ControlTemplate& control) {
  return (control.style & res::kStyleTabStop) != 0;
}

}  // namespace

QString ControlName(int id) { return QString::number(id); }

// Example: a sample 1160 pixels wide over its 116 letters gives x = 10, and the font's line height
// becomes y unchanged.
res::DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int advance = metrics.horizontalAdvance(QString::fromUtf8(res::kAverageWidthSample));
  return res::BaseUnitsFromMetrics(advance, res::kAverageWidthSampleLetters, metrics.height());
}

QRect ToPixels(const res::DluRect& rect, res::DialogBaseUnits units) {
  const res::PixelRect pixels = res::MapDialogRect(rect, units);
  return {pixels.x, pixels.y, pixels.width, pixels.height};
}

QSize DialogSize(const res::DialogTemplate& dialog, res::DialogBaseUnits units) {
  const res::PixelSize size = res::MapDialogSize(dialog.width, dialog.height, units);
  return {size.width, size.height};
}

// Returns the widgets in template order, static ones included. A bound widget is reparented to
// parent when needed and still gets the template's name, geometry, focus policy and enabled and
// visible state.
std::vector<QWidget*> BuildControls(QWidget& parent, const res::DialogTemplate& dialog,
                                    res::DialogBaseUnits units,
                                    const std::map<int, QWidget*>& bound) {
  std::vector<QWidget*> widgets;
  QWidget* previousTabStop = nullptr;
  for (const res::ControlTemplate& control : dialog.controls) {
    const auto found = bound.find(control.id);
    QWidget* widget = found != bound.end() ? found->second : Create(control, parent);
    if (widget->parentWidget() != &parent) widget->setParent(&parent);
    // Static rows get no name, so the many -1 rows never share one and a lookup by number never
    // finds them.
    if (control.id != res::kIdStatic) widget->setObjectName(ControlName(control.id));
    widget->setGeometry(Geometry(control, units));
    // Without a tab stop a control is reached by the mouse (and, for a radio
    // button, by the arrow keys inside its group), never by Tab.
    if (widget->focusPolicy() != Qt::NoFocus) {
      widget->setFocusPolicy(TakesTabFocus(control) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Tab stops are chained in template order: on the encrypt page Tab goes from the action button
    // to the source edit, the next row with kTab.
    if (TakesTabFocus(control)) {
      if (previousTabStop != nullptr) QWidget::setTabOrder(previousTabStop, widget);
      previousTabStop = widget;
    }
    // Applied to bound widgets too, so the template's disabled and hidden bits override the state
    // such a widget had.
    widget->setEnabled((control.style & res::kStyleDisabled) == 0);
    widget->setVisible((control.style & res::kStyleHidden) == 0);
    widgets.push_back(widget);
  }
  return widgets;
}

// A title bar with a system menu and a close button only; CustomizeWindowHint keeps the platform
// from adding the hints that are not set here, such as minimize and maximize.
void SetPopupFrame(QWidget& dialog, const res::DialogTemplate& dialogTemplate) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
}

// A read-only report box whose lines never wrap, with both scroll bars always shown, so long lines
// scroll sideways.
QPlainTextEdit* NewReportBox(QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  box->setReadOnly(true);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return box;
}

}  // namespace lw::ui
