// Dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its character height. Each
// edge of a rectangle is converted on its own (as MapDialogRect does), so
// controls that share an edge in dialog units share it in pixels too.
#pragma once

#include "templates.h"

namespace lw::res {

struct DialogBaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PixelSize {
  int width = 0;
  int height = 0;
};

// The letters whose mean width is the average character width. The dialogs
// speak Russian, and Cyrillic letters run wider than Latin ones in most
// fonts, so the sample holds both alphabets: a Latin-only average would
// clip the Russian texts.
inline constexpr const char kAverageWidthSample[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
inline constexpr int kAverageWidthSampleLetters = 52 + 64;

// sampleAdvance: the width of the whole sample in pixels; charHeight: the
// font's line height in pixels. The average is rounded to the nearest pixel.
DialogBaseUnits BaseUnitsFromMetrics(int sampleAdvance, int sampleLetters, int charHeight);

// number * numerator / denominator, rounded half away from zero.
int MulDiv(int number, int numerator, int denominator);

int DluToPixelsX(int dlu, DialogBaseUnits units);
int DluToPixelsY(int dlu, DialogBaseUnits units);
PixelRect MapDialogRect(const DluRect& rect, DialogBaseUnits units);
PixelSize MapDialogSize(int width, int height, DialogBaseUnits units);

}  // namespace lw::res
