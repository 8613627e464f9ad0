/*
 * Runs the built command-line tool as a child process and checks its benchmark command from
 * outside: the exit code, the report on standard output matched against a pattern, the error text,
 * and that no log, result or source file is left beside the program. RunCli starts the tool
 * through the shell with popen, reads standard output from the pipe and sends standard error to a
 * file in a scratch directory. Directory gives the program's folder for the leftover checks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>

#include "tests/support/files.h"

namespace {

// exitCode stays -1 when popen fails or the child did not exit normally, so an exit-code check
// fails instead of matching by chance.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the tool with an environment prefix; standard error is kept apart.
Outcome RunCli(const std::string& arguments, const std::string& environment = "") {
  Outcome outcome;
  const lw::test::TempDir scratch;
  const std::string errPath = scratch / "stderr";
  // popen hands this line to the shell, so the arguments text is split on spaces: "benchmark now"
  // reaches the tool as two arguments. env applies the prefix variables to the tool alone.
  const std::string command = "env " + environment + " " + LW_CLI_PATH + " " + arguments +
                              " 2>" + errPath;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char chunk[4096];
  // All output is read before pclose, so the child never waits on a full pipe; the loop ends when
  // fread returns 0 at end of file or on error.
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
    outcome.out.append(chunk, got);
  }
  const int status = ::pclose(pipe);
  // A child killed by a signal is not WIFEXITED and keeps exitCode at -1.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  const lw::test::Bytes err = lw::test::ReadFile(errPath);
  outcome.err.assign(err.begin(), err.end());
  return outcome;
}

// Keeps everything up to and including the last slash, e.g. "/opt/lw/cli" gives "/opt/lw/"; with
// no slash, npos + 1 wraps to 0 and the result is empty.
std::string Directory(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The whole run beside the program, as a user starts it: the report on
// standard output with the terminal's line breaks, and nothing left behind.
TEST(CliBenchmark, PrintsTheReportAndCleansUp) {
  const Outcome outcome = RunCli("benchmark");
  EXPECT_EQ(outcome.exitCode, 0);
  // The lines end in plain "\n" here; the name is at most 12 characters, and the speed is digits
  // with a point and up to four decimals, or a bare 0.
  const std::regex report(
      "Lockweave Light 0\\.0\\.2\nCPU information\n  - name: .{0,12}\n  - family: \\d+\n"
      "  - model: \\d+\n  - stepping: \\d+\n  - feature: (MMX |SSE |SSE2 |3DNOW )*\n"
      "OS support: (MMX |SSE |SSE2 |3DNOW )*\nHDD information \\(drive /.*\\) \n"
      "  - cluster size: \\d+\n  - file system: .*\n---------------\n"
      "Encrypting speed: (\\d+\\.\\d{0,4}|0) Gbps\n");
  EXPECT_TRUE(std::regex_match(outcome.out, report)) << outcome.out;
  const std::string dir = Directory(LW_CLI_PATH);
  for (const char* name : {"LWErrLog.txt", "Lockweav.out", "Lockweav.inp"}) {
    EXPECT_FALSE(lw::test::FileExists(dir + name)) << name;
  }
}

TEST(CliBenchmark, RefusesAForcedBlockPathThatCannotRun) {
  // The forced path "none" must end the run with exit code 1 before any report is printed, and the
  // error text must name the variable.
  const Outcome outcome = RunCli("benchmark", "LOCKWEAVE_BLOCK_PATH=none");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("LOCKWEAVE_BLOCK_PATH"), std::string::npos) << outcome.err;
  for (const char* name : {"LWErrLog.txt", "Lockweav.out", "Lockweav.inp"}) {
    EXPECT_FALSE(lw::test::FileExists(Directory(LW_CLI_PATH) + name)) << name;
  }
}

TEST(CliBenchmark, TakesNoArguments) {
  // An extra word after "benchmark" gives exit code 2 and prints nothing on standard output.
  const Outcome outcome = RunCli("benchmark now");
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
