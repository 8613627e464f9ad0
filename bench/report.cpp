/*
 * Builds the benchmark report as UTF-16 text with CR LF line ends, converts between UTF-8 and
 * UTF-16, and saves the report as the error log. BuildReportHead replaces the whole report with
 * the processor and disk part, and AppendSpeedLine then adds the timing. WriteErrorLog stores the
 * text as little-endian UTF-16 bytes while holding an exclusive lock.
 */
#include "report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "speed.h"

namespace lw {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr mode_t kCreateMode = 0666;  // narrowed by the user's umask

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

std::u16string Decimal(int64_t value) { return Ascii(std::to_string(value).c_str()); }

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    // An interrupted write is retried; a write of zero bytes ends the loop with failure instead of
    // spinning.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

void BuildReportHead(std::u16string& report, const ProcessorInfo& cpu,
                     const std::u16string& driveRoot, uint32_t clusterSize,
                     const std::u16string& fileSystem) {
  // At most 12 characters are read, even when vendor has no terminator; each byte becomes one
  // UTF-16 unit.
  const std::string vendor(cpu.vendor, strnlen(cpu.vendor, sizeof cpu.vendor - 1));
  report = u"Lockweave Light ";
  // The empty u"" prefix makes the adjacent version literal a char16_t literal.
  report += u"" LOCKWEAVE_VERSION;
  report += u"\r\nCPU information";
  report += u"\r\n  - name: " + std::u16string(vendor.begin(), vendor.end());
  report += u"\r\n  - family: " + Decimal(cpu.family);
  report += u"\r\n  - model: " + Decimal(cpu.model);
  report += u"\r\n  - stepping: " + Decimal(cpu.stepping);
  report += u"\r\n  - feature: " + FormatFeatureList(cpu.features, cpu.examined);
  // FormatFeatureList ends in CR LF, so this line and the next need no leading line break.
  report += u"OS support: " + FormatFeatureList(cpu.osSupport, cpu.examined);
  report += u"HDD information (drive " + driveRoot + u") ";
  report += u"\r\n  - cluster size: " + Decimal(clusterSize);
  report += u"\r\n  - file system: " + fileSystem;
  report += u"\r\n---------------\r\n";
}

void AppendSpeedLine(std::u16string& report, uint32_t elapsedMs) {
  // No line break follows the speed.
  report += u"Encrypting speed: " + Ascii(FormatSpeed(elapsedMs).c_str()) + u" Gbps";
}

std::u16string Utf8To16(const std::string& text) {
  std::u16string out;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = byte(i);
    // The length comes from the lead byte; a continuation byte or an invalid lead gives 0, which
    // then fails as invalid.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                  : (lead >> 3) == 0x1E ? 4 : 0;
    uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F
                                                                                 : lead & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Bad sequences, overlong forms, values above 0x10FFFF and surrogates each give U+FFFD and
    // advance one byte only, so C0 80 gives two replacements. E2 82 AC decodes to 0x20AC.
    if (!valid || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Above 0xFFFF the code becomes a surrogate pair: 0x1F600 becomes 0xD83D 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

std::string Utf16To8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    // Only a high surrogate followed by a low one is joined; any unpaired surrogate becomes
    // U+FFFD, written as three bytes.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = kReplacement;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

bool WriteErrorLog(const std::string& path, const std::u16string& text) {
  // O_NOFOLLOW refuses a symbolic link at path; without O_TRUNC, the open itself leaves any
  // existing content in place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kCreateMode);
  if (fd < 0) return false;
  // Exclusive: the lock before emptying, so a log in use elsewhere is kept.
  bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(fd, 0) == 0;
  if (written) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
      // Low byte first: little-endian UTF-16 with no byte-order mark.
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    written = WriteAll(fd, bytes.data(), bytes.size());
  }
  // The descriptor is closed on every path, and a failed close also counts as failure.
  return ::close(fd) == 0 && written;
}

}  // namespace lw
