// The format settings dialogs and the option dialogs as windows: each test
// opens a dialog on its own thread and drives its controls from a thread
// timer that runs inside the dialog's message loop (the dialog is found
// through the settings module, never by caption), then checks the stored
// values and the switches the command-line builder emits from them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/drivers/driver_fixture.h"
#include "frontend/ops/command_line.h"
#include "frontend/ops/open_member.h"
#include "frontend/ops/run_operation.h"
#include "frontend/ops/settings_dialog_ids.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/shell/interface_texts.h"
#include "support/dialog_script.h"
#include "support/gui.h"

namespace orvel {
namespace {

using Script = ovtest::DialogScript;

// Runs open() under the script and hands back its result. Callers fill in the steps only; the way
// to find the dialog is set here. The result starts as zero or false, and its type follows from
// what open returns, which cannot be void.
template <typename Open>
auto RunScript(Script& script, Open open) {
  script.current = CurrentSettingsDialog;
  decltype(open()) r{};
  ovtest::RunDialogScript(script, [&] { r = open(); });
  return r;
}

std::wstring ComboItem(HWND d, int id, int index) {
  // CB_GETLBTEXT takes no buffer size, so 128 characters must be enough for the longest entry. A
  // bad index leaves the text empty.
  wchar_t t[128] = L"";
  SendDlgItemMessageW(d, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t));
  return t;
}
int ComboCount(HWND d, int id) { return static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0)); }
std::wstring ComboShown(HWND d, int id) {
  const int i = static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected, which would be no valid index for ComboItem.
  return i < 0 ? L"(none)" : ComboItem(d, id, i);
}
void Pick(HWND d, int id, int index) {
  // Setting the selection by message does not notify the parent, so the change is reported by
  // hand. It is sent, not posted: when Pick returns, the dialog has already enabled or disabled
  // its other controls and a step can read them.
  SendDlgItemMessageW(d, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}
// A click as the user makes it: the button changes its state and tells the dialog.
void Click(HWND d, int id) { SendDlgItemMessageW(d, id, BM_CLICK, 0, 0); }
// A button that opens another dialog is pressed from the dialog's own loop.
void Press(HWND d, int id) { PostMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id))); }
bool On(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
// Posted, so the running step returns before the dialog closes. With their single window
// parameter, Ok and Cancel can also stand as steps themselves.
void Ok(HWND d) { PostMessageW(d, WM_COMMAND, IDOK, 0); }
void Cancel(HWND d) { PostMessageW(d, WM_COMMAND, IDCANCEL, 0); }

class SettingsDialogs : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    RegisterFormatDialogs();
    Recreate();
  }
  // Undoes what the tests put into shared state: language, texts, current driver and LZH flags.
  // This happens before the base class takes down the layer beneath.
  void TearDown() override {
    driverState().japaneseInterface = false;
    InstallEnglishTexts();
    driverState().currentDriver = nullptr;
    driverState().currentSlot = -1;
    libraryState().lzh = {};
    DriverLayerTest::TearDown();
  }
  // LZH served by unlha32.dll 2.65 with every switch it knows.
  void UseUnlha(int version = 265) {
    InitializeSlot(kDriverL1);
    // Both entries of the slot get the version, so the two cannot disagree.
    active(kSlotLzh).version = twin(kSlotLzh).version = version;
    LzhFeatureFlags& f = libraryState().lzh;
    f.lzhHuffmanBufferSwitch = f.lzhExtraMethod = f.lzhAutoMethodSwitch = f.lzhSfxLanguageSwitch = true;
    f.lzhConvertCapitalSwitch = f.lzhConvertAllSwitch = true;
  }
  // Gives true when the dialog was left with OK and false when it was cancelled or the slot has no
  // dialog.
  bool Open(int slot, Script& s) {
    return RunScript(s, [&] { return OpenFormatSettings(nullptr, slot); });
  }
  // The switches an adding run of the slot's library gets from the stored values.
  std::wstring AddLine(int slot) {
    OperationRequest q;
    q.code = L'u';
    q.active = &active(slot);
    q.slot = slot;
    // Taken at the time of the call, so the line shows what the dialog has stored by then. The
    // paths below are made up; the line is built and compared but not run.
    q.snapshot = TakeSnapshot(settings());
    q.snapshot.workDir = L"C:\\work";
    q.facts.tarArchiveType = -1;
    // The builder reads this fact from the request and not from the library state, so it has to be
    // carried over for the buffer switch.
    q.facts.lzhHuffmanBufferSwitch = libraryState().lzh.lzhHuffmanBufferSwitch;
    q.archivePath = L"C:\\arc\\new.arc";
    q.archiveIsEmpty = true;
    q.addLines = {L"a.txt"};
    q.responseFilePath = L"C:\\work\\OVR1.tmp";
    return BuildCommandLine(q).commandLine;
  }
};

