// The dialogs are laid out in dialog units, as their templates give them: a
// horizontal unit is a quarter of the font's average letter width, a vertical
// unit an eighth of its height.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace lw::bench_ui {

QRect DluRect(const QWidget& dialog, int x, int y, int width, int height);
QSize DluSize(const QWidget& dialog, int width, int height);

}  // namespace lw::bench_ui
