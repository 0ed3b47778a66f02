// The rules of the format settings dialogs without their windows: the combo
// lists, the selections shown for stored values (clamps), which controls
// are enabled for which library, and the copies between stored values and
// the operation's snapshot.
#include "frontend/ops/format_settings.h"
#include "frontend/shell/settings.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// Builds the facts of an unlha32-type library with each switch the tests rely on turned on,
// whatever version is passed. The version numbers therefore decide nothing here by themselves: a
// test that needs an older library's missing feature must clear that flag itself.
LzhDialogFacts Unlha(int version, int subVersion = 0) {
  LzhDialogFacts f{};
  f.unlha = true;
  f.version = version;
  f.subVersion = subVersion;
  f.huffmanBufferSwitch = f.extraMethod = f.autoMethodSwitch = f.sfxLanguageSwitch = true;
  f.convertCapitalSwitch = f.convertAllSwitch = true;
  return f;
}

TEST(FormatSettings, LzhMethodListAndTheStoredMethodItShows) {
  // The method list follows the extraMethod flag, which the helper sets even for version 61, so it
  // is cleared by hand to get the four-entry list.
  LzhDialogFacts old = Unlha(61);
  old.extraMethod = false;
  const LzhDialogFacts recent = Unlha(265);
  EXPECT_EQ(LzhMethodItems(old).size(), 4u);
  ASSERT_EQ(LzhMethodItems(recent).size(), 5u);
  EXPECT_EQ(LzhMethodItems(recent)[4], L"lh7 (64KB)");
  struct Case {
    int32_t stored;
    bool extra;
    int shown;
  } cases[] = {{7, false, 3}, {7, true, 4}, {5, false, 2}, {3, true, 0}, {2, true, 0}, {-9, false, 0}, {99, true, 4}};
  // The index shown is the stored method minus 3, held within the list: 5 gives 2, 2 would give -1
  // and becomes 0, and 7 gives 4, which the four-entry list cuts to 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(LzhMethodChoice(c.stored, c.extra ? recent : old), c.shown);
  }
  EXPECT_EQ(LzhMethodItems(old)[static_cast<size_t>(LzhMethodChoice(7, old))], L"lh6 (32KB)");
}

TEST(FormatSettings, LzhStoredValuesOutsideTheListsAreClamped) {
  // The header is clamped only from below. Above 2 the result is -1, no selection, so a stored
  // level without an entry is not mistaken for level 2. The buffer and self-extractor choices are
  // clamped at the top instead.
  EXPECT_EQ(LzhHeaderChoice(-1), 0);
  EXPECT_EQ(LzhHeaderChoice(2), 2);
  EXPECT_EQ(LzhHeaderChoice(3), -1);  // level 3 has no entry and is kept as it is
  EXPECT_EQ(LzhHeaderChoice(8), -1);
  EXPECT_EQ(LzhBufferChoice(-4), 0);
  EXPECT_EQ(LzhBufferChoice(7), 2);
  EXPECT_EQ(LzhSfxChoice(9), 3);
  EXPECT_EQ(LzhSfxItems(Unlha(71)).size(), 3u);
  EXPECT_EQ(LzhSfxItems(Unlha(72)).back(), L"WinSFX32M");
}

TEST(FormatSettings, LzhControlsFollowTheLibraryAndTheChoices) {
  LzhDialogFacts own{};  // OVLZH32
  own.huffmanBufferSwitch = own.extraMethod = true;
  // The buffer stays disabled although huffmanBufferSwitch is set, because the unlha flag is
  // false.
  LzhControlState c = LzhControls(own, false, 2);
  EXPECT_TRUE(c.methodEnabled);
  EXPECT_FALSE(c.bufferEnabled);  // the buffer switch is unlha32.dll's
  EXPECT_FALSE(c.autoEnabled);
  EXPECT_FALSE(c.fileTimeEnabled);
  EXPECT_FALSE(c.sfxTypeEnabled || c.japaneseSfxEnabled || c.convertCapitalEnabled || c.convertAllEnabled);
  EXPECT_FALSE(LzhStoresAutoMethod(own));

  // With the second argument true, the method and buffer controls go off even though the library
  // supports both; the loop below passes false.
  c = LzhControls(Unlha(265), true, 0);
  EXPECT_FALSE(c.methodEnabled);
  EXPECT_FALSE(c.bufferEnabled);
  EXPECT_TRUE(c.autoEnabled && c.sfxTypeEnabled && c.convertCapitalEnabled && c.convertAllEnabled);

  // Win32 kinds: no conversion boxes; the language box by version and sub-version.
  struct Case {
    int version, subVersion, sfx;
    bool japanese, convert;
  } cases[] = {
      {155, 6, 2, true, false},   {155, 7, 2, false, false}, {154, 203, 3, true, false},
      {154, 204, 3, false, false}, {265, 0, 1, true, true},   {265, 0, 0, true, true},
  };
  // The last version with the language box depends on the self-extractor kind: kind 2 has it up to
  // 155.6, kind 3 up to 154.203. Kinds 0 and 1 still have it at 265, and only they enable the
  // conversion boxes.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.version << "." << k.subVersion << " sfx " << k.sfx);
    c = LzhControls(Unlha(k.version, k.subVersion), false, k.sfx);
    EXPECT_EQ(c.japaneseSfxEnabled, k.japanese);
    EXPECT_EQ(c.convertCapitalEnabled, k.convert);
    EXPECT_EQ(c.convertAllEnabled, k.convert);
  }
}

