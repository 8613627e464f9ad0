// The hardware block path against the table path: every back end this
// machine has (AES-NI, VAES on 256 and 512 bits), random keys, block counts
// that end in every kind of tail, data at an odd address with guard bytes
// around it; FIPS-197 C.1 through each back end; and the processor rules that
// enable each back end.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/cpu_probe.h"
#include "tests/support/files.h"

namespace lw::test {
namespace {

// One way of transforming blocks in bulk with the schedule in force.
struct Transform {
  std::string name;
  void (*encrypt)(uint8_t*, size_t);
  void (*decrypt)(uint8_t*, size_t);
};

// The back end or path is fixed by the template argument, so each Transform entry is a plain
// function pointer with no captured state.
template <HardwareBackEnd B>
void EncryptOn(uint8_t* data, size_t blocks) { EncryptBlocksHardware(B, data, blocks); }
template <HardwareBackEnd B>
void DecryptOn(uint8_t* data, size_t blocks) { DecryptBlocksHardware(B, data, blocks); }
template <BlockPath P>
void EncryptPath(uint8_t* data, size_t blocks) { EncryptBlocks(P, data, blocks); }
template <BlockPath P>
void DecryptPath(uint8_t* data, size_t blocks) { DecryptBlocks(P, data, blocks); }

// Every transform this machine can run besides the tables, which are the reference.
std::vector<Transform> Candidates() {
  // Each entry is added only when this machine can run it; the path-level entries go through
  // EncryptBlocks and DecryptBlocks, so the dispatch is checked as well as the raw back ends.
  std::vector<Transform> all;
  if (HardwareBackEndAvailable(HardwareBackEnd::Aesni)) {
    all.push_back({"AES-NI", EncryptOn<HardwareBackEnd::Aesni>, DecryptOn<HardwareBackEnd::Aesni>});
  }
  if (HardwareBackEndAvailable(HardwareBackEnd::Vaes256)) {
    all.push_back(
        {"VAES-256", EncryptOn<HardwareBackEnd::Vaes256>, DecryptOn<HardwareBackEnd::Vaes256>});
  }
  if (HardwareBackEndAvailable(HardwareBackEnd::Vaes512)) {
    all.push_back(
        {"VAES-512", EncryptOn<HardwareBackEnd::Vaes512>, DecryptOn<HardwareBackEnd::Vaes512>});
  }
  if (BlockPathAvailable(BlockPath::Hardware)) {
    all.push_back({"hardware path", EncryptPath<BlockPath::Hardware>,
                   DecryptPath<BlockPath::Hardware>});
  }
  if (BlockPathAvailable(BlockPath::Simd)) {
    all.push_back({"simd path", EncryptPath<BlockPath::Simd>, DecryptPath<BlockPath::Simd>});
  }
  return all;
}

// Encryption and decryption use different schedules, and every transform reads the one shared
// schedule in g_cipherCore, so this must run before both the reference and the candidates.
void ExpandFor(bool encrypt, const Bytes& key) {
  encrypt ? g_cipherCore.ExpandEncryptKey(key.data()) : g_cipherCore.ExpandDecryptKey(key.data());
}

TEST(EngineHardwarePath, Fips197ExampleThroughEveryBackEnd) {
  if (!BlockPathAvailable(BlockPath::Hardware)) GTEST_SKIP() << "no AES instructions here";
  const Bytes key = HexToBytes("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = HexToBytes("00112233445566778899aabbccddeeff");
  const Bytes cipher = HexToBytes("69c4e0d86a7b0430d8cdb78070b4c55a");
  // Each candidate encrypts the one test block and then decrypts it back, with the schedule
  // re-expanded for each direction.
  for (const Transform& t : Candidates()) {
    SCOPED_TRACE(t.name);
    Bytes block = plain;
    g_cipherCore.ExpandEncryptKey(key.data());
    t.encrypt(block.data(), 1);
    EXPECT_EQ(block, cipher);
    g_cipherCore.ExpandDecryptKey(key.data());
    t.decrypt(block.data(), 1);
    EXPECT_EQ(block, plain);
  }
  // The engine's own per-block members of the path.
  Bytes block = plain;
  // EncryptBlockHardware and DecryptBlockHardware are checked on their own against the same
  // vector.
  g_cipherCore.ExpandEncryptKey(key.data());
  g_cipherCore.EncryptBlockHardware(block.data());
  EXPECT_EQ(block, cipher);
  g_cipherCore.ExpandDecryptKey(key.data());
  g_cipherCore.DecryptBlockHardware(block.data());
  EXPECT_EQ(block, plain);
}

// Counts that end in each kind of tail: AES-NI groups of 8, VAES-256 groups of
// 16 and pairs with a single block left, VAES-512 groups of 32, registers of 4
// and a masked tail of 1..3.
constexpr size_t kCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 19, 31, 32, 33, 35, 39, 67, 100};
// Guard bytes on both sides of the blocks reveal any write outside them.
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

TEST(EngineHardwarePath, BulkMatchesTablesOnRandomKeysAndOddCounts) {
  const std::vector<Transform> candidates = Candidates();
  if (candidates.empty()) GTEST_SKIP() << "only the table path here";
  // Three key seeds, each count in kCounts, and both directions; the table path gives the expected
  // bytes under the same schedule.
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Bytes key = RandomBytes(16, seed);
    for (const size_t count : kCounts) {
      // The data seed mixes the key seed and the count, e.g. seed 2 with 17 blocks gives 2017, so
      // each combination gets its own plaintext.
      const Bytes plain = RandomBytes(16 * count, seed * 1000 + static_cast<uint32_t>(count));
      for (const bool encrypt : {true, false}) {
        ExpandFor(encrypt, key);
        Bytes expected = plain;
        (encrypt ? EncryptBlocks : DecryptBlocks)(BlockPath::Plain, expected.data(), count);
        for (const Transform& t : candidates) {
          SCOPED_TRACE(t.name + (encrypt ? " encrypt " : " decrypt ") + std::to_string(count) +
                       " blocks, key seed " + std::to_string(seed));
          // The SIMD path wants 16-byte alignment; the others get an odd address.
          const size_t offset = t.name == "simd path" ? kGuard : kGuard + 3;
          // Sized for the largest count: 64 + 1600 + 64 + 16 = 1744 bytes, so offset 67 plus 100
          // blocks still ends inside it. Being static, it is shared across iterations and is
          // therefore refilled with guard bytes each time.
          alignas(64) static uint8_t area[2 * kGuard + 16 * 100 + 16];
          std::memset(area, kGuardByte, sizeof area);
          std::memcpy(area + offset, plain.data(), plain.size());
          (encrypt ? t.encrypt : t.decrypt)(area + offset, count);
          EXPECT_EQ(Bytes(area + offset, area + offset + plain.size()), expected);
          // Every byte outside [offset, offset + size) must still hold the guard value.
          for (size_t i = 0; i < sizeof area; ++i) {
            if (i >= offset && i < offset + plain.size()) continue;
            ASSERT_EQ(area[i], kGuardByte) << "byte " << i << " outside the blocks was written";
          }
        }
      }
    }
  }
}

TEST(EngineHardwarePath, DecryptionUndoesEncryptionOnEveryBackEnd) {
  const std::vector<Transform> candidates = Candidates();
  if (candidates.empty()) GTEST_SKIP() << "only the table path here";
  const Bytes key = RandomBytes(16, 77);
  // 1013 blocks leave a remainder for every group size: 5 over groups of 8 or 16, 21 over groups
  // of 32, and 1 over registers of 4.
  const size_t count = 1000 + 13;
  const Bytes plain = RandomBytes(16 * count, 78);
  for (const Transform& t : candidates) {
    SCOPED_TRACE(t.name);
    alignas(16) static uint8_t data[16 * (1000 + 13)];
    std::memcpy(data, plain.data(), plain.size());
    g_cipherCore.ExpandEncryptKey(key.data());
    t.encrypt(data, count);
    // The first block must change, so a transform that does nothing cannot pass the round trip.
    EXPECT_NE(Bytes(data, data + 16), Bytes(plain.begin(), plain.begin() + 16));
    g_cipherCore.ExpandDecryptKey(key.data());
    t.decrypt(data, count);
    EXPECT_EQ(Bytes(data, data + plain.size()), plain);
  }
}

struct FlagCase {
  const char* name;
  HardwareFacts facts;
  HardwareFlags expected;
};

// Named feature bits, combined into the probe words the facts carry; each case clears one of them
// or varies the operating-system value, so that one back end's rule is tested at a time.
constexpr uint32_t kAes = 1u << 25, kOsxsave = 1u << 27, kAvx = 1u << 28;
constexpr uint32_t kAvx2 = 1u << 5, kAvx512f = 1u << 16, kVaes = 1u << 9;
constexpr uint32_t kAllLeaf1 = kAes | kOsxsave | kAvx;
constexpr uint32_t kAllLeaf7Ebx = kAvx2 | kAvx512f;

TEST(EngineHardwarePath, FlagsFollowTheProcessorAndTheOperatingSystem) {
  // Each case removes one requirement from the full set. AES-NI needs the AES bit, SSE state and
  // an AES probe that does not fault; VAES-256 also needs VAES, OSXSAVE, AVX, AVX2 and YMM state;
  // VAES-512 further needs AVX-512F together with ZMM and opmask state.
  const FlagCase cases[] = {
      {"everything", {true, kAllLeaf1, kAllLeaf7Ebx, kVaes, 0xE7, true}, {1, 1, 1}},
      {"no AES bit", {true, kAllLeaf1 & ~kAes, kAllLeaf7Ebx, kVaes, 0xE7, true}, {0, 0, 0}},
      {"AES faults", {true, kAllLeaf1, kAllLeaf7Ebx, kVaes, 0xE7, false}, {0, 0, 0}},
      {"no SSE state", {false, kAllLeaf1, kAllLeaf7Ebx, kVaes, 0xE7, true}, {0, 0, 0}},
      {"no VAES", {true, kAllLeaf1, kAllLeaf7Ebx, 0, 0xE7, true}, {1, 0, 0}},
      {"no OSXSAVE", {true, kAllLeaf1 & ~kOsxsave, kAllLeaf7Ebx, kVaes, 0xE7, true}, {1, 0, 0}},
      {"OS saves XMM only", {true, kAllLeaf1, kAllLeaf7Ebx, kVaes, 0x3, true}, {1, 0, 0}},
      {"OS saves YMM, not ZMM", {true, kAllLeaf1, kAllLeaf7Ebx, kVaes, 0x7, true}, {1, 1, 0}},
      {"ZMM without opmask state", {true, kAllLeaf1, kAllLeaf7Ebx, kVaes, 0xC7, true}, {1, 1, 0}},
      {"AVX2 without AVX-512", {true, kAllLeaf1, kAvx2, kVaes, 0xE7, true}, {1, 1, 0}},
      {"AVX-512 without AVX2", {true, kAllLeaf1, kAvx512f, kVaes, 0xE7, true}, {1, 0, 0}},
      {"no AVX bit", {true, kAllLeaf1 & ~kAvx, kAllLeaf7Ebx, kVaes, 0xE7, true}, {1, 0, 0}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HardwareFlags flags = DecideHardwareFlags(c.facts);
    EXPECT_EQ(flags.aesni, c.expected.aesni);
    EXPECT_EQ(flags.vaes256, c.expected.vaes256);
    EXPECT_EQ(flags.vaes512, c.expected.vaes512);
  }
}

}  // namespace
}  // namespace lw::test
