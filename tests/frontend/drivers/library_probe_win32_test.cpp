// The start-up probe, the version checks and adjustments, binding and
// unloading, through real LoadLibrary of OVLZH32 and of fake outside libraries.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "frontend/drivers/driver_choice.h"
#include "support/engine_dll.h"
#include "support/gui.h"
#include "tests/frontend/drivers/driver_fixture.h"

namespace {

using namespace orvel;
using ovtest::DriverLayerTest;
using ovtest::FakeCalls;
using ovtest::MessageBoxCatcher;
using ovtest::Utf8;

// Both fixtures add nothing to DriverLayerTest. The two names let a gtest filter run the probe
// tests and the binding tests apart.
class DriverProbe : public DriverLayerTest {};
class DriverBinding : public DriverLayerTest {};

// Joins the caught boxes into "[caption] text" lines in UTF-8 and gives an empty string when there
// were none. It is streamed into expectations, where gtest evaluates it on failure alone, so that
// the failure shows which unexpected box came up.
std::string BoxTexts(const MessageBoxCatcher& c) {
  std::string all;
  for (const auto& b : c.boxes) {
    all += '[';
    all += Utf8(b.caption);
    all += "] ";
    all += Utf8(b.text);
    all += '\n';
  }
  return all;
}

TEST_F(DriverProbe, OnlyOvlzh32MakesSlotZeroTheOwnLibrarySilently) {
  // Declared before the probe runs, so that a box raised during the probe is recorded in boxes
  // instead of waiting for a user.
  MessageBoxCatcher catcher;
  int32_t mask = ProbeDrivers(kAllSlots);
  EXPECT_TRUE(catcher.boxes.empty()) << BoxTexts(catcher);
  EXPECT_EQ(mask, kFormatLzh | kFormatLzh2) << "LZH is the only format";
  DriverState& st = driverState();
  // slotDriver names the driver that won the slot. In these tests kDriverL2 goes with ovlzh32.dll
  // and kDriverL1 with unlha32.dll, so the value tells which of the two serves LZH.
  EXPECT_EQ(st.slotDriver[kSlotLzh], kDriverL2);
  EXPECT_STREQ(active(0).libraryFile, L"ovlzh32.dll");
  EXPECT_EQ(active(0).loadStatus, kLoadUsable);
  // Versions are kept as one number, so 265 is 2.65. A lower bound is tested so that a newer
  // engine passes as well.
  EXPECT_GE(active(0).version, 265);
  // Slot 0 was checked above. The other slots must end up not found, with version 0 and with their
  // capabilities cleared on both the reading record and its twin.
  for (int s = 1; s < kSlotCount; ++s) {
    EXPECT_EQ(active(s).loadStatus, kLoadNotFound) << s;
    EXPECT_EQ(active(s).version, 0) << s;
    EXPECT_EQ(twin(s).canCreate, 0) << s;
    EXPECT_EQ(active(s).canView, 0) << s;
  }
  // These flags depend on the library and not on the version number alone: the three expected to
  // be false here are true for UNLHA32 at 2.65, although this library reports at least 265.
  const LzhFeatureFlags& f = libraryState().lzh;
  EXPECT_TRUE(f.lzhHuffmanBufferSwitch && f.lzhSkipSharedSwitch && f.lzhExtraMethod);
  EXPECT_FALSE(f.lzhConvertAllSwitch || f.lzhSpecialDirSwitch || f.lzhSfxLanguageSwitch);
  // The features of versions above 2.52, on both records.
  for (ArchiverDriver* r : {&active(0), &twin(0)}) {
    EXPECT_EQ(r->slots[22].kind, kSwitchArgument);
    EXPECT_EQ(r->slots[8].kind, kSwitchSuffixOnWhenTrue);
    EXPECT_EQ(r->slots[5].kind, kSwitchSuffixOnWhenTrue);
    EXPECT_EQ(r->slots[30].kind, kSwitchSuffixOnWhenTrue);
    EXPECT_STREQ(r->endOfSwitches, L"-3");
    EXPECT_STREQ(r->baseDirSwitch, L"");
  }
  EXPECT_EQ(twin(0).useWideApi, 1);
  EXPECT_EQ(twin(0).hasExtractMem, 1);
  EXPECT_EQ(twin(0).hasEnumMembersProc, 1);
  // The start-up driver is selected and stays loaded.
  EXPECT_EQ(st.createSlot, 0);
  EXPECT_EQ(st.currentSlot, 0);
  // currentDriver and currentWriter point into the slot records, so they are compared by address:
  // the reader is active(0) and the writer its twin.
  EXPECT_EQ(st.currentDriver, &active(0));
  EXPECT_EQ(st.currentWriter, &twin(0));
  EXPECT_NE(active(0).module, nullptr);
  EXPECT_STREQ(st.optionValueName, L"OvLzhOption");
  EXPECT_FALSE(libraryState().startupFailed);
}

TEST_F(DriverProbe, NoLibraryAtAllFailsTheStartup) {
  // With its own library switched off and no scenario chosen, no slot finds anything to load, so
  // the mask is 0 and the start-up counts as failed.
  settings().ignoreOvlzh32 = 1;
  MessageBoxCatcher catcher;
  EXPECT_EQ(ProbeDrivers(kAllSlots), 0);
  EXPECT_TRUE(catcher.boxes.empty()) << BoxTexts(catcher);
  EXPECT_TRUE(libraryState().startupFailed);
  // The status is kLoadIgnored and not kLoadNotFound: the setting takes the library out of use,
  // whether or not the file is there.
  EXPECT_EQ(active(0).loadStatus, kLoadIgnored);
  // After a failed start-up there is no current driver, so code that reads through this pointer
  // depends on a probe that returned a non-zero mask.
  EXPECT_EQ(driverState().currentDriver, nullptr);
  EXPECT_EQ(driverState().createSlot, -1);
  // The result is -1 even though slot 0 is passed in, because no slot can create an archive.
  EXPECT_EQ(DefaultCreateSlot(0), -1);
}

// One expected flag value at one library version. The flag is a pointer to member, so the same row
// is applied to both records, as active(0).*field and twin(0).*field.
struct UnlhaCase {
  int version, subVersion;
  int32_t ArchiverDriver::*field;
  int32_t expected;
};

TEST_F(DriverProbe, UnlhaVersionsAdjustBothLzhRecords) {
  UseScenario(L"lzh");
  // Most rows come in pairs around a threshold: hasLanguageSwitch is 0 at 1.39 and 1 at 1.40. The
  // sub-version can decide too, as 1.96 with 615 gives sfxWhileAdding 0 and with 616 gives 1. It
  // never carries into the version, so 1.55 with 999 still counts as older than 1.56.
  const UnlhaCase cases[] = {
      {120, 0, &ArchiverDriver::hasPrintCommand, 1},   {120, 0, &ArchiverDriver::canEdit, 1},
      {120, 0, &ArchiverDriver::hasExtractMem, 1},     {120, 0, &ArchiverDriver::canConvert, 1},
      {120, 0, &ArchiverDriver::hasWriteTimeEx, 1},    {120, 0, &ArchiverDriver::hasEnumMembersProc, 0},
      {123, 0, &ArchiverDriver::hasEnumMembersProc, 1}, {139, 0, &ArchiverDriver::hasLanguageSwitch, 0},
      {140, 0, &ArchiverDriver::hasLanguageSwitch, 1}, {155, 999, &ArchiverDriver::hasSizeEx, 0},
      {156, 0, &ArchiverDriver::hasSizeEx, 1},         {163, 0, &ArchiverDriver::hasOpenArchive2, 0},
      {164, 0, &ArchiverDriver::hasOpenArchive2, 1},   {180, 0, &ArchiverDriver::hasArcReadSizeEx, 1},
      {196, 615, &ArchiverDriver::sfxWhileAdding, 0},  {196, 616, &ArchiverDriver::sfxWhileAdding, 1},
      {239, 0, &ArchiverDriver::useWideApi, 0},        {240, 0, &ArchiverDriver::useWideApi, 1},
      {261, 0, &ArchiverDriver::useUtf8, 0},           {262, 0, &ArchiverDriver::useUtf8, 1},
  };
  for (const UnlhaCase& c : cases) {
    // The version has to be set before the reprobe, since the reprobe is what rebuilds the records
    // from it.
    SetFakeVersion("UNLHA32", c.version, c.subVersion);
    ReprobeSlot(kSlotLzh);
    // Fatal on purpose: if UNLHA32 had been turned down, slot 0 would hold another driver and the
    // flag comparisons below would say nothing about UNLHA32.
    ASSERT_EQ(driverState().slotDriver[kSlotLzh], kDriverL1);
    EXPECT_EQ(active(0).version, c.version);
    EXPECT_EQ(active(0).*c.field, c.expected) << "version " << c.version << "." << c.subVersion;
    EXPECT_EQ(twin(0).*c.field, c.expected) << "twin, version " << c.version << "." << c.subVersion;
  }

  // The same idea for the switch table: the kind of one entry is checked on both records and its
  // fixedValue on the twin. The two change independently: entry 30 has the fixed value 2 at both
  // 1.91 and 1.92, while its kind goes from 0 to 131.
  struct SlotCase {
    int version, subVersion, slot, kind, fixed;
  };
  // Entry 22 shows a sub-version threshold inside one version: at 1.55 its kind is 0 with
  // sub-version 110 and 128 with 111.
  const SlotCase slots[] = {
      {120, 0, 7, 131, 0},   {155, 110, 22, 0, 0}, {155, 111, 22, 128, 0}, {163, 0, 5, 0, 0},
      {164, 0, 5, 131, 0},   {164, 0, 8, 131, 0},  {190, 0, 27, 0, 0},     {191, 0, 27, 131, 1},
      {191, 0, 30, 0, 2},    {192, 0, 30, 131, 2},
  };
  for (const SlotCase& c : slots) {
    SetFakeVersion("UNLHA32", c.version, c.subVersion);
    ReprobeSlot(kSlotLzh);
    EXPECT_EQ(active(0).slots[c.slot].kind, c.kind) << "slot " << c.slot << " at " << c.version;
    EXPECT_EQ(twin(0).slots[c.slot].kind, c.kind) << "slot " << c.slot << " at " << c.version;
    EXPECT_EQ(twin(0).slots[c.slot].fixedValue, c.fixed) << "slot " << c.slot << " at " << c.version;
  }

  SetFakeVersion("UNLHA32", 265, 0);
  ReprobeSlot(kSlotLzh);
  // The two records are not copies of each other: the ability to make self-extractors is set on
  // the writing twin and stays 0 on the reading record.
  EXPECT_EQ(twin(0).canMakeSfx, 1);
  EXPECT_EQ(active(0).canMakeSfx, 0);
  EXPECT_STREQ(active(0).endOfSwitches, L"-3");
  EXPECT_STREQ(twin(0).baseDirSwitch, L"");
  const LzhFeatureFlags& f = libraryState().lzh;
  EXPECT_TRUE(f.lzhHuffmanBufferSwitch && f.lzhExtraMethod && f.lzhConvertAllSwitch && f.lzhConvertCapitalSwitch &&
              f.lzhSkipSharedSwitch && f.lzhSpecialDirSwitch && f.lzhAutoMethodSwitch && f.lzhSfxLanguageSwitch);

  // Going back from 2.65 to 1.20 shows that a reprobe starts afresh and does not add to the old
  // result: baseDirSwitch returns from empty to "gb", and lzhSfxLanguageSwitch is false again
  // after having been true.
  SetFakeVersion("UNLHA32", 120, 0);
  ReprobeSlot(kSlotLzh);
  EXPECT_STREQ(active(0).baseDirSwitch, L"gb");
  EXPECT_FALSE(libraryState().lzh.lzhSfxLanguageSwitch);
  EXPECT_TRUE(libraryState().lzh.lzhAutoMethodSwitch);
}

TEST_F(DriverProbe, TooOldUnlhaIsReportedAndOvlzh32TakesOver) {
  UseScenario(L"lzh");
  // 119 is one below the lowest accepted version, 120. The message prints the two as 1.19 and
  // 1.20, with the last two digits as the minor part.
  SetFakeVersion("UNLHA32", 119);
  MessageBoxCatcher catcher;
  int32_t mask = ProbeDrivers(kAllSlots);
  // Fatal because boxes[0] is read next, which needs at least one box.
  ASSERT_EQ(catcher.boxes.size(), 1u) << BoxTexts(catcher);
  EXPECT_EQ(catcher.boxes[0].caption, L"Orvel Error Report");
  EXPECT_EQ(catcher.boxes[0].text, L"\"unlha32.dll Ver 1.19\" This DLL can not use.\nRequired Ver. 1.20.");
  EXPECT_EQ(driverState().slotDriver[kSlotLzh], kDriverL2);
  EXPECT_STREQ(active(0).libraryFile, L"ovlzh32.dll");
  // Refusing unlha32.dll costs no format: both LZH bits are still set, because ovlzh32.dll now
  // fills the slot.
  EXPECT_EQ(mask & (kFormatLzh | kFormatLzh2), kFormatLzh | kFormatLzh2);
}

TEST_F(DriverProbe, BrokenUnlhaIsReportedAndOvlzh32TakesOver) {
  struct Case {
    const wchar_t* scenario;
    // The beginning of the expected text. The load failure message goes on with a system error
    // code, which the test leaves open by comparing as many characters as the message has.
    std::wstring message;
  };
  const Case cases[] = {
      {L"noversion", L"\"unlha32.dll\" This DLL can not use."},
      {L"loadfail", L"\"unlha32.dll\" This DLL could not load.\r\n   Error Code ["},
  };
  for (const Case& c : cases) {
    UseScenario(c.scenario);
    // A new catcher for each case, so that the count of one box belongs to this case alone.
    MessageBoxCatcher catcher;
    ReprobeSlot(kSlotLzh);
    ASSERT_EQ(catcher.boxes.size(), 1u) << BoxTexts(catcher);
    EXPECT_EQ(catcher.boxes[0].text.substr(0, c.message.size()), c.message);
    EXPECT_EQ(driverState().slotDriver[kSlotLzh], kDriverL2) << Utf8(c.scenario);
    EXPECT_EQ(active(0).loadStatus, kLoadUsable);
  }
}

TEST_F(DriverProbe, IgnoreSettingsSkipTheirLibrary) {
  UseScenario(L"lzh");
  // Set directly, so a reprobe is needed before it takes effect. ToggleIgnoreSetting below changes
  // the setting and refreshes the slot in one call.
  settings().ignoreUnlzh32 = 1;
  MessageBoxCatcher catcher;
  ReprobeSlot(kSlotLzh);
  EXPECT_EQ(driverState().slotDriver[kSlotLzh], kDriverL2) << "OVLZH32 serves although unlha32.dll is there";

  EXPECT_TRUE(ToggleIgnoreSetting(394));  // IgnoreOVLZH32
  EXPECT_EQ(settings().ignoreOvlzh32, 1);
  // With both LZH libraries ignored nothing is left for slot 0, so its format bits are cleared and
  // the twin can no longer create.
  EXPECT_EQ(active(0).loadStatus, kLoadIgnored);
  EXPECT_EQ(driverState().availableFormats & (kFormatLzh | kFormatLzh2), 0);
  EXPECT_EQ(twin(0).canCreate, 0);

  // This setting was 1, so toggling turns it off. OVLZH32 is still ignored, which is why the slot
  // goes to kDriverL1.
  EXPECT_TRUE(ToggleIgnoreSetting(393));  // IgnoreUNLZH32 off again
  EXPECT_EQ(driverState().slotDriver[kSlotLzh], kDriverL1);
  EXPECT_NE(driverState().availableFormats & kFormatLzh, 0);
  EXPECT_TRUE(catcher.boxes.empty()) << BoxTexts(catcher);

  // A number that belongs to no ignore item is reported by false, and SlotOfIgnoreItem answers -1
  // in the same situation, as for 310 below.
  EXPECT_FALSE(ToggleIgnoreSetting(999));
  EXPECT_EQ(SlotOfIgnoreItem(400), kSlot7z);
  EXPECT_EQ(SlotOfIgnoreItem(396), kSlotZip);
  EXPECT_EQ(SlotOfIgnoreItem(366), kSlotRar);
  EXPECT_EQ(SlotOfIgnoreItem(310), -1);
}

TEST_F(DriverProbe, SeveralFormatsSideBySide) {
  UseScenario(L"mixed");
  MessageBoxCatcher catcher;
  int32_t mask = ProbeDrivers(kAllSlots);
  EXPECT_TRUE(catcher.boxes.empty()) << BoxTexts(catcher);
  // Compared as a whole and not bit by bit, so a format that turned up without being expected,
  // such as RAR, would fail here.
  EXPECT_EQ(mask, kFormatLzh | kFormatLzh2 | kFormatZip | kFormat7z | kFormatTar | kFormatTarBzip2 | kFormatCab);
  EXPECT_EQ(driverState().slotDriver[kSlotLzh], kDriverL1);

  // ZIP through unzip32.dll 5.42 without a writer.
  ArchiverDriver& zip = active(kSlotZip);
  EXPECT_STREQ(zip.libraryFile, L"unzip32.dll");
  EXPECT_EQ(zip.canOpen, 1);
  EXPECT_EQ(zip.hasAttributes, 1);
  EXPECT_EQ(zip.versionStyle, 11);
  EXPECT_EQ(zip.slots[27].kind, kSwitchWhenTrue);
  EXPECT_EQ(zip.hasExtractMem, 1);
  EXPECT_EQ(zip.hasPrintCommand, 1);
  // unzip32.dll reads only. Creating ZIP files would need a writer, and ovzip32.dll is not in this
  // scenario.
  EXPECT_EQ(twin(kSlotZip).canCreate, 0);
  EXPECT_EQ(libraryState().ovzip32.loadStatus, kLoadNotFound);

  // 7z through 7-zip32.dll 4.57.
  for (ArchiverDriver* r : {&active(kSlot7z), &twin(kSlot7z)}) {
    // The version adjustments for 7-zip32.dll have to reach both records, so the loop runs over
    // the reader and its twin.
    EXPECT_EQ(r->hasWriteTimeEx, 1);
    EXPECT_EQ(r->useUtf8, 1);
    EXPECT_EQ(r->explicitFileList, 0);
    EXPECT_EQ(r->supportsVolumes, 1);
  }

  // TAR through tar32.dll 2.30: bzip2 without bz2lib.dll.
  EXPECT_EQ(libraryState().bz2lib.loadStatus, kLoadNotNeeded);
  EXPECT_TRUE(libraryState().tarTrustsCheckArchive);
  EXPECT_TRUE(libraryState().tarU2Switch);
  // The reader and the writer of one library can need different switches: the mark that ends the
  // switches is "-" on the reading record and empty on the twin.
  EXPECT_STREQ(active(kSlotTar).endOfSwitches, L"-");
  EXPECT_STREQ(twin(kSlotTar).endOfSwitches, L"");
  EXPECT_EQ(twin(kSlotTar).hasSizeEx, 1);
  EXPECT_EQ(active(kSlotTar).slots[12].kind, kSwitchBuiltIn);
  EXPECT_EQ(twin(kSlotTar).slots[19].kind, kSwitchNone);
  EXPECT_EQ(twin(kSlotTar).slots[19].fixedValue, 0);
  EXPECT_EQ(active(kSlotTar).slots[27].kind, kSwitchSuffixOffWhenTrue);
  EXPECT_EQ(active(kSlotTar).slots[28].fixedValue, 1);

  // cab32.dll without a version resource is a substitute; a new file takes response files.
  EXPECT_EQ(active(kSlotCab).substitute, 1);
  EXPECT_STREQ(active(kSlotCab).allFilesPattern, L"*");
  EXPECT_EQ(active(kSlotCab).slots[27].kind, kSwitchBuiltIn);
  EXPECT_EQ(active(kSlotCab).responseFileMark, L'@');

  EXPECT_EQ(active(kSlotRar).loadStatus, kLoadNotFound);
  // When several slots are usable, a probe of all slots selects slot 0.
  EXPECT_EQ(driverState().currentSlot, 0);
}

TEST_F(DriverProbe, SingleSlotModeLoadsOnlyTheRequestedSlot) {
  UseScenario(L"mixed");
  // Passing a slot number in place of kAllSlots probes that slot alone.
  int32_t mask = ProbeDrivers(kSlotTar);
  // The other slots keep their bits, status 0 and no capabilities.
  EXPECT_EQ(mask & (kFormatLzh | kFormatZip | kFormat7z | kFormatRar | kFormatTar), 
            kFormatLzh | kFormatZip | kFormat7z | kFormatRar | kFormatTar);
  // RAR shows what an unprobed slot looks like. A full probe of this same scenario ends in
  // kLoadNotFound, but here the status still reads usable. Only together with the version 0 can it
  // be told that no library was examined.
  EXPECT_EQ(active(kSlotRar).loadStatus, kLoadUsable);
  EXPECT_EQ(active(kSlotRar).version, 0);
  EXPECT_EQ(active(kSlotLzh).canView, 0);
  EXPECT_EQ(twin(kSlotLzh).canCreate, 0);
  EXPECT_EQ(active(kSlotTar).version, 230);
  EXPECT_EQ(driverState().currentSlot, kSlotTar) << "the requested slot wins";
  EXPECT_EQ(driverState().createSlot, kSlotTar);
}

TEST_F(DriverProbe, ZipThroughSevenZipByVersion) {
  UseScenario(L"mixed");
  // With this setting the ZIP slot is served by 7-zip32.dll, although the scenario also has
  // unzip32.dll. The twin can then create archives, which it could not do with unzip32.dll alone.
  settings().use7ZipForZip = 1;
  Recreate();
  ReprobeSlot(kSlotZip);
  EXPECT_EQ(driverState().slotDriver[kSlotZip], kDriverZ1);
  EXPECT_EQ(active(kSlotZip).sevenZipBased, 1);
  EXPECT_EQ(active(kSlotZip).hasWriteTimeEx, 1);
  EXPECT_EQ(active(kSlotZip).explicitFileList, 0);
  EXPECT_EQ(active(kSlotZip).supportsVolumes, 1);
  EXPECT_EQ(twin(kSlotZip).canCreate, 1);

  // 4.22 is just below the threshold. Compared with the 4.57 of the scenario both flags turn
  // round: files are listed explicitly and volumes are no longer supported.
  SetFakeVersion("SEVENZIP32", 422, 0);
  ReprobeSlot(kSlotZip);
  EXPECT_EQ(active(kSlotZip).explicitFileList, 1) << "files are listed one by one before 4.23";
  EXPECT_EQ(active(kSlotZip).supportsVolumes, 0);

  // 3.13 with sub-version 2 is refused silently on Windows 95/98/Me, accepted on XP.
  SetFakeVersion("SEVENZIP32", 313, 2);
  // This catcher stays in place to the end of the test: it must still be empty after the silent
  // refusals, and the single box counted last therefore comes from version 3.12.
  MessageBoxCatcher catcher;
  systemConditions().windows9x = true;
  // ReprobeSlot returns the mask of available formats, so a cleared bit here means the refusal
  // reached the mask as well as the load status.
  EXPECT_EQ(ReprobeSlot(kSlotZip) & kFormatZip, 0);
  EXPECT_EQ(active(kSlotZip).loadStatus, kLoadRefused);
  EXPECT_EQ(ReprobeSlot(kSlot7z) & kFormat7z, 0);
  EXPECT_EQ(active(kSlot7z).loadStatus, kLoadRefused);
  // Switched back by hand, since the second half needs the same library version to be judged as on
  // XP.
  systemConditions().windows9x = false;
  EXPECT_NE(ReprobeSlot(kSlotZip) & kFormatZip, 0);
  EXPECT_NE(ReprobeSlot(kSlot7z) & kFormat7z, 0);
  EXPECT_EQ(active(kSlot7z).hasWriteTimeEx, 1);
  EXPECT_TRUE(catcher.boxes.empty()) << BoxTexts(catcher);

  // A high sub-version does not help: 3.12 with 9 is still below the required 3.13.
  SetFakeVersion("SEVENZIP32", 312, 9);
  ReprobeSlot(kSlot7z);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].text, L"\"7-zip32.dll Ver 3.12\" This DLL can not use.\nRequired Ver. 3.13.");
}

