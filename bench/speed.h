#pragma once

#include <cstdint>
#include <string>

namespace lw {

// The speed text of a benchmark run: 1000 / elapsed milliseconds (the scratch
// file holds 10^9 bits, so that is Gbps), at most four places after the point,
// cut rather than rounded. A run shorter than one tick counts as 1 ms.
std::string FormatSpeed(uint32_t elapsedMs);

}  // namespace lw
