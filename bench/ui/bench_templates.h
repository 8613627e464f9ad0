// The benchmark's two dialog templates as data, in dialog units, for the
// shared template builder: 132, the results, and 133, the wait dialog.
#pragma once

#include "resources/templates.h"

namespace lw::ui {

inline constexpr int kIdBenchResultsDialog = 132;
inline constexpr int kIdPleaseWaitDialog = 133;

inline constexpr int kIdBenchCancel = 2;
inline constexpr int kIdBenchReport = 1002;
inline constexpr int kIdBenchProgress = 1011;

const res::DialogTemplate& BenchResultsTemplate();
const res::DialogTemplate& PleaseWaitTemplate();

}  // namespace lw::ui
