// The header filler's generator: the published minimal standard sequence, the
// output step, and the run-time generator that seeds it.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/random_source.h"
#include "cipher/tick.h"

namespace lw::test {
namespace {

// Park and Miller's minimal standard generator from the seed 1.
constexpr int32_t kMinimalStandardFromOne[8] = {16807,      282475249, 1622650073, 984943658,
                                                1144108930, 470211272, 101027544,  1457850878};

// The output step, written out here on its own.
uint32_t WordOf(int32_t state) {
  const double x = (state * (1.0 / 2147483647.0)) * 10.0;
  return static_cast<uint32_t>((x - std::floor(x)) * 4294967296.0);
}

// The run-time generator's first values for a seed, from its recurrence.
std::vector<int> CrtSequence(uint32_t seed, int n) {
  std::vector<int> values;
  uint64_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = (s * 214013 + 2531011) % 4294967296ull;
    values.push_back(static_cast<int>((s >> 16) & 0x7FFF));
  }
  return values;
}

TEST(CipherRandom, FillAdvancesTheMinimalStandardGeneratorFourSteps) {
  SetRandomState(1);
  uint32_t first[4], second[4];
  FillRandomWords(first);
  EXPECT_EQ(RandomState(), kMinimalStandardFromOne[3]);
  FillRandomWords(second);
  EXPECT_EQ(RandomState(), kMinimalStandardFromOne[7]);
  EXPECT_EQ(first[0], 336140u);
  // Two calls give the words of one run of eight steps.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(first[i], WordOf(kMinimalStandardFromOne[i])) << i;
    EXPECT_EQ(second[i], WordOf(kMinimalStandardFromOne[4 + i])) << i;
  }
}

TEST(CipherRandom, TenThousandthValueFromOneIsThePublishedCheck) {
  SetRandomState(1);
  uint32_t words[4];
  for (int i = 0; i < 2500; ++i) FillRandomWords(words);
  EXPECT_EQ(RandomState(), 1043618065);
}

TEST(CipherRandom, RunTimeGeneratorFollowsItsRecurrence) {
  CrtSrand(1);
  std::vector<int> seedOne;
  for (int i = 0; i < 5; ++i) seedOne.push_back(CrtRand());
  EXPECT_EQ(seedOne, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  for (uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
    CrtSrand(seed);
    std::vector<int> values;
    for (int i = 0; i < 100; ++i) values.push_back(CrtRand());
    EXPECT_EQ(values, CrtSequence(seed, 100)) << "seed " << seed;
  }
}

// The seed is the first run-time value after srand(tick), plus one.
TEST(CipherRandom, SeedComesFromTheTickCounter) {
  for (int round = 0; round < 3; ++round) {
    const uint32_t before = GetTickCount();
    SeedRandom();
    const uint32_t after = GetTickCount();
    const int32_t state = RandomState();
    EXPECT_GE(state, 1);
    EXPECT_LE(state, 32768);
    bool fromATick = false;
    for (uint32_t tick = before; tick != after + 1; ++tick) {
      fromATick = fromATick || state == CrtSequence(tick, 1)[0] + 1;
    }
    EXPECT_TRUE(fromATick) << "state " << state << ", ticks " << before << ".." << after;
  }
}

}  // namespace
}  // namespace lw::test
