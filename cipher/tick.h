#pragma once

#include <cstdint>

namespace lw {

// Milliseconds of the monotonic clock, wrapping at 2^32.
uint32_t GetTickCount();

}  // namespace lw
