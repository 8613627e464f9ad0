// The MMX block path: the state lives in four 64-bit registers, one 16-bit
// lane per byte, so a lane is a table index as it stands (no shift, no mask)
// and every lookup moves a whole widened column. Only on x86.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "aes_tables.h"

namespace lw {

// Round keys for this path: round 0 and round 10 as they are, rounds 1..9
// with every byte widened to a 16-bit lane.
constexpr size_t kWideRoundKeyBytes = 320;
extern uint8_t g_roundKeysWide[kWideRoundKeyBytes];

// Rebuilds g_roundKeysWide from the 44 words of g_roundKeys.
void WidenRoundKeys(const uint32_t* roundKeys);

namespace simd {

using WideTable = std::array<uint64_t, 256>;

// Entry x holds the four bytes of the 32-bit table entry in four 16-bit lanes.
constexpr WideTable Widen(const aes::WordTable& t) {
  WideTable w{};
  for (unsigned x = 0; x < 256; ++x) {
    for (unsigned j = 0; j < 4; ++j) w[x] |= uint64_t{(t[x] >> (8 * j)) & 0xFF} << (16 * j);
  }
  return w;
}

// Entry x holds box[x] in byte k, every other byte zero.
constexpr WideTable Place(const std::array<uint8_t, 256>& box, unsigned k) {
  WideTable w{};
  for (unsigned x = 0; x < 256; ++x) w[x] = uint64_t{box[x]} << (8 * k);
  return w;
}

template <size_t... K>
constexpr std::array<WideTable, 8> PlaceAll(const std::array<uint8_t, 256>& box,
                                            std::index_sequence<K...>) {
  return {Place(box, K)...};
}

inline constexpr std::array<WideTable, 4> kEncrypt = {Widen(aes::Te0), Widen(aes::Te1),
                                                      Widen(aes::Te2), Widen(aes::Te3)};
inline constexpr std::array<WideTable, 4> kDecrypt = {Widen(aes::Td0), Widen(aes::Td1),
                                                      Widen(aes::Td2), Widen(aes::Td3)};
inline constexpr std::array<WideTable, 8> kEncryptPlace =
    PlaceAll(aes::S, std::make_index_sequence<8>{});
inline constexpr std::array<WideTable, 8> kDecryptPlace =
    PlaceAll(aes::IS, std::make_index_sequence<8>{});

#if defined(__x86_64__) || defined(__i386__)
#define LW_HAVE_SIMD_PATH 1
// Blocks must be 16-byte aligned.
void EncryptBlocks(const uint8_t* wideKeys, uint8_t* data, size_t blocks);
void DecryptBlocks(const uint8_t* wideKeys, uint8_t* data, size_t blocks);
#else
#define LW_HAVE_SIMD_PATH 0
#endif

}  // namespace simd
}  // namespace lw