TEST_F(DriverProbe, Unzip32VersionRules) {
  UseScenario(L"mixed");
  struct Case {
    int version, subVersion;
    int32_t status;
    // The expected text of the one box, or nullptr when the library has to be turned down or
    // accepted without a box.
    const wchar_t* message;
  };
  // 5.51 has a minimum of its own: sub-version 2 is too old and 3 is usable, though 551 is above
  // the general limit of 541. The message for it still names 5.41. Version 0.01 gets kLoadRefused
  // and no message, while 5.40 gets kLoadTooOld and one.
  const Case cases[] = {
      {540, 0, kLoadTooOld, L"\"unzip32.dll Ver 5.40\" This DLL can not use.\nRequired Ver. 5.41."},
      {551, 2, kLoadTooOld, L"\"unzip32.dll Ver 5.51\" This DLL can not use.\nRequired Ver. 5.41."},
      {1, 0, kLoadRefused, nullptr},  // refused silently from Windows XP
      {551, 3, kLoadUsable, nullptr},
      {541, 0, kLoadUsable, nullptr},
  };
  for (const Case& c : cases) {
    SetFakeVersion("UNZIP32", c.version, c.subVersion);
    MessageBoxCatcher catcher;
    ReprobeSlot(kSlotZip);
    EXPECT_EQ(active(kSlotZip).loadStatus, c.status) << c.version;
    if (c.message) {
      ASSERT_EQ(catcher.boxes.size(), 1u) << c.version;
      EXPECT_EQ(catcher.boxes[0].text, c.message);
    } else {
      EXPECT_TRUE(catcher.boxes.empty()) << BoxTexts(catcher);
    }
  }

  // 5.51 is a substitute built on 7-zip32.dll.
  SetFakeVersion("UNZIP32", 551, 6);
  ReprobeSlot(kSlotZip);
  ArchiverDriver& z = active(kSlotZip);
  EXPECT_EQ(z.substitute, 1);
  EXPECT_STREQ(z.allFilesPattern, L"*");
  EXPECT_EQ(z.ratioInverted, 1);
  EXPECT_EQ(z.hasPrintCommand, 0);
  EXPECT_EQ(z.hasExtractMem, 0);
  EXPECT_EQ(z.slots[27].kind, kSwitchBuiltIn);
  EXPECT_EQ(z.slots[2].kind, kSwitchNone);
  // The name stays although the kind says there is no such switch, so a name in an entry does not
  // mean that the switch can be used.
  EXPECT_STREQ(z.slots[2].name, L"o");
  EXPECT_EQ(z.slots[17].kind, kSwitchNone);
  // ... which it refuses without a usable 7-zip32.dll.
  SetFakeVersion("SEVENZIP32", 312, 0);
  ReprobeSlot(kSlotZip);
  EXPECT_EQ(active(kSlotZip).loadStatus, kLoadRefused);
}

