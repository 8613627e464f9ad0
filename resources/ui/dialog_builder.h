// Builds a dialog's controls from its template: one widget per control, in
// template order (which is the tab order), placed at its dialog-unit
// rectangle converted with the dialog font's own metrics, and named after
// its control number so that code and tests find it by number.
#pragma once

#include <QRect>
#include <QSize>
#include <map>
#include <vector>

#include "resources/dialog_units.h"
#include "resources/templates.h"

class QFont;
class QPlainTextEdit;
class QWidget;

namespace lw::ui {

res::DialogBaseUnits BaseUnitsOf(const QFont& font);
QRect ToPixels(const res::DluRect& rect, res::DialogBaseUnits units);
QSize DialogSize(const res::DialogTemplate& dialog, res::DialogBaseUnits units);

// Creates the controls of dialog as children of parent. A control whose
// number is in bound is not created: the given widget (a member of the
// window) is placed and styled instead. Returns the controls in template
// order.
std::vector<QWidget*> BuildControls(QWidget& parent, const res::DialogTemplate& dialog,
                                    res::DialogBaseUnits units,
                                    const std::map<int, QWidget*>& bound = {});

// A pop-up dialog's frame: title bar with the template's caption, window
// menu and close box, nothing to resize or maximise.
void SetPopupFrame(QWidget& dialog, const res::DialogTemplate& dialogTemplate);

// A multi-line, read-only report box: plain text only (nothing in it is ever
// interpreted), no wrapping, both scroll bars always shown.
QPlainTextEdit* NewReportBox(QWidget* parent);

// The widget of control number id among parent's children, or nullptr.
template <typename Widget>
Widget* Control(const QWidget& parent, int id);

// Object name of a control number.
QString ControlName(int id);

}  // namespace lw::ui

#include <QWidget>

template <typename Widget>
Widget* lw::ui::Control(const QWidget& parent, int id) {
  return parent.findChild<Widget*>(ControlName(id));
}
