// The dialog templates, the main menu and the string table as plain data:
// positions and sizes in dialog units, controls in their tab order, texts in
// UTF-8. The widget code lays the windows out from these; nothing here needs
// a window system.
#pragma once

#include <cstdint>
#include <span>

#include "resource_ids.h"

namespace lw::res {

enum class ControlKind {
  PushButton,
  DefaultPushButton,
  GroupBox,
  Label,
  Edit,
  RadioButton,
  CheckBox,
  Icon,
  TabControl,
  ProgressBar,
};

// Style bits of a control.
enum ControlStyle : uint32_t {
  kStyleNone = 0,
  kStyleTabStop = 1u << 0,
  kStyleDisabled = 1u << 1,
  kStylePassword = 1u << 2,  // characters hidden
  kStyleHidden = 1u << 3,
  kStyleNoPrefix = 1u << 4,  // '&' is shown, not taken as a mnemonic
};

struct DluRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;  // for an icon control: none; the icon is kIdProgramIcon
  DluRect rect;
  uint32_t style;
};

struct DialogTemplate {
  int id;
  const char* caption;  // empty for the child pages
  int width;
  int height;
  std::span<const ControlTemplate> controls;
};

const DialogTemplate& AboutTemplate();
const DialogTemplate& MainTemplate();
const DialogTemplate& EncryptPageTemplate();
const DialogTemplate& DecryptPageTemplate();

// The control of a template with this number, or nullptr.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);

// Menu 129: popups of items; an item with command 0 is a separator.
struct MenuItemTemplate {
  int command;
  const char* text;
};

struct PopupTemplate {
  const char* text;
  std::span<const MenuItemTemplate> items;
};

std::span<const PopupTemplate> MainMenu();

// String 101: the text of the window-menu item that opens the About box.
inline constexpr const char kAboutMenuString[] = "&About Gui...";

// The maker's notice in the About box.
inline constexpr const char kMakerNotice[] = "© Lockweave. Все права защищены.";

}  // namespace lw::res
