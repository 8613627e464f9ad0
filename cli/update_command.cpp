// lockweave-cli check-update: the same check as the desktop's menu command,
// told on the terminal. It opens nothing; for a newer version it prints the
// offer text and the download address.
#include "update_command.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "update/check_outcome.h"
#include "update/cp1251.h"
#include "update/net/update_check.h"
#include "update/outcome_message.h"
#include "shell/maker_host.h"

namespace lw {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Downloaded text goes to a terminal: CR LF becomes a line break, and no
// other control byte gets through to be taken for a terminal command.
std::string ForTerminal(std::string_view cp1251) {
  std::string clean;
  clean.reserve(cp1251.size());
  for (const char c : cp1251) {
    const auto value = static_cast<uint8_t>(c);
    if (c == '\n' || c == '\t' || (value >= 0x20 && value != 0x7F)) clean += c;
  }
  return Cp1251ToUtf8(clean);
}

}  // namespace

int RunCheckUpdate(int argc, char** argv) {
  if (argc > 2) {
    std::fputs("lockweave-cli: check-update takes no arguments\n", stderr);
    return kExitUsage;
  }
  // Qt's own command-line options are not ours to take.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QCoreApplication application(qtArgc, qtArgv);

  int outcome = kCheckNoOutcome;
  UpdateFields fields;
  auto* check = new CUpdateCheck(QString::fromStdString(MakerHost()), kUpdateTimeout,
                                 &application);
  QObject::connect(check, &CUpdateCheck::Finished, &application, [&](int result) {
    outcome = result;
    fields = check->Fields();
    QCoreApplication::exit(0);
  });
  check->Start();
  QCoreApplication::exec();
  delete check;

  if (outcome == kCheckNewer) {
    std::printf("%s\n\n%s\n", ForTerminal(fields.updateText).c_str(),
                ForTerminal(fields.downloadUrl).c_str());
    return kExitOk;
  }
  const auto box = OutcomeBox(outcome);
  if (!box) return kExitFailed;
  if (outcome == kCheckCurrent) {
    std::printf("%s\n", box->text.c_str());
    return kExitOk;
  }
  std::fprintf(stderr, "%s\n", box->text.c_str());
  return kExitFailed;
}

}  // namespace lw