TEST_F(DriverProbe, Ovzip32WritesZipForUnzip32) {
  UseScenario(L"zipwriter");
  int32_t mask = ReprobeSlot(kSlotZip);
  // Masked with all three ZIP bits, so the test also proves that kFormatZipWriter is not set next
  // to the bit for the own writer.
  EXPECT_EQ(mask & (kFormatZip | kFormatZipOwnWriter | kFormatZipWriter), kFormatZip | kFormatZipOwnWriter);
  ArchiverDriver& w = twin(kSlotZip);
  EXPECT_EQ(w.useOwnZipWriter, 1);
  EXPECT_EQ(w.canCreate, 1);
  EXPECT_EQ(w.canModify, 1);
  EXPECT_EQ(w.slots[15].kind, kSwitchNone);
  EXPECT_EQ(w.slots[20].kind, kSwitchNone);
  EXPECT_EQ(w.slots[20].fixedValue, 0);
  EXPECT_EQ(active(kSlotZip).useOwnZipWriter, 0);
  EXPECT_EQ(libraryState().ovzip32.version, 120);

  // The probe fills in the records, and SelectDriver binds the functions. That is why zipWriter is
  // looked at only after this call.
  ASSERT_TRUE(SelectDriver(kSlotZip));
  EXPECT_NE(boundFunctions().zipWriter, nullptr);
  // WriterFor chooses the record by command letter: u and d change the archive and go to the twin
  // with the ZIP writer, while x and t go to the reading record.
  EXPECT_EQ(WriterFor(L'u'), &twin(kSlotZip));
  EXPECT_EQ(WriterFor(L'd'), &twin(kSlotZip));
  EXPECT_EQ(WriterFor(L'x'), &active(kSlotZip));
  EXPECT_EQ(WriterFor(L't'), &active(kSlotZip));
  UnloadAllLibraries();
  // GetModuleHandleW returns null once no reference to the module is left in the process, so the
  // writer library was freed along with the reader.
  EXPECT_EQ(GetModuleHandleW(L"ovzip32.dll"), nullptr);

  SetFakeVersion("OVZIP32", 119);
  MessageBoxCatcher catcher;
  mask = ReprobeSlot(kSlotZip);
  EXPECT_EQ(mask & kFormatZipOwnWriter, 0);
  EXPECT_EQ(twin(kSlotZip).canCreate, 0);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].text, L"\"ovzip32.dll Ver 1.19\" This DLL can not use.\nRequired Ver. 1.20.");

  // The version is still the 1.19 that was just turned down, but an ignored library gets the
  // status kLoadIgnored instead. The ZIP format stays available for reading through unzip32.dll.
  settings().ignoreOvzip32 = 1;
  mask = ReprobeSlot(kSlotZip);
  EXPECT_EQ(libraryState().ovzip32.loadStatus, kLoadIgnored);
  EXPECT_EQ(mask & kFormatZip, kFormatZip);
}

