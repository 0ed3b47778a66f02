// The type guess by extension and the choice of a driver by the libraries'
// checks, with fake libraries that accept files by their first bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "frontend/drivers/driver_choice.h"
#include "support/engine_dll.h"
#include "tests/frontend/drivers/driver_fixture.h"

namespace {

using namespace orvel;
using ovtest::DriverLayerTest;
using ovtest::FakeCalls;
using ovtest::Utf8;

class DriverChoice : public DriverLayerTest {};

// The length is passed because the header holds zero bytes. Built from the bare literal, the
// string would end after its first byte, 0x20.
const std::string kLzhBytes("\x20\x00-lh5-\x00\x00", 9);
const std::string kZipBytes("PK\x03\x04", 4);
const std::string k7zBytes("7z\xBC\xAF\x27\x1C", 6);
const std::string kTarBytes("TARF", 4);
const std::string kCabBytes("MSCF", 4);

TEST_F(DriverChoice, GuessByExtensionFromTheLastSuffixOn) {
  struct Case {
    const wchar_t* name;
    int withL1;  // slot 0 holding unlha32.dll
    int withL2;  // slot 0 holding OVLZH32
  };
  // The last suffix wins when it is known, so picture.bmp.lzh is LZH. An unknown one gives way to
  // the suffix before it, so c.zip.bak is ZIP. Suffixes match whole and in either case: x.gza does
  // not fall to the .gz row. Dots in folder names do not count, whether the separator is a
  // backslash or a slash.
  const Case cases[] = {
      {L"x.LZH", 0, 0},
      {L"x.lzh", 0, 0},
      {L"C:\\dir\\x.Lzh", 0, 0},
      {L"x.lzs", 0, kGuessNoMatch},
      {L"x.tar.bz2", kSlotTar, kSlotTar},
      {L"x.gz", kSlotTar, kSlotTar},
      {L"x.z", kSlotTar, kSlotTar},
      {L"a.tar.gz", kSlotTar, kSlotTar},
      {L"c.zip.bak", kSlotZip, kSlotZip},
      {L"x.7Z", kSlot7z, kSlot7z},
      {L"x.gza", kSlotBga, kSlotBga},
      {L"x.b2e", kSlotB2e, kSlotB2e},
      {L"noextension", kGuessNoMatch, kGuessNoMatch},
      {L"C:\\dir.lzh\\noextension", kGuessNoMatch, kGuessNoMatch},
      {L"dir.zip/inner", kGuessNoMatch, kGuessNoMatch},
      {L".lzh", 0, 0},
      {L"x.", kGuessNoMatch, kGuessNoMatch},
      {L"picture.BMP", kGuessPicture, kGuessPicture},
      {L"picture.bmp.lzh", 0, 0},
      {L"", kGuessNoMatch, kGuessNoMatch},
  };
  // Slot 0 is set up once for each library that can hold it. Only x.lzs tells the two apart: it
  // matches with the first holder and not with the second.
  for (int holder : {kDriverL1, kDriverL2}) {
    InitializeSlot(static_cast<DriverId>(holder));
    for (const Case& c : cases)
      EXPECT_EQ(GuessArchiveType(c.name), holder == kDriverL1 ? c.withL1 : c.withL2)
          << Utf8(c.name) << " with " << (holder == kDriverL1 ? "L1" : "L2");
  }
  EXPECT_EQ(GuessArchiveType(nullptr), kGuessNoMatch);

  EXPECT_EQ(GuessArchiveType(L"photo.jpg"), kGuessNoMatch);
  // The setting is read at each guess, so the same name changes its result with no new slot set-up
  // in between.
  settings().useJpeg = 1;
  EXPECT_EQ(GuessArchiveType(L"photo.jpg"), kGuessPicture);
  EXPECT_EQ(GuessArchiveType(L"photo.JPEG"), kGuessPicture);
}

class DriverChoiceWithFiles : public DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    // This must follow the base SetUp, which ends by choosing the empty scenario and would undo
    // the choice.
    UseScenario(L"mixed");
  }
  // A failed ASSERT here leaves only this helper; the calling test runs on.
  void Probe() { ASSERT_NE(ProbeDrivers(kAllSlots), 0); }
  // The path is returned by value. In calls such as ChooseDriver(File(...).c_str()) it lives only
  // until the end of that statement.
  std::wstring File(const wchar_t* name, const std::string& bytes) {
    dir_.write(name, bytes);
    return dir_.file(name);
  }
  ovtest::TempDir dir_;
};

