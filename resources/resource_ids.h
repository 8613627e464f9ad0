// Numbers of the dialogs, controls, menu commands, strings and the icon. The
// widgets carry their control or command number as object name, so anything
// that looks for a control (the window code, a test) finds it by number.
#pragma once

namespace lw::res {

// Dialog templates.
inline constexpr int kIdAboutDialog = 100;
inline constexpr int kIdMainDialog = 102;
inline constexpr int kIdEncryptPage = 103;
inline constexpr int kIdDecryptPage = 104;

// Icon, menu and string resources.
inline constexpr int kIdProgramIcon = 128;
inline constexpr int kIdMainMenu = 129;
inline constexpr int kIdAboutString = 101;

// Controls that carry no number of their own (frames, labels, the icon).
inline constexpr int kIdStatic = -1;
inline constexpr int kIdOk = 1;

// Main window.
inline constexpr int kIdTab = 1000;
inline constexpr int kIdProgress = 1011;

// Pages.
inline constexpr int kIdAction = 1001;
inline constexpr int kIdSource = 1002;
inline constexpr int kIdResult = 1003;
inline constexpr int kIdBrowseSource = 1004;
inline constexpr int kIdModeTyped = 1005;
inline constexpr int kIdModeFile = 1006;
inline constexpr int kIdPassword = 1007;
inline constexpr int kIdConfirmation = 1008;
inline constexpr int kIdPasswordFile = 1009;
inline constexpr int kIdBrowsePasswordFile = 1010;
inline constexpr int kIdGenerate = 1012;
inline constexpr int kIdDeleteSource = 1013;

// Menu commands.
inline constexpr int kCmdExit = 32771;
inline constexpr int kCmdWebSite = 32772;
inline constexpr int kCmdAbout = 32774;
inline constexpr int kCmdCheckForUpdates = 32775;
inline constexpr int kCmdHelpFile = 32777;
inline constexpr int kCmdBenchmark = 32778;

}  // namespace lw::res
