// The benchmark report: one plain text with CR LF line breaks, built in two
// stages - the system information up to the separator before the run (also
// what the error log keeps), the speed line after it.
#pragma once

#include <cstdint>
#include <string>

#include "processor.h"

namespace lw {

// Everything up to and including the separator line; the text that came
// before is replaced.
void BuildReportHead(std::u16string& report, const ProcessorInfo& cpu,
                     const std::u16string& driveRoot, uint32_t clusterSize,
                     const std::u16string& fileSystem);

// "Encrypting speed: " + FormatSpeed(elapsedMs) + " Gbps".
void AppendSpeedLine(std::u16string& report, uint32_t elapsedMs);

// UTF-8 (as paths and names come from the system) to UTF-16 and back;
// malformed input becomes U+FFFD rather than being dropped.
std::u16string Utf8To16(const std::string& text);
std::string Utf16To8(const std::u16string& text);

// Writes the text's UTF-16 little-endian code units, no byte-order mark and
// no terminating zero, replacing the file. False when it could not.
bool WriteErrorLog(const std::string& path, const std::u16string& text);

}  // namespace lw
