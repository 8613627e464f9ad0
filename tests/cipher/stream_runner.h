// Runs the engine's stream runs over real files the way a job does: expand
// the key, set the header, open the source, name the result, run, close.
// Either channel can be swapped for a failing one.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "cipher/cancel_event.h"
#include "cipher/cipher_core.h"
#include "cipher/file_channel.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"

namespace lw::test {

class StreamRunner {
 public:
  StreamRunner();

  StreamResult Encrypt(BlockPath path, const Bytes& key, const std::string& from,
                       const std::string& to);
  StreamResult Decrypt(BlockPath path, const Bytes& key, const std::string& from,
                       const std::string& to);

  // The header plaintext every encryption here writes.
  const Bytes& HeaderPlaintext() const { return m_header; }
  // Whether the last run left the result channel open for its caller.
  bool ResultLeftOpen() const { return m_resultLeftOpen; }

  RecordingHost host;
  CCancelEvent cancel;
  CFileChannel* source;  // the real channels unless a test swaps them
  CFileChannel* result;

 private:
  template <typename Run>
  StreamResult RunOn(const std::string& from, const std::string& to, Run run);

  CFileChannel m_source;
  CFileChannel m_result;
  Bytes m_header;
  bool m_resultLeftOpen = false;
};

// Asserts that the run showed exactly one box, from the worker (never
// waiting), owned by the main window, with the error caption and an OK button.
::testing::AssertionResult OnlyBox(const RecordingHost& host, const std::string& text,
                                   BoxIcon icon);

// Writes dir/name, a container of the source under key (active block path),
// and returns its path.
std::string MakeContainer(const TempDir& dir, const std::string& name, const Bytes& key,
                    const std::string& sourcePath);

// Rewrites the pad count of a container's final block, re-encrypted under key.
void SetFinalPad(const std::string& containerPath, const Bytes& key, uint8_t pad);

}  // namespace lw::test
