// The block cipher against FIPS-197, the NIST AESAVS files and OpenSSL, on
// every block path this machine can run.
#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "block_paths.h"
#include "cipher/aes_tables.h"
#include "cipher/cipher_core.h"
#include "nist_rsp.h"
#include "reference_aes.h"

namespace lw::test {
namespace {

// The S-box as printed in FIPS-197, Figure 7.
constexpr std::array<uint8_t, 256> kFipsSbox = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// FIPS-197 Appendix C.1.
const Bytes kC1Key = HexToBytes("000102030405060708090a0b0c0d0e0f");
// Appendix C.1 plaintext, and the ciphertext it gives under kC1Key.
const Bytes kC1Plain = HexToBytes("00112233445566778899aabbccddeeff");
const Bytes kC1Cipher = HexToBytes("69c4e0d86a7b0430d8cdb78070b4c55a");

// FIPS-197 Appendix A.1: the cipher key and its 44 expanded words w[0..43].
const Bytes kA1Key = HexToBytes("2b7e151628aed2a6abf7158809cf4f3c");
// Concatenated, the 44 words form the 176-byte schedule: 11 round keys of 16 bytes, the first
// being the key itself and the last at bytes 160..175.
constexpr const char* kA1Words[44] = {
    "2b7e1516", "28aed2a6", "abf71588", "09cf4f3c", "a0fafe17", "88542cb1", "23a33939",
    "2a6c7605", "f2c295f2", "7a96b943", "5935807a", "7359f67f", "3d80477d", "4716fe3e",
    "1e237e44", "6d7a883b", "ef44a541", "a8525b7f", "b671253b", "db0bad00", "d4d1c6f8",
    "7c839d87", "caf2b8bc", "11f915bc", "6d88a37a", "110b3efd", "dbf98641", "ca0093fd",
    "4e54f70e", "5f5fc9f3", "84a64fb2", "4ea6dc4f", "ead27321", "b58dbad2", "312bf560",
    "7f8d292f", "ac7766f3", "19fadc21", "28d12941", "575c006e", "d014f9a8", "c9ee2589",
    "e13f0cc8", "b6630ca6"};

// Copies the global schedule in memory order, the whole array as sizeof gives it. The tests
// compare it as 176 bytes, with the last round key at offset 160.
Bytes RoundKeyBytes() {
  const auto* p = reinterpret_cast<const uint8_t*>(g_roundKeys);
  return Bytes(p, p + sizeof g_roundKeys);
}

// Selects which entry a block transform goes through: the path's bulk call or its per-block
// member.
enum class Via { Bulk, Member };

// Transforms blocks in place with the schedule in force, through the bulk
// call or block by block through the engine's member of that path.
void Transform(const PathCase& pc, Via via, bool encrypt, uint8_t* data, size_t blocks) {
  // The bulk call takes the path as a value and the whole run of blocks at once.
  if (via == Via::Bulk) {
    encrypt ? EncryptBlocks(pc.path, data, blocks) : DecryptBlocks(pc.path, data, blocks);
    return;
  }
  // A member pointer chosen by direction, called on the global engine once for each 16-byte block,
  // at offset 16 times i.
  const BlockMember member = encrypt ? pc.encryptBlock : pc.decryptBlock;
  for (size_t i = 0; i < blocks; ++i) (g_cipherCore.*member)(data + 16 * i);
}

// The schedule in force is global, so every transform must be preceded by the expansion for its
// own direction. Decrypting under the encryption schedule does not restore the block.
void Expand(bool encrypt, const Bytes& key) {
  encrypt ? g_cipherCore.ExpandEncryptKey(key.data()) : g_cipherCore.ExpandDecryptKey(key.data());
}

// Checking IS[S[x]] == x for all 256 inputs confirms IS as the inverse on every value, not just on
// a sample.
TEST(CipherAesTables, SboxIsFips197AndInverseUndoesIt) {
  for (unsigned x = 0; x < 256; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(aes::S[x], kFipsSbox[x]);
    EXPECT_EQ(aes::IS[kFipsSbox[x]], x);
  }
}

// 44 words of 8 hex digits join into 352 digits, which are the 176 schedule bytes.
TEST(CipherAesSchedule, ExpansionMatchesFips197AppendixA1) {
  std::string hex;
  for (const char* word : kA1Words) hex += word;
  g_cipherCore.ExpandEncryptKey(kA1Key.data());
  EXPECT_EQ(RoundKeyBytes(), HexToBytes(hex));
}

TEST(CipherAesSchedule, BothExpansionsKeepTheKeyAndTheLastRound) {
  for (const Bytes& key : {kA1Key, kC1Key, RandomBytes(16, 7), RandomBytes(16, 8)}) {
    g_cipherCore.ExpandEncryptKey(key.data());
    const Bytes encryption = RoundKeyBytes();
    g_cipherCore.ExpandDecryptKey(key.data());
    const Bytes decryption = RoundKeyBytes();
    // Both schedules start with the key unchanged as round key 0 and end with the same round key
    // 10 at bytes 160..175.
    EXPECT_EQ(Bytes(encryption.begin(), encryption.begin() + 16), key);
    EXPECT_EQ(Bytes(decryption.begin(), decryption.begin() + 16), key);
    EXPECT_EQ(Bytes(encryption.begin() + 160, encryption.end()),
              Bytes(decryption.begin() + 160, decryption.end()));
    // The middle rounds differ: the decryption schedule is the equivalent inverse one.
    EXPECT_NE(encryption, decryption);
  }
}

}  // namespace

// Defined outside the unnamed namespace, in lw::test beside PathCase, so that gtest's
// argument-dependent lookup finds it and test names print the path name.
void PrintTo(const PathCase& c, std::ostream* out) { *out << PathName(c.path); }

namespace {

class CipherAesPath : public ::testing::TestWithParam<PathCase> {};

// Each direction re-expands the key before transforming. The same block is reused, so decryption
// starts from the ciphertext just checked; both entries must give the C.1 values.
TEST_P(CipherAesPath, Fips197AppendixC1BothWays) {
  for (Via via : {Via::Bulk, Via::Member}) {
    SCOPED_TRACE(via == Via::Bulk ? "bulk" : "member");
    AlignedBuffer block(kC1Plain);
    g_cipherCore.ExpandEncryptKey(kC1Key.data());
    Transform(GetParam(), via, true, block.data(), 1);
    EXPECT_EQ(block.ToBytes(), kC1Cipher);
    g_cipherCore.ExpandDecryptKey(kC1Key.data());
    Transform(GetParam(), via, false, block.data(), 1);
    EXPECT_EQ(block.ToBytes(), kC1Plain);
  }
}

// The decrypt member, run while the encryption schedule is still in force, must not give back the
// plaintext; this shows that decryption depends on its own schedule.
TEST_P(CipherAesPath, DecryptionUnderTheEncryptionScheduleDoesNotRestore) {
  AlignedBuffer block(kC1Plain);
  g_cipherCore.ExpandEncryptKey(kC1Key.data());
  Transform(GetParam(), Via::Member, true, block.data(), 1);
  Transform(GetParam(), Via::Member, false, block.data(), 1);
  EXPECT_NE(block.ToBytes(), kC1Plain);
}

// Uses 96 random bytes, six blocks, and transforms one or two blocks from offset 32. For two
// blocks, end is 64: bytes 0..31 and 64..95 must match the pattern, and each of the blocks at 32
// and 48 must differ from it.
TEST_P(CipherAesPath, TransformWritesOnlyItsOwnBlocks) {
  const Bytes pattern = RandomBytes(96, 3);
  for (bool encrypt : {true, false}) {
    Expand(encrypt, kA1Key);
    for (Via via : {Via::Bulk, Via::Member}) {
      for (size_t blocks : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << (encrypt ? "encrypt " : "decrypt ")
                                        << (via == Via::Bulk ? "bulk " : "member ") << blocks);
        AlignedBuffer buffer(pattern);
        Transform(GetParam(), via, encrypt, buffer.data() + 32, blocks);
        const Bytes after = buffer.ToBytes();
        const size_t end = 32 + 16 * blocks;
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + 32, pattern.begin()));
        EXPECT_TRUE(std::equal(after.begin() + end, after.end(), pattern.begin() + end));
        for (size_t b = 0; b < blocks; ++b) {
          const size_t at = 32 + 16 * b;
          EXPECT_FALSE(
              std::equal(after.begin() + at, after.begin() + at + 16, pattern.begin() + at));
        }
      }
    }
  }
}

