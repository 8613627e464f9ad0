// The container header's random filler: the minimal standard generator of
// Park and Miller, seeded once from the millisecond tick counter through the
// classic C run-time rand(), with a floating-point output step that turns
// each value into one 32-bit word. It is not a source of secrets: password
// files take their bytes from the operating system instead.
#pragma once

#include <cstdint>

#include "tick.h"

namespace lw {

// The generator's current value; 1..2,147,483,646 once seeded.
extern int32_t g_randomState;

void SeedRandom();
void FillRandomWords(uint32_t words[4]);

// The classic run-time generator: s = s * 214013 + 2531011, result bits 16..30.
void CrtSrand(uint32_t seed);
int CrtRand();

// Sets the state directly (tests and reproducible runs).
void SetRandomState(int32_t state);
int32_t RandomState();

}  // namespace lw