TEST_F(SettingsDialogs, LzhDialogStoresItsChoicesAndTheBuilderEmitsThem) {
  UseUnlha();
  Script s;
  std::wstring title, method, header;
  int methods = 0;
  // Each flag starts as the opposite of what is expected, so a step that did not run cannot pass
  // unnoticed.
  bool fileTime = true, convertAfterWin32 = true, convertBefore = false;
  s.steps = {[&](HWND d) {
               title = ovtest::WindowText(d);
               methods = ComboCount(d, IDC_LZH_METHOD);
               method = ComboShown(d, IDC_LZH_METHOD);
               header = ComboShown(d, IDC_LZH_HEADER);
               fileTime = Enabled(d, IDC_LZH_FILETIME);
               // The self-extractor kind governs the two convert boxes: kind 0 enables them and
               // kind 2 disables them. Both are read in turn, and kind 2 is the one that stays and
               // is stored.
               Pick(d, IDC_LZH_SFX_TYPE, 0);
               convertBefore = Enabled(d, IDC_LZH_CAPITAL) && Enabled(d, IDC_LZH_ALL_FILE);
               Pick(d, IDC_LZH_SFX_TYPE, 2);
               convertAfterWin32 = Enabled(d, IDC_LZH_CAPITAL) || Enabled(d, IDC_LZH_ALL_FILE);
               Pick(d, IDC_LZH_HEADER, 1);
               // List position and stored value differ: position 4, the fifth method, is stored as
               // 7, and the builder turns that into -jm4.
               Pick(d, IDC_LZH_METHOD, 4);
               Pick(d, IDC_LZH_BUFFER, 2);
               // The box is disabled at this point, but BM_CLICK is sent straight to the control
               // and still flips it. The value is stored as 1 all the same.
               Click(d, IDC_LZH_CAPITAL);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotLzh, s));
  EXPECT_EQ(title, L"Setting of LZH archives");
  EXPECT_EQ(methods, 5);
  EXPECT_EQ(method, L"lh5 (default:8KB)");
  EXPECT_EQ(header, L"h2 (default)");
  EXPECT_FALSE(fileTime);
  EXPECT_TRUE(convertBefore);
  EXPECT_FALSE(convertAfterWin32);
  EXPECT_EQ(settings().lzhHeaderMode, 1);
  EXPECT_EQ(settings().lzhMethodMode, 7);
  EXPECT_EQ(settings().lzhHufBufferMode, 2);
  EXPECT_EQ(settings().makeNtSfx, 2);
  EXPECT_EQ(settings().changeCapital, 1);
  EXPECT_NE(AddLine(kSlotLzh).find(L" -h1 -jm4 -je24576 "), std::wstring::npos) << AddLine(kSlotLzh);

  // "Use '-jm&A' switch" turns the method and buffer off and sends -jma.
  Script a;
  bool methodWhileAuto = true, bufferWhileAuto = true;
  // The header choice from the first round is still stored, so -h1 stays in the line while -jma
  // takes the place of -jm4 and -je24576.
  a.steps = {[&](HWND d) {
               Click(d, IDC_LZH_AUTO);
               methodWhileAuto = Enabled(d, IDC_LZH_METHOD);
               bufferWhileAuto = Enabled(d, IDC_LZH_BUFFER);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotLzh, a));
  EXPECT_FALSE(methodWhileAuto);
  EXPECT_FALSE(bufferWhileAuto);
  EXPECT_EQ(settings().lzhAutoMethodMode, 1);
  EXPECT_NE(AddLine(kSlotLzh).find(L" -h1 -jma "), std::wstring::npos) << AddLine(kSlotLzh);

  // Cancel keeps every stored value.
  const TableSettings before = settings();
  Script c;
  c.steps = {[&](HWND d) {
               Pick(d, IDC_LZH_HEADER, 0);
               Click(d, IDC_LZH_AUTO);
             },
             Cancel};
  EXPECT_FALSE(Open(kSlotLzh, c));
  EXPECT_EQ(memcmp(&before, static_cast<TableSettings*>(&settings()), sizeof before), 0);
}

