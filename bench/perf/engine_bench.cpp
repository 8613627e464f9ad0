// Throughput of each block path (and of each hardware back end) over the engine's own 25 MiB work buffer, and
// of OpenSSL's EVP AES-128-ECB (no padding) over the same buffer in the same
// process, so the two can be compared as a ratio measured side by side.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"

namespace {

using lw::BlockPath;
using lw::g_cipherCore;
using lw::kBlockSize;
using lw::kBufferSize;

// One fixed key serves every benchmark, so the engine paths and OpenSSL run under the same key
// schedule.
constexpr uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
// Whole blocks in the work buffer; every engine call transforms this many in place.
constexpr size_t kBlocks = kBufferSize / kBlockSize;

void FillBuffer() {
  uint8_t* buffer = g_cipherCore.Buffer();
  // Fills a fixed, non-constant pattern, the same for every benchmark: i = 0, 1, 2 give 7, 138,
  // 13, because each byte keeps the low eight bits of i*131+7.
  for (size_t i = 0; i < kBufferSize; ++i) buffer[i] = static_cast<uint8_t>(i * 131 + 7);
}

void Finish(benchmark::State& state) {
  // The byte count lets the library report throughput: 40 iterations over a 25 MiB buffer count as
  // 1000 MiB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

// Times transform over the work buffer with the schedule of the right direction in force.
template <typename Transform>
void TimeTransform(benchmark::State& state, bool encrypt, Transform transform) {
  // The fill and the key expansion happen before the timed loop, so only the transform is
  // measured; each iteration transforms the previous iteration's output in place.
  FillBuffer();
  if (encrypt) {
    g_cipherCore.ExpandEncryptKey(kKey);
  } else {
    g_cipherCore.ExpandDecryptKey(kKey);
  }
  uint8_t* buffer = g_cipherCore.Buffer();
  for (auto _ : state) {
    transform(buffer);
    // Keeps the compiler from treating the buffer writes as dead.
    benchmark::ClobberMemory();
  }
  Finish(state);
}

void EnginePath(benchmark::State& state, BlockPath path, bool encrypt) {
  TimeTransform(state, encrypt, [&](uint8_t* buffer) {
    encrypt ? lw::EncryptBlocks(path, buffer, kBlocks) : lw::DecryptBlocks(path, buffer, kBlocks);
  });
}

void HardwareBackEnd(benchmark::State& state, lw::HardwareBackEnd backEnd, bool encrypt) {
  TimeTransform(state, encrypt, [&](uint8_t* buffer) {
    encrypt ? lw::EncryptBlocksHardware(backEnd, buffer, kBlocks)
            : lw::DecryptBlocksHardware(backEnd, buffer, kBlocks);
  });
}

void OpenSsl(benchmark::State& state, bool encrypt) {
  FillBuffer();
  uint8_t* buffer = g_cipherCore.Buffer();
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // With padding off, each update turns exactly kBufferSize bytes into kBufferSize bytes, as the
  // written check below requires.
  if (context == nullptr ||
      EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, kKey, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    state.SkipWithError("OpenSSL context");
    EVP_CIPHER_CTX_free(context);
    return;
  }
  for (auto _ : state) {
    int written = 0;
    // Works in place, like the engine paths.
    if (EVP_CipherUpdate(context, buffer, &written, buffer, static_cast<int>(kBufferSize)) != 1 ||
        written != static_cast<int>(kBufferSize)) {
      state.SkipWithError("OpenSSL update");
      // After SkipWithError the loop is left, so no further iteration runs.
      break;
    }
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(context);
  Finish(state);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Exit status 1 when arguments remain that the library did not recognise.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const BlockPath path : {BlockPath::Plain, BlockPath::Simd}) {
    // Paths reported unavailable here are never registered.
    if (!lw::BlockPathAvailable(path)) continue;
    for (const bool encrypt : {true, false}) {
      const std::string name =
          std::string(encrypt ? "Encrypt/" : "Decrypt/") + lw::BlockPathName(path);
      // Names read "Encrypt/" or "Decrypt/" followed by the path's name; results are shown in
      // milliseconds.
      benchmark::RegisterBenchmark(name.c_str(), EnginePath, path, encrypt)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // Every hardware back end the processor has, not only the one the ladder picks.
  for (const auto backEnd : {lw::HardwareBackEnd::Aesni, lw::HardwareBackEnd::Vaes256,
                             lw::HardwareBackEnd::Vaes512}) {
    if (!lw::HardwareBackEndAvailable(backEnd)) continue;
    for (const bool encrypt : {true, false}) {
      const std::string name = std::string(encrypt ? "Encrypt/hardware-" : "Decrypt/hardware-") +
                               lw::HardwareBackEndName(backEnd);
      benchmark::RegisterBenchmark(name.c_str(), HardwareBackEnd, backEnd, encrypt)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // Printed before any benchmark runs, so the line appears above the results.
  std::printf("Active block path: %s\n", lw::BlockPathName(lw::ActiveBlockPath()));
  for (const bool encrypt : {true, false}) {
    benchmark::RegisterBenchmark(encrypt ? "Encrypt/openssl-evp" : "Decrypt/openssl-evp", OpenSsl,
                                 encrypt)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
