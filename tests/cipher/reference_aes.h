// OpenSSL's AES-128-ECB as an independent reference, plus 16-byte aligned
// storage for the block paths that need it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>

#include "tests/support/files.h"

namespace lw::test {

// ECB without padding; data must be a whole number of blocks.
inline Bytes ReferenceEcb(bool encrypt, const Bytes& key, const Bytes& data) {
  // Only a 16-byte key and whole 16-byte blocks are accepted; an empty input is allowed and gives
  // an empty result.
  if (key.size() != 16 || data.size() % 16 != 0) throw std::invalid_argument("bad ECB input");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  // EVP may write up to one block more than it is given per call, so the output has that room; the
  // resize at the end trims it.
  Bytes out(data.size() + 16);
  int produced = 0;
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr,
                                encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    throw std::runtime_error("EVP init failed");
  }
  // EVP takes int lengths; feed large inputs in pieces.
  constexpr size_t kPiece = 1 << 24;
  size_t total = 0;
  for (size_t at = 0; at < data.size(); at += kPiece) {
    // Pieces of 2^24 bytes fit in int and are a multiple of 16, so each piece is whole blocks and
    // padding-free ECB produces exactly n bytes.
    const int n = static_cast<int>(std::min(kPiece, data.size() - at));
    if (EVP_CipherUpdate(ctx.get(), out.data() + total, &produced, data.data() + at, n) != 1) {
      throw std::runtime_error("EVP update failed");
    }
    total += static_cast<size_t>(produced);
  }
  // With padding off and whole-block input, the final call adds no bytes.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &produced) != 1) {
    throw std::runtime_error("EVP final failed");
  }
  out.resize(total + static_cast<size_t>(produced));
  return out;
}

// Owns 16-byte aligned heap storage freed with std::free, copied from or back into Bytes.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(size_t size)
      : m_size(size),
        m_data(static_cast<uint8_t*>(std::aligned_alloc(16, RoundUp(size))), &std::free) {
    if (!m_data) throw std::bad_alloc();
  }
  explicit AlignedBuffer(const Bytes& bytes) : AlignedBuffer(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), m_data.get());
  }
  uint8_t* data() { return m_data.get(); }
  size_t size() const { return m_size; }
  Bytes ToBytes() const { return Bytes(m_data.get(), m_data.get() + m_size); }

 private:
  // std::aligned_alloc wants a size that is a multiple of the alignment: 17 rounds to 32, and 0
  // becomes 16 so no zero-sized request is made.
  static size_t RoundUp(size_t n) { return n == 0 ? 16 : (n + 15) / 16 * 16; }
  // Holds the requested size, not the rounded one, so size() and ToBytes() never expose the
  // padding bytes.
  size_t m_size;
  std::unique_ptr<uint8_t, decltype(&std::free)> m_data;
};

}  // namespace lw::test
