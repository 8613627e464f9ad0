// The window-free parts of the desktop program: dialog-unit arithmetic, the
// templates' arrangement, the maker's host setting and the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "resources/dialog_units.h"
#include "resources/templates.h"
#include "shell/command_line.h"
#include "shell/maker_host.h"

namespace lw {
namespace {

using res::DialogBaseUnits;
using res::DluRect;

// The cases pin how the exact quotient is rounded: halves go away from zero (17.5 to 18, -17.5 to
// -18), other fractions go to the nearest integer, and a zero denominator gives -1.
TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  const Case cases[] = {
      {10, 7, 4, 18},   // 17.5
      {9, 7, 4, 16},    // 15.75
      {3, 13, 8, 5},    // 4.875
      {5, 13, 8, 8},    // 8.125
      {-10, 7, 4, -18}, {10, -7, 4, -18}, {0, 7, 4, 0}, {1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(res::MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
  }
}

// 934/116 is about 8.05 and gives 8, while 869/116 is just under 7.5 and gives 7. The y unit is
// the height argument, unchanged.
TEST(DialogUnits, BaseUnitsAreTheRoundedAverageAndTheHeight) {
  const DialogBaseUnits units = res::BaseUnitsFromMetrics(934, 116, 14);  // average 8.05
  EXPECT_EQ(units.x, 8);
  EXPECT_EQ(units.y, 14);
  EXPECT_EQ(res::BaseUnitsFromMetrics(870, 116, 13).x, 8);  // 7.5 rounds up
  EXPECT_EQ(res::BaseUnitsFromMetrics(869, 116, 13).x, 7);
}

TEST(DialogUnits, EdgesAreConvertedOneByOne) {
  const DialogBaseUnits units{6, 13};  // a classic 8-point dialog font
  // Width and height come from mapping the right and bottom edges and subtracting the mapped left
  // and top. For example, x 7*6/4 = 10.5 becomes 11 and the right edge 263*6/4 = 394.5 becomes
  // 395, giving a width of 384.
  const res::PixelRect rect = res::MapDialogRect({7, 138, 256, 25}, units);
  EXPECT_EQ(rect.x, 11);                   // 10.5
  EXPECT_EQ(rect.y, 224);                  // 224.25
  EXPECT_EQ(rect.width, 395 - 11);         // right edge 263 -> 394.5
  EXPECT_EQ(rect.height, 265 - 224);       // bottom edge 163 -> 264.875
  // Controls that meet in dialog units meet in pixels.
  const res::PixelRect left = res::MapDialogRect({10, 104, 170, 14}, units);
  const res::PixelRect right = res::MapDialogRect({180, 104, 3, 14}, units);
  // The left control's right edge, 180*6/4 = 270, is also the right control's x, so no gap or
  // overlap is rounded in.
  EXPECT_EQ(left.x + left.width, right.x);
  // Here 320*6/4 is exactly 480, and 220*13/8 = 357.5 rounds up to 358.
  const res::PixelSize size = res::MapDialogSize(320, 220, units);
  EXPECT_EQ(size.width, 480);
  EXPECT_EQ(size.height, 358);  // 357.5
}

// Every control must lie inside its dialog's width and height in dialog units. Control numbers
// must be unique, except for kIdStatic, which may repeat.
TEST(Templates, ControlsLieInsideTheirDialogWithDistinctNumbers) {
  for (const res::DialogTemplate* dialog :
       {&res::AboutTemplate(), &res::MainTemplate(), &res::EncryptPageTemplate(),
        &res::DecryptPageTemplate()}) {
    std::set<int> ids;
    for (const res::ControlTemplate& control : dialog->controls) {
      const DluRect& r = control.rect;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= dialog->width &&
                  r.y + r.height <= dialog->height)
          << dialog->id << "/" << control.id << " " << control.text;
      if (control.id != res::kIdStatic) {
        // The bool that set::insert returns is false for a number already seen, which marks a
        // duplicate.
        EXPECT_TRUE(ids.insert(control.id).second) << control.id;
      }
    }
  }
}

TEST(Templates, PagesDifferOnlyWhereTheDecryptPageHasNoConfirmation) {
  const res::DialogTemplate& encrypt = res::EncryptPageTemplate();
  const res::DialogTemplate& decrypt = res::DecryptPageTemplate();
  EXPECT_STREQ(res::FindControl(encrypt, res::kIdAction)->text, "Шифровать");
  EXPECT_STREQ(res::FindControl(decrypt, res::kIdAction)->text, "Расшифровать");
  EXPECT_NE(res::FindControl(encrypt, res::kIdConfirmation), nullptr);
  EXPECT_NE(res::FindControl(encrypt, res::kIdGenerate), nullptr);
  EXPECT_EQ(res::FindControl(decrypt, res::kIdConfirmation), nullptr);
  EXPECT_EQ(res::FindControl(decrypt, res::kIdGenerate), nullptr);
  // In file mode's starting state the file controls are disabled.
  for (const res::DialogTemplate* page : {&encrypt, &decrypt}) {
    // The password-file edit and its browse button start disabled, while the typed password edit
    // starts enabled.
    EXPECT_TRUE(res::FindControl(*page, res::kIdPasswordFile)->style & res::kStyleDisabled);
    EXPECT_TRUE(res::FindControl(*page, res::kIdBrowsePasswordFile)->style & res::kStyleDisabled);
    EXPECT_FALSE(res::FindControl(*page, res::kIdPassword)->style & res::kStyleDisabled);
  }
}

TEST(Templates, MenuHoldsTheCommandsInOrder) {
  std::vector<int> commands;
  for (const res::PopupTemplate& popup : res::MainMenu()) {
    // Items of all popups are flattened into one list, so both their order and the popup
    // boundaries are pinned by the expected list.
    for (const res::MenuItemTemplate& item : popup.items) commands.push_back(item.command);
  }
  const std::vector<int> expected = {
      res::kCmdExit, res::kCmdBenchmark, res::kCmdHelpFile, 0, res::kCmdCheckForUpdates,
      res::kCmdWebSite, 0, res::kCmdAbout,
  };
  EXPECT_EQ(commands, expected);
}

// Saves the maker-host environment variable before each test and restores or unsets it afterwards,
// so a value set in one test does not leak into later tests.
class MakerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv(kMakerHostVariable)) m_saved = value;
  }
  void TearDown() override {
    if (m_saved) {
      ::setenv(kMakerHostVariable, m_saved->c_str(), 1);
    } else {
      ::unsetenv(kMakerHostVariable);
    }
  }
  std::optional<std::string> m_saved;
};

