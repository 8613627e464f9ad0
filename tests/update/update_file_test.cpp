// The update file without a network: fields, version comparison, the
// outcome of a download, the offer text and the Windows-1251 conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <string>

#include "shell/maker_host.h"
#include "update/cp1251.h"
#include "update/extract_field.h"
#include "update/outcome_message.h"
#include "update/texts.h"
#include "update/update_file.h"
#include "update/update_url.h"
#include "update/web_address.h"

namespace lw {
namespace {

using namespace std::string_literals;

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// The offer text expected after conversion to UTF-8: the heading, the product name with the latest
// version, a blank line, the changes heading and the changes, joined with CR LF.
std::string OfferUtf8(const std::string& latest, const std::string& changes) {
  return "Доступна более новая версия программы:\r\nLockweave Light "s + latest +
         "\r\n\r\nИзменения в программе:\r\n" + changes;
}

// limit is the number of bytes delivered; n counts fields from 0.
struct FieldCase {
  std::string text;
  size_t limit;
  int n;
  std::string expected;
};

// Worked cases: with limit 5 the '&' of "0.0.2&x&" is at index 5, not below 5, so nothing is
// found; limit 6 finds it. 1023 bytes is the longest field accepted, 1024 is refused.
TEST(ExtractField, ReturnsFieldOrEmpty) {
  const std::string full = "0.0.2&x&A&B&";
  const FieldCase cases[] = {
      {full, full.size(), 0, "0.0.2"},
      {full, full.size(), 1, "x"},
      {full, full.size(), 2, "A"},
      {full, full.size(), 3, "B"},
      {full, full.size(), 4, ""},
      {full + "\r\n", full.size() + 2, 3, "B"},
      {"0.0.3&&A&B&", 11, 1, ""},
      {"0.0.3&&A&B&", 11, 2, ""},  // fields after an empty one are not found
      {"&0.0.3&x&A&B&", 13, 0, ""},
      {"0.0.3&x&A&B", 11, 2, "A"},
      {"0.0.3&x&A&B", 11, 3, ""},
      {"", 0, 0, ""},
      {Repeat('v', 1023) + "&", 1024, 0, Repeat('v', 1023)},
      {Repeat('v', 1024) + "&", 1025, 0, ""},
      {"0.0.2&x&", 5, 0, ""},  // the '&' lies past what was delivered
      {"0.0.2&x&", 6, 0, "0.0.2"},
      {"0.0.2\0&x&A&B&"s, 14, 0, ""},  // a zero byte ends the text
      {"0.0.2&x\0&A&B&"s, 14, 0, "0.0.2"},
      {"0.0.2&x\0&A&B&"s, 14, 1, ""},
      {"0.0.2&\xE8\xE7\xEC&A&B&", 13, 1, "\xE8\xE7\xEC"},  // any byte but '&'
  };
  // The message names the field, the text and the limit, so a failing row can be found.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractField(c.text, c.limit, c.n), c.expected)
        << "field " << c.n << " of \"" << c.text << "\", limit " << c.limit;
  }
}

struct VersionCase {
  std::string latest;
  bool newer;
};

TEST(IsNewerVersion, ComparesTextuallyAsSignedBytes) {
  const VersionCase cases[] = {
      {"0.0.3", true},  {"0.1", true},      {"1.0", true},    {"0.0.2", false},
      {"0.0.1", false}, {"0.0.10", false},  {"0.0.2.1", false}, {"0.0", false},
      {"", false},      {"0.0.\xC0", false},  // 0xC0 is below '2' as a signed byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNewerVersion(c.latest, "0.0.2"), c.newer) << c.latest;
  }
  // As a signed byte 0xC0 is negative, so '2' ranks above it.
  EXPECT_TRUE(IsNewerVersion("0.0.2", "0.0.\xC0"));
}

struct DownloadCase {
  std::string received;
  CheckOutcome outcome;
  std::string latest = {};   // for kCheckNewer
  std::string changes = {};  // for kCheckNewer, as UTF-8
};

// A missing or empty field, a missing final '&' or a page of other text is a connection error; CR
// LF after the last '&' is harmless. "0.0.3&x&A&" has 10 bytes, so with 1013 'b' the last '&' sits
// at index 1023, inside the first 1024 bytes; one more 'b' moves it to 1024 and field 3 is lost.
TEST(ParseUpdateFile, OutcomeOfDownloadedText) {
  const std::string longChanges = Repeat('b', 1000);
  const DownloadCase cases[] = {
      {"0.0.2&x&A&B&", kCheckCurrent},
      {"0.0.3&x&A&B&", kCheckNewer, "0.0.3", "B"},
      {"0.0.10&x&A&B&", kCheckCurrent},
      {"0.0.1&x&A&B&", kCheckCurrent},
      {"0.0.2.1&x&A&B&", kCheckCurrent},
      {"0.1&x&A&B&", kCheckNewer, "0.1", "B"},
      {"0.0.3&&A&B&", kCheckConnectionError},
      {"0.0.3&x&A&B", kCheckConnectionError},
      {"&0.0.3&x&A&B&", kCheckConnectionError},
      {"0.0.3&x&A&&", kCheckConnectionError},
      {"0.0.3&x&&B&", kCheckConnectionError},
      {"0.0.3&x&A&B&\r\n", kCheckNewer, "0.0.3", "B"},
      {"", kCheckConnectionError},
      {"<html><body>404 Not Found</body></html>", kCheckConnectionError},
      {"0.0.3&x&A&B\0&"s, kCheckConnectionError},
      // Only the first 1024 bytes count: everything needed lies inside...
      {"0.0.3&x&A&" + longChanges + "&" + Repeat('z', 2000), kCheckNewer, "0.0.3", longChanges},
      {"0.0.3&x&A&" + Repeat('b', 1013) + "&", kCheckNewer, "0.0.3", Repeat('b', 1013)},
      // ...or field 3 is cut off before its '&'.
      {"0.0.3&x&A&" + Repeat('b', 1014) + "&", kCheckConnectionError},
      {"0.0.3&x&A&\xC8\xE7\xEC\xE5\xED\xE5\xED\xEE\r\n- \xB9 1&", kCheckNewer, "0.0.3",
       "Изменено\r\n- № 1"},
  };
  for (const auto& c : cases) {
    UpdateFields fields;
    const CheckOutcome outcome = ParseUpdateFile(c.received, "0.0.2", fields);
    EXPECT_EQ(outcome, c.outcome) << c.received.substr(0, 40);
    // Fields are compared only where both the actual and the expected outcome are kCheckNewer; a
    // wrong outcome has already failed above.
    if (outcome != kCheckNewer || c.outcome != kCheckNewer) continue;
    EXPECT_EQ(fields.latestVersion, c.latest);
    EXPECT_EQ(fields.extraField, "x");
    EXPECT_EQ(fields.downloadUrl, "A");
    EXPECT_EQ(Cp1251ToUtf8(fields.updateText), OfferUtf8(c.latest, c.changes));
  }
}

// Pins kCurrentVersion, the value the other rows write out as "0.0.2".
TEST(ParseUpdateFile, ComparesWithTheProgramsOwnVersion) {
  UpdateFields fields;
  EXPECT_STREQ(kCurrentVersion, "0.0.2");
  EXPECT_EQ(ParseUpdateFile("0.0.2&x&A&B&", kCurrentVersion, fields), kCheckCurrent);
  EXPECT_EQ(ParseUpdateFile("0.0.3&x&A&B&", kCurrentVersion, fields), kCheckNewer);
}

// iconv is the reference for the table; 0x98 has no character in it.
std::string IconvCp1251ToUtf8(const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return "<invalid>";
  // Shrinks to the bytes iconv actually wrote.
  out.resize(out.size() - dstLeft);
  return out;
}

// Each byte from 1 to 255, except the one iconv has no character for, must convert like iconv and
// come back as itself.
TEST(Cp1251, MatchesIconvForEveryByte) {
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Cp1251ToUtf8(one), IconvCp1251ToUtf8(one)) << "byte " << byte;
    const auto back = Utf8ToCp1251(Cp1251ToUtf8(one));
    ASSERT_TRUE(back.has_value()) << "byte " << byte;
    EXPECT_EQ(*back, one);
  }
}

