#include "cipher_core.h"

#include <cstring>

#include "aes_tables.h"
#include "block_plain.h"
#include "block_simd.h"
#include "cpu_probe.h"
#include "secure_wipe.h"

namespace lw {

uint32_t g_roundKeys[kRoundKeyWords];

// Construction order matters: the channels first, then the engine, whose
// constructor examines the processor once for the whole process.
CFileChannel g_resultChannel;
CFileChannel g_sourceChannel;
CCipherCore g_cipherCore;

namespace {

uint32_t SubWord(uint32_t w) {
  return aes::Pack(aes::S[w & 0xFF], aes::S[(w >> 8) & 0xFF], aes::S[(w >> 16) & 0xFF],
                   aes::S[w >> 24]);
}

void ExpandSchedule(const uint8_t key[16], uint32_t* w) {
  std::memcpy(w, key, 16);
  for (size_t i = 4; i < kRoundKeyWords; ++i) {
    uint32_t t = w[i - 1];
    if (i % 4 == 0) t = SubWord(aes::RotateLeft32(t, 24)) ^ aes::Rcon[i / 4];
    w[i] = w[i - 4] ^ t;
  }
}

// The wide keys mirror g_roundKeys whenever the MMX path can run, chosen or
// forced; the other paths read g_roundKeys as it is.
void MirrorWideKeys() {
  if (BlockPathAvailable(BlockPath::Simd)) WidenRoundKeys(g_roundKeys);
}

}  // namespace

CCipherCore::CCipherCore() : m_roundKeys(g_roundKeys), m_header{} {
  DetectSimdSupport();
  // Fix the block path now, before any other thread exists.
  ActiveBlockPath();
}

void CCipherCore::ExpandEncryptKey(const uint8_t key[16]) {
  ExpandSchedule(key, m_roundKeys);
  MirrorWideKeys();
}

void CCipherCore::ExpandDecryptKey(const uint8_t key[16]) {
  ExpandSchedule(key, m_roundKeys);
  // Equivalent inverse cipher: InvMixColumns on the words of rounds 1..9.
  for (size_t i = 4; i < 40; ++i) {
    const uint32_t w = m_roundKeys[i];
    m_roundKeys[i] = aes::Td0[aes::S[w & 0xFF]] ^ aes::Td1[aes::S[(w >> 8) & 0xFF]] ^
                     aes::Td2[aes::S[(w >> 16) & 0xFF]] ^ aes::Td3[aes::S[w >> 24]];
  }
  MirrorWideKeys();
}

void CCipherCore::WipeKeys() {
  SecureWipe(g_roundKeys, sizeof g_roundKeys);
  SecureWipe(g_roundKeysWide, sizeof g_roundKeysWide);
}

void CCipherCore::EncryptBlock(uint8_t* block) { plain::EncryptBlock(m_roundKeys, block); }
void CCipherCore::DecryptBlock(uint8_t* block) { plain::DecryptBlock(m_roundKeys, block); }
void CCipherCore::EncryptBlockSimd(uint8_t* block) { lw::EncryptBlocks(BlockPath::Simd, block, 1); }
void CCipherCore::DecryptBlockSimd(uint8_t* block) { lw::DecryptBlocks(BlockPath::Simd, block, 1); }
void CCipherCore::EncryptBlockHardware(uint8_t* block) {
  lw::EncryptBlocks(BlockPath::Hardware, block, 1);
}
void CCipherCore::DecryptBlockHardware(uint8_t* block) {
  lw::DecryptBlocks(BlockPath::Hardware, block, 1);
}

void CCipherCore::SetHeaderBlock(const uint8_t header[16]) { std::memcpy(m_header, header, 16); }

}  // namespace lw
