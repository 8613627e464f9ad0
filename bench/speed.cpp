#include "speed.h"

#include <cstdio>

namespace lw {

namespace {

constexpr int kPlaces = 20;       // digits after the point before any cutting
constexpr size_t kLastExamined = 15;  // the trailing-zero cut looks no further
constexpr size_t kKeptAfterPoint = 4;

// v as the digit string D (first significant digit to the 20th place) and the
// position P of the point relative to D's start.
void DecimalDigits(double v, std::string& digits, int& point) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", kPlaces, v);
  const std::string fixed(text);
  const size_t dot = fixed.find('.');
  std::string all = fixed.substr(0, dot) + fixed.substr(dot + 1);
  point = static_cast<int>(dot);
  // Leading zeros are not part of D; each one moves the point left.
  size_t first = 0;
  while (first + 1 < all.size() && all[first] == '0') ++first;
  digits = all.substr(first);
  point -= static_cast<int>(first);
}

}  // namespace

std::string FormatSpeed(uint32_t elapsedMs) {
  const double v = 1000.0 / static_cast<double>(elapsedMs == 0 ? 1u : elapsedMs);
  std::string digits;
  int point = 0;
  DecimalDigits(v, digits, point);

  std::string text;
  size_t keep = 0;  // the trailing-zero cut never reaches this index
  if (point > 0) {
    text = digits.substr(0, static_cast<size_t>(point)) + "." +
           digits.substr(static_cast<size_t>(point));
  } else {
    text = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    keep = static_cast<size_t>(1 - point);
  }
  for (size_t j = kLastExamined; j > keep && j < text.size() && text[j] == '0'; --j) {
    text.resize(j);
  }
  const size_t dot = text.find('.');
  if (text.size() > dot + 1 + kKeptAfterPoint) text.resize(dot + 1 + kKeptAfterPoint);
  if (point <= 0 && text.size() >= 6 && text.compare(2, 4, "0000") == 0 && text[0] == '0') {
    text = "0";
  }
  return text;
}

}  // namespace lw
