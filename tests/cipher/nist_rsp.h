// Reader for NIST CAVP response files (.rsp): [ENCRYPT] and [DECRYPT]
// sections of COUNT / KEY / PLAINTEXT / CIPHERTEXT records in hex.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace lw::test {

struct RspRecord {
  bool encrypt = true;  // from the [ENCRYPT] section, else [DECRYPT]
  int count = -1;
  Bytes key, plaintext, ciphertext;
};

// Throws std::runtime_error when the file cannot be read or a record is incomplete.
std::vector<RspRecord> ReadRspFile(const std::string& path);

}  // namespace lw::test
