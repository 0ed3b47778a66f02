// The main window's commands as data: for every command id (menu item,
// accelerator, toolbar button, the select-all strip) what it does, whether it
// waits out the busy state, which rule decides its enabled state and which
// setting its check mark shows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/shell/settings_table.h"

namespace orvel {

// The settings a command toggles or a check mark shows: the settings table
// plus the few stored outside it.
struct MenuSettings : TableSettings {
  int32_t addingTimeCheck;
  int32_t meltingTimeCheck;
  int32_t instanceMode;
  int32_t use7ZipForZip;
  int32_t use7ZipUtf8;
  int32_t useUnlhaUtf8;
};

// What a command does; the main window keeps one handler per action.
enum class CommandAction : uint8_t {
  kOpen,
  kClose,
  kExit,
  kSave,
  kCreate,
  kRecent,
  kCreateType,
  kSelectAll,
  kRun,            // start an operation with the entry's operation letter
  kCompress,
  kChooseProgram,
  kMakeSfx,
  kEdit,
  kConvert,
  kSortMenu,
  kSortButton,
  kWallPaper,
  kSetOption,
  kVersion,
  kSetReference,
  kPlainToggle,    // flip the setting and its check mark, nothing else
  kInstanceMode,   // toggle, stored at once
  kSelectFont,
  kFormatSettings,
  kLargeButton,
  kSelectType,
  kHelp,
  kAbsolutePath,
  kMakeDirFlag,
  kMeltDirMode,
  kShareSkip,
  kNoHistory,
  kViewDirectory,
  kDialogType,
  kDummyOpenMode,
  kIgnoreLibrary,
  kLanguage,
  kNewArchivePlace,
  kFolderFilter,
  kCommonControls,
  kViewToolbar,
  kViewStatusbar,
  kUse7ZipForZip,
  kUse7ZipUtf8,
  kUseUnlhaUtf8,
  kMembersName,
  kActionCount
};

// Which rule decides whether the item is enabled (and, for switch items,
// what a grayed item's check mark shows).
enum class StateRule : uint8_t {
  kAlways,
  kNeedsMembers,     // Select All, Extract, the strip
  kListText,         // List: members and canListText
  kTest,             // canTest
  kArchiveOpen,      // Close
  kSave,             // an open archive with members
  kCreate,           // writer canCreate, or any format writable
  kCompress,
  kMakeSfx,
  kConvert,
  kDelete,
  kEdit,
  kView,
  kRename,
  kSwitchExtract,    // a switch slot of the current driver (slotA, or slotB)
  kSwitchAdd,        // a switch slot of the writer
  kPathSwitchExtract,// a switch slot of the current driver, and supportsPaths
  kPathSwitchAdd,    // a switch slot of the writer, and supportsPaths
  kAddDirInfo,       // 332: slot 9 of the writer unless pathsWithoutSwitch; supportsPaths
  kAbsolutePath,     // 333: supportsPaths
  kStripRoot,        // 389: slot 29, supportsPaths, and "Use Absolute path" on
  kBaseDirMode,      // 334: supportsPaths
  kVolumes,          // supportsVolumes
  kLanguageSwitch,   // hasLanguageSwitch
  kLzhSlotOnly,      // the LZH slot, and a new enough LZH library
  kLzhSlotOnlyAnyVersion,
  kNotZipShown,      // 388
  kIgnoreLibrary,    // grayed for the library serving the shown archive
  kTypeItem,         // writer of the entry's slot has canCreate
  kMakeDirSub,       // 336, 409: MakeArcNameDir bit 0x10
  kMakeDirNewOnly,   // 337: bit 0x10 set and bit 0x02 clear
  kNotWin32s,
  kNewShell,
  kHtmlHelp,
  kDragDropSelect,   // 365: "Dummy archive Open" on
};

// The setting an item's check mark shows and a toggle flips.
enum class CheckKind : uint8_t {
  kNone,
  kFlag,      // value != 0; a toggle sets 0 or 1
  kInverted,  // value == 0; a toggle sets 0 or 1
  kBit,       // value & bits; a toggle flips the bits
  kEquals,    // value == argument; choosing sets it
};

inline constexpr uint8_t kBusyIgnored = 0x01;  // does nothing while busy
inline constexpr uint8_t kSnapshot = 0x02;     // copies the settings for the operation first
inline constexpr uint8_t kReload = 0x04;       // lists the archive again after a successful run

struct CommandEntry {
  uint16_t id;
  CommandAction action;
  uint8_t flags;
  StateRule rule;
  CheckKind check;
  int32_t MenuSettings::*setting;  // for every CheckKind but kNone
  int32_t argument;                // bits, chosen value, slot, operation letter, library's slot
  int8_t slotA;                    // switch slots of the switch rules (-1: none)
  int8_t slotB;
};

extern const CommandEntry kCommandTable[];
extern const size_t kCommandTableSize;

// The entry of a command id, or null for an id that is no command.
const CommandEntry* FindCommand(unsigned id);

// Flips or sets the entry's setting; false for an entry without one.
bool ApplyToggle(const CommandEntry& entry, MenuSettings& values);
// Whether the entry's check mark is set for these settings.
bool IsChecked(const CommandEntry& entry, const MenuSettings& values);

// The select-all strip's own command and its status-help twin.
inline constexpr unsigned kSelectAllStripCommand = 600;
inline constexpr unsigned kSelectAllHotCommand = 613;
inline constexpr unsigned kRecentFirst = 111;
inline constexpr unsigned kRecentLast = 120;

}  // namespace orvel
