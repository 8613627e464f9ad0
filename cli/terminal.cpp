#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace lw {

bool StdinIsTerminal() { return ::isatty(0) == 1; }

ReadStatus ReadSecretLine(const char* prompt, std::string& line) {
  line.clear();
  const bool terminal = StdinIsTerminal();
  termios saved{};
  if (terminal) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    if (::tcgetattr(0, &saved) != 0) return ReadStatus::Failed;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    if (::tcsetattr(0, TCSAFLUSH, &quiet) != 0) return ReadStatus::Failed;
  }
  // Byte by byte, so nothing past the line is consumed from a pipe.
  ReadStatus status = ReadStatus::Ok;
  for (;;) {
    char c;
    const ssize_t got = ::read(0, &c, 1);
    if (got < 0) {
      status = errno == EINTR ? ReadStatus::Interrupted : ReadStatus::Failed;
      break;
    }
    if (got == 0) break;  // end of input: an empty password is the job's to refuse
    if (c == '\n') break;
    line.push_back(c);
  }
  if (terminal) ::tcsetattr(0, TCSAFLUSH, &saved);
  return status;
}

}  // namespace lw
