// The update check's two dialog templates as data, in dialog units, for the
// shared template builder: 130, the offer, and 131, the check.
#pragma once

#include "resources/templates.h"

namespace lw::ui {

inline constexpr int kIdUpdateDialog = 130;
inline constexpr int kIdCheckUpdateDialog = 131;

inline constexpr int kIdCancel = 2;
inline constexpr int kIdUpdateText = 1002;
inline constexpr int kIdCheckProgress = 1011;

const res::DialogTemplate& UpdateTemplate();
const res::DialogTemplate& CheckUpdateTemplate();

}  // namespace lw::ui
