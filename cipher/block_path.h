// The one place that decides which block transform the engine runs. Every
// path gives the same bytes; they differ only in speed. The choice is made
// once, from a best-first ladder over what the processor offers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lw {

enum class BlockPath { Plain, Simd };

// The path every run uses, chosen on first use after start-up.
BlockPath ActiveBlockPath();
bool BlockPathAvailable(BlockPath path);
const char* BlockPathName(BlockPath path);

// Transform n consecutive 16-byte blocks in place with the schedule in force.
// Block pointers of the SIMD path must be 16-byte aligned.
void EncryptBlocks(BlockPath path, uint8_t* data, size_t blocks);
void DecryptBlocks(BlockPath path, uint8_t* data, size_t blocks);

}  // namespace lw
