/*
 * Checks which menu and toolbar ids come out enabled or checked for a given window state. Each
 * test starts from an open archive with a driver that can do everything, or from a default input,
 * changes a few facts or settings, and passes both to ComputeMenuStates. StateOf then looks up one
 * id in the result. Since the starting point allows nearly everything, a grayed item can be traced
 * to the fact that was just changed.
 */
#include "frontend/window/menu_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvel {
namespace {

DriverAbilities FullDriver() {
  DriverAbilities d;
  d.canListText = d.canTest = d.canCreate = d.canModify = d.canMakeSfx = d.canConvert = true;
  d.canEdit = d.canView = d.canRename = d.supportsPaths = d.supportsAbsolutePaths = true;
  d.supportsVolumes = d.hasLanguageSwitch = true;
  // One bit stands for each switch slot. Tests take a single switch away with &= ~(1u << n) and
  // leave the others on.
  d.switchSlots = 0xFFFFFFFFu;
  return d;
}

MenuSettings DefaultSettings() {
  MenuSettings s{};
  // The reset has to come before the assignments below, so that it cannot overwrite them.
  ResetTableSettings(s);
  s.addingTimeCheck = 1;
  s.meltingTimeCheck = 1;
  return s;
}

MenuStateInput ArchiveWithMembers(int selected) {
  MenuStateInput in;
  in.archiveOpen = true;
  in.noMembers = false;
  in.selectedCount = selected;
  // Driver and writer are separate copies, so a test can weaken one and see which of the two an
  // item depends on.
  in.driver = in.writer = FullDriver();
  in.anyFormatWritable = true;
  // Seven bits, one for each of the type items 316 to 322.
  in.creatableSlots = 0x7F;
  return in;
}

// One window state with the ids expected on and off. An id in neither list is not checked for that
// state.
struct StateCase {
  const char* name;
  MenuStateInput input;
  std::vector<unsigned> enabled;
  std::vector<unsigned> grayed;
};

std::vector<StateCase> ArchiveStates() {
  MenuStateInput none = ArchiveWithMembers(0);
  none.archiveOpen = false;
  none.noMembers = true;
  MenuStateInput empty = ArchiveWithMembers(0);
  empty.noMembers = true;
  MenuStateInput readOnly = ArchiveWithMembers(1);
  readOnly.readOnly = true;
  // Read the rows against each other: 205 and 209 need at least one selected member, 206 and 210
  // need exactly one. A read-only archive loses 204, 205, 209 and 210, which would change it, but
  // keeps 206 because one member is selected.
  return {
      {"no archive", none, {101, 103, 105, 204, 212, 121, 316}, {102, 104, 201, 202, 203, 205, 206, 208, 209, 210, 211, 600}},
      {"archive, one selected", ArchiveWithMembers(1), {101, 102, 104, 105, 201, 202, 203, 204, 205, 206, 208, 209, 210, 211, 600}, {}},
      {"archive, none selected", ArchiveWithMembers(0), {201, 203, 204, 104, 208, 211}, {205, 206, 209, 210}},
      {"archive, two selected", ArchiveWithMembers(2), {205, 209}, {206, 210}},
      {"empty new archive", empty, {101, 102, 105, 204}, {104, 201, 202, 203, 205, 206, 208, 209, 210, 211, 600}},
      {"read-only archive", readOnly, {102, 104, 201, 203, 206, 208, 211}, {204, 205, 209, 210}},
  };
}

TEST(MenuState, ArchiveStatesEnableAndGrayTheirCommands) {
  MenuSettings s = DefaultSettings();
  for (const StateCase& c : ArchiveStates()) {
    SCOPED_TRACE(c.name);
    MenuStates states = ComputeMenuStates(c.input, s);
    for (unsigned id : c.enabled) EXPECT_TRUE(StateOf(states, id).enabled) << id;
    for (unsigned id : c.grayed) EXPECT_FALSE(StateOf(states, id).enabled) << id;
  }
}

TEST(MenuState, CompressFollowsTheWriterAndTheArchive) {
  MenuSettings s = DefaultSettings();
  // The lambdas capture nothing, so they convert to plain function pointers and the cases fit in a
  // simple array.
  struct Case {
    const char* name;
    void (*change)(MenuStateInput&);
    bool enabled;
  } cases[] = {
      {"writer cannot modify, members", [](MenuStateInput& in) { in.writer.canModify = false; }, false},
      {"writer cannot modify, empty",
       [](MenuStateInput& in) {
         in.writer.canModify = false;
         // Without members there is nothing to modify, so a writer that can only create is enough
         // for 204.
         in.noMembers = true;
       },
       true},
      {"tar type 5",
       [](MenuStateInput& in) {
         in.slot = 4;
         in.tarArchiveType = 5;
       },
       false},
      {"tar type 1",
       [](MenuStateInput& in) {
         in.slot = 4;
         in.tarArchiveType = 1;
       },
       true},
      {"nothing writable",
       [](MenuStateInput& in) {
         in.writer.canCreate = false;
         // Both facts must go: with anyFormatWritable left on, another format could still be used
         // for creating, as the end of this test shows for 105.
         in.anyFormatWritable = false;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh input for each case keeps one change from leaking into the next.
    MenuStateInput in = ArchiveWithMembers(1);
    c.change(in);
    EXPECT_EQ(StateOf(ComputeMenuStates(in, s), 204).enabled, c.enabled);
  }
  // Creating stays possible through another writable format.
  MenuStateInput in = ArchiveWithMembers(1);
  in.writer.canCreate = false;
  EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), 105).enabled);
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 208).enabled);
}

