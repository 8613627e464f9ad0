// The program icon (icon resource 128), compiled into the program.
#pragma once

#include <QIcon>

namespace lw::ui {

// The size at which an icon control shows the icon, in device-independent pixels.
inline constexpr int kIconSize = 32;

QIcon ProgramIcon();

}  // namespace lw::ui
