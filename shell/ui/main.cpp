// lockweave: the desktop program.
#include <cstdio>
#include <string>
#include <vector>

#include "gui_app.h"
#include "resources/version_record.h"
#include "shell/command_line.h"

int main(int argc, char** argv) {
  using lw::CommandLine;
  // --version and --help need no display.
  const CommandLine early = lw::ParseCommandLine({argv + 1, argv + argc});
  // An unknown option is not reported at this point, because it may be one of Qt's, which CGuiApp
  // removes before the second parse.
  if (early.action == CommandLine::Action::Version) {
    std::puts(lw::res::kVersionText);
    return 0;
  }
  if (early.action == CommandLine::Action::Help) {
    std::fputs(lw::kDesktopUsage, stdout);
    return 0;
  }
  lw::ui::CGuiApp app(argc, argv);
  // What is left once Qt has taken its own options.
  std::vector<std::string> arguments;
  const QStringList left = QCoreApplication::arguments();
  // Index 0 is the program name and is skipped, as in the first parse.
  for (qsizetype i = 1; i < left.size(); ++i) arguments.push_back(left[i].toStdString());
  const CommandLine commandLine = lw::ParseCommandLine(arguments);
  if (commandLine.action == CommandLine::Action::Usage) {
    std::fprintf(stderr, "lockweave: %s\n%s", commandLine.problem.c_str(), lw::kDesktopUsage);
    // Exit code 2 marks a usage error, and the window is never shown.
    return 2;
  }
  // Only the first file argument reaches the window.
  return app.InitInstance(QString::fromStdString(commandLine.source));
}
