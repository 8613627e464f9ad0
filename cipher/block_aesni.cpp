// AES-NI on 128-bit registers. Eight independent blocks go through each round
// together so the instruction's latency is hidden behind its neighbours; the
// round keys are loaded once per call. Compiled with -maes only.
#include "block_hardware.h"

#if LW_HAVE_HARDWARE_PATH
#include <immintrin.h>

namespace lw::hw {
namespace {

constexpr int kRounds = 10;
constexpr size_t kGroup = 8;

struct Keys {
  __m128i k[kRounds + 1];
};

inline Keys LoadKeys(const uint32_t* roundKeys) {
  Keys keys;
  for (int r = 0; r <= kRounds; ++r) {
    keys.k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 4 * r));
  }
  return keys;
}

// The round keys must not linger in a stack frame once the blocks are done.
inline void Forget(Keys& keys) {
  volatile __m128i* k = keys.k;
  for (int r = 0; r <= kRounds; ++r) k[r] = _mm_setzero_si128();
}

template <size_t N>
inline void EncryptGroup(const Keys& keys, uint8_t* data) {
  __m128i* p = reinterpret_cast<__m128i*>(data);
  __m128i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) b[i] = _mm_xor_si128(_mm_loadu_si128(p + i), keys.k[0]);
#pragma GCC unroll 9
  for (int r = 1; r < kRounds; ++r) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm_aesenc_si128(b[i], keys.k[r]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) _mm_storeu_si128(p + i, _mm_aesenclast_si128(b[i], keys.k[kRounds]));
}

template <size_t N>
inline void DecryptGroup(const Keys& keys, uint8_t* data) {
  __m128i* p = reinterpret_cast<__m128i*>(data);
  __m128i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) b[i] = _mm_xor_si128(_mm_loadu_si128(p + i), keys.k[kRounds]);
#pragma GCC unroll 9
  for (int r = kRounds - 1; r > 0; --r) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm_aesdec_si128(b[i], keys.k[r]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) _mm_storeu_si128(p + i, _mm_aesdeclast_si128(b[i], keys.k[0]));
}

}  // namespace

void EncryptBlocksAesni(const uint32_t* roundKeys, uint8_t* data, size_t blocks) {
  Keys keys = LoadKeys(roundKeys);
  size_t i = 0;
  for (; i + kGroup <= blocks; i += kGroup) EncryptGroup<kGroup>(keys, data + 16 * i);
  for (; i < blocks; ++i) EncryptGroup<1>(keys, data + 16 * i);
  Forget(keys);
}

void DecryptBlocksAesni(const uint32_t* roundKeys, uint8_t* data, size_t blocks) {
  Keys keys = LoadKeys(roundKeys);
  size_t i = 0;
  for (; i + kGroup <= blocks; i += kGroup) DecryptGroup<kGroup>(keys, data + 16 * i);
  for (; i < blocks; ++i) DecryptGroup<1>(keys, data + 16 * i);
  Forget(keys);
}

}  // namespace lw::hw
#endif
