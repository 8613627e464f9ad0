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
// 1 when the processor has the AES instructions and they execute here.
extern std::atomic<uint8_t> g_aesniUsable;
// 1 when the AES instructions also work on 256-bit (AVX2) or 512-bit (AVX-512)
// registers and the operating system saves those registers (OSXSAVE, XCR0).
extern std::atomic<uint8_t> g_vaes256Usable;
extern std::atomic<uint8_t> g_vaes512Usable;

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

// What the hardware path needs to know, as CPUID and XGETBV report it.
struct HardwareFacts {
  bool sseUsable = false;    // the SSE flag above
  uint32_t leaf1Ecx = 0;     // CPUID 1
  uint32_t leaf7Ebx = 0;     // CPUID 7, subleaf 0
  uint32_t leaf7Ecx = 0;
  uint64_t xcr0 = 0;         // read only when leaf1Ecx reports OSXSAVE
  bool aesExecutes = false;  // an AES instruction ran without a fault
};
struct HardwareFlags {
  uint8_t aesni = 0;
  uint8_t vaes256 = 0;
  uint8_t vaes512 = 0;
};
HardwareFlags DecideHardwareFlags(const HardwareFacts& facts);

}  // namespace lw
