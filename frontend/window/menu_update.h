// Carrying the menu-state rules to the real menu, toolbar and strip, and the
// settings the command table reads and toggles to and from the run's settings.
#pragma once
#include <windows.h>

#include "frontend/drivers/archiver_driver.h"
#include "frontend/shell/settings.h"
#include "frontend/window/menu_state.h"

namespace orvel {

MenuSettings MenuSettingsFrom(const OrvelSettings& values);
void StoreMenuSettings(const MenuSettings& from, OrvelSettings& values);

// Flips (or, for a choice, sets) the command's setting in the run's
// settings; they are stored at the end of the run. False for a command
// without a setting.
bool ToggleCommandSetting(const CommandEntry& entry, OrvelSettings& values);

// What the rules read from a driver record (nothing for null).
DriverAbilities AbilitiesOf(const ArchiverDriver* driver);

// Enables, grays and checks every command-table item in menu (any depth),
// the toolbar's buttons (enabled state; pressed state of the sort buttons)
// and the select-all strip. Either window may be null.
void UpdateMenuState(HMENU menu, HWND toolbar, HWND strip, const MenuStates& states);

}  // namespace orvel
