/*
 * Tests the report text and error log. BuildReportHead replaces a UTF-16 string with the version,
 * CPU and disk lines; AppendSpeedLine adds the speed, Utf8To16 and Utf16To8 convert system names,
 * and WriteErrorLog writes the log file. Cpu builds a ProcessorInfo with every feature examined,
 * so only the feature and support masks decide the word lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bench/report.h"
#include "tests/support/files.h"

namespace lw {
namespace {

// At most 12 vendor characters are copied; value initialization leaves the rest zero, so the
// vendor is always terminated.
ProcessorInfo Cpu(const char* vendor, int32_t family, int32_t model, int32_t stepping,
                  int32_t features, int32_t osSupport) {
  ProcessorInfo info{};
  std::memcpy(info.vendor, vendor, std::min<size_t>(std::strlen(vendor), 12));
  info.family = family;
  info.model = model;
  info.stepping = stepping;
  info.features = features;
  info.osSupport = osSupport;
  info.examined = kAllFeatures;
  return info;
}

// Narrowing lets expectations be written as ordinary literals and failures print as readable text.
std::string Narrow(const std::u16string& text) { return Utf16To8(text); }

// The earlier text is discarded, not appended to. Every head line ends in "\r\n", the drive line
// keeps a space before it, and the speed line has no line break: 1528 ms gives "0.6544".
TEST(Report, ExampleTextByteForByte) {
  std::u16string report = u"an earlier report";
  BuildReportHead(report, Cpu("GenuineIntel", 6, 15, 11, 7, 7), u"C:\\", 4096, u"NTFS");
  AppendSpeedLine(report, 1528);
  const char* const expected =
      "Lockweave Light 0.0.2\r\n"
      "CPU information\r\n"
      "  - name: GenuineIntel\r\n"
      "  - family: 6\r\n"
      "  - model: 15\r\n"
      "  - stepping: 11\r\n"
      "  - feature: MMX SSE SSE2 \r\n"
      "OS support: MMX SSE SSE2 \r\n"
      "HDD information (drive C:\\) \r\n"
      "  - cluster size: 4096\r\n"
      "  - file system: NTFS\r\n"
      "---------------\r\n"
      "Encrypting speed: 0.6544 Gbps";
  EXPECT_EQ(Narrow(report), expected);
}

// With features 7 but system support 1, the support line lists only MMX; with no features both
// lists are empty. A zero size and an empty name from the disk probe still print as "0" and
// nothing.
TEST(Report, FeatureLinesAndDiskLine) {
  const struct {
    ProcessorInfo cpu;
    const char* lines;
  } kCases[] = {
      {Cpu("CyrixInstead", 5, 2, 0, 0, 0), "  - feature: \r\nOS support: \r\nHDD"},
      {Cpu("AuthenticAMD", 6, 4, 2, 15, 15),
       "  - feature: MMX SSE SSE2 3DNOW \r\nOS support: MMX SSE SSE2 3DNOW \r\nHDD"},
      {Cpu("GenuineIntel", 6, 7, 3, 7, 1), "  - feature: MMX SSE SSE2 \r\nOS support: MMX \r\nHDD"},
  };
  for (const auto& c : kCases) {
    std::u16string report;
    BuildReportHead(report, c.cpu, u"/", 0, u"");
    const std::string text = Narrow(report);
    EXPECT_NE(text.find(c.lines), std::string::npos) << text;
    // A failed probe shows a 0 and an empty name, no words of its own.
    EXPECT_NE(text.find("HDD information (drive /) \r\n  - cluster size: 0\r\n"
                        "  - file system: \r\n---------------\r\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\n---------------\r\n"));
  }
}

// The name's bytes must come back as the matching code points, including one above U+FFFF that
// UTF-16 stores as a surrogate pair, and must survive the round trip back to UTF-8.
TEST(Report, SystemNamesAreWidenedFromUtf8) {
  std::u16string report;
  BuildReportHead(report, Cpu("GenuineIntel", 6, 15, 11, 7, 7),
                  Utf8To16("/mnt/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA \xF0\x9F\x92\xBE"), 4096,
                  Utf8To16("ext4"));
  EXPECT_NE(report.find(u"(drive /mnt/\u0434\u0438\u0441\u043A \U0001F4BE) "), std::u16string::npos);
  // Malformed bytes are replaced, not dropped.
  EXPECT_TRUE(Utf8To16("a\xFF\xC0\xAF" "b\xE0\x80") == u"a\uFFFD\uFFFD\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(Utf16To8(u"/mnt/\u0434 \U0001F4BE"), "/mnt/\xD0\xB4 \xF0\x9F\x92\xBE");
}

// The earlier 100 bytes are replaced entirely; each character is written low byte first, with no
// byte-order mark, so U+0434 becomes 0x34 0x04. A missing folder makes the write fail and return
// false.
TEST(ErrorLog, Utf16LittleEndianWithoutMarkReplacingTheFile) {
  test::TempDir dir;
  const std::string path = dir / "LWErrLog.txt";
  test::WriteFile(path, test::Bytes(100, 0xEE));
  ASSERT_TRUE(WriteErrorLog(path, u"Lo\u0434\r\n"));
  EXPECT_EQ(test::ReadFile(path), (test::Bytes{'L', 0, 'o', 0, 0x34, 0x04, '\r', 0, '\n', 0}));
  EXPECT_FALSE(WriteErrorLog(dir / "missing/LWErrLog.txt", u"x"));
}

}  // namespace
}  // namespace lw