TEST_F(DriverChoiceWithFiles, ChecksRunInTheOrderOfTheGuessedRow) {
  Probe();
  struct Case {
    const wchar_t* name;
    const std::string* bytes;
    int slot;
  };
  // The extension only picks the order of the checks, and the bytes decide. named.lzh starts in
  // the LZH row but holds TAR bytes, so it ends in the TAR slot.
  const Case cases[] = {
      {L"data.zip", &kLzhBytes, kSlotLzh},  // ZIP row: ZIP first, LZH second
      {L"real.zip", &kZipBytes, kSlotZip},
      {L"x.tar.bz2", &kTarBytes, kSlotTar},
      {L"archive", &kLzhBytes, kSlotLzh},   // no extension: the LZH row
      {L"archive2", &kCabBytes, kSlotCab},
      {L"set.7z", &k7zBytes, kSlot7z},
      {L"named.lzh", &kTarBytes, kSlotTar},
      {L"wrong.cab", &kZipBytes, kSlotZip},
  };
  // The driver state carries over from case to case. Neighbouring rows expect different slots, so
  // a choice left from the previous row cannot pass.
  for (const Case& c : cases) {
    std::wstring path = File(c.name, *c.bytes);
    EXPECT_TRUE(ChooseDriver(path.c_str())) << Utf8(c.name);
    EXPECT_EQ(driverState().currentSlot, c.slot) << Utf8(c.name);
    EXPECT_EQ(driverState().currentDriver, &active(c.slot)) << Utf8(c.name);
  }
  // The TAR sub-type is kept for an accepted TAR archive only.
  ChooseDriver(File(L"t.tgz", kTarBytes).c_str());
  EXPECT_EQ(driverState().tarArchiveType, 1);
  ChooseDriver(File(L"l.lzh", kLzhBytes).c_str());
  EXPECT_EQ(driverState().tarArchiveType, -1);
}

TEST_F(DriverChoiceWithFiles, ALzhArchiveNamedZipIsTriedAsZipFirst) {
  Probe();
  // Starting from CAB shows that the choice really moved the current slot to LZH.
  ASSERT_TRUE(SelectDriver(kSlotCab));
  HMODULE keepZip = LoadLibraryW(L"unzip32.dll");  // keeps its call log across unloading
  ASSERT_TRUE(ChooseDriver(File(L"data.zip", kLzhBytes).c_str()));
  EXPECT_EQ(driverState().currentSlot, kSlotLzh);
  // FakeCalls looks the module up by name and gives "(not loaded)" once it is gone, so the handle
  // must be held until here.
  EXPECT_NE(FakeCalls(L"unzip32.dll").find("CheckArchive;"), std::string::npos);
  FreeLibrary(keepZip);
}

TEST_F(DriverChoiceWithFiles, AFileNoDriverAcceptsLeavesThePreviousDriver) {
  Probe();
  ASSERT_TRUE(SelectDriver(kSlotTar));
  EXPECT_FALSE(ChooseDriver(File(L"junk.zip", "nothing to see").c_str()));
  EXPECT_EQ(driverState().currentSlot, kSlotTar);
  EXPECT_EQ(driverState().currentDriver, &active(kSlotTar));
  // The refused file must not cost the previous driver its loaded library either.
  EXPECT_NE(active(kSlotTar).module, nullptr);

  EXPECT_FALSE(ChooseDriver(File(L"missing-dir\\none.lzh", "").c_str()));
  EXPECT_EQ(driverState().currentSlot, kSlotTar);
}

