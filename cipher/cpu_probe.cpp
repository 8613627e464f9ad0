/*
 * Probes the processor once and publishes what it can run in five atomic byte flags.
 * DetectSimdSupport clears them, reads CPUID leaves 0, 1 and 7 and XCR0, test-runs an SSE and an
 * AES instruction under a SIGILL guard, then hands the gathered facts to DecideSimdFlags and
 * DecideHardwareFlags, which read nothing from the processor themselves. Each hardware level is
 * set only on top of the one before it: AES-NI, then 256-bit VAES, then 512-bit VAES. On a non-x86
 * build every flag stays zero.
 */
#include "cpu_probe.h"

#include <csetjmp>
#include <csignal>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define LW_X86 1
#endif

namespace lw {

std::atomic<uint8_t> g_simdVendorOk{0};
std::atomic<uint8_t> g_sse2Usable{0};
std::atomic<uint8_t> g_aesniUsable{0};
std::atomic<uint8_t> g_vaes256Usable{0};
std::atomic<uint8_t> g_vaes512Usable{0};

namespace {

constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kEcxAes = 1u << 25;
constexpr uint32_t kEcxOsxsave = 1u << 27;
constexpr uint32_t kEcxAvx = 1u << 28;
constexpr uint32_t kLeaf7EbxAvx2 = 1u << 5;
constexpr uint32_t kLeaf7EbxAvx512f = 1u << 16;
constexpr uint32_t kLeaf7EcxVaes = 1u << 9;
// XCR0: the register state the operating system saves on a task switch.
constexpr uint64_t kXcr0Ymm = 0x6;   // XMM and the upper halves of YMM
constexpr uint64_t kXcr0Zmm = 0xE6;  // the above, opmasks, upper ZMM halves, ZMM16..31

sigjmp_buf g_guardJump;

void OnGuardedFault(int) { siglongjmp(g_guardJump, 1); }

#if LW_X86
void ClearXmmRegister() { __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0"); }
void RunAesRound() { __asm__ volatile("aesenc %%xmm0, %%xmm0" ::: "xmm0"); }
uint64_t ReadXcr0() {
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t{high} << 32) | low;
}
#endif

}  // namespace

// Returns true only if probe ran to completion; an illegal instruction jumps back through the
// handler and leaves ran false. The previous SIGILL action is put back either way, and failing to
// install the guard counts as not run.
bool RunGuarded(void (*probe)()) {
  struct sigaction guard {};
  struct sigaction previous {};
  guard.sa_handler = OnGuardedFault;
  sigemptyset(&guard.sa_mask);
  if (sigaction(SIGILL, &guard, &previous) != 0) return false;
  bool ran = false;
  // The nonzero savemask makes siglongjmp restore the signal mask, so SIGILL, blocked while its
  // handler runs, is unblocked again after the jump.
  if (sigsetjmp(g_guardJump, 1) == 0) {
    probe();
    ran = true;
  }
  sigaction(SIGILL, &previous, nullptr);
  return ran;
}

bool Cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) {
#if LW_X86
  // The high bit of leaf picks the basic or the extended range; a leaf above that range's maximum
  // is refused instead of being read.
  const uint32_t maximum = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (maximum == 0 || leaf > maximum) return false;
  __cpuid_count(leaf, subleaf, out.eax, out.ebx, out.ecx, out.edx);
  return true;
#else
  (void)leaf;
  (void)subleaf;
  out = {};
  return false;
#endif
}

SimdFlags DecideSimdFlags(bool hasCpuid, const char vendorFirstFour[4], uint32_t leaf1Edx,
                          bool sseExecutes) {
  SimdFlags flags;
  if (!hasCpuid) return flags;
  // vendorOk is 1 unless the first four vendor bytes (from EBX of leaf 0) are "Auth".
  flags.vendorOk = std::memcmp(vendorFirstFour, "Auth", 4) != 0 ? 1 : 0;
  flags.sse2Usable = (leaf1Edx & kEdxSse2) != 0 && sseExecutes ? 1 : 0;
  return flags;
}

HardwareFlags DecideHardwareFlags(const HardwareFacts& facts) {
  HardwareFlags flags;
  // AES-NI needs usable SSE, the CPUID AES bit and a trial AES round that ran; without any one of
  // them every flag stays 0.
  if (!facts.sseUsable || (facts.leaf1Ecx & kEcxAes) == 0 || !facts.aesExecutes) return flags;
  flags.aesni = 1;
  const bool osSaves = (facts.leaf1Ecx & kEcxOsxsave) != 0;
  const bool vaes = (facts.leaf7Ecx & kLeaf7EcxVaes) != 0;
  if (!osSaves || !vaes) return flags;
  // Both YMM state bits must be set: xcr0 = 0x7 passes (0x7 & 0x6 = 0x6), xcr0 = 0x3 fails (0x2).
  if ((facts.xcr0 & kXcr0Ymm) != kXcr0Ymm || (facts.leaf1Ecx & kEcxAvx) == 0 ||
      (facts.leaf7Ebx & kLeaf7EbxAvx2) == 0) {
    return flags;
  }
  flags.vaes256 = 1;
  // The 512-bit file is built for AVX-512 on top of AVX2, so it needs both.
  if ((facts.xcr0 & kXcr0Zmm) == kXcr0Zmm && (facts.leaf7Ebx & kLeaf7EbxAvx512f) != 0) {
    flags.vaes512 = 1;
  }
  return flags;
}

void DetectSimdSupport() {
  // Cleared first, so an early return when CPUID is missing leaves every path off.
  g_simdVendorOk = 0;
  g_sse2Usable = 0;
  g_aesniUsable = 0;
  g_vaes256Usable = 0;
  g_vaes512Usable = 0;
#if LW_X86
  CpuidRegisters vendor, features;
  if (!Cpuid(0, 0, vendor) || !Cpuid(1, 0, features)) return;
  char firstFour[4];
  std::memcpy(firstFour, &vendor.ebx, 4);
  // The trial instruction runs only when CPUID reports SSE2.
  const bool sseExecutes = (features.edx & kEdxSse2) != 0 && RunGuarded(ClearXmmRegister);
  const SimdFlags flags = DecideSimdFlags(true, firstFour, features.edx, sseExecutes);
  g_simdVendorOk = flags.vendorOk;
  g_sse2Usable = flags.sse2Usable;

  HardwareFacts facts;
  facts.sseUsable = flags.sse2Usable == 1;
  facts.leaf1Ecx = features.ecx;
  CpuidRegisters extended;
  // Without leaf 7 the leaf-7 fields are not written here.
  if (Cpuid(7, 0, extended)) {
    facts.leaf7Ebx = extended.ebx;
    facts.leaf7Ecx = extended.ecx;
  }
  // XGETBV itself faults unless the operating system has enabled XSAVE.
  if ((features.ecx & kEcxOsxsave) != 0) facts.xcr0 = ReadXcr0();
  // The AES trial runs only when SSE is usable and CPUID reports AES, so it never executes on a
  // processor that lacks them.
  facts.aesExecutes =
      facts.sseUsable && (features.ecx & kEcxAes) != 0 && RunGuarded(RunAesRound);
  const HardwareFlags hardware = DecideHardwareFlags(facts);
  g_aesniUsable = hardware.aesni;
  g_vaes256Usable = hardware.vaes256;
  g_vaes512Usable = hardware.vaes512;
#endif
}

}  // namespace lw