// Runs 16 random keys, each with 2048 blocks (32,768 bytes), in both directions and through both
// entries, against the reference ECB output.
TEST_P(CipherAesPath, AgreesWithOpenSslOnRandomData) {
  constexpr size_t kBlocks = 2048;
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    const Bytes key = RandomBytes(16, seed);
    const Bytes data = RandomBytes(16 * kBlocks, 1000 + seed);
    for (bool encrypt : {true, false}) {
      Expand(encrypt, key);
      // The reference result depends only on key, direction and data, so one result serves both
      // entries.
      const Bytes expected = ReferenceEcb(encrypt, key, data);
      for (Via via : {Via::Bulk, Via::Member}) {
        AlignedBuffer buffer(data);
        Transform(GetParam(), via, encrypt, buffer.data(), kBlocks);
        // EXPECT_TRUE on == keeps a failure from printing two 32,768-byte buffers; the message
        // names the seed, direction and entry instead.
        EXPECT_TRUE(buffer.ToBytes() == expected)
            << "seed " << seed << (encrypt ? " encrypt" : " decrypt")
            << (via == Via::Bulk ? " bulk" : " member");
      }
    }
  }
}

// Only paths that BlockPathAvailable accepts are instantiated, so a machine that lacks a path runs
// none of that path's cases instead of failing them.
INSTANTIATE_TEST_SUITE_P(CipherPaths, CipherAesPath, ::testing::ValuesIn(AvailablePathCases()),
                         [](const auto& info) { return PathName(info.param.path); });

