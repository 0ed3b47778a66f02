/*
 * Turns a command id into a constant entry and applies or reads the setting behind it. Small
 * constexpr builders, one per kind of item, fill the entries, so a table row names only what
 * differs. A caller looks the entry up, then passes it on with its own MenuSettings; changing a
 * value and showing its check mark both go through the entry's member pointer and check kind,
 * which keeps the two in step. Nothing here holds state, and the enabling rules are only stored,
 * not evaluated.
 */
#include "frontend/window/command_table.h"

namespace orvel {
namespace {

using A = CommandAction;
using R = StateRule;
using C = CheckKind;
using S = MenuSettings;

// The three flag sets used by the rows. The one with kReload is on delete, rename and convert,
// where the list would otherwise show the state before the run.
constexpr uint8_t B = kBusyIgnored;
constexpr uint8_t BS = kBusyIgnored | kSnapshot;
constexpr uint8_t BSR = kBusyIgnored | kSnapshot | kReload;

// For commands without a check mark. The setting is a null member pointer, which is allowed only
// together with CheckKind::kNone: ApplyToggle and IsChecked test the kind before they use the
// pointer.
constexpr CommandEntry Cmd(uint16_t id, A action, uint8_t flags, R rule = R::kAlways, int32_t argument = 0) {
  return {id, action, flags, rule, C::kNone, nullptr, argument, -1, -1};
}
// Flags are 0, so these entries are not marked to be ignored while busy. The argument is unused by
// kFlag; the slots matter only to the switch rules, and -1 means none.
constexpr CommandEntry Toggle(uint16_t id, A action, int32_t S::*setting, R rule = R::kAlways, int8_t slotA = -1,
                              int8_t slotB = -1) {
  return {id, action, 0, rule, C::kFlag, setting, 0, slotA, slotB};
}
// For settings whose check mark means "off": a stored 1 shows no mark, and choosing the item
// stores 0 and sets the mark. The first slot has no default because the switch rules used with
// these rows need one.
constexpr CommandEntry Inverted(uint16_t id, int32_t S::*setting, R rule, int8_t slotA, int8_t slotB = -1) {
  return {id, A::kPlainToggle, 0, rule, C::kInverted, setting, 0, slotA, slotB};
}
// The argument is the slot of the library, not a value to store; the setting itself is an ordinary
// flag. Several libraries can share a slot, as the rows with slot 1 do.
constexpr CommandEntry Ignore(uint16_t id, int32_t S::*setting, int32_t librarySlot) {
  return {id, A::kIgnoreLibrary, 0, R::kIgnoreLibrary, C::kFlag, setting, librarySlot, -1, -1};
}
// The argument is a mask, so several rows can share one field. Commands 335, 336, 337 and 409 own
// the bits 0x10, 0x02, 0x01 and 0x04 of makeArcNameDir.
constexpr CommandEntry Bits(uint16_t id, A action, int32_t S::*setting, int32_t bits, R rule = R::kAlways) {
  return {id, action, 0, rule, C::kBit, setting, bits, -1, -1};
}
// Rows naming the same setting with different values form a radio group. No code links them: the
// mark moves because each row compares the setting with its own value.
constexpr CommandEntry Choice(uint16_t id, A action, uint8_t flags, int32_t S::*setting, int32_t value,
                              R rule = R::kAlways) {
  return {id, action, flags, rule, C::kEquals, setting, value, -1, -1};
}

}  // namespace

// Ids must be unique, since a lookup stops at the first match. The argument is read according to
// the row's action and check kind, so the same number can be a slot in one row and a mask in
// another. Some settings have two rows: 221 and 610 both store 1 in `sort`, so menu and toolbar
// follow each other. The header's extern declaration gives the array external linkage; being
// constexpr, it would otherwise be visible in this file alone.
constexpr CommandEntry kCommandTable[] = {
    // File.
    Cmd(101, A::kOpen, B),
    Cmd(102, A::kClose, B, R::kArchiveOpen),
    Cmd(103, A::kExit, B),
    Cmd(104, A::kSave, B, R::kSave),
    Cmd(105, A::kCreate, B, R::kCreate),
    Cmd(111, A::kRecent, B), Cmd(112, A::kRecent, B), Cmd(113, A::kRecent, B), Cmd(114, A::kRecent, B),
    Cmd(115, A::kRecent, B), Cmd(116, A::kRecent, B), Cmd(117, A::kRecent, B), Cmd(118, A::kRecent, B),
    Cmd(119, A::kRecent, B), Cmd(120, A::kRecent, B),
    Cmd(121, A::kCreateType, B, R::kTypeItem, 0), Cmd(122, A::kCreateType, B, R::kTypeItem, 1),
    Cmd(123, A::kCreateType, B, R::kTypeItem, 2), Cmd(124, A::kCreateType, B, R::kTypeItem, 3),
    Cmd(125, A::kCreateType, B, R::kTypeItem, 4), Cmd(126, A::kCreateType, B, R::kTypeItem, 5),
    Cmd(127, A::kCreateType, B, R::kTypeItem, 6),
    // Commands on the archive.
    Cmd(201, A::kSelectAll, B, R::kNeedsMembers),
    Cmd(202, A::kRun, BS, R::kListText, 'l'),
    Cmd(203, A::kRun, BS, R::kNeedsMembers, 'x'),
    Cmd(204, A::kCompress, BS, R::kCompress),
    Cmd(205, A::kRun, BSR, R::kDelete, 'd'),
    Cmd(206, A::kRun, BS, R::kView, 'p'),
    Cmd(207, A::kChooseProgram, B),
    Cmd(208, A::kMakeSfx, BS, R::kMakeSfx, 's'),
    Cmd(209, A::kRun, BSR, R::kRename, 'n'),
    Cmd(210, A::kEdit, BS, R::kEdit),
    Cmd(211, A::kConvert, BSR, R::kConvert, 'y'),
    Cmd(212, A::kRun, BS, R::kTest, 't'),
    // Sort menu: name, extension, time stamp, size, none, then the two flags.
    Choice(221, A::kSortMenu, 0, &S::sort, 1), Choice(222, A::kSortMenu, 0, &S::sort, 2),
    Choice(223, A::kSortMenu, 0, &S::sort, 3), Choice(224, A::kSortMenu, 0, &S::sort, 4),
    Choice(225, A::kSortMenu, 0, &S::sort, 0),
    Toggle(226, A::kSortMenu, &S::reverseSort),
    Toggle(227, A::kSortMenu, &S::ignorePathSort),
    Cmd(231, A::kWallPaper, B),
    // Options.
    Cmd(301, A::kSetOption, B),
    Cmd(302, A::kVersion, B),
    Cmd(303, A::kSetReference, B),
    Toggle(304, A::kPlainToggle, &S::multiSelectMode),
    Toggle(305, A::kPlainToggle, &S::rightButtonClick),
    Toggle(307, A::kInstanceMode, &S::instanceMode, R::kNotWin32s),
    Cmd(309, A::kSelectFont, B),
    Cmd(310, A::kFormatSettings, B, R::kAlways, 0),
    Toggle(311, A::kPlainToggle, &S::dummyOpen),
    Inverted(312, &S::addingTimeCheck, R::kSwitchAdd, 18),
    Inverted(313, &S::meltingTimeCheck, R::kSwitchExtract, 16, 17),
    Toggle(314, A::kLargeButton, &S::largeButton),
    Toggle(315, A::kPlainToggle, &S::overWriteMode, R::kSwitchExtract, 2),
    Choice(316, A::kSelectType, B, &S::makeLzh, 0, R::kTypeItem), Choice(317, A::kSelectType, B, &S::makeLzh, 1, R::kTypeItem),
    Choice(318, A::kSelectType, B, &S::makeLzh, 2, R::kTypeItem), Choice(319, A::kSelectType, B, &S::makeLzh, 3, R::kTypeItem),
    Choice(320, A::kSelectType, B, &S::makeLzh, 4, R::kTypeItem), Choice(321, A::kSelectType, B, &S::makeLzh, 5, R::kTypeItem),
    Choice(322, A::kSelectType, B, &S::makeLzh, 6, R::kTypeItem),
    Cmd(328, A::kFormatSettings, B, R::kAlways, 3),
    Toggle(329, A::kPlainToggle, &S::causeForeground, R::kNotWin32s),
    Cmd(330, A::kHelp, B),
    Toggle(331, A::kPlainToggle, &S::extractDir, R::kPathSwitchExtract),
    Toggle(332, A::kPlainToggle, &S::addDirInfo, R::kAddDirInfo, 9),
    Toggle(333, A::kAbsolutePath, &S::useAbsDirectory, R::kAbsolutePath),
    Toggle(334, A::kPlainToggle, &S::baseDirMode, R::kBaseDirMode),
    Bits(335, A::kMakeDirFlag, &S::makeArcNameDir, 0x10),
    Bits(336, A::kMakeDirFlag, &S::makeArcNameDir, 0x02, R::kMakeDirSub),
    Bits(337, A::kMakeDirFlag, &S::makeArcNameDir, 0x01, R::kMakeDirNewOnly),
    Choice(338, A::kMeltDirMode, 0, &S::viewMeltDirMode, 0),
    Choice(339, A::kMeltDirMode, 0, &S::viewMeltDirMode, 1),
    Toggle(341, A::kPlainToggle, &S::recovery, R::kLzhSlotOnly, 4),
    Toggle(342, A::kPlainToggle, &S::addingAttribute, R::kSwitchAdd, 20),
    Toggle(343, A::kPlainToggle, &S::meltingAttribute, R::kSwitchExtract, 19),
    Toggle(345, A::kShareSkip, &S::shareErrorFileSkip, R::kLzhSlotOnly),
    Toggle(347, A::kPlainToggle, &S::cabMakeMultiVolume, R::kVolumes),
    Toggle(348, A::kPlainToggle, &S::lzhParseDir, R::kLzhSlotOnly),
    Cmd(350, A::kFormatSettings, B, R::kAlways, 1),
    Cmd(351, A::kFormatSettings, B, R::kAlways, 4),
    Toggle(352, A::kPlainToggle, &S::makeLhd, R::kSwitchAdd, 12),
    Cmd(353, A::kFormatSettings, B, R::kAlways, 2),
    Toggle(354, A::kPlainToggle, &S::useLzhTSwitch, R::kLzhSlotOnlyAnyVersion),
    Toggle(355, A::kPlainToggle, &S::smallCapitalExtend),
    Toggle(356, A::kNoHistory, &S::noArcHistory),
    Toggle(361, A::kPlainToggle, &S::useGnSwitch, R::kLanguageSwitch),
    Toggle(362, A::kViewDirectory, &S::viewDirectory),
    Choice(363, A::kDialogType, 0, &S::useOldDlg, 1, R::kNewShell),
    Toggle(364, A::kDummyOpenMode, &S::selArcMode),
    Toggle(365, A::kPlainToggle, &S::selArcDropMode, R::kDragDropSelect),
    Ignore(366, &S::ignoreUnrar32, 9),
    Toggle(367, A::kPlainToggle, &S::usePrevAddFilter),
    Toggle(369, A::kPlainToggle, &S::useParameterHistory),
    Toggle(370, A::kPlainToggle, &S::causeEdit),
    Choice(371, A::kLanguage, 0, &S::japanese, -1), Choice(372, A::kLanguage, 0, &S::japanese, 0),
    Choice(373, A::kLanguage, 0, &S::japanese, 1), Choice(374, A::kLanguage, 0, &S::japanese, 2),
    Toggle(375, A::kPlainToggle, &S::openExplorer, R::kNewShell),
    Ignore(376, &S::ignoreTar32, 4),
    Bits(377, A::kNewArchivePlace, &S::viewArcDirMode, 0x01),
    Cmd(378, A::kFolderFilter, B),
    Toggle(379, A::kPlainToggle, &S::useMsgBeep),
    Toggle(380, A::kCommonControls, &S::useToolbar),
    Choice(381, A::kDialogType, 0, &S::useOldDlg, 0), Choice(382, A::kDialogType, 0, &S::useOldDlg, 2),
    Toggle(383, A::kPlainToggle, &S::useOptDlg),
    Toggle(384, A::kViewToolbar, &S::viewToolbar),
    Toggle(385, A::kViewStatusbar, &S::viewStatusbar),
    Cmd(386, A::kFormatSettings, B, R::kAlways, 5),
    Toggle(387, A::kNewArchivePlace, &S::createToDesktop),
    Toggle(388, A::kUse7ZipForZip, &S::use7ZipForZip, R::kNotZipShown),
    Toggle(389, A::kPlainToggle, &S::causeRelative, R::kStripRoot, 29),
    Toggle(390, A::kPlainToggle, &S::causeERelative, R::kPathSwitchExtract, 28),
    Toggle(391, A::kUse7ZipUtf8, &S::use7ZipUtf8),
    Toggle(392, A::kPlainToggle, &S::useHtmlHelp, R::kHtmlHelp),
    Ignore(393, &S::ignoreUnlzh32, 0),
    Ignore(394, &S::ignoreOvlzh32, 0),
    Ignore(395, &S::ignoreUnzip32, 1),
    Ignore(396, &S::ignore7Zip32ForZip, 1),
    Ignore(397, &S::ignoreIzip32, 1),
    Ignore(398, &S::ignoreIfzip32, 1),
    Ignore(399, &S::ignoreOvzip32, 1),
    Ignore(400, &S::ignore7Zip32For7z, 2),
    Ignore(401, &S::ignoreCab32, 3),
    Ignore(402, &S::ignoreBga32, 5),
    Ignore(403, &S::ignoreIsh32, 6),
    Ignore(404, &S::ignoreUnarj32, 7),
    Ignore(405, &S::ignoreUngca32, 8),
    Ignore(406, &S::ignoreB2e32, 10),
    Toggle(407, A::kUseUnlhaUtf8, &S::useUnlhaUtf8),
    Bits(408, A::kMembersName, &S::viewArcDirMode, 0x02),
    Bits(409, A::kMakeDirFlag, &S::makeArcNameDir, 0x04, R::kMakeDirSub),
    // The select-all strip and the toolbar's sort buttons (name, extension,
    // time stamp; 613 is the strip's status help; size, reverse, ignore path).
    Cmd(600, A::kSelectAll, B, R::kNeedsMembers),
    Choice(610, A::kSortButton, 0, &S::sort, 1), Choice(611, A::kSortButton, 0, &S::sort, 2),
    Choice(612, A::kSortButton, 0, &S::sort, 3), Choice(614, A::kSortButton, 0, &S::sort, 4),
    Toggle(615, A::kSortButton, &S::reverseSort),
    Toggle(616, A::kSortButton, &S::ignorePathSort),
};

// The header declares the array without a bound, so other files cannot work out its length and
// need this count.
const size_t kCommandTableSize = sizeof kCommandTable / sizeof kCommandTable[0];

// A linear search over the table. Unknown ids give null, and so does 613, which has a constant in
// the header but no row, so callers have to test the result. The pointer leads into the constant
// table and stays valid for the whole run.
const CommandEntry* FindCommand(unsigned id) {
  for (const CommandEntry& e : kCommandTable)
    if (e.id == id) return &e;
  return nullptr;
}

bool ApplyToggle(const CommandEntry& entry, MenuSettings& values) {
  // Must stay ahead of the next line, because entries of this kind carry a null member pointer
  // that may not be applied.
  if (entry.check == CheckKind::kNone) return false;
  // A reference, so the switch below writes straight into the caller's settings.
  int32_t& v = values.*entry.setting;
  switch (entry.check) {
    case CheckKind::kFlag:
    case CheckKind::kInverted:
      // Any non-zero value counts as on: 5 becomes 0, and the next toggle gives 1, not 5 again.
      // The inverted kind needs no case of its own, as only its display differs.
      v = v ? 0 : 1;
      break;
    case CheckKind::kBit:
      // Flips the entry's bits and keeps the others in the shared field: 0x12 with mask 0x10
      // becomes 0x02, and a second toggle restores 0x12.
      v ^= entry.argument;
      break;
    case CheckKind::kEquals:
      // Choosing the current value again changes nothing; a choice is left only by picking another
      // row of its group.
      v = entry.argument;
      break;
    // Already handled by the test at the top; listed so that the switch names each check kind.
    case CheckKind::kNone:
      break;
  }
  // True says that the entry has a setting, not that the value changed: picking sort 3 while it is
  // 3 also returns true.
  return true;
}

// Mirrors ApplyToggle case by case, so a new check kind has to be added to both. The enabling rule
// plays no part in the answer.
bool IsChecked(const CommandEntry& entry, const MenuSettings& values) {
  // The same guard for the null member pointer as in ApplyToggle.
  if (entry.check == CheckKind::kNone) return false;
  int32_t v = values.*entry.setting;
  switch (entry.check) {
    case CheckKind::kFlag:
      return v != 0;
    case CheckKind::kInverted:
      return v == 0;
    // One common bit is enough. The masks in the table have a single bit each, so "some" and "all"
    // mean the same; a mask of several bits would show a mark when only part of it is set.
    case CheckKind::kBit:
      return (v & entry.argument) != 0;
    // With `sort` at 3 only commands 223 and 612 are marked. A value that no row of a group
    // carries leaves the whole group unmarked.
    case CheckKind::kEquals:
      return v == entry.argument;
    case CheckKind::kNone:
      break;
  }
  // Reached only by a check kind without a case that returns above; such an entry shows no mark.
  return false;
}
}  // namespace orvel
