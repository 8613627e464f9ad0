// AES-128 constant tables, computed at compile time from the field arithmetic
// of FIPS-197 instead of being pasted as thousands of literals: the S-box is
// the multiplicative inverse in GF(2^8) followed by the affine map, and every
// round table follows from it. The tests compare the result with FIPS-197.
#pragma once

#include <array>
#include <cstdint>

namespace lw::aes {

// Multiplication in GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    const bool carry = (a & 0x80) != 0;
    a = static_cast<uint8_t>(a << 1);
    if (carry) a ^= 0x1B;
    b >>= 1;
  }
  return product;
}

constexpr uint8_t GfInverse(uint8_t a) {
  if (a == 0) return 0;
  // a^254 is the inverse in a field of 256 elements.
  uint8_t result = 1;
  uint8_t base = a;
  for (unsigned e = 254; e != 0; e >>= 1) {
    if (e & 1) result = GfMul(result, base);
    base = GfMul(base, base);
  }
  return result;
}

constexpr uint8_t RotateLeft8(uint8_t x, unsigned n) {
  return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::array<uint8_t, 256> MakeSbox() {
  std::array<uint8_t, 256> s{};
  for (unsigned x = 0; x < 256; ++x) {
    const uint8_t b = GfInverse(static_cast<uint8_t>(x));
    s[x] = static_cast<uint8_t>(b ^ RotateLeft8(b, 1) ^ RotateLeft8(b, 2) ^ RotateLeft8(b, 3) ^
                                RotateLeft8(b, 4) ^ 0x63);
  }
  return s;
}

constexpr std::array<uint8_t, 256> MakeInverse(const std::array<uint8_t, 256>& s) {
  std::array<uint8_t, 256> inv{};
  for (unsigned x = 0; x < 256; ++x) inv[s[x]] = static_cast<uint8_t>(x);
  return inv;
}

inline constexpr std::array<uint8_t, 256> S = MakeSbox();
inline constexpr std::array<uint8_t, 256> IS = MakeInverse(S);

// Round constants, indexed 1..10 (index 0 unused).
constexpr std::array<uint32_t, 11> MakeRcon() {
  std::array<uint32_t, 11> r{};
  uint8_t value = 1;
  for (unsigned i = 1; i <= 10; ++i) {
    r[i] = value;
    value = GfMul(value, 2);
  }
  return r;
}
inline constexpr std::array<uint32_t, 11> Rcon = MakeRcon();

constexpr uint32_t Pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t{b0} | (uint32_t{b1} << 8) | (uint32_t{b2} << 16) | (uint32_t{b3} << 24);
}

constexpr uint32_t RotateLeft32(uint32_t x, unsigned n) {
  return n == 0 ? x : (x << n) | (x >> (32 - n));
}

using WordTable = std::array<uint32_t, 256>;

// Te0[x] = (2·S[x], S[x], S[x], 3·S[x]) from the lowest byte up; Te k = Te0 rotated by 8k.
constexpr WordTable MakeTe(unsigned k) {
  WordTable t{};
  for (unsigned x = 0; x < 256; ++x) {
    const uint8_t s = S[x];
    t[x] = RotateLeft32(Pack(GfMul(s, 2), s, s, GfMul(s, 3)), 8 * k);
  }
  return t;
}

// Td0[x] = (14·IS[x], 9·IS[x], 13·IS[x], 11·IS[x]); Td k = Td0 rotated by 8k.
constexpr WordTable MakeTd(unsigned k) {
  WordTable t{};
  for (unsigned x = 0; x < 256; ++x) {
    const uint8_t s = IS[x];
    t[x] = RotateLeft32(Pack(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11)), 8 * k);
  }
  return t;
}

inline constexpr WordTable Te0 = MakeTe(0), Te1 = MakeTe(1), Te2 = MakeTe(2), Te3 = MakeTe(3);
inline constexpr WordTable Td0 = MakeTd(0), Td1 = MakeTd(1), Td2 = MakeTd(2), Td3 = MakeTd(3);

}  // namespace lw::aes
