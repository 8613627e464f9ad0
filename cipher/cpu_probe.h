// What the processor offers, examined once at start-up. The probes that could
// fault on an old processor or operating system run under a SIGILL guard.
#pragma once

#include <atomic>
#include <cstdint>

namespace lw {

// 1 when the vendor string does not begin with "Auth" (the MMX path is slower there).
extern std::atomic<uint8_t> g_simdVendorOk;
// 1 when the processor reports SSE2 and the operating system executes SSE.
extern std::atomic<uint8_t> g_sse2Usable;

void DetectSimdSupport();

struct CpuidRegisters {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// False when the processor has no CPUID or the leaf is beyond its maximum.
bool Cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out);

// Runs probe; false when it raised SIGILL (the instruction is not executed here).
// Meant for start-up probes: it swaps the process's SIGILL handler while it runs.
bool RunGuarded(void (*probe)());

// The flag rules on fed-in facts, so they can be checked without the instruction.
struct SimdFlags {
  uint8_t vendorOk = 0;
  uint8_t sse2Usable = 0;
};
SimdFlags DecideSimdFlags(bool hasCpuid, const char vendorFirstFour[4], uint32_t leaf1Edx,
                          bool sseExecutes);

}  // namespace lw