TEST(MenuState, SwitchItemsFollowTheDriverAndShowItsFixedValueWhenGrayed) {
  MenuSettings s = DefaultSettings();
  s.overWriteMode = 0;
  MenuStateInput in = ArchiveWithMembers(1);
  // With the slot present the check mark follows the setting, here 0. Once bit 2 is cleared, the
  // item shows fixedValue[2] instead, so it turns checked although the setting has not changed.
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 315).checked);
  in.driver.switchSlots &= ~(1u << 2);
  in.driver.fixedValue[2] = 1;
  ItemState overwrite = StateOf(ComputeMenuStates(in, s), 315);
  EXPECT_FALSE(overwrite.enabled);
  EXPECT_TRUE(overwrite.checked);

  // "Ignore Timestamp" takes either of its two slots.
  in.driver.switchSlots &= ~(1u << 16);
  EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), 313).enabled);
  // Bit 16 is still cleared from the step above, so now neither slot is left.
  in.driver.switchSlots &= ~(1u << 17);
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 313).enabled);

  // Adding switches read the writer.
  in.writer.switchSlots &= ~(1u << 12);
  // The driver still has its bit 12, so the gray state can only come from the writer.
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 352).enabled);
  EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), 343).enabled);
}

TEST(MenuState, PathItemsNeedPathSupport) {
  MenuSettings s = DefaultSettings();
  // Item 389 also depends on this setting, so it must be on before all six items can be expected
  // enabled.
  s.useAbsDirectory = 1;
  MenuStateInput in = ArchiveWithMembers(1);
  const unsigned pathItems[] = {331, 332, 333, 334, 389, 390};
  for (unsigned id : pathItems) EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), id).enabled) << id;
  in.driver.supportsPaths = false;
  for (unsigned id : pathItems) EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), id).enabled) << id;

  // "Strip root symbol" of adding only while "Use Absolute path" is on.
  in.driver.supportsPaths = true;
  s.useAbsDirectory = 0;
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 389).enabled);
  // "Use Directory" ignores its slot when the writer takes paths without a switch.
  in.writer.switchSlots &= ~(1u << 9);
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 332).enabled);
  in.writer.pathsWithoutSwitch = true;
  EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), 332).enabled);
}

TEST(MenuState, SlotItemsAndLibraryItems) {
  MenuSettings s = DefaultSettings();
  // The slot keeps its default, which is the LZH one; slot 1 below is ZIP.
  MenuStateInput lzh = ArchiveWithMembers(1);
  MenuStateInput zip = lzh;
  zip.slot = 1;
  MenuStates atLzh = ComputeMenuStates(lzh, s);
  MenuStates atZip = ComputeMenuStates(zip, s);
  for (unsigned id : {345u, 341u, 348u, 354u}) {
    EXPECT_TRUE(StateOf(atLzh, id).enabled) << id;
    EXPECT_FALSE(StateOf(atZip, id).enabled) << id;
  }
  EXPECT_TRUE(StateOf(atLzh, 388).enabled);
  EXPECT_FALSE(StateOf(atZip, 388).enabled);
  // The libraries of the shown format are grayed, the others stay.
  for (unsigned id : {393u, 394u}) EXPECT_FALSE(StateOf(atLzh, id).enabled) << id;
  for (unsigned id : {395u, 396u, 397u, 398u, 399u}) {
    EXPECT_TRUE(StateOf(atLzh, id).enabled) << id;
    EXPECT_FALSE(StateOf(atZip, id).enabled) << id;
  }
  EXPECT_TRUE(StateOf(atZip, 400).enabled);
  // An LZH library too old for the switches grays three of them, not 't'.
  lzh.lzhLibraryTooOld = true;
  MenuStates old = ComputeMenuStates(lzh, s);
  // Item 354 is the 't' switch, the only one of the four LZH switches that an old library keeps.
  for (unsigned id : {345u, 341u, 348u}) EXPECT_FALSE(StateOf(old, id).enabled) << id;
  EXPECT_TRUE(StateOf(old, 354).enabled);
}

