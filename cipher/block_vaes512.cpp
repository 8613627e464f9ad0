// VAES on 512-bit registers: every instruction carries four blocks, and eight
// registers (32 blocks) go through each round together. The last one to
// three blocks go through one register under a mask, so nothing past the
// data is read or written. Compiled with -mavx512f -mvaes -maes.
#include "block_hardware.h"

#if LW_HAVE_HARDWARE_PATH
#include <immintrin.h>

namespace lw::hw {
namespace {

constexpr int kRounds = 10;
constexpr size_t kLanes = 4;    // blocks per register
constexpr size_t kGroup = 8;    // registers in flight
constexpr unsigned kWordsPerBlock = 4;
constexpr __mmask16 kAllWords = 0xFFFF;

struct Keys {
  __m512i k[kRounds + 1];
};

inline Keys LoadKeys(const uint32_t* roundKeys) {
  Keys keys;
  for (int r = 0; r <= kRounds; ++r) {
    // The zero-masked form: the plain broadcast trips a false warning in GCC 12.
    keys.k[r] = _mm512_maskz_broadcast_i32x4(
        kAllWords, _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 4 * r)));
  }
  return keys;
}

// The round keys must not linger in a stack frame once the blocks are done.
inline void Forget(Keys& keys) {
  volatile __m512i* k = keys.k;
  for (int r = 0; r <= kRounds; ++r) k[r] = _mm512_setzero_si512();
}

inline __m512i EncryptRegister(const Keys& keys, __m512i b) {
  b = _mm512_xor_si512(b, keys.k[0]);
  for (int r = 1; r < kRounds; ++r) b = _mm512_aesenc_epi128(b, keys.k[r]);
  return _mm512_aesenclast_epi128(b, keys.k[kRounds]);
}

inline __m512i DecryptRegister(const Keys& keys, __m512i b) {
  b = _mm512_xor_si512(b, keys.k[kRounds]);
  for (int r = kRounds - 1; r > 0; --r) b = _mm512_aesdec_epi128(b, keys.k[r]);
  return _mm512_aesdeclast_epi128(b, keys.k[0]);
}

template <size_t N>
inline void EncryptGroup(const Keys& keys, uint8_t* data) {
  __m512i* p = reinterpret_cast<__m512i*>(data);
  __m512i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) b[i] = _mm512_xor_si512(_mm512_loadu_si512(p + i), keys.k[0]);
#pragma GCC unroll 9
  for (int r = 1; r < kRounds; ++r) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm512_aesenc_epi128(b[i], keys.k[r]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) {
    _mm512_storeu_si512(p + i, _mm512_aesenclast_epi128(b[i], keys.k[kRounds]));
  }
}

template <size_t N>
inline void DecryptGroup(const Keys& keys, uint8_t* data) {
  __m512i* p = reinterpret_cast<__m512i*>(data);
  __m512i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) {
    b[i] = _mm512_xor_si512(_mm512_loadu_si512(p + i), keys.k[kRounds]);
  }
#pragma GCC unroll 9
  for (int r = kRounds - 1; r > 0; --r) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm512_aesdec_epi128(b[i], keys.k[r]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) {
    _mm512_storeu_si512(p + i, _mm512_aesdeclast_epi128(b[i], keys.k[0]));
  }
}

// Mask of the 32-bit words of the first `blocks` (1..3) blocks of a register.
inline __mmask16 TailMask(size_t blocks) {
  return static_cast<__mmask16>((1u << (kWordsPerBlock * blocks)) - 1);
}

}  // namespace

void EncryptBlocksVaes512(const uint32_t* roundKeys, uint8_t* data, size_t blocks) {
  Keys keys = LoadKeys(roundKeys);
  size_t i = 0;
  for (; i + kGroup * kLanes <= blocks; i += kGroup * kLanes) {
    EncryptGroup<kGroup>(keys, data + 16 * i);
  }
  for (; i + kLanes <= blocks; i += kLanes) EncryptGroup<1>(keys, data + 16 * i);
  if (i < blocks) {
    const __mmask16 mask = TailMask(blocks - i);
    void* p = data + 16 * i;
    _mm512_mask_storeu_epi32(p, mask, EncryptRegister(keys, _mm512_maskz_loadu_epi32(mask, p)));
  }
  Forget(keys);
}

void DecryptBlocksVaes512(const uint32_t* roundKeys, uint8_t* data, size_t blocks) {
  Keys keys = LoadKeys(roundKeys);
  size_t i = 0;
  for (; i + kGroup * kLanes <= blocks; i += kGroup * kLanes) {
    DecryptGroup<kGroup>(keys, data + 16 * i);
  }
  for (; i + kLanes <= blocks; i += kLanes) DecryptGroup<1>(keys, data + 16 * i);
  if (i < blocks) {
    const __mmask16 mask = TailMask(blocks - i);
    void* p = data + 16 * i;
    _mm512_mask_storeu_epi32(p, mask, DecryptRegister(keys, _mm512_maskz_loadu_epi32(mask, p)));
  }
  Forget(keys);
}

}  // namespace lw::hw
#endif
