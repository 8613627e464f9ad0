/*
 * Converts dialog units to pixels with rounded integer arithmetic: base units come from measured
 * font metrics, and each coordinate is scaled by the base unit over 4 horizontally or over 8
 * vertically.
 */
#include "dialog_units.h"

#include <cstdint>
#include <cstdlib>

namespace lw::res {

namespace {

constexpr int kHorizontalUnitsPerChar = 4;
constexpr int kVerticalUnitsPerChar = 8;

}  // namespace

DialogBaseUnits BaseUnitsFromMetrics(int sampleAdvance, int sampleLetters, int charHeight) {
  // With no sample letters the width is 0, so every horizontal conversion gives 0.
  if (sampleLetters <= 0) return {0, charHeight};
  return {MulDiv(sampleAdvance, 1, sampleLetters), charHeight};
}

// Example: MulDiv(7, 3, 2) gives 21 / 2 = 10.5, rounded to 11, and MulDiv(-7, 3, 2) gives -11. The
// 64-bit product cannot overflow, and a zero denominator returns -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t magnitude = (std::llabs(product) + std::llabs(denominator) / 2) /
                            std::llabs(static_cast<int64_t>(denominator));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int DluToPixelsX(int dlu, DialogBaseUnits units) {
  return MulDiv(dlu, units.x, kHorizontalUnitsPerChar);
}

int DluToPixelsY(int dlu, DialogBaseUnits units) {
  return MulDiv(dlu, units.y, kVerticalUnitsPerChar);
}

// Width and height are differences of converted edges, not rounded on their own: with x = 7, a
// rect at 1 with width 1 gives left 2 and right 4, so width 2.
PixelRect MapDialogRect(const DluRect& rect, DialogBaseUnits units) {
  const int left = DluToPixelsX(rect.x, units);
  const int top = DluToPixelsY(rect.y, units);
  const int right = DluToPixelsX(rect.x + rect.width, units);
  const int bottom = DluToPixelsY(rect.y + rect.height, units);
  return {left, top, right - left, bottom - top};
}

PixelSize MapDialogSize(int width, int height, DialogBaseUnits units) {
  return {DluToPixelsX(width, units), DluToPixelsY(height, units)};
}

}  // namespace lw::res
