/*
 * Moves settings between the run's record and the smaller one the command table works on, copies a
 * driver record into the flags the rules read, and applies computed states to the windows. A
 * toggle is a round trip: copy out, change the copy, copy back. UpdateMenuState decides nothing
 * itself and only shows the states it is given.
 */
#include "frontend/window/menu_update.h"

#include <commctrl.h>

#include "frontend/window/toolbar_buttons.h"

namespace orvel {

MenuSettings MenuSettingsFrom(const OrvelSettings& values) {
  MenuSettings out{};
  // One assignment copies the shared TableSettings part. The fields below lie outside it, so a new
  // one must be added both here and in StoreMenuSettings, or toggling it has no lasting effect.
  static_cast<TableSettings&>(out) = values;
  out.addingTimeCheck = values.addingTimeCheck;
  out.meltingTimeCheck = values.meltingTimeCheck;
  out.instanceMode = values.instanceMode;
  out.use7ZipForZip = values.use7ZipForZip;
  out.use7ZipUtf8 = values.use7ZipUtf8;
  out.useUnlhaUtf8 = values.useUnlhaUtf8;
  return out;
}

void StoreMenuSettings(const MenuSettings& from, OrvelSettings& values) {
  static_cast<TableSettings&>(values) = from;
  values.addingTimeCheck = from.addingTimeCheck;
  values.meltingTimeCheck = from.meltingTimeCheck;
  values.instanceMode = from.instanceMode;
  values.use7ZipForZip = from.use7ZipForZip;
  values.use7ZipUtf8 = from.use7ZipUtf8;
  values.useUnlhaUtf8 = from.useUnlhaUtf8;
}

bool ToggleCommandSetting(const CommandEntry& entry, OrvelSettings& values) {
  MenuSettings view = MenuSettingsFrom(values);
  // The toggle works on the copy, so a refused entry leaves values untouched.
  if (!ApplyToggle(entry, view)) return false;
  StoreMenuSettings(view, values);
  return true;
}

DriverAbilities AbilitiesOf(const ArchiverDriver* driver) {
  DriverAbilities a;
  if (!driver) return a;
  a.canListText = driver->canListText;
  a.canTest = driver->canTest;
  a.canCreate = driver->canCreate;
  a.canModify = driver->canModify;
  a.canMakeSfx = driver->canMakeSfx;
  a.canConvert = driver->canConvert;
  a.canEdit = driver->canEdit;
  a.canView = driver->canView;
  a.canRename = driver->canRename;
  a.supportsPaths = driver->supportsPaths;
  a.supportsAbsolutePaths = driver->supportsAbsolutePaths;
  a.pathsWithoutSwitch = driver->pathsWithoutSwitch;
  a.supportsVolumes = driver->supportsVolumes;
  a.hasLanguageSwitch = driver->hasLanguageSwitch;
  for (int i = 0; i < kSwitchSlotCount && i < 32; ++i) {
    // Bit 0x80 of kind marks the slot as available: on slot 3 it adds 0x08 to switchSlots. The
    // fixed value is copied either way.
    if (driver->slots[i].kind & 0x80) a.switchSlots |= 1u << i;
    a.fixedValue[i] = driver->slots[i].fixedValue;
  }
  return a;
}

void UpdateMenuState(HMENU menu, HWND toolbar, HWND strip, const MenuStates& states) {
  for (size_t i = 0; i < kCommandTableSize && i < states.size(); ++i) {
    UINT id = kCommandTable[i].id;
    if (menu) {
      // MF_BYCOMMAND also searches submenus, and an id the menu lacks changes nothing.
      EnableMenuItem(menu, id, MF_BYCOMMAND | (states[i].enabled ? MF_ENABLED : MF_GRAYED));
      CheckMenuItem(menu, id, MF_BYCOMMAND | (states[i].checked ? MF_CHECKED : MF_UNCHECKED));
    }
  }
  if (toolbar) {
    for (const ToolbarButton& b : kToolbarButtons) {
      if (b.image < 0) continue;
      ItemState s = StateOf(states, b.command);
      SendMessageW(toolbar, TB_ENABLEBUTTON, b.command, MAKELONG(s.enabled, 0));
      // Only these three commands show a pressed state; for other buttons a check mark stays
      // confined to the menu.
      if (b.command >= 610 && b.command <= 612) SendMessageW(toolbar, TB_CHECKBUTTON, b.command, MAKELONG(s.checked, 0));
    }
  }
  if (strip) EnableWindow(strip, StateOf(states, kSelectAllStripCommand).enabled);
}

}  // namespace orvel
