/*
 * Checks the table that ties menu command numbers to settings and flags. Commands are looked up by
 * number, and toggles are applied to a local settings structure, so nothing is stored and no menu
 * is needed. The tests cover plain on/off items, inverted ones, single bits, one-of-several
 * choices and the flags for busy times and reloading.
 */
#include "frontend/window/command_table.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>

#include "frontend/window/menu_state.h"

namespace orvel {
namespace {

// Gives the structure member behind a stored setting's name, or null for an unknown name. Two such
// pointers can be compared, which shows whether a command and the settings table mean the same
// field.
int32_t MenuSettings::*TableField(const wchar_t* name) {
  for (const SettingsEntry& e : kSettingsTable)
    if (std::wcscmp(e.name, name) == 0) return e.field;
  return nullptr;
}

TEST(CommandTable, IdsAreUniqueAndFitTheStateArray) {
  std::set<unsigned> ids;
  // insert reports false when the number is already in the set, so a duplicate fails here with its
  // number.
  for (size_t i = 0; i < kCommandTableSize; ++i) EXPECT_TRUE(ids.insert(kCommandTable[i].id).second) << kCommandTable[i].id;
  // The state array needs room for all commands; a table that outgrows it fails here.
  EXPECT_LE(kCommandTableSize, MenuStates{}.size());
  EXPECT_EQ(FindCommand(613), nullptr);
  EXPECT_EQ(FindCommand(203)->argument, 'x');
}

TEST(CommandTable, PlainTogglesFlipTheirStoredSetting) {
  struct Row {
    unsigned id;
    const wchar_t* setting;
  } rows[] = {{304, L"MultiSelectMode"}, {305, L"RightButtonClick"}, {311, L"DummyOpen"},
              {315, L"OverWriteMode"},   {331, L"ExtractDir"},       {332, L"AddDirInfo"},
              {334, L"BaseDirMode"},     {341, L"Recovery"},         {342, L"AddingAttribute"},
              {343, L"MeltingAttribute"}, {347, L"CABMakeMultiVolume"}, {348, L"LZHParseDir"},
              {352, L"Makelhd"},         {354, L"UseLZHTSwitch"},    {355, L"SmallCapitalExtend"},
              {361, L"UseGnSwitch"},     {365, L"SelArcDropMode"},   {367, L"UsePrevAddFilter"},
              {369, L"UseParameterHistory"}, {370, L"CauseEdit"},    {375, L"OpenExplorer"},
              {379, L"UseMsgBeep"},      {383, L"UseOptDlg"},        {389, L"CauseRelative"},
              {390, L"CauseERelative"},  {392, L"UseHtmlHelp"},      {384, L"ViewToolbar"},
              {385, L"ViewStatusbar"},   {314, L"LargeButton"},      {329, L"CauseForeground"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const CommandEntry* e = FindCommand(r.id);
    ASSERT_NE(e, nullptr);
    // Without this, a mistyped name would compare as null and hide behind a command that has no
    // setting.
    ASSERT_NE(TableField(r.setting), nullptr);
    EXPECT_EQ(e->setting, TableField(r.setting));
    // All other fields are zero, so a check mark can come from this field alone. The value then
    // goes 1, 0, 1, which proves that the toggle works in both directions.
    MenuSettings s{};
    s.*e->setting = 1;
    EXPECT_TRUE(IsChecked(*e, s));
    ASSERT_TRUE(ApplyToggle(*e, s));
    EXPECT_EQ(s.*e->setting, 0);
    EXPECT_FALSE(IsChecked(*e, s));
    ApplyToggle(*e, s);
    EXPECT_EQ(s.*e->setting, 1);
  }
}

TEST(CommandTable, TimeStampItemsShowTheOppositeOfTheirCheck) {
  for (auto [id, field] : {std::pair{312u, &MenuSettings::addingTimeCheck}, std::pair{313u, &MenuSettings::meltingTimeCheck}}) {
    SCOPED_TRACE(id);
    MenuSettings s{};
    // These items are inverted: a stored 1 shows no check mark, and after the toggle the stored 0
    // shows one.
    s.*field = 1;
    const CommandEntry& e = *FindCommand(id);
    EXPECT_FALSE(IsChecked(e, s));
    ApplyToggle(e, s);
    EXPECT_EQ(s.*field, 0);
    EXPECT_TRUE(IsChecked(e, s));
  }
}

TEST(CommandTable, BitTogglesAndChoices) {
  MenuSettings s{};
  // Starts with a bit that the first two commands don't own. Together they add 0x06 and must keep
  // it, giving 0x16; command 335 then takes 0x10 away and leaves 0x06.
  s.makeArcNameDir = 0x10;
  ApplyToggle(*FindCommand(336), s);
  ApplyToggle(*FindCommand(409), s);
  EXPECT_EQ(s.makeArcNameDir, 0x16);
  ApplyToggle(*FindCommand(335), s);
  EXPECT_EQ(s.makeArcNameDir, 0x06);
  // The same in a second field: two commands set one bit each, together 0x03.
  ApplyToggle(*FindCommand(377), s);
  ApplyToggle(*FindCommand(408), s);
  EXPECT_EQ(s.viewArcDirMode, 0x03);

  struct Choice {
    unsigned id;
    int32_t MenuSettings::*field;
    int32_t value;
  } choices[] = {{338, &MenuSettings::viewMeltDirMode, 0}, {339, &MenuSettings::viewMeltDirMode, 1},
                 {363, &MenuSettings::useOldDlg, 1},       {381, &MenuSettings::useOldDlg, 0},
                 {382, &MenuSettings::useOldDlg, 2},       {371, &MenuSettings::japanese, -1},
                 {372, &MenuSettings::japanese, 0},        {373, &MenuSettings::japanese, 1},
                 {374, &MenuSettings::japanese, 2}};
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.id);
    // 7 is none of the values the choices store, so a command that did nothing would be noticed. A
    // choice sets its value outright and does not flip it.
    s.*c.field = 7;
    ApplyToggle(*FindCommand(c.id), s);
    EXPECT_EQ(s.*c.field, c.value);
    EXPECT_TRUE(IsChecked(*FindCommand(c.id), s));
  }
}

TEST(CommandTable, BusyAndReloadFlags) {
  // Spot checks, not the full list. Command 203 is in this row and also among those without reload
  // below, so the two flags are independent.
  for (unsigned id : {101u, 102u, 103u, 104u, 105u, 111u, 201u, 203u, 207u, 231u, 301u, 309u, 330u, 378u, 600u})
    EXPECT_TRUE(FindCommand(id)->flags & kBusyIgnored) << id;
  for (unsigned id : {205u, 209u, 211u}) EXPECT_TRUE(FindCommand(id)->flags & kReload) << id;
  for (unsigned id : {202u, 203u, 206u, 212u}) EXPECT_FALSE(FindCommand(id)->flags & kReload) << id;
  // An ordinary toggle serves as the counterexample, so a flag set on the whole table would fail.
  EXPECT_FALSE(FindCommand(304)->flags & kBusyIgnored);
}

}  // namespace
}  // namespace orvel