TEST_F(SettingsDialogs, LzhDialogOnOldUnlhaAndOnTheSystemsOwnLibrary) {
  // unlha32.dll 0.61: four methods; a stored lh7 shows and stays lh6.
  UseUnlha(61);
  // Without this flag the list ends at lh6. The stored 7 has no entry to select, so the dialog
  // falls back to the last one, and OK then writes 6 over it.
  libraryState().lzh.lzhExtraMethod = false;
  settings().lzhMethodMode = 7;
  Script s;
  std::wstring shown;
  int methods = 0, sfxKinds = 0;
  s.steps = {[&](HWND d) {
               methods = ComboCount(d, IDC_LZH_METHOD);
               shown = ComboShown(d, IDC_LZH_METHOD);
               sfxKinds = ComboCount(d, IDC_LZH_SFX_TYPE);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotLzh, s));
  EXPECT_EQ(methods, 4);
  EXPECT_EQ(shown, L"lh6 (32KB)");
  EXPECT_EQ(sfxKinds, 3);
  EXPECT_EQ(settings().lzhMethodMode, 6);

  // OVLZH32: no self-extracting group, no buffer, and the automatic method is not stored.
  InitializeSlot(kDriverL2);
  libraryState().lzh = {};
  libraryState().lzh.lzhHuffmanBufferSwitch = libraryState().lzh.lzhExtraMethod = true;
  // Stored as on although this library cannot use it. The dialog must leave the value at 1, and
  // the builder must ignore it and send the chosen method, -jm2.
  settings().lzhAutoMethodMode = 1;
  Script o;
  std::vector<bool> enabled;
  o.steps = {[&](HWND d) {
               // The expected list below follows this order of controls; the method, last here, is
               // the single one left enabled. The buffer is off even though its flag is set.
               for (int id : {IDC_LZH_SFX_TYPE, IDC_LZH_JAPANESE_SFX, IDC_LZH_CAPITAL, IDC_LZH_ALL_FILE, IDC_LZH_BUFFER,
                              IDC_LZH_AUTO, IDC_LZH_METHOD})
                 enabled.push_back(Enabled(d, id));
               Pick(d, IDC_LZH_METHOD, 2);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotLzh, o));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, true}));
  EXPECT_EQ(settings().lzhAutoMethodMode, 1);
  EXPECT_NE(AddLine(kSlotLzh).find(L" -h2 -jm2 "), std::wstring::npos) << AddLine(kSlotLzh);
}

TEST_F(SettingsDialogs, ConvertAllFileIsAskedAboutOnlyInTheJapaneseInterface) {
  // In the English interface the click is stored without a question. In the Japanese one there is
  // one question, and its answer decides: No leaves 0, Yes stores 1.
  struct Case {
    bool japanese;
    int answer;
    size_t boxes;
    int32_t stored;
  } cases[] = {{false, 0, 0, 1}, {true, IDNO, 1, 0}, {true, IDYES, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.japanese << " " << c.answer);
    driverState().japaneseInterface = c.japanese;
    if (c.japanese) InstallJapaneseTexts();
    Recreate();
    UseUnlha();
    // Kind 0 keeps the convert boxes enabled, so the click reaches a box the user could press as
    // well.
    settings().makeNtSfx = 0;
    settings().changeAllFile = 0;
    // Answers only what opens after the settings dialog, itself a dialog too.
    std::unique_ptr<ovtest::MessageBoxCatcher> catcher;
    int answer = c.answer;
    Script s;
    s.steps = {[&](HWND d) {
      catcher = std::make_unique<ovtest::MessageBoxCatcher>();
      // The callback is a plain function pointer and cannot capture, so the answer travels through
      // the context pointer. The variable has to live until the dialog has closed.
      catcher->context = &answer;
      catcher->pick = [](HWND, const ovtest::MessageBoxCatcher::Box&, void* a) { return *static_cast<int*>(a); };
      Click(d, IDC_LZH_ALL_FILE);
      Ok(d);
    }};
    EXPECT_TRUE(Open(kSlotLzh, s));
    // An empty pointer here means the step did not run, and the count below would then read
    // through null.
    ASSERT_TRUE(catcher);
    // Only the question counts: the settings dialog is activated again when it closes.
    const size_t questions = std::count_if(catcher->boxes.begin(), catcher->boxes.end(), [](const auto& b) {
      return b.caption == L"\u78ba\u8a8d" && b.text == japaneseTextSet().convertAllWarning;
    });
    EXPECT_EQ(questions, c.boxes);
    EXPECT_EQ(settings().changeAllFile, c.stored);
  }
}

