/*
 * Tests processor identification. DecodeProcessor turns raw CPUID register values into vendor,
 * family, model, stepping and feature bits, and for each feature it finds it asks an injected
 * callback whether the system runs that feature's test instruction. FormatFeatureList turns
 * feature bits into words, and on x86-64 the real IdentifyProcessor and OsExecutes run on this
 * machine. The fake callback records each bit it is asked about in g_tested and refuses the bits
 * in g_faulting; both are reset before each decoding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/processor.h"

namespace lw {
namespace {

// Raw CPUID register bits: MMX, SSE and SSE2 in leaf 1 EDX, 3DNow! in leaf 0x80000001 EDX. They
// differ from the report bits kFeatureMmx (1), kFeatureSse (2), kFeatureSse2 (4) and 8 for 3DNow!.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26, k3dNow = 1u << 31;

// The bits whose test instruction "faults", and the bits the decoding tested.
int32_t g_faulting = 0;
// Bits in the order they were asked about; tests compare order as well as content.
std::vector<int32_t> g_tested;

bool FakeOsExecutes(int32_t bit) {
  g_tested.push_back(bit);
  return (g_faulting & bit) == 0;
}

// The vendor text is split over EBX, EDX and ECX in that order, as CPUID leaf 0 gives it:
// "GenuineIntel" puts "Genu" in EBX, "ineI" in EDX and "ntel" in ECX. The default highest extended
// leaf makes leaf 0x80000001 readable.
CpuidFacts Facts(const char vendor[13], uint32_t signature, uint32_t edx,
                 uint32_t highestExtended = 0x80000008u, uint32_t extendedEdx = 0) {
  CpuidFacts facts;
  std::memcpy(&facts.vendorEbx, vendor, 4);
  std::memcpy(&facts.vendorEdx, vendor + 4, 4);
  std::memcpy(&facts.vendorEcx, vendor + 8, 4);
  facts.signature = signature;
  facts.featureEdx = edx;
  facts.highestExtended = highestExtended;
  facts.extendedEdx = extendedEdx;
  return facts;
}

// Trace of the first case, signature 0x0FF006FB: stepping is bits 3:0 = 0xB = 11, model bits 7:4 =
// 0xF = 15, family bits 11:8 = 6. Extended family (bits 27:20) counts only when the family is F,
// and then as its high digit: 0x01 gives 0x1F = 31 and 0x08 gives 0x8F = 143. Extended model bits
// 19:16 never change the model. A refused test clears only osSupport, never features.
TEST(DecodeProcessor, FamilyModelSteppingAndFeatures) {
  const struct {
    const char* what;
    CpuidFacts facts;
    int32_t faulting;
    int32_t family, model, stepping, features, osSupport;
    std::vector<int32_t> tested;
  } kCases[] = {
      {"family 6 ignores the extended family bits", Facts("GenuineIntel", 0x0FF006FB, kMmx | kSse | kSse2),
       0, 6, 15, 11, 7, 7, {1, 2, 4}},
      {"family F with extended family 0", Facts("GenuineIntel", 0x00000F29, kMmx | kSse | kSse2),
       0, 15, 2, 9, 7, 7, {1, 2, 4}},
      {"family F with extended family 1 is 0x1F", Facts("AuthenticAMD", 0x00100F42, kMmx),
       0, 31, 4, 2, 1, 1, {1}},
      {"family F with extended family 8", Facts("AuthenticAMD", 0x00800F11, kSse2),
       0, 143, 1, 1, 4, 4, {4}},
      {"model F ignores the extended model bits", Facts("GenuineIntel", 0x000F06F0, 0),
       0, 6, 15, 0, 0, 0, {}},
      {"SSE state not enabled by the system", Facts("GenuineIntel", 0x00000673, kMmx | kSse | kSse2),
       kFeatureSse | kFeatureSse2, 6, 7, 3, 7, 1, {1, 2, 4}},
      {"3DNow! with extended leaves, tested after MMX",
       Facts("AuthenticAMD", 0x00000622, kMmx, 0x80000001u, k3dNow), 0, 6, 2, 2, 9, 9, {1, 8}},
      {"3DNow! bit without extended leaves is never read",
       Facts("AuthenticAMD", 0x00000622, kMmx, 0x00000004u, k3dNow), 0, 6, 2, 2, 1, 1, {1}},
      {"no feature at all", Facts("CyrixInstead", 0x00000520, 0, 0, 0), 0, 5, 2, 0, 0, 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    g_faulting = c.faulting;
    g_tested.clear();
    ProcessorInfo info;
    // Filling the record with a non-zero pattern means every checked field, including the vendor's
    // terminator, must be written by DecodeProcessor itself.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(DecodeProcessor(c.facts, FakeOsExecutes, &info), c.features);
    EXPECT_EQ(info.family, c.family);
    EXPECT_EQ(info.model, c.model);
    EXPECT_EQ(info.stepping, c.stepping);
    EXPECT_EQ(info.features, c.features);
    EXPECT_EQ(info.osSupport, c.osSupport);
    EXPECT_EQ(info.examined, 15);
    EXPECT_EQ(g_tested, c.tested);
    char vendor[13];
    std::memcpy(vendor, &c.facts.vendorEbx, 4);
    std::memcpy(vendor + 4, &c.facts.vendorEdx, 4);
    std::memcpy(vendor + 8, &c.facts.vendorEcx, 4);
    vendor[12] = '\0';
    EXPECT_STREQ(info.vendor, vendor);
  }
}

// Without a record the decoding still asks about each feature it finds, here MMX and SSE2 only,
// and returns the same bits.
TEST(DecodeProcessor, NullRecordStillTestsAndReturnsTheBits) {
  g_faulting = 0;
  g_tested.clear();
  EXPECT_EQ(DecodeProcessor(Facts("GenuineIntel", 0x000006FB, kMmx | kSse2), FakeOsExecutes,
                            nullptr),
            kFeatureMmx | kFeatureSse2);
  EXPECT_EQ(g_tested, (std::vector<int32_t>{1, 4}));
}

// A word appears only when its bit is set in both masks, always in the order MMX SSE SSE2 3DNOW
// with a space after each, and the list ends with "\r\n", alone when no word is left. For example,
// 15 over 7 drops 3DNOW.
TEST(FormatFeatureList, WordsInOrderForBitsAlsoExamined) {
  const struct {
    int32_t bits, examined;
    std::u16string list;
  } kCases[] = {
      {15, 15, u"MMX SSE SSE2 3DNOW \r\n"},
      {15, 0, u"\r\n"},
      {0, 15, u"\r\n"},
      {5, 15, u"MMX SSE2 \r\n"},
      {15, 7, u"MMX SSE SSE2 \r\n"},
      {8, 8, u"3DNOW \r\n"},
      {2, 15, u"SSE \r\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_TRUE(FormatFeatureList(c.bits, c.examined) == c.list) << c.bits << "/" << c.examined;
  }
}

#if defined(__x86_64__)
// Every x86-64 processor has MMX, SSE and SSE2, and every x86-64 system runs them.
TEST(IdentifyProcessor, ThisProcessor) {
  ASSERT_TRUE(HasCpuid());
  ProcessorInfo info{};
  const int32_t features = IdentifyProcessor(&info);
  const int32_t base = kFeatureMmx | kFeatureSse | kFeatureSse2;
  EXPECT_EQ(features & base, base);
  EXPECT_EQ(info.features, features);
  EXPECT_EQ(info.osSupport & base, base);
  // The system can report support only for features the processor has.
  EXPECT_EQ(info.osSupport & ~info.features, 0);
  EXPECT_EQ(info.examined, 15);
  EXPECT_EQ(std::strlen(info.vendor), 12u);
  EXPECT_GE(info.family, 6);
  EXPECT_EQ(IdentifyProcessor(nullptr), features);
  // Bits 0 and 16 name no feature and are reported as executed.
  for (const int32_t bit : {kFeatureMmx, kFeatureSse, kFeatureSse2, 0, 16}) {
    EXPECT_TRUE(OsExecutes(bit)) << bit;
  }
  // The MMX test ends with EMMS: x87 arithmetic right after it still works.
  ASSERT_TRUE(OsExecutes(kFeatureMmx));
  // volatile forces the division to run on this thread at run time, on the x87 unit that long
  // double uses, right after the MMX test; 1000 / 1528 is about 0.65445.
  volatile long double thousand = 1000.0L;
  const long double speed = thousand / 1528.0L;
  EXPECT_NEAR(static_cast<double>(speed), 0.6544502617801047, 1e-15);
}
#endif

}  // namespace
}  // namespace lw
