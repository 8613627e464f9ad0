// The choice of block path: the ladder over what the processor offers, the
// forcing variable with each of its values, and the refusal of a path the
// processor lacks or a value that names none - in the rule itself, in this
// process's own choice, and end to end through the command-line tool.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/block_path.h"
#include "tests/support/files.h"

namespace lw::test {
namespace {

struct ChoiceCase {
  const char* name;
  PathSupport support;
  const char* forced;
  BlockPath expected;
  bool refused;
};

TEST(EngineBlockPathChoice, LadderAndForcing) {
  constexpr PathSupport kAll{true, true, true};
  constexpr PathSupport kAuthWithAes{true, false, true};  // "Auth" vendor: MMX path not preferred
  constexpr PathSupport kMmxOnly{true, true, false};
  constexpr PathSupport kAuthMmxOnly{true, false, false};
  constexpr PathSupport kTablesOnly{false, false, false};
  const ChoiceCase cases[] = {
      {"hardware wins", kAll, nullptr, BlockPath::Hardware, false},
      {"hardware wins on every vendor", kAuthWithAes, nullptr, BlockPath::Hardware, false},
      {"MMX next", kMmxOnly, nullptr, BlockPath::Simd, false},
      {"vendor rule keeps the tables", kAuthMmxOnly, nullptr, BlockPath::Plain, false},
      {"tables last", kTablesOnly, nullptr, BlockPath::Plain, false},
      {"empty value is no value", kAll, "", BlockPath::Hardware, false},
      {"forced plain", kAll, "plain", BlockPath::Plain, false},
      {"forced simd", kAll, "simd", BlockPath::Simd, false},
      {"forced simd beside the vendor rule", kAuthWithAes, "simd", BlockPath::Simd, false},
      {"forced hardware", kAll, "hardware", BlockPath::Hardware, false},
      {"forced plain anywhere", kTablesOnly, "plain", BlockPath::Plain, false},
      {"hardware lacking", kMmxOnly, "hardware", BlockPath::Hardware, true},
      {"simd lacking", kTablesOnly, "simd", BlockPath::Simd, true},
      {"unknown value", kAll, "fast", BlockPath::Hardware, true},
      {"values are lower case", kAll, "Hardware", BlockPath::Hardware, true},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockPathChoice choice = ChooseBlockPath(c.forced, c.support);
    EXPECT_EQ(choice.path, c.expected);
    EXPECT_EQ(!choice.refusal.empty(), c.refused) << choice.refusal;
    if (c.refused) {
      // The message names the variable and the value it could not honour.
      EXPECT_NE(choice.refusal.find(kBlockPathVariable), std::string::npos);
      EXPECT_NE(choice.refusal.find(c.forced), std::string::npos);
    }
  }
}

// This process's choice, under whatever the environment says (ctest runs this
// test binary once per forced value as well).
TEST(EngineBlockPathChoice, ThisProcessFollowsTheVariable) {
  const char* forced = std::getenv(kBlockPathVariable);
  const BlockPathChoice expected = ChooseBlockPath(forced, CurrentPathSupport());
  EXPECT_EQ(ActiveBlockPath(), expected.path);
  EXPECT_EQ(BlockPathRefusal() != nullptr, !expected.refusal.empty());
  if (forced == nullptr || *forced == '\0') {
    EXPECT_EQ(BlockPathRefusal(), nullptr);
    if (BlockPathAvailable(BlockPath::Hardware)) {
      EXPECT_EQ(ActiveBlockPath(), BlockPath::Hardware);
      EXPECT_EQ(std::string(BlockPathName(BlockPath::Hardware)),
                std::string("hardware (") + HardwareBackEndName(ActiveHardwareBackEnd()) + ")");
    }
  }
}

TEST(EngineBlockPathChoice, HardwareBackEndIsTheWidestAvailable) {
  if (!BlockPathAvailable(BlockPath::Hardware)) {
    EXPECT_EQ(ActiveHardwareBackEnd(), HardwareBackEnd::None);
    return;
  }
  HardwareBackEnd widest = HardwareBackEnd::Aesni;
  for (const auto b : {HardwareBackEnd::Vaes256, HardwareBackEnd::Vaes512}) {
    if (HardwareBackEndAvailable(b)) widest = b;
  }
  EXPECT_EQ(ActiveHardwareBackEnd(), widest);
}

// Runs the command-line tool with the variable set; returns its exit status.
int RunCli(const std::string& value, const std::string& arguments, std::string& errors) {
  const std::string command = std::string(kBlockPathVariable) + "='" + value + "' '" + LW_CLI_PATH +
                              "' " + arguments + " 2>&1 </dev/null";
  errors.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char chunk[512];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) errors.append(chunk, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EngineBlockPathChoice, CommandLineHonoursEachValueAndRefusesTheRest) {
  TempDir dir;
  const Bytes source = RandomBytes(100'000, 5);
  WriteFile(dir / "source", source);
  WriteFile(dir / "key.pas", RandomBytes(16, 6));
  const std::string key = " --password-file '" + (dir / "key.pas") + "'";
  Bytes firstBody;
  for (const char* value : {"plain", "simd", "hardware"}) {
    SCOPED_TRACE(value);
    const BlockPath path = ChooseBlockPath(value, CurrentPathSupport()).path;
    const std::string container = dir / (std::string(value) + ".lw");
    std::string output;
    const int status =
        RunCli(value, "encrypt '" + (dir / "source") + "' '" + container + "'" + key, output);
    if (!BlockPathAvailable(path)) {
      // A path this processor lacks: refused with the reason, nothing written.
      EXPECT_EQ(status, 1);
      EXPECT_NE(output.find(kBlockPathVariable), std::string::npos) << output;
      EXPECT_FALSE(FileExists(container));
      continue;
    }
    ASSERT_EQ(status, 0) << output;
    // The same body on every path (only the header's random filler differs).
    const Bytes bytes = ReadFile(container);
    const Bytes body(bytes.begin() + 16, bytes.end());
    if (firstBody.empty()) firstBody = body;
    EXPECT_EQ(body, firstBody);
    // Read back on the table path.
    ASSERT_EQ(RunCli("plain", "decrypt '" + container + "' '" + container + ".out'" + key, output),
              0)
        << output;
    EXPECT_EQ(ReadFile(container + ".out"), source);
  }

  // A value that names no path: the job ends with the reason and leaves nothing.
  const std::vector<std::string> before = dir.List();
  std::string output;
  EXPECT_EQ(RunCli("fastest", "encrypt '" + (dir / "source") + "'" + key, output), 1);
  EXPECT_NE(output.find("fastest"), std::string::npos) << output;
  EXPECT_NE(output.find(kBlockPathVariable), std::string::npos) << output;
  EXPECT_EQ(dir.List(), before);
  EXPECT_EQ(ReadFile(dir / "source"), source);
}

}  // namespace
}  // namespace lw::test