TEST_F(MakerHostTest, EnvironmentOverridesTheBuildSetting) {
  ::unsetenv(kMakerHostVariable);
  // With the variable unset, MakerHost falls back to a non-empty value fixed when the program is
  // built.
  const std::string built = MakerHost();
  EXPECT_FALSE(built.empty());
  ::setenv(kMakerHostVariable, "", 1);
  EXPECT_EQ(MakerHost(), built);  // empty means unset
  ::setenv(kMakerHostVariable, "127.0.0.1:8080", 1);
  EXPECT_EQ(MakerHost(), "127.0.0.1:8080");
  // WebSiteUrl puts the host into an http URL with a fixed path and does not check the host.
  EXPECT_EQ(WebSiteUrl(MakerHost()), "http://127.0.0.1:8080/lockweave/Index.html");
  EXPECT_EQ(WebSiteUrl("maker.example"), "http://maker.example/lockweave/Index.html");
}

TEST(CommandLineTest, Table) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string source;
  };
  // The first non-option argument becomes the source and later ones are dropped. --version and
  // --help take effect even after an unknown option or a file. An unknown option alone gives
  // Usage, and after "--" or as a lone "-" an argument is a file name.
  const Case cases[] = {
      {{}, Action::Run, ""},
      {{"/home/u/a.doc"}, Action::Run, "/home/u/a.doc"},
      {{"/a", "/b"}, Action::Run, "/a"},  // a file manager's %F: the first one
      {{"--version"}, Action::Version, ""},
      {{"/a", "--help"}, Action::Help, "/a"},
      {{"--bogus", "--version"}, Action::Version, ""},
      {{"--bogus"}, Action::Usage, ""},
      {{"--", "--version"}, Action::Run, "--version"},  // a file of that name
      {{"-"}, Action::Run, "-"},
  };
  for (const Case& c : cases) {
    const CommandLine parsed = ParseCommandLine(c.arguments);
    // PrintToString puts the argument vector into the failure message, so the failing case can be
    // identified.
    EXPECT_EQ(parsed.action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.source, c.source) << ::testing::PrintToString(c.arguments);
  }
}

#ifdef LW_GUI_PATH
// Runs the built program with no X or Wayland display and the xcb platform forced, so the test
// passes only if --version is handled before the GUI needs a display.
TEST(DesktopProgram, PrintsItsVersionWithoutADisplay) {
  std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '") +
                        LW_GUI_PATH + "' --version";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Only the first line is read, up to 63 characters plus the terminator.
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // pclose returns the child's wait status, which is 0 only when the child exits normally with
  // code 0.
  const int status = ::pclose(pipe);
  ASSERT_TRUE(read);
  EXPECT_STREQ(line, "0.0.2\n");
  EXPECT_EQ(status, 0);
}
#endif

}  // namespace
}  // namespace lw
