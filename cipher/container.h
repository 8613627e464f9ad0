// The container's fixed facts: an encrypted 16-byte header whose even bytes
// are a constant (so decryption can recognise a wrong key) and whose odd
// bytes are random, then the source in independently encrypted blocks, the
// last one carrying the pad count.
#pragma once

#include <cstdint>

namespace lw {

// The header check bytes, at offsets 0, 2, ..., 14 of the header plaintext.
inline constexpr uint8_t kHeaderCheckBytes[8] = {'L', 'W', 'L', 'I', 'G', 'H', 'T', '2'};

// Header plaintext from four random words (little-endian) with the check
// bytes written over the even offsets.
inline void BuildHeaderPlaintext(const uint32_t words[4], uint8_t header[16]) {
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) header[4 * w + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  }
  for (int k = 0; k < 8; ++k) header[2 * k] = kHeaderCheckBytes[k];
}

// Size of the container for a source of n bytes.
inline constexpr uint64_t ContainerSize(uint64_t sourceSize) {
  return 16 * (sourceSize / 16) + 32;
}

}  // namespace lw