TEST_F(SettingsDialogs, ZipDialogThroughSevenZipAndThroughTheWriter) {
  // Set before Recreate, so that the drivers are built anew with this choice; the second half
  // switches it back in the same order.
  settings().use7ZipForZip = 1;
  Recreate();
  active(kSlotZip).version = 457;
  Script s;
  std::wstring level;
  s.steps = {[&](HWND d) {
               level = ComboShown(d, IDC_ZIP_LEVEL_DEFLATE);
               Click(d, IDC_ZIP_BZIP2);
               // Level entry 2 is stored as 2 and comes out as -mx=9, so position, stored value
               // and switch are not on one scale.
               Pick(d, IDC_ZIP_LEVEL_BZIP2, 2);
               // A volume size of 0 is not accepted: 1469 is stored in its place.
               SetDlgItemTextW(d, IDC_ZIP_VOLUME, L"0");
             },
             Ok};
  EXPECT_TRUE(Open(kSlotZip, s));
  EXPECT_EQ(level, L"5 (default)");
  EXPECT_EQ(settings().sevenZipZMethodMode, 2);
  EXPECT_EQ(settings().sevenZipZBzipLevel, 2);
  EXPECT_EQ(settings().sevenZipZVolumeSize, 1469);
  EXPECT_NE(AddLine(kSlotZip).find(L" -tzip -mm=BZip2 -mx=9 "), std::wstring::npos) << AddLine(kSlotZip);

  settings().use7ZipForZip = 0;
  Recreate();
  Script w;
  int levels = 0;
  std::vector<bool> enabled;
  w.steps = {[&](HWND d) {
               levels = ComboCount(d, IDC_ZIP_LEVEL_DEFLATE);
               level = ComboShown(d, IDC_ZIP_LEVEL_DEFLATE);
               for (int id : {IDC_ZIP_DEFLATE, IDC_ZIP_BZIP2, IDC_ZIP_LEVEL_DEFLATE64, IDC_ZIP_VOLUME})
                 enabled.push_back(Enabled(d, id));
               // With the writer the ten entries match levels 0 to 9, so position 3 is stored as 3
               // and sent as -3.
               Pick(d, IDC_ZIP_LEVEL_DEFLATE, 3);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotZip, w));
  EXPECT_EQ(levels, 10);
  EXPECT_EQ(level, L"6 (default)");
  EXPECT_EQ(enabled, std::vector<bool>(4, false));
  EXPECT_EQ(settings().zipMethodLevel, 3);
  EXPECT_NE(AddLine(kSlotZip).find(L" -3 "), std::wstring::npos) << AddLine(kSlotZip);
}

TEST_F(SettingsDialogs, SevenZipDialog) {
  active(kSlot7z).version = 422;  // too old for volume sizes
  Script s;
  std::wstring sfx;
  bool sfxEnabled = true, volumeEnabled = true;
  s.steps = {[&](HWND d) {
               sfx = ComboShown(d, IDC_7Z_SFX_TYPE);
               sfxEnabled = Enabled(d, IDC_7Z_SFX_TYPE);
               volumeEnabled = Enabled(d, IDC_7Z_VOLUME);
               Click(d, IDC_7Z_PPMD);
               // Entry 3 is stored as 3 and becomes -mx=7 in the line.
               Pick(d, IDC_7Z_LEVEL_PPMD, 3);
               // Solid archives are on by default, so one click turns them off, giving a stored 0
               // and -ms=off.
               Click(d, IDC_7Z_SOLID);
             },
             Ok};
  EXPECT_TRUE(Open(kSlot7z, s));
  EXPECT_EQ(sfx, L"built-in SFX");
  EXPECT_FALSE(sfxEnabled);
  EXPECT_FALSE(volumeEnabled);
  EXPECT_EQ(settings().sevenZipMethodMode, 1);
  EXPECT_EQ(settings().sevenZipPpmddLevel, 3);
  EXPECT_EQ(settings().sevenZipUseSolid, 0);
  EXPECT_NE(AddLine(kSlot7z).find(L" -t7z -m0=PPMd -mx=7 -ms=off -mhc=on "), std::wstring::npos) << AddLine(kSlot7z);

  // BCJ comes only from the stored value: no method is shown and it stays.
  settings().sevenZipMethodMode = 4;
  // This version allows volume sizes, so the field can be tested here. Text that is not a number
  // falls back to 1469, like the 0 in the ZIP dialog.
  active(kSlot7z).version = 457;
  Script b;
  bool anyMethod = true;
  b.steps = {[&](HWND d) {
               anyMethod = On(d, IDC_7Z_LZMA) || On(d, IDC_7Z_COPY);
               SetDlgItemTextW(d, IDC_7Z_VOLUME, L"x");
             },
             Ok};
  EXPECT_TRUE(Open(kSlot7z, b));
  EXPECT_FALSE(anyMethod);
  // OK was pressed with neither LZMA nor copy selected, and the stored method must come through
  // unchanged.
  EXPECT_EQ(settings().sevenZipMethodMode, 4);
  EXPECT_EQ(settings().sevenZipVolumeSize, 1469);
}