TEST_F(DriverBinding, CompleteWideSetIsBoundAndUsed) {
  UseScenario(L"lzh");
  ReprobeSlot(kSlotLzh);
  ASSERT_TRUE(SelectDriver(kSlotLzh));
  const BoundFunctions& b = boundFunctions();
  EXPECT_EQ(active(0).useWideApi, 1);
  EXPECT_EQ(active(0).useUtf8, 0);
  // One function of each pair is bound and the other stays null, so a caller has to pick the wide
  // or the narrow pointer by the record's useWideApi.
  EXPECT_NE(b.commandW, nullptr);
  EXPECT_EQ(b.command, nullptr);
  EXPECT_NE(b.findFirstW, nullptr);
  EXPECT_EQ(b.findFirst, nullptr);
  std::string calls = FakeCalls(L"unlha32.dll");
  // Position 0 means these two are the first calls the library sees, before anything else is asked
  // of it.
  EXPECT_EQ(calls.find("SetCursorMode(1);SetBackGroundMode(0);"), 0u) << calls;
  EXPECT_EQ(calls.find("SetUnicodeMode"), std::string::npos) << calls;

  ovtest::TempDir dir;
  // The length 7 is passed because the data has a zero byte at index 1, where a plain C string
  // would end. The bytes are 0x20, 0x00 and the five characters of the method id "-lh5-", which an
  // LZH header has at offset 2.
  dir.write(L"a.lzh", std::string("\x20\x00-lh5-", 7));
  EXPECT_TRUE(LibraryCheckArchive(dir.file(L"a.lzh").c_str(), 0));
  EXPECT_NE(FakeCalls(L"unlha32.dll").find("CheckArchiveW;"), std::string::npos);
}

