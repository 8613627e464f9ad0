/*
 * Checks CompletePath against a table while a fresh temporary directory is the current directory
 * through CwdGuard. Only a bare name without a slash gets the resolved current directory prefixed.
 * Empty, absolute and slash-containing paths come back unchanged, and dots are not resolved.
 */
#include <gtest/gtest.h>

#include "job_fixture.h"
#include "jobs/complete_path.h"

namespace lw::test {
namespace {

TEST(JobsCompletePath, CompletesOnlyBareNames) {
  TempDir dir;
  const CwdGuard cwd(dir.path());
  // The expected prefix is the resolved form of the temporary directory, so prefixed results are
  // compared with a resolved name.
  const std::string here = RealPath(dir.path());
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"/abs/file.txt", "/abs/file.txt"},
      {"dir/x", "dir/x"},
      {"./x", "./x"},
      {"x/", "x/"},
      {"x", here + "/x"},
      {"report.doc.tmp0", here + "/report.doc.tmp0"},
      {"with space", here + "/with space"},
      {"a\\b", here + "/a\\b"},  // a backslash is an ordinary character here
      {"..", here + "/.."},      // no resolution of dots
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CompletePath(c.path), c.expected);
  }
}

}  // namespace
}  // namespace lw::test
