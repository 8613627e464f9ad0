// What one update check makes of the downloaded bytes: the four fields, the
// version comparison and the offer text. Narrow texts here are Windows-1251,
// as downloaded; they become Unicode only where they are shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "update/check_outcome.h"

namespace lw {

// Only this much of the update file is read.
constexpr size_t kUpdateReadLimit = 1024;

// The program's own version text.
extern const char kCurrentVersion[];

struct UpdateFields {
  std::string latestVersion;  // field 0
  std::string extraField;     // field 1: must be present, not used otherwise
  std::string downloadUrl;    // field 2
  std::string updateText;     // field 3; after kCheckNewer the finished offer text
};

// True when latest is newer than current. The comparison is textual, byte by
// byte as signed 8-bit values: 0.0.10 is older than 0.0.2, and neither a
// prefix nor an equal text is newer.
bool IsNewerVersion(std::string_view latest, std::string_view current);

// The offer text: the headline, "Lockweave Light " + latest, an empty line,
// the changes heading and the change list as downloaded, joined by CR LF.
std::string BuildOfferText(std::string_view latest, std::string_view changes);

// Parses the bytes a download delivered (at most kUpdateReadLimit; a failed
// download delivers none) into fields and returns kCheckConnectionError,
// kCheckCurrent or kCheckNewer. fields is filled as far as the parse got.
CheckOutcome ParseUpdateFile(std::string_view received, std::string_view current,
                             UpdateFields& fields);

}  // namespace lw