TEST_F(DriverChoiceWithFiles, SevenZipArchiveNamedZipFailsTheTypeTestOfTheZipCheck) {
  // The setting goes in before the records are made again, and the probe comes last because it
  // works on the new records.
  settings().use7ZipForZip = 1;
  Recreate();
  Probe();
  ASSERT_EQ(driverState().slotDriver[kSlotZip], kDriverZ1);
  ASSERT_TRUE(ChooseDriver(File(L"x.zip", k7zBytes).c_str()));
  EXPECT_EQ(driverState().currentSlot, kSlot7z);
  // The reverse case: ZIP bytes under a 7z name must reach the ZIP slot.
  ASSERT_TRUE(ChooseDriver(File(L"y.7z", kZipBytes).c_str()));
  EXPECT_EQ(driverState().currentSlot, kSlotZip);
}

TEST_F(DriverChoiceWithFiles, RecoveryAsksTheLzhCheckToSearchPastDamage) {
  Probe();
  // Set after the probe, so the check has to read the setting when it runs.
  settings().recovery = 1;
  ASSERT_TRUE(ChooseDriver(File(L"r.lzh", kLzhBytes).c_str()));
  EXPECT_NE(FakeCalls(L"unlha32.dll").find("CheckArchiveW(mode);"), std::string::npos)
      << FakeCalls(L"unlha32.dll");
}

TEST_F(DriverChoiceWithFiles, IgnoredTarIsTriedOnlyInItsOwnRow) {
  Probe();
  settings().ignoreTar32 = 1;  // the menu item is on, the slot not probed again
  std::wstring path = File(L"plain", kTarBytes);
  // A name without an extension uses the LZH row, where TAR is now passed over. The same bytes
  // named plain.tar are accepted below.
  EXPECT_FALSE(ChooseDriver(path.c_str()));
  EXPECT_TRUE(ChooseDriver(File(L"plain.tar", kTarBytes).c_str()));
  EXPECT_EQ(driverState().currentSlot, kSlotTar);
}

TEST_F(DriverChoiceWithFiles, CreatableTypesFollowTheWriters) {
  Probe();
  EXPECT_EQ(CreatableType(L"new.lzh"), kSlotLzh);
  EXPECT_EQ(CreatableType(L"new.zip"), -1) << "unzip32.dll has no writer here";
  EXPECT_EQ(CreatableType(L"new.tgz"), kSlotTar);
  EXPECT_EQ(CreatableType(L"new.rar"), -1);
  EXPECT_EQ(CreatableType(L"new"), -1);
  // A picture name is a known guess but not an archive slot, so it gives -1 like an unknown one.
  EXPECT_EQ(CreatableType(L"pic.bmp"), -1);
  EXPECT_EQ(DefaultCreateSlot(kSlot7z), kSlot7z);
  // A slot that cannot write falls back to LZH, and so do numbers outside the table such as -1 and
  // 100.
  EXPECT_EQ(DefaultCreateSlot(kSlotZip), kSlotLzh);
  EXPECT_EQ(DefaultCreateSlot(kSlotRar), kSlotLzh);
  EXPECT_EQ(DefaultCreateSlot(-1), kSlotLzh);
  EXPECT_EQ(DefaultCreateSlot(100), kSlotLzh);

  // Writing commands of ZIP through 7-zip32.dll come from the active record.
  settings().use7ZipForZip = 1;
  // The slot was probed under the old setting, so new.zip, which gave -1 above, becomes creatable
  // only after this.
  ReprobeSlot(kSlotZip);
  ASSERT_TRUE(SelectDriver(kSlotZip));
  EXPECT_EQ(WriterFor(L'u'), &active(kSlotZip));
  EXPECT_EQ(CreatableType(L"new.zip"), kSlotZip);
  // WriterFor takes no slot: its answer follows the current selection, here from ZIP to LZH.
  ASSERT_TRUE(SelectDriver(kSlotLzh));
  EXPECT_EQ(WriterFor(L'u'), &active(kSlotLzh));
}

}  // namespace
