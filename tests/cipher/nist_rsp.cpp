/*
 * Parses a CAVP response file line by line into records, each carrying the encrypt flag of the
 * section it appears in. A section header or a COUNT line closes the pending record through
 * Finish, which checks it before keeping it. KEY, PLAINTEXT and CIPHERTEXT lines fill the pending
 * record. Other name = value lines, blank lines and lines starting with '#' are skipped.
 */
#include "nist_rsp.h"

#include <fstream>
#include <stdexcept>

namespace lw::test {

namespace {

// A line of only spaces, tabs or line ends gives the empty string rather than a bad substr.
std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

RspRecord NewRecord(bool encrypt) {
  RspRecord record;
  record.encrypt = encrypt;
  return record;
}

// A count below zero means no COUNT line has opened a record yet, so headers before the first
// record add nothing. After a record is kept, the next one keeps its section flag.
void Finish(std::vector<RspRecord>& records, RspRecord& record, const std::string& path) {
  if (record.count < 0) return;
  if (record.key.size() != 16 || record.plaintext.empty() ||
      record.plaintext.size() != record.ciphertext.size() || record.plaintext.size() % 16 != 0) {
    throw std::runtime_error(path + ": incomplete record COUNT = " + std::to_string(record.count));
  }
  records.push_back(record);
  record = NewRecord(record.encrypt);
}

}  // namespace

std::vector<RspRecord> ReadRspFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<RspRecord> records;
  RspRecord record;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line == "[ENCRYPT]" || line == "[DECRYPT]") {
      Finish(records, record, path);
      record = NewRecord(line == "[ENCRYPT]");
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (name == "COUNT") {
      Finish(records, record, path);
      // std::stoi throws if the COUNT value is not a number, which ends the read.
      record.count = std::stoi(value);
    } else if (name == "KEY") {
      record.key = HexToBytes(value);
    } else if (name == "PLAINTEXT") {
      record.plaintext = HexToBytes(value);
    } else if (name == "CIPHERTEXT") {
      record.ciphertext = HexToBytes(value);
    }
  }
  // Keeps the last record, which no later COUNT or header line closes.
  Finish(records, record, path);
  return records;
}

}  // namespace lw::test
