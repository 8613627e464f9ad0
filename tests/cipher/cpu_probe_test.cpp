// The processor flags that select the MMX path, and the SIGILL guard that
// lets a probe try an instruction the machine may not have.
#include <csignal>

#include <gtest/gtest.h>

#include "cipher/cpu_probe.h"

namespace lw::test {
namespace {

// SSE2 is bit 26 of EDX from CPUID leaf 1.
constexpr uint32_t kSse2 = 1u << 26;

struct FlagCase {
  const char* name;
  bool hasCpuid;
  const char* vendor;
  uint32_t edx;
  bool sseExecutes;
  uint8_t vendorOk;
  uint8_t sse2Usable;
};

// vendorOk is 0 for AuthenticAMD and when CPUID is missing, and 1 otherwise. sse2Usable needs
// CPUID, bit 26 set, and SSE code that executes.
const FlagCase kFlagCases[] = {
    {"IntelWithSse2", true, "GenuineIntel", kSse2, true, 1, 1},
    {"AmdWithSse2", true, "AuthenticAMD", kSse2, true, 0, 1},
    {"OtherVendorWithSse2", true, "CentaurHauls", kSse2 | 1u, true, 1, 1},
    {"NoSse2", true, "GenuineIntel", ~kSse2, true, 1, 0},
    {"SseFaults", true, "GenuineIntel", kSse2, false, 1, 0},
    {"NoCpuid", false, "GenuineIntel", kSse2, true, 0, 0},
};

TEST(CipherCpu, FlagRules) {
  for (const FlagCase& c : kFlagCases) {
    SCOPED_TRACE(c.name);
    const SimdFlags flags = DecideSimdFlags(c.hasCpuid, c.vendor, c.edx, c.sseExecutes);
    EXPECT_EQ(flags.vendorOk, c.vendorOk);
    EXPECT_EQ(flags.sse2Usable, c.sse2Usable);
  }
}

// Runs without faulting, so the guard must report success.
void Harmless() {
  volatile int x = 1;
  x = x + 1;
}

#if defined(__x86_64__) || defined(__i386__)
// ud2 always raises an invalid-opcode fault, delivered as SIGILL.
void Undefined() { __asm__ volatile("ud2"); }
#endif

int g_ownHandlerCalls = 0;
void OwnHandler(int) { ++g_ownHandlerCalls; }

TEST(CipherCpu, GuardCatchesIllegalInstructionAndRestoresTheHandler) {
#if !(defined(__x86_64__) || defined(__i386__))
  GTEST_SKIP() << "needs an x86 undefined instruction";
#else
  // The test installs a handler of its own, so it can show that the guard puts it back and never
  // calls it.
  struct sigaction own {}, original {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(sigaction(SIGILL, &own, &original), 0);

  EXPECT_TRUE(RunGuarded(Harmless));
  // Twice: the first fault must not leave SIGILL blocked.
  EXPECT_FALSE(RunGuarded(Undefined));
  EXPECT_FALSE(RunGuarded(Undefined));
  EXPECT_TRUE(RunGuarded(Harmless));

  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGILL, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, &OwnHandler);
  sigset_t blocked;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &blocked), 0);
  // SIGILL must not stay blocked after the guard returns from a fault.
  EXPECT_FALSE(sigismember(&blocked, SIGILL));
  // The guard handles both faults itself, so OwnHandler never runs.
  EXPECT_EQ(g_ownHandlerCalls, 0);
  // Restores the handler that was in place before the test.
  sigaction(SIGILL, &original, nullptr);
#endif
}

}  // namespace
}  // namespace lw::test