TEST_F(DriverBinding, UnlhaUtf8ModeUsesTheNarrowSet) {
  UseScenario(L"lzh");
  settings().useUnlhaUtf8 = 1;
  ReprobeSlot(kSlotLzh);
  ASSERT_TRUE(SelectDriver(kSlotLzh));
  const BoundFunctions& b = boundFunctions();
  for (ArchiverDriver* r : {&active(0), &twin(0)}) {
    // UTF-8 mode and the wide functions exclude each other: the setting turns useUtf8 on and
    // useWideApi off on both records, although the version would allow the wide set.
    EXPECT_EQ(r->useUtf8, 1);
    EXPECT_EQ(r->useWideApi, 0);
  }
  EXPECT_NE(b.command, nullptr);
  EXPECT_EQ(b.commandW, nullptr);
  EXPECT_NE(FakeCalls(L"unlha32.dll").find("SetUnicodeMode(1);"), std::string::npos);

  ovtest::TempDir dir;
  dir.write(L"\x00e9t\x00e9.lzh", std::string("\x20\x00-lh5-", 7));
  EXPECT_TRUE(LibraryCheckArchive(dir.file(L"\x00e9t\x00e9.lzh").c_str(), 0)) << "the name went over as UTF-8";
  // The semicolons on both sides make this an exact match: without the closing one the text would
  // also be found in "CheckArchiveW;".
  EXPECT_NE(FakeCalls(L"unlha32.dll").find(";CheckArchive;"), std::string::npos);
  std::string utf8;
  ASSERT_TRUE(ToLibraryText(active(0), L"\x00e9", &utf8));
  // U+00E9 is 11101001 in binary. UTF-8 spreads it over 110 00011 and 10 101001, which are the
  // bytes C3 and A9.
  EXPECT_EQ(utf8, "\xc3\xa9");
}

