/*
 * Builds the program icon from compiled-in PNG resources, adding one image for each size in
 * kSizes.
 */
#include "program_icon.h"

#include <QString>

namespace lw::ui {

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : kSizes) {
    icon.addFile(QStringLiteral(":/lockweave/lockweave-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace lw::ui