TEST_F(SettingsDialogs, CabDialogShowsAStoredQuantumAsLzx) {
  // Quantum cannot be chosen in the dialog. A stored 2 therefore shows as LZX, and OK writes it
  // back as 1.
  settings().cabMethodMode = 2;
  Script s;
  bool lzx = false, quantum = true, quantumLevel = true;
  std::wstring level;
  s.steps = {[&](HWND d) {
               lzx = On(d, IDC_CAB_LZX);
               quantum = Enabled(d, IDC_CAB_QUANTUM);
               quantumLevel = Enabled(d, IDC_CAB_QUANTUM_LEVEL);
               level = ComboShown(d, IDC_CAB_LEVEL);
               // Position 6 is stored as the level itself, 21, and goes into the line unchanged.
               Pick(d, IDC_CAB_LEVEL, 6);
               // Only the leading digits count: "720kb" is stored as 720.
               SetDlgItemTextW(d, IDC_CAB_VOLUME, L"720kb");
             },
             Ok};
  EXPECT_TRUE(Open(kSlotCab, s));
  EXPECT_TRUE(lzx);
  EXPECT_FALSE(quantum);
  EXPECT_FALSE(quantumLevel);
  EXPECT_EQ(level, L"15 (default)");
  EXPECT_EQ(settings().cabMethodMode, 1);
  EXPECT_EQ(settings().cabMethodLevel, 21);
  EXPECT_EQ(settings().cabVolumeSize, 720);
  EXPECT_NE(AddLine(kSlotCab).find(L" -ml21 "), std::wstring::npos) << AddLine(kSlotCab);
}

TEST_F(SettingsDialogs, TarAndBgaDialogsShareOneTemplate) {
  // A level of 0 lies below the list, which begins at 1. The dialog shows the first entry, and OK
  // stores 1 even though the list was not touched.
  settings().gzipMethodLevel = 0;
  Script t;
  std::wstring gzip;
  t.steps = {[&](HWND d) {
               gzip = ComboShown(d, IDC_TAR_GZIP_LEVEL);
               Click(d, IDC_TAR_BZIP2);
               // These lists start at level 1, so position 4 means level 5 and the line gets -B5.
               Pick(d, IDC_TAR_BZIP2_LEVEL, 4);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotTar, t));
  EXPECT_EQ(gzip, L"1 (min)");
  EXPECT_EQ(settings().tarMethodMode, 1);
  EXPECT_EQ(settings().bzipMethodLevel, 5);
  EXPECT_EQ(settings().gzipMethodLevel, 1);
  EXPECT_NE(AddLine(kSlotTar).find(L" -B5 "), std::wstring::npos) << AddLine(kSlotTar);

  Script b;
  std::wstring title, gzipLast;
  bool tarShown = true;
  b.steps = {[&](HWND d) {
               title = ovtest::WindowText(d);
               // The shared template still contains the tar button for BGA, but hidden, so its
               // visibility is tested and not its existence.
               tarShown = IsWindowVisible(GetDlgItem(d, IDC_TAR_TAR)) != FALSE;
               gzipLast = ComboItem(d, IDC_TAR_GZIP_LEVEL, 8);
               Click(d, IDC_TAR_BZIP2);
             },
             Ok};
  EXPECT_TRUE(Open(kSlotBga, b));
  EXPECT_EQ(title, L"Set BgaFile");
  EXPECT_FALSE(tarShown);
  EXPECT_EQ(gzipLast, L"9 (default:max)");
  EXPECT_EQ(settings().bgaMethodMode, 1);
  // The stored method 1 is sent as -m2, and the level is the default 9, since no level was picked.
  EXPECT_NE(AddLine(kSlotBga).find(L" -m2 -l9 "), std::wstring::npos) << AddLine(kSlotBga);
}

