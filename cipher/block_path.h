// The one place that decides which block transform the engine runs. Every
// path gives the same bytes; they differ only in speed. The choice is made
// once, at start-up, from a best-first ladder over what the processor offers:
// the AES instructions (widest registers first), then the MMX path (not on
// "Auth" processors, where it is slower than the tables), then the tables.
//
// LOCKWEAVE_BLOCK_PATH=plain|simd|hardware in the environment forces a path,
// for tests and benchmarks. A forced path the processor lacks, or a value
// that names no path, is never replaced by another path: the choice then
// carries a refusal (BlockPathRefusal), and every stream run on the active
// path shows it as an error and returns Refused before it touches a file, so
// a job ends (state 3) with that message and leaves nothing behind. A front
// end may also print the refusal up front and decline to start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lw {

enum class BlockPath { Plain, Simd, Hardware };

// The back ends of the hardware path, narrowest first.
enum class HardwareBackEnd { None, Aesni, Vaes256, Vaes512 };

inline constexpr char kBlockPathVariable[] = "LOCKWEAVE_BLOCK_PATH";

// The path every run uses, chosen once after the processor examination.
BlockPath ActiveBlockPath();
// Why the runs may not use ActiveBlockPath() (a forced path the processor
// lacks, or an unknown value of the variable); nullptr when they may.
const char* BlockPathRefusal();
// Why a run may not use this path: the refusal above for the active path, or
// the processor lacking it; nullptr when the run may go ahead.
const char* BlockPathRefusalFor(BlockPath path);
bool BlockPathAvailable(BlockPath path);
// "plain", "simd", or "hardware (AES-NI)", "hardware (VAES-256)", "hardware (VAES-512)".
const char* BlockPathName(BlockPath path);

// The back end the hardware path uses: the widest the processor and the
// operating system allow (None without the AES instructions).
HardwareBackEnd ActiveHardwareBackEnd();
bool HardwareBackEndAvailable(HardwareBackEnd backEnd);
// "AES-NI", "VAES-256", "VAES-512" ("none").
const char* HardwareBackEndName(HardwareBackEnd backEnd);

// Transform n consecutive 16-byte blocks in place with the schedule in force.
// Block pointers of the SIMD path must be 16-byte aligned.
void EncryptBlocks(BlockPath path, uint8_t* data, size_t blocks);
void DecryptBlocks(BlockPath path, uint8_t* data, size_t blocks);
// The same through one particular hardware back end (it must be available).
void EncryptBlocksHardware(HardwareBackEnd backEnd, uint8_t* data, size_t blocks);
void DecryptBlocksHardware(HardwareBackEnd backEnd, uint8_t* data, size_t blocks);

// The choice rule on fed-in facts, so it can be checked for any processor.
struct PathSupport {
  bool simd = false;           // the MMX path can run
  bool simdPreferred = false;  // ... and is worth choosing (vendor rule)
  bool hardware = false;       // the AES instructions can run
};
struct BlockPathChoice {
  BlockPath path = BlockPath::Plain;
  std::string refusal;  // empty when the runs may use path
};
// forced is the variable's value (nullptr or empty when it is not set).
BlockPathChoice ChooseBlockPath(const char* forced, const PathSupport& support);
PathSupport CurrentPathSupport();

}  // namespace lw
