/*
 * Turns the downloaded bytes into the four fields and an outcome. The bytes are cut to the read
 * limit and at the first NUL, and then fields 0 to 3 are extracted in order. The latest version is
 * compared with the current one, and for a newer version the change list is replaced by the full
 * offer text.
 */
#include "update/update_file.h"

#include <cstdint>

#include "update/cp1251.h"
#include "update/extract_field.h"
#include "update/texts.h"

namespace lw {

const char kCurrentVersion[] = LOCKWEAVE_VERSION;

namespace {

constexpr char kLineBreak[] = "\r\n";

// The program's own texts are known to have a Windows-1251 form.
std::string Narrow(const char* utf8) { return Utf8ToCp1251(utf8).value_or(std::string()); }

}  // namespace

bool IsNewerVersion(std::string_view latest, std::string_view current) {
  size_t i = 0;
  for (; i < latest.size() && i < current.size(); ++i) {
    const auto l = static_cast<int8_t>(latest[i]);
    const auto c = static_cast<int8_t>(current[i]);
    if (l < c) return false;
    if (l > c) break;
  }
  // Both texts still have bytes left only when the loop broke on a larger byte: "1.3" against
  // "1.2" stops at i=2 and gives true, while "1.2" against "1.2" runs out and gives false.
  return i != latest.size() && i != current.size();
}

std::string BuildOfferText(std::string_view latest, std::string_view changes) {
  std::string text = Narrow(text::kNewerVersionAvailable);
  text += kLineBreak;
  text += Narrow(text::kProductNamePrefix);
  text += latest;
  text += kLineBreak;
  text += kLineBreak;
  text += Narrow(text::kChangesHeading);
  text += kLineBreak;
  text += changes;
  return text;
}

CheckOutcome ParseUpdateFile(std::string_view received, std::string_view current,
                             UpdateFields& fields) {
  received = received.substr(0, kUpdateReadLimit);
  const size_t limit = received.size();
  const std::string_view text = received.substr(0, received.find('\0'));

  std::string* const targets[] = {&fields.latestVersion, &fields.extraField,
                                  &fields.downloadUrl, &fields.updateText};
  int n = 0;
  for (std::string* target : targets) {
    *target = ExtractField(text, limit, n++);
    // An empty field is treated like a failed download.
    if (target->empty()) return kCheckConnectionError;
  }
  if (!IsNewerVersion(fields.latestVersion, current)) return kCheckCurrent;
  fields.updateText = BuildOfferText(fields.latestVersion, fields.updateText);
  return kCheckNewer;
}

}  // namespace lw