TEST(MenuState, TypeItemsAndTheChosenType) {
  MenuSettings s = DefaultSettings();
  s.makeLzh = 2;
  MenuStateInput in = ArchiveWithMembers(1);
  // Bit n enables item 121 + n and also gates 316 + n: 0x05 has bits 0 and 2, so 121 and 123 are
  // on while 122 and 317 are gray.
  in.creatableSlots = 0x01 | 0x04;  // LZH and 7z
  MenuStates st = ComputeMenuStates(in, s);
  EXPECT_TRUE(StateOf(st, 121).enabled);
  EXPECT_FALSE(StateOf(st, 122).enabled);
  EXPECT_TRUE(StateOf(st, 123).enabled);
  EXPECT_FALSE(StateOf(st, 317).enabled);
  // makeLzh counts from 316, so the value 2 checks 318 and nothing else in the group.
  for (unsigned id = 316; id <= 322; ++id) EXPECT_EQ(StateOf(st, id).checked, id == 318) << id;
}

TEST(MenuState, DependentSettingItems) {
  MenuSettings s = DefaultSettings();
  MenuStateInput in = ArchiveWithMembers(1);
  struct Case {
    int32_t makeArcNameDir;
    bool plural, newOnly, simpleTree;
  } cases[] = {{0, false, false, false}, {0x10, true, true, true}, {0x12, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.makeArcNameDir);
    s.makeArcNameDir = c.makeArcNameDir;
    MenuStates st = ComputeMenuStates(in, s);
    EXPECT_TRUE(StateOf(st, 335).enabled);
    EXPECT_EQ(StateOf(st, 335).checked, (c.makeArcNameDir & 0x10) != 0);
    EXPECT_EQ(StateOf(st, 336).enabled, c.plural);
    EXPECT_EQ(StateOf(st, 337).enabled, c.newOnly);
    EXPECT_EQ(StateOf(st, 409).enabled, c.simpleTree);
  }
  s.selArcMode = 0;
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 365).enabled);
  s.selArcMode = 1;
  EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), 365).enabled);
}

TEST(MenuState, PlatformFactsFixedAtStartUp) {
  MenuSettings s = DefaultSettings();
  s.useHtmlHelp = 0;
  MenuStateInput in = ArchiveWithMembers(1);
  in.win32s = true;
  in.newShell = false;
  // Help support outranks the setting in both directions: kAlwaysOn shows 392 checked with
  // useHtmlHelp at 0, and kUnavailable shows it unchecked with the setting at 1.
  in.htmlHelp = HtmlHelpSupport::kAlwaysOn;
  MenuStates st = ComputeMenuStates(in, s);
  for (unsigned id : {307u, 329u, 363u, 375u, 392u}) EXPECT_FALSE(StateOf(st, id).enabled) << id;
  EXPECT_TRUE(StateOf(st, 392).checked);
  in.htmlHelp = HtmlHelpSupport::kUnavailable;
  s.useHtmlHelp = 1;
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 392).checked);
}

TEST(MenuState, CommandsWithoutAHandlerAreGrayed) {
  MenuSettings s = DefaultSettings();
  MenuStateInput in = ArchiveWithMembers(1);
  // The mask has one bit for each CommandAction. The shift is done in 64 bits, so action numbers
  // above 31 also work.
  in.missingActions = uint64_t{1} << static_cast<unsigned>(CommandAction::kRun);
  MenuStates st = ComputeMenuStates(in, s);
  for (unsigned id : {202u, 203u, 205u, 206u, 209u, 212u}) EXPECT_FALSE(StateOf(st, id).enabled) << id;
  EXPECT_TRUE(StateOf(st, 204).enabled);
}

TEST(MenuState, SortItemsShowTheSortState) {
  MenuSettings s = DefaultSettings();
  MenuStateInput in;
  struct Case {
    int32_t key;
    unsigned menuItem, button;
  } cases[] = {{1, 221, 610}, {2, 222, 611}, {3, 223, 612}, {4, 224, 614}, {0, 225, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    s.sort = c.key;
    MenuStates st = ComputeMenuStates(in, s);
    for (unsigned id = 221; id <= 225; ++id) EXPECT_EQ(StateOf(st, id).checked, id == c.menuItem) << id;
    for (unsigned id : {610u, 611u, 612u, 614u}) EXPECT_EQ(StateOf(st, id).checked, id == c.button) << id;
  }
  s.reverseSort = 1;
  EXPECT_TRUE(StateOf(ComputeMenuStates(in, s), 226).checked);
  EXPECT_FALSE(StateOf(ComputeMenuStates(in, s), 227).checked);
}

}  // namespace
}  // namespace orvel