TEST_F(SettingsDialogs, DialogsRunOnASnapshotLeaveTheStoredValues) {
  OperationSnapshot snapshot = TakeSnapshot(settings());
  Script s;
  // Position 8 is level 9. It goes into the snapshot, while the settings keep their default of 6.
  s.steps = {[&](HWND d) { Pick(d, IDC_TAR_GZIP_LEVEL, 8); }, Ok};
  EXPECT_TRUE(RunScript(s, [&] { return RunFormatSettingsOnSnapshot(nullptr, kSlotTar, snapshot); }));
  EXPECT_EQ(snapshot.gzipMethodLevel, 9);
  EXPECT_EQ(settings().gzipMethodLevel, 6);
  EXPECT_FALSE(OpenFormatSettings(nullptr, kSlotIsh));  // no dialog for ISH

  // The LZH self-extractor choices of an adding run stay with that run, and
  // its dialog opened again shows them.
  UseUnlha();
  Script lzh;
  lzh.steps = {[&](HWND d) {
                 Pick(d, IDC_LZH_SFX_TYPE, 1);
                 Click(d, IDC_LZH_CAPITAL);
               },
               Ok};
  EXPECT_TRUE(RunScript(lzh, [&] { return RunFormatSettingsOnSnapshot(nullptr, kSlotLzh, snapshot); }));
  EXPECT_EQ(snapshot.makeNtSfx, 1);
  EXPECT_TRUE(snapshot.changeCapital);
  EXPECT_EQ(settings().makeNtSfx, 3);
  EXPECT_EQ(settings().changeCapital, 0);
  int shown = -1;
  Script again;
  // Reopened on the same snapshot, the list must show kind 1 from the earlier run and not the 3 in
  // the settings. Cancel leaves the snapshot as it is.
  again.steps = {[&](HWND d) { shown = static_cast<int>(SendDlgItemMessageW(d, IDC_LZH_SFX_TYPE, CB_GETCURSEL, 0, 0)); },
                 Cancel};
  RunScript(again, [&] { return RunFormatSettingsOnSnapshot(nullptr, kSlotLzh, snapshot); });
  EXPECT_EQ(shown, 1);
}

