// The update file's field extraction and version comparison on arbitrary
// bytes: never a crash or a read past the text, every field 1 to 1023 bytes
// with no '&' in it, fields that exist sit one after another at the start of
// the text, the comparison is a strict order on the texts it compares, and a
// parse reports a newer version only when the four fields exist and the
// first is newer.
//
// Input: one byte selecting the field number, two bytes of read limit, the text.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/extract_field.h"
#include "update/update_file.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

constexpr int kFieldsChecked = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int wanted = data[0] % kFieldsChecked;
  const size_t limit = data[1] | data[2] << 8;
  // A copy of exactly the input's bytes, so a read past them is caught.
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

  std::string prefix;
  bool allPresent = true;
  for (int n = 0; n <= wanted; ++n) {
    const std::string field = lw::ExtractField(text, limit, n);
    if (field.empty()) {
      allPresent = false;
      continue;
    }
    Require(allPresent, "a field exists after a missing one");
    Require(field.size() <= lw::kMaxFieldLength, "a field is too long");
    Require(field.find('&') == std::string::npos, "a field holds its end mark");
    Require(field.find('\0') == std::string::npos, "a field reaches past the text's end");
    prefix += field;
    prefix += '&';
    Require(text.compare(0, prefix.size(), prefix) == 0, "fields are not consecutive from the start");
  }

  const std::string_view a = std::string_view(text).substr(0, text.size() / 2);
  const std::string_view b = std::string_view(text).substr(text.size() / 2);
  Require(!(lw::IsNewerVersion(a, b) && lw::IsNewerVersion(b, a)), "both versions newer");
  Require(!lw::IsNewerVersion(a, a), "a version newer than itself");
  if (b.substr(0, a.size()) == a) {
    Require(!lw::IsNewerVersion(a, b) && !lw::IsNewerVersion(b, a), "a prefix compares newer");
  }

  lw::UpdateFields fields;
  const lw::CheckOutcome outcome = lw::ParseUpdateFile(text, lw::kCurrentVersion, fields);
  Require(outcome == lw::kCheckConnectionError || outcome == lw::kCheckCurrent ||
              outcome == lw::kCheckNewer,
          "an outcome a parse cannot have");
  if (outcome != lw::kCheckConnectionError) {
    const std::string_view read = std::string_view(text).substr(0, lw::kUpdateReadLimit);
    for (int n = 0; n < 4; ++n) {
      Require(!lw::ExtractField(read, read.size(), n).empty(), "a parse passed a missing field");
    }
    Require((outcome == lw::kCheckNewer) ==
                lw::IsNewerVersion(fields.latestVersion, lw::kCurrentVersion),
            "the outcome disagrees with the version comparison");
  }
  return 0;
}
