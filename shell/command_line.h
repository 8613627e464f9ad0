// The desktop program's command line: `lockweave [FILE...]` opens with the
// first FILE as the Encrypt page's source (what a file manager's "Open
// with" runs), `--version` and `--help` print and end.
#pragma once

#include <string>
#include <vector>

namespace lw {

struct CommandLine {
  enum class Action { Run, Version, Help, Usage };
  Action action = Action::Run;
  std::string source;  // empty: none given
  std::string problem;  // for Usage
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

inline constexpr const char kDesktopUsage[] =
    "Usage: lockweave [FILE]\n"
    "       lockweave --version | --help\n"
    "\n"
    "Starts the desktop program; FILE becomes the source of the Encrypt page.\n";

}  // namespace lw
