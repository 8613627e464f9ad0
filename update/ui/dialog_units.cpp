/*
 * Converts dialog-template units to pixels using the widget's font: one horizontal unit is a
 * quarter of the average letter width, and one vertical unit is an eighth of the font height.
 */
#include "update/ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace lw {
namespace {

constexpr int kLetterCount = 52;

struct BaseUnits {
  int x;
  int y;
};

BaseUnits UnitsOf(const QWidget& dialog) {
  const QFontMetrics metrics = dialog.fontMetrics();
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // This is the rounded average width of the 52 letters: a string 338 pixels wide gives
  // (338/26+1)/2 = 7.
  return {(letters / (kLetterCount / 2) + 1) / 2, metrics.height()};
}

}  // namespace

QRect DialogUnitsRect(const QWidget& dialog, int x, int y, int width, int height) {
  const BaseUnits units = UnitsOf(dialog);
  return {x * units.x / 4, y * units.y / 8, width * units.x / 4, height * units.y / 8};
}

QSize DialogUnitsSize(const QWidget& dialog, int width, int height) {
  return DialogUnitsRect(dialog, 0, 0, width, height).size();
}

}  // namespace lw
