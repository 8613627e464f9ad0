// Processor identification for the benchmark report: vendor, family, model,
// stepping, and the four SIMD features both as the processor reports them and
// as this operating system actually executes them. Independent of the engine's
// own start-up probe: it shares only the CPUID and SIGILL helpers.
#pragma once

#include <cstdint>
#include <string>

namespace lw {

// Feature bits, one set of values for features and osSupport.
constexpr int32_t kFeatureMmx = 1;
constexpr int32_t kFeatureSse = 2;
constexpr int32_t kFeatureSse2 = 4;
constexpr int32_t kFeature3dNow = 8;
constexpr int32_t kAllFeatures = kFeatureMmx | kFeatureSse | kFeatureSse2 | kFeature3dNow;

struct ProcessorInfo {
  char vendor[13];
  int32_t family;
  int32_t model;
  int32_t stepping;
  int32_t features;
  int32_t osSupport;
  int32_t examined;
};

// The CPUID answers the identification reads, so that the decoding can be fed
// values of any processor.
struct CpuidFacts {
  uint32_t vendorEbx = 0, vendorEdx = 0, vendorEcx = 0;  // leaf 0
  uint32_t signature = 0;                                 // leaf 1 EAX
  uint32_t featureEdx = 0;                                // leaf 1 EDX
  uint32_t highestExtended = 0;                           // leaf 0x80000000 EAX
  uint32_t extendedEdx = 0;                               // leaf 0x80000001 EDX
};

// Fills info (when not null) from facts; osExecutes(bit) is asked only for
// features the processor reports. Returns the feature bits.
int32_t DecodeProcessor(const CpuidFacts& facts, bool (*osExecutes)(int32_t bit),
                        ProcessorInfo* info);

// The same on this processor. Returns 0 and leaves info alone without CPUID.
int32_t IdentifyProcessor(ProcessorInfo* info);

// True when CPUID executes here.
bool HasCpuid();
// Runs the feature's test instruction under the SIGILL guard; true when it ran.
// A value other than the four feature bits runs nothing and gives true.
bool OsExecutes(int32_t bit);

// The words of the features set both in bits and in examined, then CR LF.
std::u16string FormatFeatureList(int32_t bits, int32_t examined);

}  // namespace lw
