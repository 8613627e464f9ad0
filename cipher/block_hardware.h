// The hardware block path: the processor's AES instructions, one back end per
// register width. Each back end lives in its own source file compiled with the
// instruction-set flags it needs, so the rest of the program still runs on
// any x86-64. Those files include nothing but this header and the intrinsics
// (no inline code from other headers), so no function compiled for a newer
// processor can be shared with, and picked by, code meant for an older one.
//
// All back ends read the 44 words of g_roundKeys as they stand: the bytes of
// round r are exactly the round key the instructions expect, and the
// decryption schedule is already the equivalent inverse cipher form that the
// decryption instruction needs. Blocks need no particular alignment.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define LW_HAVE_HARDWARE_PATH 1
#else
#define LW_HAVE_HARDWARE_PATH 0
#endif

namespace lw::hw {

#if LW_HAVE_HARDWARE_PATH
// 128-bit AES-NI, eight blocks in flight.
void EncryptBlocksAesni(const uint32_t* roundKeys, uint8_t* data, size_t blocks);
void DecryptBlocksAesni(const uint32_t* roundKeys, uint8_t* data, size_t blocks);
// VAES on 256-bit registers (AVX2), two blocks per instruction.
void EncryptBlocksVaes256(const uint32_t* roundKeys, uint8_t* data, size_t blocks);
void DecryptBlocksVaes256(const uint32_t* roundKeys, uint8_t* data, size_t blocks);
// VAES on 512-bit registers (AVX-512F), four blocks per instruction.
void EncryptBlocksVaes512(const uint32_t* roundKeys, uint8_t* data, size_t blocks);
void DecryptBlocksVaes512(const uint32_t* roundKeys, uint8_t* data, size_t blocks);
#endif

}  // namespace lw::hw
