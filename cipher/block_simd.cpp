// MMX/SSE block transforms. They mirror the table path column for column,
// with 64-bit table entries and the state held in 16-bit lanes, and must give
// exactly its bytes.
#include "block_simd.h"

#include <cstring>

#include "cipher_core.h"

namespace lw {

// Layout of the 320 bytes: round 0 at 0..15, rounds 1..9 widened to 32 bytes each at 16..303,
// round 10 at 304..319; the 16-byte alignment serves the aligned loads in LoadColumns.
alignas(16) uint8_t g_roundKeysWide[kWideRoundKeyBytes];

void WidenRoundKeys(const uint32_t* roundKeys) {
  uint8_t bytes[kRoundKeyWords * 4];
  std::memcpy(bytes, roundKeys, sizeof bytes);
  std::memcpy(g_roundKeysWide, bytes, 16);
  // Nine rounds of 16 bytes: source byte 16+k becomes the 16-bit lane at 16+2k, so byte 16 (round
  // 1, byte 0) lands at 16..17 and byte 159 at 302..303.
  for (size_t k = 0; k < 9 * 16; ++k) {
    const uint16_t lane = bytes[16 + k];
    std::memcpy(g_roundKeysWide + 16 + 2 * k, &lane, 2);
  }
  // Round 10 stays packed because FinalHalf XORs it straight into the packed output bytes.
  std::memcpy(g_roundKeysWide + 304, bytes + 160, 16);
}

}  // namespace lw

#if LW_HAVE_SIMD_PATH
#include <immintrin.h>