TEST_F(DriverBinding, IncompleteWideSetFallsBackToTheNarrowSet) {
  UseScenario(L"narrow");
  ReprobeSlot(kSlotLzh);
  // The probe goes by the version and still promises the wide set. The missing functions are
  // noticed when SelectDriver binds them, which then clears the flag on both records without a
  // message.
  ASSERT_EQ(active(0).useWideApi, 1);
  MessageBoxCatcher catcher;
  ASSERT_TRUE(SelectDriver(kSlotLzh));
  EXPECT_TRUE(catcher.boxes.empty());
  EXPECT_EQ(active(0).useWideApi, 0);
  EXPECT_EQ(twin(0).useWideApi, 0);
  EXPECT_NE(boundFunctions().command, nullptr);
  EXPECT_NE(boundFunctions().findFirst, nullptr);
  EXPECT_EQ(boundFunctions().commandW, nullptr);
}

TEST_F(DriverBinding, MissingOptionalFunctionsClearTheirFlags) {
  UseScenario(L"mixed");
  ProbeDrivers(kAllSlots);
  // unlha32.dll 2.65 lacks a few of what its version promises.
  ASSERT_EQ(driverState().currentSlot, kSlotLzh);
  const BoundFunctions& b = boundFunctions();
  ArchiverDriver& l = active(0);
  EXPECT_EQ(l.hasAttributes, 1) << "GetAttribute stands in for GetAttributes";
  EXPECT_NE(b.getAttributes, nullptr);
  EXPECT_EQ(l.hasSizeEx, 1);
  EXPECT_EQ(l.hasWriteTimeEx, 1);
  EXPECT_EQ(l.hasExtractMem, 1);
  EXPECT_NE(b.extractMemW, nullptr);
  EXPECT_EQ(l.hasOpenArchive2, 0);
  EXPECT_EQ(l.hasArcReadSizeEx, 0);
  EXPECT_EQ(l.hasLanguageSwitch, 0);
  EXPECT_EQ(l.hasEnumMembersProc, 0);
  // Binding clears these optional flags on the reading record alone. This differs from useWideApi,
  // which is cleared on both records when the wide set is incomplete.
  EXPECT_EQ(twin(0).hasOpenArchive2, 1) << "the twin keeps what the probe gave";

  // unzip32.dll has none of the optional groups.
  ASSERT_TRUE(SelectDriver(kSlotZip));
  ArchiverDriver& z = active(kSlotZip);
  EXPECT_EQ(z.hasCursorMode, 0);
  EXPECT_EQ(z.hasBackgroundMode, 0);
  EXPECT_EQ(z.hasAttributes, 0);
  EXPECT_EQ(z.hasMethod, 0);
  EXPECT_EQ(z.hasExtractMem, 0);
  EXPECT_EQ(z.hasFileCount, 0);
  EXPECT_EQ(z.canOpen, 1);
  EXPECT_NE(b.findNext, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"unlha32.dll"), nullptr) << "selecting another driver unloads the first";
}

