#pragma once

#include <cstddef>
#include <string.h>

namespace lw {

// Clears secrets in a way the optimiser may not drop.
inline void SecureWipe(void* data, size_t size) { ::explicit_bzero(data, size); }

}  // namespace lw
