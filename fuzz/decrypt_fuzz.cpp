// Decryption of arbitrary container bytes under a fixed key, on memory
// channels. Whatever the bytes, the run must not crash or touch memory
// outside its buffers (the sanitizers watch that), and its result must be
// what the container format says, computed here independently with
// OpenSSL's AES: a wrong header or a body below one block is refused before
// any result exists, an impossible pad count is never Done, and Done means
// exactly the decrypted body less its pad count.
//
// The first input byte picks how the rest becomes a container, so the fuzzer
// gets past the header check: 0 as it is, 1 behind a valid header, 2 behind a
// valid header with its whole blocks encrypted (the fuzzer then chooses the
// decrypted bytes, the pad count among them).
#include <cstdio>
#include <cstdlib>
#include <openssl/evp.h>
#include <vector>

#include "cipher/block_path.h"
#include "cipher/cipher_core.h"
#include "cipher/container.h"
#include "memory_channel.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lw::kBlockSize;

constexpr uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

class CountingHost final : public lw::CJobHost {
 public:
  void PostMessage(uint32_t, uint32_t, int64_t) override {}
  void ResetProgress() override {}
  void Notify(const lw::MessageBoxSpec&) override { ++messages; }
  lw::BoxAnswer Ask(const lw::MessageBoxSpec&) override {
    ++messages;
    return lw::BoxAnswer::Ok;
  }
  int messages = 0;
};

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// AES-128-ECB over whole blocks, independent of the engine.
Bytes Ecb(bool encrypt, const uint8_t* data, size_t size) {
  Bytes out(size + kBlockSize);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kKey, nullptr, encrypt) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  (size == 0 ||
                   EVP_CipherUpdate(ctx, out.data(), &length, data, static_cast<int>(size)) == 1);
  EVP_CIPHER_CTX_free(ctx);
  Require(ok, "reference AES");
  out.resize(size);
  return out;
}

Bytes ValidHeader() {
  uint8_t plain[16];
  const uint32_t words[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
  lw::BuildHeaderPlaintext(words, plain);
  return Ecb(true, plain, sizeof plain);
}

Bytes MakeContainer(const uint8_t* data, size_t size) {
  const int mode = data[0] % 3;
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;
  if (mode == 0) return Bytes(rest, rest + restSize);
  Bytes container = ValidHeader();
  const size_t whole = restSize - restSize % kBlockSize;
  const Bytes body = mode == 2 ? Ecb(true, rest, whole) : Bytes(rest, rest + whole);
  container.insert(container.end(), body.begin(), body.end());
  container.insert(container.end(), rest + whole, rest + restSize);
  return container;
}

enum class Expect { Refused, Damaged, Done };

// What the container format makes of these bytes (bodies below one buffer).
Expect Judge(const Bytes& container, Bytes& plain) {
  if (container.size() < kBlockSize) return Expect::Refused;
  const Bytes header = Ecb(false, container.data(), kBlockSize);
  for (int k = 0; k < 8; ++k) {
    if (header[2 * k] != lw::kHeaderCheckBytes[k]) return Expect::Refused;
  }
  const size_t bodySize = container.size() - kBlockSize;
  const size_t whole = bodySize - bodySize % kBlockSize;
  if (whole < kBlockSize) return Expect::Refused;
  plain = Ecb(false, container.data() + kBlockSize, whole);
  const uint8_t pad = plain.back();
  if (pad < 1 || pad > kBlockSize) return Expect::Damaged;
  plain.resize(whole - pad);
  return Expect::Done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Bytes container = MakeContainer(data, size);
  if (container.size() >= lw::kBufferSize) return 0;  // one buffer is all a fuzz input reaches
  Bytes plain;
  const Expect expected = Judge(container, plain);

  lw::BlockPath paths[2] = {lw::BlockPath::Plain, lw::ActiveBlockPath()};
  const int pathCount = paths[1] == paths[0] ? 1 : 2;
  for (int p = 0; p < pathCount; ++p) {
    lw::fuzz::CMemoryChannel source;
    lw::fuzz::CMemoryChannel result;
    source.SetContent(container.data(), container.size());
    Require(source.OpenNamed("fuzz-source", lw::OPEN_EXISTING), "open source");
    result.SetPath("fuzz-result");
    CountingHost host;
    lw::CCancelEvent cancel;
    lw::g_cipherCore.ExpandDecryptKey(kKey);
    const lw::StreamResult got =
        lw::g_cipherCore.DecryptStreamOn(paths[p], host, cancel, result, source);

    // Header and at least one pad byte never reach the result.
    Require(result.Content().empty() || result.Content().size() + kBlockSize < container.size(),
            "the result is longer than the container's body");
    switch (expected) {
      case Expect::Refused:
        Require(got != lw::Done, "Done for a wrong header or a body below one block");
        Require(result.CreateCount() == 0, "a result was created before the header passed");
        Require(host.messages == 1, "a refusal is reported exactly once");
        break;
      case Expect::Damaged:
        Require(got == lw::Damaged, "an impossible pad count is not reported as damage");
        Require(host.messages == 1, "damage is reported exactly once");
        break;
      case Expect::Done:
        Require(got == lw::Done, "a well-formed container is not Done");
        Require(host.messages == 0, "a message on success");
        Require(result.Content() == plain, "the decrypted bytes differ from the reference");
        break;
    }
    result.Close(host);
    source.Close(host);
  }
  return 0;
}
