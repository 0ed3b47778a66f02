// Which menu items and toolbar buttons are enabled and checked, from the
// archive shown, the current driver and its writer, the settings and the
// platform facts fixed at start-up.
#pragma once
#include <array>
#include <cstdint>

#include "frontend/window/command_table.h"

namespace orvel {

// The abilities of one driver record that the rules read.
struct DriverAbilities {
  bool canListText = false;
  bool canTest = false;
  bool canCreate = false;
  bool canModify = false;
  bool canMakeSfx = false;
  bool canConvert = false;
  bool canEdit = false;
  bool canView = false;
  bool canRename = false;
  bool supportsPaths = false;
  bool supportsAbsolutePaths = false;
  bool pathsWithoutSwitch = false;
  bool supportsVolumes = false;
  bool hasLanguageSwitch = false;
  uint32_t switchSlots = 0;                // bit n: switch slot n is available
  std::array<int32_t, 32> fixedValue{};    // what an unavailable slot always does
};

inline constexpr int kMenuSlotLzh = 0;
inline constexpr int kMenuSlotZip = 1;
inline constexpr int kMenuSlotTypeItems = 7;  // slots with type items (LZH ... ISH)

enum class HtmlHelpSupport : uint8_t { kUnavailable, kAvailable, kAlwaysOn };

struct MenuStateInput {
  bool archiveOpen = false;
  bool noMembers = true;      // the open archive lists no members
  bool readOnly = false;
  int selectedCount = 0;
  int slot = kMenuSlotLzh;    // slot of the current driver
  int tarArchiveType = -1;
  DriverAbilities driver;     // the current driver
  DriverAbilities writer;     // its writer record
  bool anyFormatWritable = false;
  uint32_t creatableSlots = 0;  // bit n: the writer of slot n has canCreate
  // Platform facts fixed at start-up.
  bool win32s = false;
  bool newShell = true;
  bool lzhLibraryTooOld = false;
  HtmlHelpSupport htmlHelp = HtmlHelpSupport::kAvailable;
  // Actions the program has no handler for yet: bit (1 << action); grayed.
  uint64_t missingActions = 0;
};

struct ItemState {
  bool enabled;
  bool checked;
};

using MenuStates = std::array<ItemState, 160>;  // by index into kCommandTable

// The state of every entry of the command table.
MenuStates ComputeMenuStates(const MenuStateInput& input, const MenuSettings& values);

// The state of one command id (disabled and unchecked for an unknown id).
ItemState StateOf(const MenuStates& states, unsigned id);

}  // namespace orvel
