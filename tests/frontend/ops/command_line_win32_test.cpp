// The command lines built from the driver records as the start-up probe
// leaves them for the libraries present (OVLZH32 and the fakes), with the
// stored default settings.
#include <windows.h>

#include <gtest/gtest.h>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/run_operation.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace orvel {
namespace {

class ProbedCommandLine : public ovtest::DriverLayerTest {
 protected:
  // Whole-archive extraction into C:\dest with the default settings.
  std::wstring ExtractLine(int slot, const wchar_t* archive, std::vector<std::wstring> members = {}) {
    EXPECT_TRUE(SelectDriver(slot)) << slot;
    OperationState s;
    s.code = L'x';
    s.archivePath = archive;
    s.targetDirectory = L"C:\\dest";
    s.members = std::move(members);
    s.listLineCount = 5;
    s.snapshot = TakeSnapshot(settings());
    s.snapshot.workDir = L"C:\\work";
    OperationRequest r = RequestFromState(s, true);
    r.responseFilePath = L"C:\\work\\OVR1.tmp";
    return BuildCommandLine(r).commandLine;
  }
};

TEST_F(ProbedCommandLine, UnlhaAndTheOtherFakesWithTheDefaultSettings) {
  UseScenario(L"mixed");
  ovtest::MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  // unlha32.dll 2.65 on a system after Windows 2000: the line of the example.
  EXPECT_EQ(ExtractLine(kSlotLzh, L"C:\\arc\\a.lzh"),
            L"e -jss0 -gt0 -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 -jsz0 -gn1 -jp1 -jsm1 -jtp0 "
            L"\"-wC:\\work\\\" --3 \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ");
  // unzip32.dll (the default ZIP library) checks paths itself: '/' separators, no pattern.
  EXPECT_EQ(ExtractLine(kSlotZip, L"C:\\arc\\a.zip"), L"-u -i -qsp1 --o \"C:/arc/a.zip\" \"C:/dest/\" ");
  // 7-zip32.dll 4.57 in UTF-8 mode names its charset.
  EXPECT_EQ(ExtractLine(kSlot7z, L"C:\\arc\\a.7z"),
            L"x \"-wC:\\work\\\" \"C:\\arc\\a.7z\" \"-oC:\\dest\\\" -scsUTF-8 -- \"*\" ");
  EXPECT_EQ(ExtractLine(kSlotCab, L"C:\\arc\\a.cab", {L"a.txt"}),
            L"-x -n \"C:\\arc\\a.cab\" \"C:\\dest\\\" \"@C:\\work\\OVR1.tmp\" ");
  // tar32.dll 2.30: the U2 switch, its own path check and the end of switches.
  EXPECT_EQ(ExtractLine(kSlotTar, L"C:\\arc\\a.tar"),
            L"-x -V -U2 --display-dialog=1 --absolute-paths=0 --use-directory=1 -f \"C:\\arc\\a.tar\" -o \"C:\\dest\\\" -- \"*.*\" ");
}

TEST_F(ProbedCommandLine, Ovlzh32WithTheDefaultSettings) {
  ovtest::MessageBoxCatcher catcher;
  ASSERT_NE(ProbeDrivers(kAllSlots), 0);
  EXPECT_EQ(ExtractLine(kSlotLzh, L"C:\\arc\\a.lzh"),
            L"e -jss0 -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 -jsz0 -jsm1 -jtp0 "
            L"\"-wC:\\work\\\" --3 \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"*.*\" ");
  EXPECT_EQ(ExtractLine(kSlotLzh, L"C:\\arc\\a.lzh", {L"docs/", L"a.txt"}),
            L"e -jss0 -n0 -jsp1 -x1 -jf1 -a1 -c0 -jyc0 -jyo0 -jc0 -jsz0 -jsm1 -jtp0 "
            L"\"-wC:\\work\\\" --3 \"C:\\arc\\a.lzh\" \"C:\\dest\\\" \"@C:\\work\\OVR1.tmp\" ");
  // The stored options of the driver and of the operation stand before the end of switches.
  WriteSettingString(kSectionSettings, L"OvLzhOption", L"-jf0", L"");
  WriteSettingString(kSectionSettings, L"OvLzhExtractOption", L"-jyo1", L"");
  WriteSettingString(kSectionSettings, L"OvLzhDeleteOption", L"-never", L"");
  EXPECT_NE(ExtractLine(kSlotLzh, L"C:\\arc\\a.lzh").find(L"\"-wC:\\work\\\" -jf0 -jyo1 --3 "), std::wstring::npos);
}

}  // namespace
}  // namespace orvel
