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

namespace {

constexpr uint32_t kEdxSse2 = 1u << 26;

sigjmp_buf g_guardJump;

void OnGuardedFault(int) { siglongjmp(g_guardJump, 1); }

#if LW_X86
void ClearXmmRegister() { __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0"); }
#endif

}  // namespace

bool RunGuarded(void (*probe)()) {
  struct sigaction guard {};
  struct sigaction previous {};
  guard.sa_handler = OnGuardedFault;
  sigemptyset(&guard.sa_mask);
  if (sigaction(SIGILL, &guard, &previous) != 0) return false;
  bool ran = false;
  if (sigsetjmp(g_guardJump, 1) == 0) {
    probe();
    ran = true;
  }
  sigaction(SIGILL, &previous, nullptr);
  return ran;
}

bool Cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) {
#if LW_X86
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
  flags.vendorOk = std::memcmp(vendorFirstFour, "Auth", 4) != 0 ? 1 : 0;
  flags.sse2Usable = (leaf1Edx & kEdxSse2) != 0 && sseExecutes ? 1 : 0;
  return flags;
}

void DetectSimdSupport() {
  g_simdVendorOk = 0;
  g_sse2Usable = 0;
#if LW_X86
  CpuidRegisters vendor, features;
  if (!Cpuid(0, 0, vendor) || !Cpuid(1, 0, features)) return;
  char firstFour[4];
  std::memcpy(firstFour, &vendor.ebx, 4);
  const bool sseExecutes = (features.edx & kEdxSse2) != 0 && RunGuarded(ClearXmmRegister);
  const SimdFlags flags = DecideSimdFlags(true, firstFour, features.edx, sseExecutes);
  g_simdVendorOk = flags.vendorOk;
  g_sse2Usable = flags.sse2Usable;
#endif
}

}  // namespace lw
