#include "block_path.h"

#include "block_plain.h"
#include "block_simd.h"
#include "cipher_core.h"
#include "cpu_probe.h"

namespace lw {

bool BlockPathAvailable(BlockPath path) {
  switch (path) {
    case BlockPath::Plain:
      return true;
    case BlockPath::Simd:
      return LW_HAVE_SIMD_PATH && g_sse2Usable.load() == 1;
  }
  return false;
}

BlockPath ActiveBlockPath() {
  // Best first. The MMX path is slower than the tables on "Auth" processors.
  static const BlockPath chosen =
      g_simdVendorOk.load() == 1 && g_sse2Usable.load() == 1 && BlockPathAvailable(BlockPath::Simd)
          ? BlockPath::Simd
          : BlockPath::Plain;
  return chosen;
}

const char* BlockPathName(BlockPath path) {
  switch (path) {
    case BlockPath::Plain:
      return "plain";
    case BlockPath::Simd:
      return "simd";
  }
  return "?";
}

void EncryptBlocks(BlockPath path, uint8_t* data, size_t blocks) {
#if LW_HAVE_SIMD_PATH
  if (path == BlockPath::Simd) return simd::EncryptBlocks(g_roundKeysWide, data, blocks);
#endif
  (void)path;
  plain::EncryptBlocks(g_roundKeys, data, blocks);
}

void DecryptBlocks(BlockPath path, uint8_t* data, size_t blocks) {
#if LW_HAVE_SIMD_PATH
  if (path == BlockPath::Simd) return simd::DecryptBlocks(g_roundKeysWide, data, blocks);
#endif
  (void)path;
  plain::DecryptBlocks(g_roundKeys, data, blocks);
}

}  // namespace lw
