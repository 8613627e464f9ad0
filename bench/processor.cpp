/*
 * Identifies the processor for the report. IdentifyProcessor reads CPUID leaves 0, 1 and
 * 0x80000000, and leaf 0x80000001 when it exists, into CpuidFacts. DecodeProcessor turns those
 * facts into ProcessorInfo and asks OsExecutes about each reported feature. OsExecutes runs that
 * feature's test instruction under RunGuarded. On non-x86 builds HasCpuid is false, so
 * IdentifyProcessor returns 0.
 */
#include "processor.h"

#include <cstring>

#include "cipher/cpu_probe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define LW_X86 1
#endif

namespace lw {

namespace {

// Bit positions in CPUID leaf 1 EDX; the 3DNow bit lies in leaf 0x80000001 EDX.
constexpr uint32_t kEdxMmx = 1u << 23;
constexpr uint32_t kEdxSse = 1u << 25;
constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kExtEdx3dNow = 1u << 31;
constexpr uint32_t kExtendedBase = 0x80000000u;
constexpr uint32_t kFamilyExtended = 15;

#if LW_X86
void ExecuteCpuid() {
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);
  // The empty asm takes the results as inputs, so the compiler cannot drop the cpuid as unused.
  __asm__ volatile("" ::"r"(a), "r"(b), "r"(c), "r"(d));
}
// emms after using the MMX registers returns the x87 state to normal for later floating-point
// code.
void ExecuteMmx() { __asm__ volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0"); }
void ExecuteSse() { __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0"); }
void ExecuteSse2() { __asm__ volatile("xorpd %%xmm0, %%xmm0" ::: "xmm0"); }
void Execute3dNow() { __asm__ volatile("pfrcp %%mm0, %%mm0\n\temms" ::: "mm0"); }
#endif

}  // namespace

bool HasCpuid() {
#if LW_X86
  return RunGuarded(ExecuteCpuid);
#else
  return false;
#endif
}

bool OsExecutes(int32_t bit) {
#if LW_X86
  switch (bit) {
    case kFeatureMmx:
      return RunGuarded(ExecuteMmx);
    case kFeatureSse:
      return RunGuarded(ExecuteSse);
    case kFeatureSse2:
      return RunGuarded(ExecuteSse2);
    case kFeature3dNow:
      return RunGuarded(Execute3dNow);
    default:
      return true;
  }
#else
  // Without x86, none of the four features counts as executing; any other value gives true, as on
  // x86.
  return bit != kFeatureMmx && bit != kFeatureSse && bit != kFeatureSse2 && bit != kFeature3dNow;
#endif
}

int32_t DecodeProcessor(const CpuidFacts& facts, bool (*osExecutes)(int32_t bit),
                        ProcessorInfo* info) {
  // Extended EDX counts only when leaf 0x80000000 reports an extended range; otherwise 3DNow is
  // taken as absent.
  const uint32_t extendedEdx = facts.highestExtended >= kExtendedBase ? facts.extendedEdx : 0;
  int32_t features = 0;
  int32_t osSupport = 0;
  // Every reported bit enters features, and only those whose instruction also ran enter osSupport;
  // a feature that is not reported is never tried.
  const auto examine = [&](bool reported, int32_t bit) {
    if (!reported) return;
    features |= bit;
    if (osExecutes(bit)) osSupport |= bit;
  };
  examine((facts.featureEdx & kEdxMmx) != 0, kFeatureMmx);
  examine((extendedEdx & kExtEdx3dNow) != 0, kFeature3dNow);
  examine((facts.featureEdx & kEdxSse) != 0, kFeatureSse);
  examine((facts.featureEdx & kEdxSse2) != 0, kFeatureSse2);
  if (info == nullptr) return features;

  *info = ProcessorInfo{};
  info->osSupport = osSupport;
  info->features = features;
  const uint32_t signature = facts.signature;
  info->family = static_cast<int32_t>((signature >> 8) & 0xF);
  // Family F: the extended family becomes the digits in front of the final F.
  if (info->family == kFamilyExtended) {
    // For example, family field 0xF with extended family 0x0A gives 10 * 16 + 15 = 175, which is
    // 0xAF.
    info->family = static_cast<int32_t>(((signature >> 20) & 0xFF) * 16 + kFamilyExtended);
  }
  info->model = static_cast<int32_t>((signature >> 4) & 0xF);
  info->stepping = static_cast<int32_t>(signature & 0xF);
  // The vendor's 12 characters come in EBX, EDX, ECX order, followed by a terminator.
  std::memcpy(info->vendor, &facts.vendorEbx, 4);
  std::memcpy(info->vendor + 4, &facts.vendorEdx, 4);
  std::memcpy(info->vendor + 8, &facts.vendorEcx, 4);
  info->vendor[12] = '\0';
  info->examined = kAllFeatures;
  return features;
}

int32_t IdentifyProcessor(ProcessorInfo* info) {
  if (!HasCpuid()) return 0;
  CpuidFacts facts;
  CpuidRegisters regs;
  // A leaf that fails leaves its facts at 0.
  if (Cpuid(0, 0, regs)) {
    facts.vendorEbx = regs.ebx;
    facts.vendorEdx = regs.edx;
    facts.vendorEcx = regs.ecx;
  }
  if (Cpuid(1, 0, regs)) {
    facts.signature = regs.eax;
    facts.featureEdx = regs.edx;
  }
  if (Cpuid(kExtendedBase, 0, regs)) facts.highestExtended = regs.eax;
  // Beyond the highest extended leaf the answer is another leaf's: leave it 0.
  if (facts.highestExtended >= kExtendedBase + 1 && Cpuid(kExtendedBase + 1, 0, regs)) {
    facts.extendedEdx = regs.edx;
  }
  return DecodeProcessor(facts, OsExecutes, info);
}

std::u16string FormatFeatureList(int32_t bits, int32_t examined) {
  static constexpr struct {
    int32_t bit;
    const char16_t* word;
  } kWords[] = {
      {kFeatureMmx, u"MMX "},
      {kFeatureSse, u"SSE "},
      {kFeatureSse2, u"SSE2 "},
      {kFeature3dNow, u"3DNOW "},
  };
  std::u16string list;
  for (const auto& entry : kWords) {
    // The order follows the table, not the bit values: bits 5 (MMX and SSE2) with all four
    // examined give "MMX SSE2 \r\n"; no bits give only CR LF.
    if ((bits & entry.bit) != 0 && (examined & entry.bit) != 0) list += entry.word;
  }
  list += u"\r\n";
  return list;
}

}  // namespace lw
