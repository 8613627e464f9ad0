/*
 * Holds the offer dialog and check dialog layouts as constant tables in dialog units, which the
 * shared builder turns into widgets. Each control's id links it to the widget that the dialog code
 * supplies or looks up.
 */
#include "update/ui/update_templates.h"

#include "update/texts.h"

namespace lw::ui {
namespace {

using res::ControlKind;
using res::kIdOk;
using res::kIdStatic;
using res::kStyleNone;
using res::kStyleTabStop;

// The text box fills the top of the dialog. The download button (the default) and Cancel sit side
// by side below it.
constexpr res::ControlTemplate kUpdateControls[] = {
    {kIdUpdateText, ControlKind::Edit, "", {7, 7, 219, 123}, kStyleTabStop},
    {kIdOk, ControlKind::DefaultPushButton, text::kDownloadButton, {62, 135, 50, 14},
     kStyleTabStop},
    {kIdCancel, ControlKind::PushButton, text::kCancelButton, {119, 135, 50, 14}, kStyleTabStop},
};

// The label sits above the progress bar, and a single Cancel button is centred underneath.
constexpr res::ControlTemplate kCheckUpdateControls[] = {
    {kIdStatic, ControlKind::Label, text::kCheckPleaseWait, {7, 7, 180, 8}, kStyleNone},
    {kIdCheckProgress, ControlKind::ProgressBar, "", {7, 21, 184, 14}, kStyleNone},
    {kIdCancel, ControlKind::PushButton, text::kCancelButton, {72, 39, 50, 14}, kStyleTabStop},
};

// Both dialogs use the same check caption.
constexpr res::DialogTemplate kUpdate{kIdUpdateDialog, text::kCheckCaption, 233, 156,
                                      kUpdateControls};
constexpr res::DialogTemplate kCheckUpdate{kIdCheckUpdateDialog, text::kCheckCaption, 198, 60,
                                           kCheckUpdateControls};

}  // namespace

const res::DialogTemplate& UpdateTemplate() { return kUpdate; }
const res::DialogTemplate& CheckUpdateTemplate() { return kCheckUpdate; }

}  // namespace lw::ui