// The program's three texts must convert to narrow form and back unchanged; foreign letters, cut
// sequences and overlong forms give nothing.
TEST(Cp1251, ProgramTextsHaveANarrowFormAndOthersDoNot) {
  for (const char* text : {text::kNewerVersionAvailable, text::kProductNamePrefix,
                           text::kChangesHeading}) {
    const auto narrow = Utf8ToCp1251(text);
    ASSERT_TRUE(narrow.has_value()) << text;
    EXPECT_EQ(Cp1251ToUtf8(*narrow), text);
  }
  EXPECT_FALSE(Utf8ToCp1251("Grüße").has_value());  // no ü in this code page
  EXPECT_FALSE(Utf8ToCp1251("\xD0").has_value());    // cut UTF-8 sequence
  EXPECT_FALSE(Utf8ToCp1251("\xC0\xAF").has_value());  // overlong form
}

// Only http or https with a non-empty host counts; leading spaces, line breaks and spaces inside
// also disqualify.
TEST(IsWebAddress, OnlyHttpAndHttpsWithAHost) {
  const std::pair<std::string, bool> cases[] = {
      {"http://example.org/dl", true},
      {"https://example.org/dl?v=0.0.3", true},
      {"HTTP://EXAMPLE.ORG", true},
      {"http://\xEF\xF0\xE8\xEC\xE5\xF0.\xF0\xF4/", true},
      {"file:///etc/passwd", false},
      {"ftp://example.org/dl", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"example.org/dl", false},
      {"http:/example.org", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {" http://example.org", false},
      {"\r\nhttp://example.org", false},
      {"http://example.org/a b", false},
      {"", false},
  };
  for (const auto& [address, web] : cases) {
    EXPECT_EQ(IsWebAddress(address), web) << address;
  }
}

// Only a connection error and a current version produce a box, both with an OK button; 0, 3, 4 and
// a code outside the enum produce none.
TEST(OutcomeBox, ErrorAndCurrentAreTold) {
  const auto error = OutcomeBox(kCheckConnectionError);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->text, "Ошибка соединения.");
  EXPECT_EQ(error->caption, "Ошибка");
  EXPECT_EQ(error->icon, BoxIcon::Error);
  EXPECT_EQ(error->owner, BoxOwner::MainWindow);

  const auto current = OutcomeBox(kCheckCurrent);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->text, "У Вас уже установлена последняя версия программы.");
  EXPECT_EQ(current->caption, "Обновление");
  EXPECT_EQ(current->icon, BoxIcon::Information);
  EXPECT_EQ(current->buttons, BoxButtons::Ok);

  for (const int silent : {0, 3, 4, 7}) {
    EXPECT_FALSE(OutcomeBox(silent).has_value()) << silent;
  }
}

TEST(UpdateFileUrl, FollowsTheMakerHostSetting) {
  // The value is copied before setenv, which may invalidate the pointer getenv returned; it is
  // restored, or unset if it was absent.
  const char* saved = std::getenv(kMakerHostVariable);
  const std::string savedValue = saved ? saved : "";

  ::setenv(kMakerHostVariable, "127.0.0.1:8080", 1);
  EXPECT_EQ(UpdateFileUrl(MakerHost()), "http://127.0.0.1:8080/lockweave/latestversion.txt");
  EXPECT_EQ(UpdateFileUrl("maker.example"), "http://maker.example/lockweave/latestversion.txt");

  if (saved) {
    ::setenv(kMakerHostVariable, savedValue.c_str(), 1);
  } else {
    ::unsetenv(kMakerHostVariable);
  }
}

}  // namespace
}  // namespace lw
