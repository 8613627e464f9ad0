// The portable block path: AES rounds on 32-bit columns with four lookup
// tables per direction. The state stays in four local words (registers) for
// all rounds; the rounds are written out so that no loop or branch runs
// inside a block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "aes_tables.h"

namespace lw::plain {

static_assert(std::endian::native == std::endian::little,
              "columns are read as little-endian words");

// memcpy reads the four bytes from p at any alignment without breaking aliasing rules; on this
// little-endian host, block byte 4c+j becomes byte j of column c.
inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
inline void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }
// n runs 0..3 and picks row n of a column, e.g. Byte(0x44332211, 2) = 0x33.
inline uint32_t Byte(uint32_t w, unsigned n) { return (w >> (8 * n)) & 0xFF; }

// c0..c3 are the state columns 0..3; byte j of each word is row j.
struct State {
  uint32_t c0, c1, c2, c3;
};

// Output column c takes row j from column (c + j) mod 4.
inline State EncryptRound(const State& s, const uint32_t* rk) {
  using namespace aes;
  // Te_j is indexed only by a row-j byte, so the ShiftRows offset lives entirely in which column
  // supplies each index: column 0 takes row 1 from c1, row 2 from c2 and row 3 from c3.
  return {Te0[Byte(s.c0, 0)] ^ Te1[Byte(s.c1, 1)] ^ Te2[Byte(s.c2, 2)] ^ Te3[Byte(s.c3, 3)] ^ rk[0],
          Te0[Byte(s.c1, 0)] ^ Te1[Byte(s.c2, 1)] ^ Te2[Byte(s.c3, 2)] ^ Te3[Byte(s.c0, 3)] ^ rk[1],
          Te0[Byte(s.c2, 0)] ^ Te1[Byte(s.c3, 1)] ^ Te2[Byte(s.c0, 2)] ^ Te3[Byte(s.c1, 3)] ^ rk[2],
          Te0[Byte(s.c3, 0)] ^ Te1[Byte(s.c0, 1)] ^ Te2[Byte(s.c1, 2)] ^ Te3[Byte(s.c2, 3)] ^ rk[3]};
}

// Output column c takes row j from column (c - j) mod 4.
inline State DecryptRound(const State& s, const uint32_t* rk) {
  using namespace aes;
  // Mirror of EncryptRound: column 0 takes row 1 from c3 and row 3 from c1. rk must come from
  // ExpandDecryptKey, whose rounds 1..9 already carry InvMixColumns, because the key is XORed
  // after the Td lookups.
  return {Td0[Byte(s.c0, 0)] ^ Td1[Byte(s.c3, 1)] ^ Td2[Byte(s.c2, 2)] ^ Td3[Byte(s.c1, 3)] ^ rk[0],
          Td0[Byte(s.c1, 0)] ^ Td1[Byte(s.c0, 1)] ^ Td2[Byte(s.c3, 2)] ^ Td3[Byte(s.c2, 3)] ^ rk[1],
          Td0[Byte(s.c2, 0)] ^ Td1[Byte(s.c1, 1)] ^ Td2[Byte(s.c0, 2)] ^ Td3[Byte(s.c3, 3)] ^ rk[2],
          Td0[Byte(s.c3, 0)] ^ Td1[Byte(s.c2, 1)] ^ Td2[Byte(s.c1, 2)] ^ Td3[Byte(s.c0, 3)] ^ rk[3]};
}

// Builds one last-round column with no MixColumns: row j comes from the j-th argument through box,
// and the caller supplies the arguments in the shifted column order.
inline uint32_t SubColumn(const std::array<uint8_t, 256>& box, uint32_t a, uint32_t b, uint32_t c,
                          uint32_t d) {
  return uint32_t{box[Byte(a, 0)]} | (uint32_t{box[Byte(b, 1)]} << 8) |
         (uint32_t{box[Byte(c, 2)]} << 16) | (uint32_t{box[Byte(d, 3)]} << 24);
}

// rk holds 44 words, four per round for rounds 0..10; block is 16 bytes at any alignment,
// transformed in place.
inline void EncryptBlock(const uint32_t* rk, uint8_t* block) {
  // Round 0 is key addition alone.
  State s{LoadWord(block) ^ rk[0], LoadWord(block + 4) ^ rk[1], LoadWord(block + 8) ^ rk[2],
          LoadWord(block + 12) ^ rk[3]};
  s = EncryptRound(s, rk + 4);
  s = EncryptRound(s, rk + 8);
  s = EncryptRound(s, rk + 12);
  s = EncryptRound(s, rk + 16);
  s = EncryptRound(s, rk + 20);
  s = EncryptRound(s, rk + 24);
  s = EncryptRound(s, rk + 28);
  s = EncryptRound(s, rk + 32);
  s = EncryptRound(s, rk + 36);
  // The last round skips MixColumns; the column order (c, c+1, c+2, c+3) is the same shift that
  // EncryptRound uses.
  StoreWord(block, SubColumn(aes::S, s.c0, s.c1, s.c2, s.c3) ^ rk[40]);
  StoreWord(block + 4, SubColumn(aes::S, s.c1, s.c2, s.c3, s.c0) ^ rk[41]);
  StoreWord(block + 8, SubColumn(aes::S, s.c2, s.c3, s.c0, s.c1) ^ rk[42]);
  StoreWord(block + 12, SubColumn(aes::S, s.c3, s.c0, s.c1, s.c2) ^ rk[43]);
}

inline void DecryptBlock(const uint32_t* rk, uint8_t* block) {
  // Decryption walks the schedule backwards, starting with words 40..43.
  State s{LoadWord(block) ^ rk[40], LoadWord(block + 4) ^ rk[41], LoadWord(block + 8) ^ rk[42],
          LoadWord(block + 12) ^ rk[43]};
  s = DecryptRound(s, rk + 36);
  s = DecryptRound(s, rk + 32);
  s = DecryptRound(s, rk + 28);
  s = DecryptRound(s, rk + 24);
  s = DecryptRound(s, rk + 20);
  s = DecryptRound(s, rk + 16);
  s = DecryptRound(s, rk + 12);
  s = DecryptRound(s, rk + 8);
  s = DecryptRound(s, rk + 4);
  // The order (c, c-1, c-2, c-3) undoes the shift; the closing key words 0..3 are never altered by
  // ExpandDecryptKey, which rewrites only words 4..39.
  StoreWord(block, SubColumn(aes::IS, s.c0, s.c3, s.c2, s.c1) ^ rk[0]);
  StoreWord(block + 4, SubColumn(aes::IS, s.c1, s.c0, s.c3, s.c2) ^ rk[1]);
  StoreWord(block + 8, SubColumn(aes::IS, s.c2, s.c1, s.c0, s.c3) ^ rk[2]);
  StoreWord(block + 12, SubColumn(aes::IS, s.c3, s.c2, s.c1, s.c0) ^ rk[3]);
}

inline void EncryptBlocks(const uint32_t* rk, uint8_t* data, size_t blocks) {
  // Each block is transformed independently under the same keys, with no chaining; blocks = 0
  // leaves data untouched.
  for (size_t i = 0; i < blocks; ++i) EncryptBlock(rk, data + 16 * i);
}

inline void DecryptBlocks(const uint32_t* rk, uint8_t* data, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) DecryptBlock(rk, data + 16 * i);
}

}  // namespace lw::plain
