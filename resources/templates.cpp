/*
 * Holds the About box, the main window and both page templates, plus the main menu, as constant
 * arrays, and hands them out by reference through accessor functions. Each dialog spans its
 * control array, so array order is the order in which BuildControls creates the controls and
 * chains their tab stops. FindControl looks a control up by number within one template.
 */
#include "templates.h"

#include <string_view>

#include "version_record.h"

namespace lw::res {

// Compared at compile time, so a mismatch between the build's version macro and the record's text
// stops the build instead of showing at run time.
static_assert(std::string_view(LOCKWEAVE_VERSION) == kVersionText,
              "the version record and the build disagree");

namespace {

// Short name for the tab-stop bit that most rows below carry.
constexpr uint32_t kTab = kStyleTabStop;

// The Icon row's 20 by 20 size is replaced by the icon's own size when the builder lays it out.
constexpr ControlTemplate kAboutControls[] = {
    {kIdStatic, ControlKind::Icon, "", {11, 17, 20, 20}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Lockweave Light 0.0.2", {40, 10, 71, 8}, kStyleNoPrefix},
    {kIdStatic, ControlKind::Label, kMakerNotice, {40, 25, 147, 8}, kStyleNone},
    {kIdOk, ControlKind::DefaultPushButton, "OK", {92, 41, 50, 16}, kTab},
};

// The progress bar starts hidden, just below the tab control, which ends at 7 + 190 = 197 units.
constexpr ControlTemplate kMainControls[] = {
    {kIdTab, ControlKind::TabControl, "", {7, 7, 306, 190}, kTab},
    {kIdProgress, ControlKind::ProgressBar, "", {7, 199, 306, 14}, kStyleHidden},
};

// The action button comes first, so it leads the tab order though it sits at the bottom of the
// page. The password-file row starts disabled and the typed-password row enabled; rows without
// kTab (labels, group boxes, radio buttons) are skipped by Tab.
constexpr ControlTemplate kEncryptControls[] = {
    {kIdAction, ControlKind::DefaultPushButton, "Шифровать", {7, 138, 256, 25}, kTab},
    {kIdStatic, ControlKind::GroupBox, "Файл", {7, 7, 256, 48}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Исходный", {10, 19, 35, 8}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Результирующий", {10, 37, 60, 8}, kStyleNone},
    {kIdSource, ControlKind::Edit, "", {73, 16, 159, 14}, kTab},
    {kIdResult, ControlKind::Edit, "", {73, 34, 159, 14}, kTab},
    {kIdBrowseSource, ControlKind::PushButton, "...", {235, 16, 21, 14}, kTab},
    {kIdStatic, ControlKind::GroupBox, "Пароль", {7, 55, 256, 67}, kStyleNone},
    {kIdModeTyped, ControlKind::RadioButton, "Вручную", {10, 66, 46, 10}, kStyleNone},
    {kIdModeFile, ControlKind::RadioButton, "Из файла", {10, 87, 47, 10}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Пароль", {64, 67, 26, 8}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Подтверждение", {64, 81, 56, 8}, kStyleNone},
    {kIdStatic, ControlKind::Label, "пароля", {64, 91, 25, 8}, kStyleNone},
    {kIdPassword, ControlKind::Edit, "", {124, 65, 109, 14}, kTab | kStylePassword},
    {kIdConfirmation, ControlKind::Edit, "", {124, 86, 109, 14}, kTab | kStylePassword},
    {kIdPasswordFile, ControlKind::Edit, "", {10, 104, 170, 14}, kTab | kStyleDisabled},
    {kIdBrowsePasswordFile, ControlKind::PushButton, "...", {183, 104, 19, 14},
     kTab | kStyleDisabled},
    {kIdGenerate, ControlKind::PushButton, "Генерировать", {205, 104, 55, 14},
     kTab | kStyleDisabled},
    {kIdDeleteSource, ControlKind::CheckBox, "Удалить исходный файл", {10, 125, 100, 10}, kTab},
};

// Uses the encrypt page's numbers but has no confirmation edit, its labels or the generate button,
// so FindControl returns nullptr for kIdConfirmation and kIdGenerate here. With no password label,
// both password edits start at 73, aligned with the file edits.
constexpr ControlTemplate kDecryptControls[] = {
    {kIdAction, ControlKind::DefaultPushButton, "Расшифровать", {7, 138, 256, 25}, kTab},
    {kIdStatic, ControlKind::GroupBox, "Файл", {7, 7, 256, 48}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Исходный", {10, 19, 35, 8}, kStyleNone},
    {kIdStatic, ControlKind::Label, "Результирующий", {10, 37, 60, 8}, kStyleNone},
    {kIdSource, ControlKind::Edit, "", {73, 16, 159, 14}, kTab},
    {kIdResult, ControlKind::Edit, "", {73, 34, 159, 14}, kTab},
    {kIdBrowseSource, ControlKind::PushButton, "...", {235, 16, 21, 14}, kTab},
    {kIdStatic, ControlKind::GroupBox, "Пароль", {7, 55, 256, 54}, kStyleNone},
    {kIdModeTyped, ControlKind::RadioButton, "Вручную", {10, 68, 46, 10}, kStyleNone},
    {kIdModeFile, ControlKind::RadioButton, "Из файла", {10, 89, 47, 10}, kStyleNone},
    {kIdPassword, ControlKind::Edit, "", {73, 66, 160, 14}, kTab | kStylePassword},
    {kIdPasswordFile, ControlKind::Edit, "", {73, 86, 160, 14}, kTab | kStyleDisabled},
    {kIdBrowsePasswordFile, ControlKind::PushButton, "...", {235, 86, 21, 14},
     kTab | kStyleDisabled},
    {kIdDeleteSource, ControlKind::CheckBox, "Удалить исходный файл", {10, 125, 100, 10}, kTab},
};

// Sizes are in dialog units; the 270 by 170 pages fit inside the main window's 306 by 190 tab
// control.
constexpr DialogTemplate kAbout{kIdAboutDialog, "О программе Lockweave Light", 235, 65,
                                kAboutControls};
constexpr DialogTemplate kMain{kIdMainDialog, "Lockweave Light 0.0.2", 320, 220, kMainControls};
constexpr DialogTemplate kEncryptPage{kIdEncryptPage, "", 270, 170, kEncryptControls};
constexpr DialogTemplate kDecryptPage{kIdDecryptPage, "", 270, 170, kDecryptControls};

constexpr MenuItemTemplate kFileItems[] = {{kCmdExit, "Выход"}};
constexpr MenuItemTemplate kToolsItems[] = {{kCmdBenchmark, "Benchmark..."}};
// The command-0 rows are separators that split this popup into three groups.
constexpr MenuItemTemplate kHelpItems[] = {
    {kCmdHelpFile, "Помощь"},
    {0, ""},
    {kCmdCheckForUpdates, "Проверить наличие обновлений"},
    {kCmdWebSite, "Web-сайт Lockweave"},
    {0, ""},
    {kCmdAbout, "О программе..."},
};
constexpr PopupTemplate kMainMenu[] = {
    {"Файл", kFileItems},
    {"Инструменты", kToolsItems},
    {"Справка", kHelpItems},
};

}  // namespace

// Each accessor returns a reference to a constant with static storage, valid for the whole run.
const DialogTemplate& AboutTemplate() { return kAbout; }
const DialogTemplate& MainTemplate() { return kMain; }
const DialogTemplate& EncryptPageTemplate() { return kEncryptPage; }
const DialogTemplate& DecryptPageTemplate() { return kDecryptPage; }

// Linear scan in template order where the first match wins, so among duplicate numbers such as the
// many kIdStatic rows only the first is found.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
  for (const ControlTemplate& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// The array converts to a span over its three popups.
std::span<const PopupTemplate> MainMenu() { return kMainMenu; }

}  // namespace lw::res