TEST_F(SettingsDialogs, OptionSettingWithItsSubDialogs) {
  UseUnlha();
  // The option dialog takes its title and the LZH settings button from the current driver, so
  // pointer and slot are both set by hand.
  driverState().currentDriver = &active(kSlotLzh);
  driverState().currentSlot = kSlotLzh;
  Script s;
  std::wstring title, lzhTitle;
  bool arcSet = false, setDll = true, viewLog = true, runLog = true, viewBar = false, viewBarOn = false;
  // The steps follow the active dialog. A step that presses a button is followed by one that acts
  // on the dialog it opened; once that one closes, the next step finds the option dialog again.
  // Adding or removing a step shifts all the later ones to other dialogs.
  s.steps = {[&](HWND d) {
               title = ovtest::WindowText(d);
               arcSet = Enabled(d, IDC_OPT_ARC_SET);
               setDll = Enabled(d, IDC_OPT_SET_DLL);
               // Entered without a final backslash; the stored path gets one.
               SetDlgItemTextW(d, IDC_OPT_DEFAULT_DIR, L"C:\\data");
               SetDlgItemTextW(d, IDC_OPT_STANDARD, L"-jp1");
               Click(d, IDC_OPT_LIST_COMMAND);
               Click(d, IDC_OPT_INVALID_PATH);
               Press(d, IDC_OPT_TYPED);
             },
             [&](HWND d) {  // "Setting DLL switches"
               SetDlgItemTextW(d, IDC_SW_ADD, L"-jx");
               SetDlgItemTextW(d, IDC_SW_GET, L"-gg");
               Ok(d);
             },
             [&](HWND d) { Press(d, IDC_OPT_EXTEND); },
             [&](HWND d) {  // "Set reporting"
               viewLog = Enabled(d, IDC_LOG_VIEW);
               runLog = Enabled(d, IDC_LOG_RUN);
               viewBar = Enabled(d, IDC_BAR_VIEW);
               viewBarOn = On(d, IDC_BAR_VIEW);
               // Both boxes start checked, so one click each leaves 0 in the settings.
               Click(d, IDC_LOG_ADD);
               Click(d, IDC_BAR_RUN);
               Ok(d);
             },
             [&](HWND d) { Press(d, IDC_OPT_PRIORITY); },
             [&](HWND d) {  // "Priority setting"
               Pick(d, IDC_PRIORITY_DLL, 5);
               Pick(d, IDC_PRIORITY_PROGRAM, 0);
               Ok(d);
             },
             [&](HWND d) { Press(d, IDC_OPT_ARC_SET); },
             [&](HWND d) {
               lzhTitle = ovtest::WindowText(d);
               // Cancelling this inner dialog must not cancel the option dialog, whose OK comes as
               // the last step.
               Cancel(d);
             },
             Ok};
  settings().noExtractDialog = 0;
  EXPECT_EQ(RunScript(s, [&] { return OpenOptionSettings(nullptr); }), 1);
  EXPECT_EQ(title, L"Set option (unlha32.dll)");
  EXPECT_EQ(lzhTitle, L"Setting of LZH archives");
  EXPECT_TRUE(arcSet);
  EXPECT_FALSE(setDll);  // no ConfigDialog bound
  EXPECT_FALSE(viewLog || runLog || viewBar);
  EXPECT_TRUE(viewBarOn);
  EXPECT_EQ(std::wstring(settings().defaultDir), L"C:\\data\\");
  EXPECT_EQ(settings().listCommand, 1);
  EXPECT_EQ(settings().invalidPathCheck, 0);
  EXPECT_EQ(settings().addLog, 0);
  EXPECT_EQ(settings().runBarView, 0);
  EXPECT_EQ(settings().dllPriority, 5);
  EXPECT_EQ(settings().priority, 0);
  // Read from the stored settings themselves, which shows that the switches were written out and
  // not just kept in memory.
  EXPECT_EQ(ReadSettingString(kSectionSettings, L"LHAGetOption", L"", 100), L"-gg");
  EXPECT_EQ(ReadSettingString(kSectionSettings, L"DefaultDir", L"", 100), L"C:\\data\\");

  // The options reach the adding line: the standard one, then the adding one.
  OperationState st;
  st.code = L'u';
  st.archivePath = L"C:\\arc\\a.lzh";
  st.archiveIsEmpty = true;
  st.addLines = {L"a.txt"};
  st.snapshot = TakeSnapshot(settings());
  // For an adding run the request takes the standard switches and the ones for adding, but not the
  // -gg meant for extraction.
  OperationRequest r = RequestFromState(st, true);
  EXPECT_EQ(r.driverOption, L"-jp1");
  EXPECT_EQ(r.operationOption, L"-jx");
  r.responseFilePath = L"C:\\work\\OVR1.tmp";
  EXPECT_NE(BuildCommandLine(r).commandLine.find(L"-jp1 -jx "), std::wstring::npos);

  // Cancel stores nothing of the main dialog.
  Script c;
  c.steps = {[&](HWND d) {
               Click(d, IDC_OPT_QUICK);
               SetDlgItemTextW(d, IDC_OPT_STANDARD, L"-zz");
             },
             Cancel};
  EXPECT_EQ(RunScript(c, [&] { return OpenOptionSettings(nullptr); }), 0);
  EXPECT_EQ(settings().quick, 0);
  // The value from the first round is still stored, so -zz was dropped together with the dialog.
  EXPECT_EQ(ReadSettingString(kSectionSettings, L"LHAOption", L"", 100), L"-jp1");
}