TEST_F(DriverBinding, SevenZipStringModes) {
  UseScenario(L"mixed");
  struct Case {
    int version, subVersion;
    int use7ZipUtf8;
    const char* call;  // nullptr: SetUnicodeMode not called
    int32_t utf8;
    wchar_t mark;
  };
  // The setting matters at 4.20: UTF-8 is turned on with it and off without it. 4.57 uses UTF-8
  // even with the setting off, and 3.13 ignores the setting and is never asked. At 4.20 the UTF-8
  // mode also costs the response file mark, which becomes 0.
  const Case cases[] = {
      {457, 0, 0, "SetUnicodeMode(1);", 1, L'@'},
      {420, 0, 1, "SetUnicodeMode(1);", 1, 0},
      {420, 0, 0, "SetUnicodeMode(0);", 0, L'@'},
      {313, 1, 1, nullptr, 0, L'@'},
  };
  for (const Case& c : cases) {
    SetFakeVersion("SEVENZIP32", c.version, c.subVersion);
    settings().use7ZipUtf8 = c.use7ZipUtf8;
    ReprobeSlot(kSlot7z);
    ASSERT_TRUE(SelectDriver(kSlot7z)) << c.version;
    std::string calls = FakeCalls(L"7-zip32.dll");
    if (c.call)
      EXPECT_NE(calls.find(c.call), std::string::npos) << c.version << ": " << calls;
    else
      EXPECT_EQ(calls.find("SetUnicodeMode"), std::string::npos) << c.version << ": " << calls;
    EXPECT_EQ(active(kSlot7z).useUtf8, c.utf8) << c.version;
    EXPECT_EQ(twin(kSlot7z).responseFileMark, c.mark) << c.version;
    EXPECT_NE(boundFunctions().getArchiveType, nullptr);
    // The call log lasts as long as the library stays loaded. Unloading here keeps the
    // SetUnicodeMode calls of one case out of the next, which matters most for the last row, where
    // none may appear.
    UnloadAllLibraries();
  }
}

TEST_F(DriverBinding, UnloadRestoresTheCursorModeAndFreesEverything) {
  UseScenario(L"lzh");
  ReprobeSlot(kSlotLzh);
  ASSERT_TRUE(SelectDriver(kSlotLzh));
  HMODULE keep = LoadLibraryW(L"unlha32.dll");  // keeps the call log alive
  ASSERT_NE(keep, nullptr);
  UnloadAllLibraries();
  std::string calls = FakeCalls(L"unlha32.dll");
  EXPECT_GE(calls.size(), 17u);
  // "SetCursorMode(0);" has 17 characters, so this compares the end of the log. Binding made the
  // call with 1, and undoing that must be the last thing the library is asked before it is
  // released.
  EXPECT_EQ(calls.substr(calls.size() - 17), "SetCursorMode(0);") << calls;
  // This gives back the test's own reference. The module disappearing afterwards proves that
  // UnloadAllLibraries had already released its own.
  FreeLibrary(keep);
  EXPECT_EQ(GetModuleHandleW(L"unlha32.dll"), nullptr);
  EXPECT_EQ(active(0).module, nullptr);
  EXPECT_EQ(driverState().currentDriver, nullptr);
  EXPECT_EQ(boundFunctions().commandW, nullptr);
  EXPECT_EQ(boundFunctions().setCursorMode, nullptr);
  EXPECT_TRUE(SelectDriver(kSlotLzh)) << "a slot can be selected again after unloading";
}

TEST(DriverMessages, RefusalTexts) {
  // The arguments after the name are the system error, the version found and the version required,
  // and each status uses the ones it needs: 193 appears here, while 31 and 32 become 0.31 and 0.32
  // further down.
  EXPECT_EQ(LoadStatusMessage(kLoadFailed, L"x.dll", 193, 0, 0),
            L"\"x.dll\" This DLL could not load.\r\n   Error Code [193]");
  EXPECT_EQ(LoadStatusMessage(kLoadNoVersion, L"x.dll", 0, 0, 0), L"\"x.dll\" This DLL can not use.");
  EXPECT_EQ(LoadStatusMessage(kLoadTooOld, L"zip32j.dll", 0, 31, 32),
            L"\"zip32j.dll Ver 0.31\" This DLL can not use.\nRequired Ver. 0.32.");
  // These statuses must give an empty text even though an error code and versions are passed
  // along.
  for (int32_t silent : {kLoadUsable, kLoadRefused, kLoadNotFound, kLoadNotNeeded, kLoadIgnored})
    EXPECT_EQ(LoadStatusMessage(silent, L"x.dll", 2, 1, 2), L"") << silent;
}

