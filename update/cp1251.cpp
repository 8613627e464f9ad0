/*
 * Converts text between Windows-1251 bytes and UTF-8 using one fixed 128-entry table for the bytes
 * 0x80..0xFF. Cp1251ToUtf8 maps each byte to a code point, ASCII as is and the rest through the
 * table, and encodes it with AppendUtf8. Utf8ToCp1251 decodes code points with NextCodePoint and
 * looks each non-ASCII one up in the same table, the position plus 0x80 being the byte. A single
 * invalid sequence or unmapped character makes the whole result empty rather than partial.
 */
#include "update/cp1251.h"

#include <array>
#include <cstdint>

namespace lw {
namespace {

// Code points of the bytes 0x80..0xFF; the bytes below 0x80 are ASCII.
// 0x98 has no character of its own and passes through as U+0098.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Every table value is below U+10000, so at most three bytes are written. Example: U+0410 is at
// least 0x80 and below 0x800, so it takes two bytes: 0xC0 | (0x410 >> 6) gives 0xD0, and 0x80 |
// (0x410 & 0x3F) gives 0x90.
void AppendUtf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The next code point of UTF-8 text (up to U+FFFF, all the table needs);
// nothing for anything else.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& i) {
  // Only one- to three-byte forms are accepted; lead bytes of four-byte forms and stray
  // continuation bytes end in nothing. i moves on only when a code point is returned.
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else {
    return std::nullopt;
  }
  // Checks that the whole sequence fits before reading its continuation bytes, so a sequence cut
  // at the end fails instead of reading past the text.
  if (i + length > text.size()) return std::nullopt;
  for (size_t j = 1; j < length; ++j) {
    const auto next = static_cast<uint8_t>(text[i + j]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  // Rejects overlong forms: C0 AF decodes to 0x2F, which is below the two-byte minimum of 0x80.
  if (code < minimum) return std::nullopt;
  i += length;
  return code;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  // Two bytes per input byte covers ASCII and two-byte code points; three-byte ones can still make
  // the string grow.
  out.reserve(text.size() * 2);
  for (const char byte : text) {
    const auto value = static_cast<uint8_t>(byte);
    // The cast to uint8_t keeps bytes of 0x80 and above positive, so they index the table instead
    // of going negative.
    AppendUtf8(out, value < 0x80 ? char16_t{value} : kHighHalf[value - 0x80]);
  }
  return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto code = NextCodePoint(text, i);
    if (!code) return std::nullopt;
    if (*code < 0x80) {
      out += static_cast<char>(*code);
      continue;
    }
    size_t index = 0;
    while (index < kHighHalf.size() && kHighHalf[index] != *code) ++index;
    if (index == kHighHalf.size()) return std::nullopt;
    // index is below 128 here, so the byte lies in 0x80..0xFF.
    out += static_cast<char>(0x80 + index);
  }
  return out;
}

}  // namespace lw
