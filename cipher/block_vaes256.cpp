// VAES on 256-bit registers: every instruction carries two blocks, and eight
// registers (sixteen blocks) go through each round together. A last odd
// block takes the 128-bit instruction. Compiled with -mavx2 -mvaes -maes
// (no AVX-512: processors with VAES but without AVX-512 run this file).
#include "block_hardware.h"

#if LW_HAVE_HARDWARE_PATH
#include <immintrin.h>

namespace lw::hw {
namespace {

// Ten rounds, so eleven 128-bit round keys.
constexpr int kRounds = 10;
constexpr size_t kLanes = 2;    // blocks per register
constexpr size_t kGroup = 8;    // registers in flight

struct Keys {
  __m256i k[kRounds + 1];
};

// Each 128-bit round key is copied into both halves, so both blocks of a register see the same
// key.
inline Keys LoadKeys(const uint32_t* roundKeys) {
  Keys keys;
  for (int r = 0; r <= kRounds; ++r) {
    keys.k[r] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 4 * r)));
  }
  return keys;
}

// The round keys must not linger in a stack frame once the blocks are done.
inline void Forget(Keys& keys) {
  // Writing through a volatile pointer keeps the compiler from dropping these stores as dead
  // before keys goes out of scope.
  volatile __m256i* k = keys.k;
  for (int r = 0; r <= kRounds; ++r) k[r] = _mm256_setzero_si256();
}

template <size_t N>
inline void EncryptGroup(const Keys& keys, uint8_t* data) {
  __m256i* p = reinterpret_cast<__m256i*>(data);
  __m256i b[N];
#pragma GCC unroll 8
  // The N registers are independent, so within a round their AES instructions do not wait on one
  // another.
  for (size_t i = 0; i < N; ++i) b[i] = _mm256_xor_si256(_mm256_loadu_si256(p + i), keys.k[0]);
#pragma GCC unroll 9
  for (int r = 1; r < kRounds; ++r) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm256_aesenc_epi128(b[i], keys.k[r]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) {
    _mm256_storeu_si256(p + i, _mm256_aesenclast_epi128(b[i], keys.k[kRounds]));
  }
}

template <size_t N>
inline void DecryptGroup(const Keys& keys, uint8_t* data) {
  __m256i* p = reinterpret_cast<__m256i*>(data);
  __m256i b[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) {
    b[i] = _mm256_xor_si256(_mm256_loadu_si256(p + i), keys.k[kRounds]);
  }
#pragma GCC unroll 9
  // aesdec takes the keys as given, so roundKeys must be the decryption schedule with
  // InvMixColumns already applied to words 4..39.
  for (int r = kRounds - 1; r > 0; --r) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) b[i] = _mm256_aesdec_epi128(b[i], keys.k[r]);
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) {
    _mm256_storeu_si256(p + i, _mm256_aesdeclast_epi128(b[i], keys.k[0]));
  }
}

inline void EncryptOne(const Keys& keys, uint8_t* data) {
  __m128i* p = reinterpret_cast<__m128i*>(data);
  // The low half holds the same round key as the high half.
  __m128i b = _mm_xor_si128(_mm_loadu_si128(p), _mm256_castsi256_si128(keys.k[0]));
  for (int r = 1; r < kRounds; ++r) b = _mm_aesenc_si128(b, _mm256_castsi256_si128(keys.k[r]));
  _mm_storeu_si128(p, _mm_aesenclast_si128(b, _mm256_castsi256_si128(keys.k[kRounds])));
}

inline void DecryptOne(const Keys& keys, uint8_t* data) {
  __m128i* p = reinterpret_cast<__m128i*>(data);
  __m128i b = _mm_xor_si128(_mm_loadu_si128(p), _mm256_castsi256_si128(keys.k[kRounds]));
  for (int r = kRounds - 1; r > 0; --r) {
    b = _mm_aesdec_si128(b, _mm256_castsi256_si128(keys.k[r]));
  }
  _mm_storeu_si128(p, _mm_aesdeclast_si128(b, _mm256_castsi256_si128(keys.k[0])));
}

}  // namespace

void EncryptBlocksVaes256(const uint32_t* roundKeys, uint8_t* data, size_t blocks) {
  Keys keys = LoadKeys(roundKeys);
  size_t i = 0;
  // For blocks = 37: the 16-block loop runs at i = 0 and 16, the pair loop at i = 32 and 34, and
  // block 36 goes through EncryptOne.
  for (; i + kGroup * kLanes <= blocks; i += kGroup * kLanes) {
    EncryptGroup<kGroup>(keys, data + 16 * i);
  }
  for (; i + kLanes <= blocks; i += kLanes) EncryptGroup<1>(keys, data + 16 * i);
  if (i < blocks) EncryptOne(keys, data + 16 * i);
  // Runs on every path, including blocks = 0.
  Forget(keys);
}

void DecryptBlocksVaes256(const uint32_t* roundKeys, uint8_t* data, size_t blocks) {
  Keys keys = LoadKeys(roundKeys);
  size_t i = 0;
  for (; i + kGroup * kLanes <= blocks; i += kGroup * kLanes) {
    DecryptGroup<kGroup>(keys, data + 16 * i);
  }
  for (; i + kLanes <= blocks; i += kLanes) DecryptGroup<1>(keys, data + 16 * i);
  if (i < blocks) DecryptOne(keys, data + 16 * i);
  Forget(keys);
}

}  // namespace lw::hw
#endif
