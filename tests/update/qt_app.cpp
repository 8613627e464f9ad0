#include "qt_app.h"

#include <QCoreApplication>

namespace lw::test {

void EnsureCoreApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "lockweave-tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the tests' end is the process's end.
  new QCoreApplication(argc, argv);
}

}  // namespace lw::test
