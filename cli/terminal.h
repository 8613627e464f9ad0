#pragma once

#include <optional>
#include <string>

namespace lw {

enum class ReadStatus { Ok, Interrupted, Failed };

// Reads one line: from the terminal with echo off (after printing prompt on
// stderr) when standard input is a terminal, else from standard input.
// The line ending is not part of the result.
ReadStatus ReadSecretLine(const char* prompt, std::string& line);

bool StdinIsTerminal();

}  // namespace lw
