/*
 * Parses the desktop program's arguments into one action, a source path and the first problem
 * found; help outranks version, which outranks an unknown-option error.
 */
#include "command_line.h"

namespace lw {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool optionsEnded = false;
  bool version = false;
  bool help = false;
  for (const std::string& argument : arguments) {
    // A lone '-' counts as a file, and after '--' every argument does.
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (!isOption) {
      // A file manager may hand over several files; the page takes one.
      if (result.source.empty()) result.source = argument;
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--help" || argument == "-h") {
      help = true;
    } else if (result.problem.empty()) {
      result.problem = "unknown option " + argument;
    }
  }
  // Example: '--bogus --help' yields Help, not Usage.
  if (help) {
    result.action = CommandLine::Action::Help;
  } else if (version) {
    result.action = CommandLine::Action::Version;
  } else if (!result.problem.empty()) {
    result.action = CommandLine::Action::Usage;
  }
  return result;
}

}  // namespace lw
