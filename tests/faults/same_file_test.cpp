// The source named again as the result under another spelling - a dot, a
// "..", a doubled slash, a hard link, a symbolic link to it or to its folder
// - with --force answering the overwrite question: the result cannot be
// opened while the source is held, so nothing is emptied and the source
// stays byte-identical. Only the very same spelling means "in place".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "cli_process.h"
#include "container_check.h"

namespace lw::test {
namespace {

constexpr size_t kSize = 70'000;

struct Spelling {
  const char* name;
  std::string (*result)(const TempDir& dir);  // as typed, relative to dir or absolute
};

const Spelling kSpellings[] = {
    {"dot", [](const TempDir&) { return std::string("./x"); }},
    {"dot-dot", [](const TempDir&) { return std::string("a/../x"); }},
    {"absolute dot-dot", [](const TempDir& d) { return d / "a/../x"; }},
    {"doubled slash", [](const TempDir& d) { return d.path() + "//x"; }},
    {"hard link", [](const TempDir& d) { return d / "hard"; }},
    {"symbolic link", [](const TempDir& d) { return d / "link"; }},
    {"link to the folder", [](const TempDir& d) { return d / "folder/x"; }},
};

class SameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    keyFile = dir / "key.pas";
    WriteKeyFile(keyFile);
    plain = RandomBytes(kSize, 3);
    WriteFile(dir / "plain", plain);
    const CliOutcome made = RunCli({.args = {"encrypt", dir / "plain", dir / "container",
                                             "--password-file", keyFile}});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    container = ReadFile(dir / "container");
    ::mkdir((dir / "a").c_str(), 0755);
  }

  // Puts the source in place with its other names.
  void Arrange(const Bytes& content) {
    for (const char* name : {"x", "hard", "link", "folder"}) std::remove((dir / name).c_str());
    WriteFile(dir / "x", content);
    ASSERT_EQ(::link((dir / "x").c_str(), (dir / "hard").c_str()), 0);
    ASSERT_EQ(::symlink("x", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "folder").c_str()), 0);
  }

  CliOutcome Run(bool encrypt, const std::string& result) {
    return RunCli({.args = {encrypt ? "encrypt" : "decrypt", "x", result, "--password-file",
                            keyFile, "--force"},
                   .workingDirectory = dir.path()});
  }

  TempDir dir;
  std::string keyFile;
  Bytes plain;
  Bytes container;
};

TEST_F(SameFile, AnotherSpellingOfTheSourceEmptiesNothing) {
  for (const bool encrypt : {true, false}) {
    const Bytes& original = encrypt ? plain : container;
    for (const Spelling& spelling : kSpellings) {
      SCOPED_TRACE(std::string(encrypt ? "encrypt, " : "decrypt, ") + spelling.name);
      Arrange(original);
      const CliOutcome outcome = Run(encrypt, spelling.result(dir));
      EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
      EXPECT_NE(outcome.err.find("Ошибка создания результируещего файла."), std::string::npos)
          << outcome.err;
      EXPECT_TRUE(ReadFile(dir / "x") == original) << "the source changed";
      EXPECT_EQ(CountTemporaries(dir / "x"), 0);
    }
  }
}

// The same spelling is the in-place job, and it completes.
TEST_F(SameFile, TheSameSpellingReplacesInPlace) {
  for (const bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
    Arrange(encrypt ? plain : container);
    const CliOutcome outcome = Run(encrypt, dir / "x");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const Bytes now = ReadFile(dir / "x");
    EXPECT_TRUE(encrypt ? OpenContainer(now, FaultKey()) == std::optional<Bytes>(plain)
                        : now == plain);
  }
}

}  // namespace
}  // namespace lw::test