TEST(DriverSystem, ConditionsLoaderAndSystemLibraries) {
  ClassifySystemConditions();
  const SystemConditions& c = systemConditions();
  EXPECT_TRUE(c.ntLine);
  EXPECT_TRUE(c.windowsXpOrLater);
  EXPECT_TRUE(c.newShell);
  EXPECT_FALSE(c.windows9x || c.windows95 || c.win32s);
  EXPECT_EQ(c.conversionCodePage, static_cast<UINT>(CP_THREAD_ACP));

  // Without SetDllDirectoryW the path SearchPath finds is loaded.
  LibraryState& lib = libraryState();
  // There is no fixture here to reset the library state, so the test saves the flag and puts it
  // back itself. Setting it forces the SearchPath branch on systems that do have SetDllDirectoryW.
  const bool saved = lib.searchPathLoading;
  lib.searchPathLoading = true;
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  DWORD error = 0;
  HMODULE m = LoadArchiverLibrary(L"ovlzh32.dll", &error);
  EXPECT_NE(m, nullptr) << error;
  if (m) FreeLibrary(m);
  // Failure is told by a null handle, with the reason in the error argument.
  EXPECT_EQ(LoadArchiverLibrary(L"no-such-archiver.dll", &error), nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  wchar_t after[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_STREQ(after, cwd) << "the current directory is restored";
  lib.searchPathLoading = saved;

  ASSERT_TRUE(BindSystemLibraries());
  const SystemLibraries& s = systemLibraries();
  EXPECT_NE(s.shBrowseForFolder, nullptr);
  EXPECT_NE(s.doDragDrop, nullptr);
  EXPECT_NE(s.getDiskFreeSpaceExA, nullptr);
  EXPECT_NE(s.trackMouseEvent, nullptr);
  EXPECT_TRUE(s.commonControls);
  ReleaseSystemLibraries();
  // Releasing must also reset the pointers, so that a stale handle cannot be taken for a bound
  // library.
  EXPECT_EQ(systemLibraries().shell32, nullptr);
}

// A library planted in the current folder (the folder of an opened archive,
// say) must not be loaded in place of one on the library search path.
TEST(DriverSystem, TheCurrentFolderIsNotSearchedForLibraries) {
  ClassifySystemConditions();
  PrepareLibrarySearch();
  ovtest::TempDir dir;
  const std::wstring engine = ovtest::TestProgramDir() + L"\\ovlzh32.dll";
  // planted32.dll exists in the current folder alone and must not load. ovlzh32.dll exists there
  // and beside the test program, and the latter must win. Both are copies of a working library, so
  // a refusal cannot come from a bad file.
  ASSERT_TRUE(CopyFileW(engine.c_str(), dir.file(L"planted32.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(engine.c_str(), dir.file(L"ovlzh32.dll").c_str(), FALSE));
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
  DWORD error = 0;
  HMODULE planted = LoadArchiverLibrary(L"planted32.dll", &error);
  HMODULE own = LoadArchiverLibrary(L"ovlzh32.dll", &error);
  // Restored before the expectations, because a fatal one would leave the test with the process
  // still in the temporary folder, and Windows does not remove a folder that is a current
  // directory.
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(planted, nullptr);
  if (planted) FreeLibrary(planted);
  ASSERT_NE(own, nullptr) << error;
  wchar_t loaded[MAX_PATH];
  GetModuleFileNameW(own, loaded, MAX_PATH);
  // Compared without regard to case, as Windows file names are.
  EXPECT_EQ(lstrcmpiW(loaded, engine.c_str()), 0) << Utf8(loaded);
  FreeLibrary(own);
  // Null brings back the default library search order for the rest of the process.
  SetDllDirectoryW(nullptr);
}

// Callback for EnumChildWindows that keeps the longest text of the Static children, since a
// message box may also hold a Static for its icon. The parameter points to the caller's string,
// which should start empty. Returning TRUE carries the search on to the last child.
BOOL CALLBACK LongestStatic(HWND child, LPARAM param) {
  if (ovtest::WindowClass(child) == L"Static") {
    std::wstring t = ovtest::WindowText(child);
    auto* out = reinterpret_cast<std::wstring*>(param);
    if (t.size() > out->size()) *out = t;
  }
  return TRUE;
}

// orvel.exe copied into a folder of its own, so that only the libraries put
// beside it can be found.
class OrvelProbe : public ::testing::Test {
 protected:
  // The fatal check ends this method only. The calling test goes on and then fails on the texts or
  // the exit code.
  void CopyIn(const std::wstring& from, const wchar_t* name) {
    ASSERT_TRUE(CopyFileW(from.c_str(), dir_.file(name).c_str(), FALSE)) << Utf8(from);
  }
  // Starts the copy, answers its boxes in order and returns their texts and its exit code.
  std::vector<std::wstring> Run(DWORD* exitCode) {
    std::vector<std::wstring> texts;
    PROCESS_INFORMATION pi{};
    // Started in its own folder: Wine keeps the current directory on the
    // library search path even after SetDllDirectoryW(L"").
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(dir_.path().c_str());
    EXPECT_TRUE(ovtest::StartProgram(L"\"" + dir_.file(L"orvel.exe") + L"\"", &pi));
    SetCurrentDirectoryW(saved);
    // Without a process there is nothing to wait for. The exit code is left as the caller set it,
    // so a starting value of 0 cannot pass for the expected 1.
    if (!pi.hProcess) return texts;
    HWND last = nullptr;
    const DWORD start = GetTickCount();
    // Polls until the program ends or 20 seconds have passed. The subtraction is unsigned, so it
    // stays right when the tick count wraps.
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT && GetTickCount() - start < 20000) {
      HWND box = ovtest::WaitForWindow(pi.dwProcessId, L"Orvel Error Report", 200);
      // A box that was just answered can be found again before it closes. Remembering the last
      // handle keeps its text from being recorded twice.
      if (!box || box == last) continue;
      last = box;
      std::wstring text;
      // The report without usable library is the version dialog: its header field.
      if (HWND header = GetDlgItem(box, 101))
        text = ovtest::WindowText(header);
      else
        EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&text));
      texts.push_back(text);
      // Posted and not sent, so the loop does not have to wait for the other process to handle the
      // answer.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // Allows five more seconds for closing down. After that the test fails with the title of a
    // window still showing, and the program is ended with code 99, which no test expects. The
    // second wait is needed because GetExitCodeProcess gives STILL_ACTIVE for a process that has
    // not finished.
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) {
      HWND other = ovtest::WaitForWindow(pi.dwProcessId, L"", 100);
      ADD_FAILURE() << "orvel.exe still runs; a window shows '" << Utf8(other ? ovtest::WindowText(other) : L"")
                    << "'";
      TerminateProcess(pi.hProcess, 99);
      WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return texts;
  }
  // A member, so the folder and the copied files outlast the program started from it.
  ovtest::TempDir dir_;
};

TEST_F(OrvelProbe, NoLibraryBesideTheProgramFailsTheStartup) {
  CopyIn(ovtest::TestProgramDir() + L"\\orvel.exe", L"orvel.exe");
  DWORD code = 0;
  std::vector<std::wstring> texts = Run(&code);
  EXPECT_EQ(code, 1u);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(L"\r\nOrvel requires Common\r\n"), std::wstring::npos);
}

TEST_F(OrvelProbe, TooOldUnlhaBesideTheProgramIsReported) {
  CopyIn(ovtest::TestProgramDir() + L"\\orvel.exe", L"orvel.exe");
  CopyIn(ovtest::FakeScenarioDir(L"lzh") + L"\\unlha32.dll", L"unlha32.dll");
  // The program started by Run inherits this variable, which is how the fake library in the other
  // process learns its version. It is removed after the run so that later tests do not see it.
  SetEnvironmentVariableA("OV_FAKE_UNLHA32_VERSION", "119");
  DWORD code = 0;
  std::vector<std::wstring> texts = Run(&code);
  SetEnvironmentVariableA("OV_FAKE_UNLHA32_VERSION", nullptr);
  EXPECT_EQ(code, 1u);
  // Two boxes in this order: first the refusal of unlha32.dll, then the dialog for having no
  // library at all, because no ovlzh32.dll was copied in to take over.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], L"\"unlha32.dll Ver 1.19\" This DLL can not use.\nRequired Ver. 1.20.");
  EXPECT_NE(texts[1].find(L"\r\nOrvel requires Common\r\n"), std::wstring::npos);
}

}  // namespace
