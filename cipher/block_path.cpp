/*
 * Picks the block transform once per process and routes every block call to it. Choice combines
 * the environment variable with the processor flags through ChooseBlockPath and keeps the result
 * in a function-local static. EncryptBlocks and DecryptBlocks then dispatch to the widest hardware
 * back end, to the SIMD code, or to the table code. Refusal texts for forced paths come from the
 * same cached choice.
 */
#include "block_path.h"

#include <cstdlib>
#include <cstring>

#include "block_hardware.h"
#include "block_plain.h"
#include "block_simd.h"
#include "cipher_core.h"
#include "cpu_probe.h"

namespace lw {

namespace {

struct PathNameEntry {
  const char* name;
  BlockPath path;
};
// Matched exactly with strcmp, so "Hardware" or " simd" counts as an unknown value.
constexpr PathNameEntry kForcedNames[] = {
    {"plain", BlockPath::Plain}, {"simd", BlockPath::Simd}, {"hardware", BlockPath::Hardware}};

const BlockPathChoice& Choice() {
  // The variable and the g_ flags are read once, on the first call. Later changes are ignored, so
  // the processor examination must have run before any caller first asks.
  static const BlockPathChoice choice =
      ChooseBlockPath(std::getenv(kBlockPathVariable), CurrentPathSupport());
  return choice;
}

}  // namespace

PathSupport CurrentPathSupport() {
  PathSupport support;
  support.simd = BlockPathAvailable(BlockPath::Simd);
  // The SIMD path is picked automatically only when the vendor flag is exactly 1. A forced "simd"
  // needs only support.simd.
  support.simdPreferred = support.simd && g_simdVendorOk.load() == 1;
  support.hardware = BlockPathAvailable(BlockPath::Hardware);
  return support;
}

BlockPathChoice ChooseBlockPath(const char* forced, const PathSupport& support) {
  BlockPathChoice choice;
  // Best first. The "Auth" vendor rule concerns the MMX path only.
  choice.path = support.hardware        ? BlockPath::Hardware
                : support.simdPreferred ? BlockPath::Simd
                                        : BlockPath::Plain;
  // An empty value counts as unset.
  if (forced == nullptr || *forced == '\0') return choice;
  for (const PathNameEntry& entry : kForcedNames) {
    if (std::strcmp(forced, entry.name) != 0) continue;
    choice.path = entry.path;
    // A forced path is kept even when unavailable. For example, "hardware" without
    // support.hardware gives path Hardware with a refusal, not a fallback.
    const bool available = entry.path == BlockPath::Plain ||
                           (entry.path == BlockPath::Simd && support.simd) ||
                           (entry.path == BlockPath::Hardware && support.hardware);
    if (!available) {
      choice.refusal = std::string("Процессор не поддерживает путь шифрования «") + entry.name +
                       "», заданный переменной " + kBlockPathVariable + ".";
    }
    return choice;
  }
  // An unknown value keeps the ladder's pick but still carries a refusal, so runs refuse anyway.
  choice.refusal = std::string("Неизвестное значение переменной ") + kBlockPathVariable + ": «" +
                   forced + "». Допустимые значения: plain, simd, hardware.";
  return choice;
}

BlockPath ActiveBlockPath() { return Choice().path; }

const char* BlockPathRefusal() {
  const BlockPathChoice& choice = Choice();
  return choice.refusal.empty() ? nullptr : choice.refusal.c_str();
}

const char* BlockPathRefusalFor(BlockPath path) {
  // For the active path, the choice's refusal wins even when the path itself is available, which
  // covers an unknown variable value.
  if (path == ActiveBlockPath() && BlockPathRefusal() != nullptr) return BlockPathRefusal();
  // Plain is always available, so its switch case is never reached with a refusal.
  if (BlockPathAvailable(path)) return nullptr;
  switch (path) {
    case BlockPath::Plain:
      break;
    case BlockPath::Simd:
      return "Процессор не поддерживает путь шифрования «simd».";
    case BlockPath::Hardware:
      return "Процессор не поддерживает путь шифрования «hardware».";
  }
  return nullptr;
}

bool BlockPathAvailable(BlockPath path) {
  switch (path) {
    case BlockPath::Plain:
      return true;
    case BlockPath::Simd:
      // Needs both the compile-time SIMD code and the runtime SSE2 flag.
      return LW_HAVE_SIMD_PATH && g_sse2Usable.load() == 1;
    case BlockPath::Hardware:
      // Available as soon as AES-NI is usable. The VAES back ends below also require AES-NI.
      return HardwareBackEndAvailable(HardwareBackEnd::Aesni);
  }
  return false;
}

const char* BlockPathName(BlockPath path) {
  switch (path) {
    case BlockPath::Plain:
      return "plain";
    case BlockPath::Simd:
      return "simd";
    case BlockPath::Hardware:
      // Names the back end actually in use, not one given by the caller.
      switch (ActiveHardwareBackEnd()) {
        case HardwareBackEnd::Aesni:
          return "hardware (AES-NI)";
        case HardwareBackEnd::Vaes256:
          return "hardware (VAES-256)";
        case HardwareBackEnd::Vaes512:
          return "hardware (VAES-512)";
        case HardwareBackEnd::None:
          break;
      }
      return "hardware";
  }
  return "?";
}

bool HardwareBackEndAvailable(HardwareBackEnd backEnd) {
  if (!LW_HAVE_HARDWARE_PATH) return false;
  switch (backEnd) {
    case HardwareBackEnd::None:
      return false;
    case HardwareBackEnd::Aesni:
      return g_aesniUsable.load() == 1;
    case HardwareBackEnd::Vaes256:
      return g_aesniUsable.load() == 1 && g_vaes256Usable.load() == 1;
    case HardwareBackEnd::Vaes512:
      return g_aesniUsable.load() == 1 && g_vaes512Usable.load() == 1;
  }
  return false;
}

HardwareBackEnd ActiveHardwareBackEnd() {
  // Fixed on the first call, widest first. For example, AES-NI and VAES-256 usable but not
  // VAES-512 gives Vaes256.
  static const HardwareBackEnd chosen =
      HardwareBackEndAvailable(HardwareBackEnd::Vaes512)   ? HardwareBackEnd::Vaes512
      : HardwareBackEndAvailable(HardwareBackEnd::Vaes256) ? HardwareBackEnd::Vaes256
      : HardwareBackEndAvailable(HardwareBackEnd::Aesni)   ? HardwareBackEnd::Aesni
                                                           : HardwareBackEnd::None;
  return chosen;
}

const char* HardwareBackEndName(HardwareBackEnd backEnd) {
  switch (backEnd) {
    case HardwareBackEnd::Aesni:
      return "AES-NI";
    case HardwareBackEnd::Vaes256:
      return "VAES-256";
    case HardwareBackEnd::Vaes512:
      return "VAES-512";
    case HardwareBackEnd::None:
      break;
  }
  return "none";
}

void EncryptBlocksHardware(HardwareBackEnd backEnd, uint8_t* data, size_t blocks) {
#if LW_HAVE_HARDWARE_PATH
  switch (backEnd) {
    case HardwareBackEnd::Aesni:
      return hw::EncryptBlocksAesni(g_roundKeys, data, blocks);
    case HardwareBackEnd::Vaes256:
      return hw::EncryptBlocksVaes256(g_roundKeys, data, blocks);
    case HardwareBackEnd::Vaes512:
      return hw::EncryptBlocksVaes512(g_roundKeys, data, blocks);
    case HardwareBackEnd::None:
      break;
  }
#endif
  // Never reached through the runs, which refuse an unavailable path; the
  // tables give the same bytes.
  (void)backEnd;
  // Reached for None or when no hardware code is compiled in. The tables then do the work with the
  // same schedule.
  plain::EncryptBlocks(g_roundKeys, data, blocks);
}

void DecryptBlocksHardware(HardwareBackEnd backEnd, uint8_t* data, size_t blocks) {
#if LW_HAVE_HARDWARE_PATH
  switch (backEnd) {
    case HardwareBackEnd::Aesni:
      return hw::DecryptBlocksAesni(g_roundKeys, data, blocks);
    case HardwareBackEnd::Vaes256:
      return hw::DecryptBlocksVaes256(g_roundKeys, data, blocks);
    case HardwareBackEnd::Vaes512:
      return hw::DecryptBlocksVaes512(g_roundKeys, data, blocks);
    case HardwareBackEnd::None:
      break;
  }
#endif
  (void)backEnd;
  plain::DecryptBlocks(g_roundKeys, data, blocks);
}

void EncryptBlocks(BlockPath path, uint8_t* data, size_t blocks) {
  switch (path) {
    case BlockPath::Hardware:
      return EncryptBlocksHardware(ActiveHardwareBackEnd(), data, blocks);
    case BlockPath::Simd:
#if LW_HAVE_SIMD_PATH
      return simd::EncryptBlocks(g_roundKeysWide, data, blocks);
#else
      // Without compiled SIMD code, Simd falls through to the table code.
      [[fallthrough]];
#endif
    case BlockPath::Plain:
      break;
  }
  plain::EncryptBlocks(g_roundKeys, data, blocks);
}

void DecryptBlocks(BlockPath path, uint8_t* data, size_t blocks) {
  switch (path) {
    case BlockPath::Hardware:
      return DecryptBlocksHardware(ActiveHardwareBackEnd(), data, blocks);
    case BlockPath::Simd:
#if LW_HAVE_SIMD_PATH
      return simd::DecryptBlocks(g_roundKeysWide, data, blocks);
#else
      [[fallthrough]];
#endif
    case BlockPath::Plain:
      break;
  }
  plain::DecryptBlocks(g_roundKeys, data, blocks);
}

}  // namespace lw
