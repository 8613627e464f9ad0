/*
 * SeedRandom starts the state at one CrtRand value plus 1, so it starts in 1..32768.
 * FillRandomWords then advances it four times under one lock, one step per word.
 */
#include "random_source.h"

#include <cmath>
#include <mutex>

namespace lw {

int32_t g_randomState = 0;

namespace {

constexpr int64_t kModulus = 2'147'483'647;  // 2^31 - 1
constexpr int64_t kMultiplier = 16'807;
constexpr double kTwoTo32 = 4'294'967'296.0;

// The page's thread and a job's worker may draw at the same time.
std::mutex g_randomMutex;
uint32_t g_crtState = 1;

// The product is taken in 64 bits: at most 16807 times 2,147,483,646, which is below 2^46, so it
// cannot overflow.
int32_t Advance(int32_t state) {
  return static_cast<int32_t>(kMultiplier * state % kModulus);
}

}  // namespace

void CrtSrand(uint32_t seed) { g_crtState = seed; }

int CrtRand() {
  g_crtState = g_crtState * 214'013u + 2'531'011u;
  return static_cast<int>((g_crtState >> 16) & 0x7FFF);
}

void SeedRandom() {
  std::lock_guard lock(g_randomMutex);
  CrtSrand(GetTickCount());
  g_randomState = CrtRand() + 1;
}

void FillRandomWords(uint32_t words[4]) {
  std::lock_guard lock(g_randomMutex);
  const double reciprocal = 1.0 / 2'147'483'647.0;
  for (int i = 0; i < 4; ++i) {
    g_randomState = Advance(g_randomState);
    // Example: state 16807 gives x of about 0.0000783, and its fraction times 2^32 truncates to
    // 336,140.
    const double x = (static_cast<double>(g_randomState) * reciprocal) * 10.0;
    const double fraction = x - std::floor(x);
    words[i] = static_cast<uint32_t>(fraction * kTwoTo32);
  }
}

void SetRandomState(int32_t state) {
  std::lock_guard lock(g_randomMutex);
  g_randomState = state;
}

int32_t RandomState() {
  std::lock_guard lock(g_randomMutex);
  return g_randomState;
}

}  // namespace lw
