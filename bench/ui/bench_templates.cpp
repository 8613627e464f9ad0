/*
 * Describes the benchmark's two dialogs as constant templates for the shared builder. Each control
 * gives its id, kind, text and rectangle {x, y, width, height} in dialog units.
 */
#include "bench_templates.h"

#include "bench/texts.h"

namespace lw::ui {
namespace {

using res::ControlKind;
using res::kIdOk;
using res::kIdStatic;
using res::kStyleNone;
using res::kStyleTabStop;

// Each size leaves a 7-unit margin: report 7+225+7 = 239 wide, buttons 135+14+7 = 156 high, and
// the copy button's right edge 153+79 = 232 lines up with the field's.
constexpr res::ControlTemplate kResultsControls[] = {
    {kIdBenchReport, ControlKind::Edit, "", {7, 7, 225, 124}, kStyleTabStop},
    {kIdOk, ControlKind::DefaultPushButton, text::kCopyButton, {153, 135, 79, 14}, kStyleTabStop},
    {kIdBenchCancel, ControlKind::PushButton, text::kOkButton, {95, 135, 49, 14}, kStyleTabStop},
};

// Bar 7+172+7 = 186 wide, and Cancel 38+14+7 = 59 high, matching the dialog size below.
constexpr res::ControlTemplate kPleaseWaitControls[] = {
    {kIdStatic, ControlKind::Label, text::kPleaseWait, {7, 7, 94, 8}, kStyleNone},
    {kIdBenchProgress, ControlKind::ProgressBar, "", {7, 20, 172, 14}, kStyleNone},
    {kIdBenchCancel, ControlKind::PushButton, text::kCancelButton, {66, 38, 50, 14},
     kStyleTabStop},
};

constexpr res::DialogTemplate kResults{kIdBenchResultsDialog, text::kResultsTitle, 239, 156,
                                       kResultsControls};
constexpr res::DialogTemplate kPleaseWait{kIdPleaseWaitDialog, text::kPleaseWaitTitle, 186, 59,
                                          kPleaseWaitControls};

}  // namespace

const res::DialogTemplate& BenchResultsTemplate() { return kResults; }
const res::DialogTemplate& PleaseWaitTemplate() { return kPleaseWait; }

}  // namespace lw::ui