namespace lw::simd {
namespace {

// 16 bytes for round 0 plus 9 widened rounds of 32 bytes.
constexpr size_t kRound10Offset = 304;

inline __m64 Load64(const void* p) { return *static_cast<const __m64*>(p); }

template <int Lane>
inline __m64 Look(const WideTable& table, __m64 column) {
  // A lane holds one state byte zero-extended (0..255), so it indexes the 256-entry table as it
  // stands.
  return Load64(&table[static_cast<unsigned>(_mm_extract_pi16(column, Lane))]);
}

inline __m64 Xor(__m64 a, __m64 b) { return _mm_xor_si64(a, b); }

struct Columns {
  __m64 c0, c1, c2, c3;
};

// Interleaving with zero widens the bytes 11 22 33 44 to the lanes 0x0011, 0x0022, 0x0033, 0x0044.
inline __m64 WidenColumn(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm_unpacklo_pi8(_mm_cvtsi32_si64(word), _mm_setzero_si64());
}

inline Columns LoadColumns(uint8_t* block, const uint8_t* roundKey) {
  // Aligned loads: block and roundKey need 16-byte alignment; round 0 at offset 0 and round 10 at
  // offset 304 both have it.
  __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  b = _mm_xor_si128(b, _mm_load_si128(reinterpret_cast<const __m128i*>(roundKey)));
  // The keyed block is written back and re-read as four columns; Store overwrites it with the
  // result at the end.
  _mm_store_si128(reinterpret_cast<__m128i*>(block), b);
  return {WidenColumn(block), WidenColumn(block + 4), WidenColumn(block + 8),
          WidenColumn(block + 12)};
}

inline Columns EncryptRound(const Columns& s, const uint8_t* roundKey) {
  const auto& t = kEncrypt;
  // A widened round key is 32 bytes, one __m64 per column, so every lane stays within 0..255 after
  // the XOR and is ready as the next round's index.
  const __m64* k = reinterpret_cast<const __m64*>(roundKey);
  return {
      Xor(Xor(Xor(Look<0>(t[0], s.c0), Look<1>(t[1], s.c1)),
              Xor(Look<2>(t[2], s.c2), Look<3>(t[3], s.c3))), k[0]),
      Xor(Xor(Xor(Look<0>(t[0], s.c1), Look<1>(t[1], s.c2)),
              Xor(Look<2>(t[2], s.c3), Look<3>(t[3], s.c0))), k[1]),
      Xor(Xor(Xor(Look<0>(t[0], s.c2), Look<1>(t[1], s.c3)),
              Xor(Look<2>(t[2], s.c0), Look<3>(t[3], s.c1))), k[2]),
      Xor(Xor(Xor(Look<0>(t[0], s.c3), Look<1>(t[1], s.c0)),
              Xor(Look<2>(t[2], s.c1), Look<3>(t[3], s.c2))), k[3]),
  };
}

inline Columns DecryptRound(const Columns& s, const uint8_t* roundKey) {
  const auto& t = kDecrypt;
  const __m64* k = reinterpret_cast<const __m64*>(roundKey);
  return {
      Xor(Xor(Xor(Look<0>(t[0], s.c0), Look<1>(t[1], s.c3)),
              Xor(Look<2>(t[2], s.c2), Look<3>(t[3], s.c1))), k[0]),
      Xor(Xor(Xor(Look<0>(t[0], s.c1), Look<1>(t[1], s.c0)),
              Xor(Look<2>(t[2], s.c3), Look<3>(t[3], s.c2))), k[1]),
      Xor(Xor(Xor(Look<0>(t[0], s.c2), Look<1>(t[1], s.c1)),
              Xor(Look<2>(t[2], s.c0), Look<3>(t[3], s.c3))), k[2]),
      Xor(Xor(Xor(Look<0>(t[0], s.c3), Look<1>(t[1], s.c2)),
              Xor(Look<2>(t[2], s.c1), Look<3>(t[3], s.c0))), k[3]),
  };
}

// Eight output bytes from two output columns a and b, each row j taken from
// the given source columns through the placement table of its byte position.
inline __m64 FinalHalf(const std::array<WideTable, 8>& p, __m64 start, __m64 a0, __m64 a1,
                       __m64 a2, __m64 a3, __m64 b0, __m64 b1, __m64 b2, __m64 b3) {
  // start is eight packed final-round key bytes; each placement table fills only its own byte k,
  // so the eight lookups touch disjoint bytes.
  return Xor(Xor(Xor(start, Xor(Look<0>(p[0], a0), Look<1>(p[1], a1))),
                 Xor(Look<2>(p[2], a2), Look<3>(p[3], a3))),
             Xor(Xor(Look<0>(p[4], b0), Look<1>(p[5], b1)),
                 Xor(Look<2>(p[6], b2), Look<3>(p[7], b3))));
}

inline void Store(uint8_t* block, __m64 low, __m64 high) {
  std::memcpy(block, &low, 8);
  std::memcpy(block + 8, &high, 8);
}

// Round r (1..9) starts at 16 + 32*(r-1): round 1 at 16, round 9 at 272.
inline const uint8_t* RoundKey(const uint8_t* wide, int round) { return wide + 16 + 32 * (round - 1); }

inline void EncryptOne(const uint8_t* wide, uint8_t* block) {
  Columns s = LoadColumns(block, wide);
  s = EncryptRound(s, RoundKey(wide, 1));
  s = EncryptRound(s, RoundKey(wide, 2));
  s = EncryptRound(s, RoundKey(wide, 3));
  s = EncryptRound(s, RoundKey(wide, 4));
  s = EncryptRound(s, RoundKey(wide, 5));
  s = EncryptRound(s, RoundKey(wide, 6));
  s = EncryptRound(s, RoundKey(wide, 7));
  s = EncryptRound(s, RoundKey(wide, 8));
  s = EncryptRound(s, RoundKey(wide, 9));
  // Output byte 4c+j takes row j of column (c + j) mod 4.
  const auto& p = kEncryptPlace;
  // low is bytes 0..7 (columns 0 and 1), high is bytes 8..15 (columns 2 and 3); byte 6 is column
  // 1, row 2, taken from column 3, which is b2 = s.c3.
  const __m64 low = FinalHalf(p, Load64(wide + kRound10Offset), s.c0, s.c1, s.c2, s.c3, s.c1,
                              s.c2, s.c3, s.c0);
  const __m64 high = FinalHalf(p, Load64(wide + kRound10Offset + 8), s.c2, s.c3, s.c0, s.c1,
                               s.c3, s.c0, s.c1, s.c2);
  Store(block, low, high);
}

inline void DecryptOne(const uint8_t* wide, uint8_t* block) {
  // Decryption starts from the round 10 key at offset 304 and ends with round 0 at offset 0.
  Columns s = LoadColumns(block, wide + kRound10Offset);
  s = DecryptRound(s, RoundKey(wide, 9));
  s = DecryptRound(s, RoundKey(wide, 8));
  s = DecryptRound(s, RoundKey(wide, 7));
  s = DecryptRound(s, RoundKey(wide, 6));
  s = DecryptRound(s, RoundKey(wide, 5));
  s = DecryptRound(s, RoundKey(wide, 4));
  s = DecryptRound(s, RoundKey(wide, 3));
  s = DecryptRound(s, RoundKey(wide, 2));
  s = DecryptRound(s, RoundKey(wide, 1));
  // Output byte 4c+j takes row j of column (c - j) mod 4.
  const auto& p = kDecryptPlace;
  // Byte 5 is column 1, row 1, taken from column 0, which is b1 = s.c0.
  const __m64 low = FinalHalf(p, Load64(wide), s.c0, s.c3, s.c2, s.c1, s.c1, s.c0, s.c3, s.c2);
  const __m64 high =
      FinalHalf(p, Load64(wide + 8), s.c2, s.c1, s.c0, s.c3, s.c3, s.c2, s.c1, s.c0);
  Store(block, low, high);
}

}  // namespace

// wideKeys must have the layout WidenRoundKeys builds from the schedule now in force; blocks are
// transformed in place, one at a time.
void EncryptBlocks(const uint8_t* wideKeys, uint8_t* data, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) EncryptOne(wideKeys, data + 16 * i);
  _mm_empty();  // leave the x87 registers usable for floating point
}

void DecryptBlocks(const uint8_t* wideKeys, uint8_t* data, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) DecryptOne(wideKeys, data + 16 * i);
  _mm_empty();
}

}  // namespace lw::simd
#endif
