#include "dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace lw::bench_ui {
namespace {

constexpr int kSampleLetters = 52;

struct BaseUnits {
  int x;
  int y;
};

BaseUnits UnitsOf(const QWidget& dialog) {
  const QFontMetrics metrics = dialog.fontMetrics();
  const int advance = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average letter width, rounded to the nearest pixel.
  return {(advance / (kSampleLetters / 2) + 1) / 2, metrics.height()};
}

// Each edge on its own, so that controls sharing an edge in units share it in pixels.
int ToPixels(int units, int base, int per) { return (units * base + per / 2) / per; }

}  // namespace

QRect DluRect(const QWidget& dialog, int x, int y, int width, int height) {
  const BaseUnits units = UnitsOf(dialog);
  const int left = ToPixels(x, units.x, 4);
  const int top = ToPixels(y, units.y, 8);
  return {left, top, ToPixels(x + width, units.x, 4) - left, ToPixels(y + height, units.y, 8) - top};
}

QSize DluSize(const QWidget& dialog, int width, int height) {
  return DluRect(dialog, 0, 0, width, height).size();
}

}  // namespace lw::bench_ui
