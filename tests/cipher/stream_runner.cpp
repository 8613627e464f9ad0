/*
 * Drives the engine's encryption and decryption over real files and provides helpers that check
 * the message boxes and build or damage containers. The constructor points both channel pointers
 * at the runner's own channels and builds one fixed header plaintext from constant words, so every
 * encryption writes the same header. Encrypt and Decrypt first load the key, and for encryption
 * the header, into the shared g_cipherCore. RunOn then opens the source, names the result, runs
 * the stream and closes both channels. MakeContainer and SetFinalPad build on that run and on the
 * OpenSSL reference.
 */
#include "stream_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include "cipher/container.h"
#include "reference_aes.h"

namespace lw::test {

namespace {

constexpr uint32_t kHeaderWords[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};

}  // namespace

StreamRunner::StreamRunner() : source(&m_source), result(&m_result), m_header(16) {
  BuildHeaderPlaintext(kHeaderWords, m_header.data());
}

template <typename Run>
StreamResult StreamRunner::RunOn(const std::string& from, const std::string& to, Run run) {
  if (!source->OpenNamed(from, OPEN_EXISTING)) {
    ADD_FAILURE() << "cannot open source " << from;
    return static_cast<StreamResult>(-100);
  }
  // The result is only given its path here; opening or creating it is left to the run.
  result->SetPath(to);
  const StreamResult outcome = run();
  // Read before the closes below, so it reflects what the run itself left open.
  m_resultLeftOpen = result->IsOpen();
  // Both closes are expected to succeed even after a failed run, through whichever channels a test
  // swapped in.
  EXPECT_TRUE(result->Close(host));
  EXPECT_TRUE(source->Close(host));
  return outcome;
}

StreamResult StreamRunner::Encrypt(BlockPath path, const Bytes& key, const std::string& from,
                                   const std::string& to) {
  // The expanded key and the header live in the shared g_cipherCore, so they must be set before
  // RunOn starts the stream.
  g_cipherCore.ExpandEncryptKey(key.data());
  g_cipherCore.SetHeaderBlock(m_header.data());
  return RunOn(from, to, [&] {
    return g_cipherCore.EncryptStreamOn(path, host, cancel, *result, *source);
  });
}

StreamResult StreamRunner::Decrypt(BlockPath path, const Bytes& key, const std::string& from,
                                   const std::string& to) {
  g_cipherCore.ExpandDecryptKey(key.data());
  return RunOn(from, to, [&] {
    return g_cipherCore.DecryptStreamOn(path, host, cancel, *result, *source);
  });
}

::testing::AssertionResult OnlyBox(const RecordingHost& host, const std::string& text,
                                   BoxIcon icon) {
  // The checks run in a fixed order (count, text, asked, caption, icon, buttons, owner) and report
  // only the first mismatch.
  const std::vector<Box> boxes = host.Boxes();
  if (boxes.size() != 1) {
    auto failure = ::testing::AssertionFailure() << boxes.size() << " boxes:";
    for (const Box& box : boxes) failure << " \"" << box.spec.text << "\"";
    return failure;
  }
  const Box& box = boxes[0];
  if (box.spec.text != text) {
    return ::testing::AssertionFailure() << "text \"" << box.spec.text << "\"";
  }
  // A box marked asked is one the run would wait on; these errors must only notify.
  if (box.asked) return ::testing::AssertionFailure() << "asked (would wait) instead of notified";
  if (box.spec.caption != "Ошибка") {
    return ::testing::AssertionFailure() << "caption " << box.spec.caption;
  }
  if (box.spec.icon != icon) {
    return ::testing::AssertionFailure() << "icon " << static_cast<int>(box.spec.icon);
  }
  if (box.spec.buttons != BoxButtons::Ok) return ::testing::AssertionFailure() << "buttons";
  if (box.spec.owner != BoxOwner::MainWindow) return ::testing::AssertionFailure() << "owner";
  return ::testing::AssertionSuccess();
}

// A failed encryption is recorded as a non-fatal failure, and the path is still returned.
std::string MakeContainer(const TempDir& dir, const std::string& name, const Bytes& key,
                    const std::string& sourcePath) {
  StreamRunner runner;
  const std::string path = dir / name;
  EXPECT_EQ(runner.Encrypt(ActiveBlockPath(), key, sourcePath, path), Done);
  return path;
}

// Works on the last 16 bytes of the file: it decrypts that block with the reference ECB, puts the
// new count in byte 15 and writes the block back encrypted, in place.
void SetFinalPad(const std::string& containerPath, const Bytes& key, uint8_t pad) {
  const int fd = ::open(containerPath.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const off_t last = ::lseek(fd, -16, SEEK_END);
  Bytes block(16);
  ASSERT_EQ(::pread(fd, block.data(), 16, last), 16);
  block = ReferenceEcb(false, key, block);
  block[15] = pad;
  block = ReferenceEcb(true, key, block);
  ASSERT_EQ(::pwrite(fd, block.data(), 16, last), 16);
  ::close(fd);
}

}  // namespace lw::test