// Every available path against every other, on the same random keys and blocks.
TEST(CipherAesPaths, AllAvailablePathsGiveIdenticalBytes) {
  const std::vector<PathCase> paths = AvailablePathCases();
  // With one path there is nothing to compare against.
  if (paths.size() < 2) GTEST_SKIP() << "only one block path runs on this machine";
  constexpr size_t kBlocks = 4096;
  for (uint32_t seed = 1; seed <= 32; ++seed) {
    const Bytes key = RandomBytes(16, 50 + seed);
    const Bytes data = RandomBytes(16 * kBlocks, 5000 + seed);
    for (bool encrypt : {true, false}) {
      Expand(encrypt, key);
      AlignedBuffer first(data);
      // The bulk output of paths[0] is the standard that every other path's bulk output must
      // equal, over 32 keys with 4096 blocks each.
      Transform(paths[0], Via::Bulk, encrypt, first.data(), kBlocks);
      for (size_t p = 1; p < paths.size(); ++p) {
        AlignedBuffer other(data);
        Transform(paths[p], Via::Bulk, encrypt, other.data(), kBlocks);
        EXPECT_TRUE(other.ToBytes() == first.ToBytes())
            << PathName(paths[p].path) << " vs " << PathName(paths[0].path) << ", seed " << seed
            << (encrypt ? " encrypt" : " decrypt");
      }
    }
  }
}

// The NIST AESAVS response files, each record through the bulk call and the
// per-block members. Monte Carlo records chain 1000 single-block operations.
struct NistParam {
  // One parameter for each pairing of an available path with a response file.
  PathCase path;
  const char* file;
};

// Sits beside NistParam in the same namespace, so gtest finds it when printing the parameter.
void PrintTo(const NistParam& p, std::ostream* out) {
  *out << PathName(p.path.path) << " " << p.file;
}

class CipherAesNist : public ::testing::TestWithParam<NistParam> {};

TEST_P(CipherAesNist, EveryRecordMatches) {
  const std::string file = GetParam().file;
  const std::vector<RspRecord> records =
      ReadRspFile(std::string(LW_TEST_DATA_DIR) + "/aes128-ecb/" + file);
  // A file that parses to no records would otherwise pass with nothing checked.
  ASSERT_FALSE(records.empty());
  // Monte Carlo files are told apart only by MCT in the file name.
  const bool monteCarlo = file.find("MCT") != std::string::npos;
  for (const RspRecord& record : records) {
    // Encrypt records map plaintext to ciphertext and decrypt records the reverse; the key is
    // expanded for that record's direction.
    const Bytes& input = record.encrypt ? record.plaintext : record.ciphertext;
    const Bytes& expected = record.encrypt ? record.ciphertext : record.plaintext;
    Expand(record.encrypt, record.key);
    for (Via via : {Via::Bulk, Via::Member}) {
      AlignedBuffer buffer(input);
      if (monteCarlo) {
        // In a Monte Carlo record the same block is transformed 1000 times in place, each output
        // becoming the next input; only the 1000th result is compared.
        for (int i = 0; i < 1000; ++i) {
          Transform(GetParam().path, via, record.encrypt, buffer.data(), 1);
        }
      } else {
        // Records in the other files may hold several blocks, and all of them are transformed in
        // one call of input.size()/16 blocks.
        Transform(GetParam().path, via, record.encrypt, buffer.data(), input.size() / 16);
      }
      EXPECT_EQ(buffer.ToBytes(), expected)
          << (record.encrypt ? "[ENCRYPT]" : "[DECRYPT]") << " COUNT = " << record.count
          << (via == Via::Bulk ? " bulk" : " member");
    }
  }
}

// Crosses every available path with all six files, path by path.
std::vector<NistParam> NistParams() {
  static const char* const kFiles[] = {"ECBGFSbox128.rsp", "ECBKeySbox128.rsp",
                                       "ECBVarKey128.rsp", "ECBVarTxt128.rsp",
                                       "ECBMMT128.rsp",    "ECBMCT128.rsp"};
  std::vector<NistParam> params;
  for (const PathCase& path : AvailablePathCases()) {
    for (const char* file : kFiles) params.push_back({path, file});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(CipherPaths, CipherAesNist, ::testing::ValuesIn(NistParams()),
                         [](const auto& info) {
                           // "ECBGFSbox128.rsp" -> "GFSbox128"
                           std::string file = info.param.file;
                           // For ECBGFSbox128.rsp the dot is at index 12, so substr(3, 9) drops
                           // ECB and the extension and keeps GFSbox128.
                           file = file.substr(3, file.find('.') - 3);
                           return PathName(info.param.path.path) + "_" + file;
                         });

}  // namespace
}  // namespace lw::test