TEST(FormatSettings, LevelListsAndRadioMappings) {
  const auto zip = ZipWriterLevelItems();
  // Level 0 is in this list, so index and level agree; the gzip list starts at 1, which puts level
  // 6 at index 5.
  ASSERT_EQ(zip.size(), 10u);
  EXPECT_EQ(zip[0], L"0 (store)");
  EXPECT_EQ(zip[6], L"6 (default)");
  EXPECT_EQ(zip[9], L"9 (max)");
  EXPECT_EQ(zip[3], L"3");
  const auto gzip = GzipLevelItems(), bzip = BzipLevelItems(), cab = CabLevelItems(), q = CabQuantumItems();
  EXPECT_EQ(gzip.front(), L"1 (min)");
  EXPECT_EQ(gzip[5], L"6 (default)");
  EXPECT_EQ(gzip.back(), L"9 (max)");
  EXPECT_EQ(bzip.front(), L"1 (min)");
  EXPECT_EQ(bzip.back(), L"9 (default:max)");
  EXPECT_EQ(cab.front(), L"15 (default)");
  EXPECT_EQ(cab.back(), L"21 (max)");
  EXPECT_EQ(cab.size(), 7u);
  EXPECT_EQ(q.front(), L"1 (default)");
  EXPECT_EQ(q.back(), L"7 (max)");
  EXPECT_EQ(SevenZipLevelItems()[3], L"7 (high)");

  // These mappings return a radio number, not the method, and -1 where no radio stands for the
  // method. An out-of-range method is clamped before it is mapped, so 42 ends where 6 does.
  EXPECT_EQ(CabRadioOfMethod(2), 1);  // Quantum shows as LZX
  EXPECT_EQ(CabRadioOfMethod(3), 3);
  EXPECT_EQ(SevenZipRadioOfMethod(6), 4);
  EXPECT_EQ(SevenZipRadioOfMethod(4), -1);  // BCJ only from the stored value
  EXPECT_EQ(SevenZipRadioOfMethod(42), 4);  // clamped to 6, Copy
  EXPECT_EQ(TarLevelChoice(0), 0);
  EXPECT_EQ(TarLevelChoice(12), 8);
  EXPECT_EQ(PriorityItems().size(), 6u);
}

TEST(FormatSettings, VolumeSizesAreReadAsFarAsTheDigitsGo) {
  struct Case {
    const wchar_t* text;
    int32_t cab, sevenZip;
  } cases[] = {{L"720", 720, 720}, {L"12kb", 12, 12}, {L"", 0, 1469}, {L"0", 0, 1469},
               {L"-5", 0, 1469},   {L" 64", 64, 64},  {L"99999999999", INT32_MAX, INT32_MAX}};
  // Leading blanks are skipped, reading stops at the first non-digit, and a number too large
  // saturates at INT32_MAX. Empty, zero and negative texts all read as 0, which the 7-Zip variant
  // replaces with 1469.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << std::string(c.text, c.text + wcslen(c.text)) << '"');
    EXPECT_EQ(LeadingNumber(c.text), c.cab);
    EXPECT_EQ(SevenZipVolumeSizeFrom(c.text), c.sevenZip);
  }
  EXPECT_FALSE(SevenZipTakesVolumeSize(422));
  EXPECT_TRUE(SevenZipTakesVolumeSize(423));
}

TEST(FormatSettings, ValuesTravelBetweenStoredSettingsAndTheSnapshot) {
  TableSettings stored{};
  ResetTableSettings(stored);
  FormatValues v = FormatValuesOf(stored);
  EXPECT_EQ(v.lzhMethodMode, 5);
  EXPECT_EQ(v.makeNtSfx, 3);
  EXPECT_EQ(v.sevenZipVolumeSize, 1469);
  // The array positions stand for methods, and each must land in its own stored field: level 5 in
  // the BCJ2 level, Z level 2 in the bzip one.
  v.sevenZipLevel[5] = 4;
  v.sevenZipZLevel[2] = 0;
  v.changeAllFile = 1;
  v.bgaBzipMethodLevel = 3;
  StoreFormatValues(v, stored);
  EXPECT_EQ(stored.sevenZipBcj2Level, 4);
  EXPECT_EQ(stored.sevenZipZBzipLevel, 0);
  EXPECT_EQ(stored.changeAllFile, 1);
  EXPECT_EQ(stored.bgaBzipMethodLevel, 3);

  // A dialog run on the snapshot changes the snapshot and nothing stored.
  TableSettings before = stored;
  // TakeSnapshot needs the whole settings object, so only its table part is filled from the stored
  // values; the rest stays value-initialized.
  OrvelSettings whole{};
  static_cast<TableSettings&>(whole) = stored;
  OperationSnapshot snapshot = TakeSnapshot(whole);
  FormatValues onSnapshot = FormatValuesOf(snapshot, stored);
  EXPECT_EQ(onSnapshot.makeNtSfx, stored.makeNtSfx);
  onSnapshot.cabMethodLevel = 21;
  onSnapshot.sevenZipUseSolid = 1;
  onSnapshot.sevenZipLevel[1] = 3;
  onSnapshot.makeNtSfx = 1;
  onSnapshot.changeCapital = 1;
  ApplyFormatValues(onSnapshot, snapshot);
  // The self-extractor choices travel with the run too, and back into the next dialog.
  EXPECT_EQ(snapshot.makeNtSfx, 1);
  EXPECT_TRUE(snapshot.changeCapital);
  EXPECT_EQ(FormatValuesOf(snapshot, stored).makeNtSfx, 1);
  EXPECT_EQ(snapshot.cabMethodLevel, 21);
  EXPECT_TRUE(snapshot.sevenZipUseSolid);
  EXPECT_EQ(snapshot.sevenZipLevelChoice[1], 3);
  // Comparing the whole structure also catches a change to a stored field that this test never
  // names.
  EXPECT_EQ(memcmp(&before, &stored, sizeof stored), 0);
}

}  // namespace
}  // namespace orvel