// With the Japanese set installed, the questions, errors and titles of these
// parts show its texts, not the English ones.
TEST_F(SettingsDialogs, JapaneseTextsReachTheUser) {
  // Texts and language flag are both set before Recreate; the fixture's TearDown puts English
  // back.
  InstallJapaneseTexts();
  driverState().japaneseInterface = true;
  Recreate();
  UseUnlha();
  driverState().currentDriver = &active(kSlotLzh);
  driverState().currentSlot = kSlotLzh;
  const InterfaceTexts& ja = japaneseTextSet();
  // The folder does not exist, so starting this program must fail and bring up the error box. The
  // request keeps a pointer to the entry, so it has to outlive the call.
  const ProgramEntry missing{L"C:\\no such folder\\editor.exe", kLaunchQuoted};
  // Each case brings up one box: the long run of blanks in the name raises the danger question,
  // the .bat ending the executable one, and the missing program the error.
  const struct {
    const char* what;
    std::function<void()> show;
    std::wstring text;
    const wchar_t* caption;
  } boxes[] = {
      {"danger", [] { MayOpenMember(nullptr, L"a        b.txt", false); },
       FormatText(ja.dangerMemberQuestion, L"a        b.txt"), ja.dangerFileWarning},
      {"executable", [] { MayOpenMember(nullptr, L"tool.bat", false); },
       FormatText(ja.executableMemberQuestion, L"tool.bat"), ja.executableFileWarning},
      {"cannot execute",
       [&] {
         LaunchRequest r;
         r.memberPath = L"a.txt";
         r.extractedPath = L"C:\\no such folder\\a.txt";
         r.chosen = &missing;
         StartExtractedMember(r);
       },
       ja.cannotExecute, ja.errorCaption},
  };
  for (const auto& c : boxes) {
    SCOPED_TRACE(c.what);
    ovtest::MessageBoxCatcher catcher;
    c.show();
    // Stops the test on a wrong count, because the next checks read the first box.
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, c.text);
    EXPECT_EQ(catcher.boxes[0].caption, c.caption);
  }
  const struct {
    int slot;  // -1: the option setting
    std::wstring title;
  } titles[] = {{kSlotBga, ja.setBgaFile}, {-1, FormatText(ja.setOptionTitle, L"unlha32.dll")}};
  for (const auto& c : titles) {
    SCOPED_TRACE(c.slot);
    std::wstring title;
    Script s;
    s.steps = {[&](HWND d) {
      title = ovtest::WindowText(d);
      Cancel(d);
    }};
    // Both branches need one type, so the bool is widened to INT_PTR. A negative slot stands for
    // the option dialog.
    RunScript(s, [&] { return c.slot < 0 ? OpenOptionSettings(nullptr) : INT_PTR{OpenFormatSettings(nullptr, c.slot)}; });
    EXPECT_EQ(title, c.title);
  }
}

// English pictures run in the default dialog font, Japanese ones where the
// prefix has a Japanese font: one test each.
class SettingsDialogsPictures : public SettingsDialogs {
 protected:
  void Take(bool ja);
};

TEST_F(SettingsDialogsPictures, InEnglish) { Take(false); }
TEST_F(SettingsDialogsPictures, InJapanese) { Take(true); }

void SettingsDialogsPictures::Take(bool ja) {
  UseUnlha();
  settings().use7ZipForZip = 1;
  {
    driverState().japaneseInterface = ja;
    Recreate();
    UseUnlha();
    // With this version the volume size field of the 7z dialog is usable, and the pictures show it
    // that way.
    active(kSlotZip).version = active(kSlot7z).version = 457;
    driverState().currentDriver = &active(kSlotLzh);
    driverState().currentSlot = kSlotLzh;
    const std::wstring suffix = ja ? L"_J" : L"_E";
    int taken = 0;
    auto picture = [&](const wchar_t* name) {
      // The name is captured by value because the parameter is gone when the step runs. The suffix
      // and the counter belong to Take, which waits for the script, so references to them hold.
      return [&, name](HWND d) {
        ovtest::KeepDialogPicture(d, std::wstring(L"settings_") + name + suffix);
        ++taken;
        // Closes the dialog without storing, so one picture does not change the settings seen in
        // the next.
        Cancel(d);
      };
    };
    const struct {
      int slot;
      const wchar_t* name;
    } formats[] = {{kSlotLzh, L"lzh"}, {kSlotZip, L"zip"}, {kSlot7z, L"7z"},
                   {kSlotCab, L"cab"}, {kSlotTar, L"tar"}, {kSlotBga, L"bga"}};
    for (const auto& f : formats) {
      Script s;
      s.steps = {picture(f.name)};
      Open(f.slot, s);
    }
    Script o;
    // Each button is followed by the picture of the dialog it opens, and cancelling that returns
    // to the option dialog. Its own picture comes last, because taking it closes the dialog.
    o.steps = {[&](HWND d) { Press(d, IDC_OPT_TYPED); }, picture(L"dll_switches"),
               [&](HWND d) { Press(d, IDC_OPT_EXTEND); }, picture(L"reporting"),
               [&](HWND d) { Press(d, IDC_OPT_PRIORITY); }, picture(L"priority"), picture(L"option")};
    RunScript(o, [&] { return OpenOptionSettings(nullptr); });
    // Six format dialogs, three inner dialogs and the option dialog make 10; a dialog that failed
    // to open would lower the count.
    EXPECT_EQ(taken, 10) << ja;
  }
}

}  // namespace
}  // namespace orvel
