/*
 * Checks the version dialog both inside the test process and in a separately started orvel.exe.
 * The fixture tests load the program file for its dialog resources and hand AnswerNextDialog a
 * callback before the call that shows the dialog. The process tests find windows by process id and
 * drive them with messages. Both kinds read library names and values as two fields whose lines
 * pair up by position, and compare them with the text the copy button produces. The picture
 * plug-in is followed through its log file, whose path is passed in an environment variable.
 */
#include "frontend/shell/version_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/settings.h"
#include "frontend/drivers/driver_fixture.h"
#include "support/dialog_helpers.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

using ovtest::ControlText;
using ovtest::Lines;

// The value shown for a library: the line of field 103 beside its name in field 102.
std::wstring ValueOf(HWND dialog, const std::wstring& name) {
  // Pairing is by line index: a name on the fourth line takes the fourth value. The match is
  // exact, so leading blanks count, as in "   unrar.dll". An unknown name or a shorter value field
  // gives "(no line)", which fails the caller's comparison instead of reading past the end.
  auto names = Lines(ControlText(dialog, orvel::kVerNamesField));
  auto values = Lines(ControlText(dialog, orvel::kVerValuesField));
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end() || static_cast<size_t>(it - names.begin()) >= values.size()) return L"(no line)";
  return values[it - names.begin()];
}

std::string Utf8Of(const std::u16string& s) {
  // char16_t and wchar_t are both 16 bits wide on Windows, so the cast keeps every unit unchanged.
  return ovtest::Utf8(std::wstring(reinterpret_cast<const wchar_t*>(s.c_str()), s.size()));
}

RECT ControlRect(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  // A null source window means screen coordinates; the count of 2 converts both corners of the
  // rectangle into the dialog's client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Binary mode keeps carriage returns, which FoldedLog strips later. A file that can't be opened
// gives an empty string, so a log can be polled before it exists.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(ovtest::Narrow(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts the dialog code into the state it has in the running program, with orvel.exe supplying the
// templates, and undoes the shared plug-in and resource state after each test.
class VersionDialogTest : public ovtest::DriverLayerTest {
 protected:
  void SetUp() override {
    DriverLayerTest::SetUp();
    // Loaded as a data file, the program offers its resources without any of its code being run.
    resources_ = LoadLibraryExW((ovtest::TestProgramDir() + L"\\orvel.exe").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    orvel::SetVersionDialogResources(resources_);
    orvel::PrepareDialogFont();  // as start-up does; the templates take it when shown
  }
  // GoogleTest calls this even after a failed assertion in SetUp, hence the null check on the
  // module. The dialog code lets go of the module before it is freed, and the base fixture is
  // taken down last, the reverse of SetUp.
  void TearDown() override {
    orvel::ReleasePicturePlugin();
    orvel::picturePlugin().present = false;
    SetEnvironmentVariableW(L"OV_PICTURE_PLUGIN_LOG", nullptr);
    orvel::SetVersionDialogResources(nullptr);
    if (resources_) FreeLibrary(resources_);
    DriverLayerTest::TearDown();
  }
  // The test plug-in, loaded as start-up loads one, logging into the test's folder.
  void UseTestPlugin() {
    // Set ahead of the load, so that calls made while the plug-in is being loaded already have a
    // log to go to.
    SetEnvironmentVariableW(L"OV_PICTURE_PLUGIN_LOG", temp_.file(L"plugin.log").c_str());
    orvel::PicturePlugin& p = orvel::picturePlugin();
    std::wstring file = ovtest::TestProgramDir() + L"\\plugins\\OvBmpTest.dll";
    // wcsncpy fills the rest of the 512 characters with zeros, so nothing of a longer earlier name
    // stays behind.
    wcsncpy(p.fileName, file.c_str(), 512);
    p.present = orvel::LoadPicturePlugin(false, nullptr);
    ASSERT_TRUE(p.present);
  }
  std::string PluginLog() { return ReadFile(temp_.file(L"plugin.log")); }

  HMODULE resources_ = nullptr;
  // Destroyed with the fixture object, after TearDown has released the plug-in that logs into it.
  ovtest::TempDir temp_;
};

TEST_F(VersionDialogTest, FieldsListEveryLibraryAndCopyPutsTheFullTextOnTheClipboard) {
  UseScenario(L"lzh");
  // The two numbers become the four-part text expected below: 264 splits into 2 and 64, 3 into 0
  // and 3, giving 2.64.0.3.
  SetFakeVersion("UNLHA32", 264, 3);
  {
    // The inner block ends the catcher's life before the version dialog is opened.
    ovtest::MessageBoxCatcher boxes;
    ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
    EXPECT_TRUE(boxes.boxes.empty());
  }
  std::wstring copied, header;
  // Registered first because ShowVersionDialog returns only after the dialog has been answered; by
  // then the callback has filled header and copied.
  ovtest::AnswerNextDialog([&](HWND dialog) {
    EXPECT_EQ(ovtest::WindowText(dialog), L"About Orveling");
    header = ControlText(dialog, orvel::kVerHeaderField);
    EXPECT_NE(header.find(L"on Wine\r\n"), std::wstring::npos) << ovtest::Utf8(header);
    EXPECT_EQ(ValueOf(dialog, L"unlha32.dll"), L": 2.64.0.3 [2.65]");
    for (const wchar_t* absent : {L"unzip32.dll", L"7-zip32.dll", L"cab32.dll", L"tar32.dll", L"unrar32.dll",
                                  L"   unrar.dll", L"b2e32.dll"})
      EXPECT_EQ(ValueOf(dialog, absent), L": not installed.") << ovtest::Utf8(absent);
    // Values stand 10 pixels right of the widest name; the buttons mirror each other.
    RECT names = ControlRect(dialog, orvel::kVerNamesField), values = ControlRect(dialog, orvel::kVerValuesField);
    EXPECT_EQ(values.left, names.right + 10);
    RECT client, ok = ControlRect(dialog, IDOK), copy = ControlRect(dialog, orvel::kVerCopyButton);
    GetClientRect(dialog, &client);
    // Equal margins: with a client width of 300 and a copy button ending at 290, OK has to start
    // at 10.
    EXPECT_EQ(ok.left, client.right - copy.right);
    EXPECT_GT(client.right, values.right);
    copied = ovtest::CopiedByButton(dialog, orvel::kVerCopyButton);
  });
  EXPECT_EQ(orvel::ShowVersionDialog(nullptr), 1);
  std::wstring full;
  orvel::BuildVersionText(full, false, 0);
  EXPECT_EQ(copied, full);
  // rfind with position 0 tests for a prefix: the copied text must begin with exactly the header
  // shown.
  EXPECT_EQ(copied.rfind(header, 0), 0u);
  // The dialog keeps names and values in two fields; the copied text joins each pair on one line,
  // with the name padded up to the colon.
  EXPECT_NE(copied.find(L"\r\nunlha32.dll           : 2.64.0.3 [2.65]\r\n"), std::wstring::npos);
  EXPECT_NE(copied.find(L"\r\nunzip32.dll           : not installed.\r\n"), std::wstring::npos);
}

TEST_F(VersionDialogTest, PicturesOfBothFormsInEnglishAndJapanese) {
  UseScenario(L"lzh");
  ASSERT_NE(orvel::ProbeDrivers(orvel::kAllSlots), 0);
  UseTestPlugin();
  // Per language, the icon form's header place and window width: the
  // 64-pixel picture moves the fields and widens the window by 64 - 32.
  LONG iconHeaderLeft[2] = {}, iconWidth[2] = {};
  // The icon form has to come first: its measurements are the base the picture form is compared
  // with for the same language.
  for (bool picture : {false, true}) {
    for (bool japanese : {false, true}) {
      const std::wstring name = std::wstring(L"version_dialog_") + (picture ? L"picture" : L"icon") +
                                (japanese ? L"_J" : L"_E");
      SCOPED_TRACE(ovtest::Utf8(name));
      orvel::settings().languageMode = japanese ? 1 : 2;
      // Switches between the two forms while the plug-in itself stays loaded.
      orvel::picturePlugin().present = picture;
      ovtest::WindowPixels shot;
      RECT header{}, window{};
      ovtest::AnswerNextDialog([&](HWND dialog) {
        EXPECT_EQ(ovtest::WindowText(dialog), L"About Orveling");
        EXPECT_EQ(GetDlgItem(dialog, orvel::kVerIcon) != nullptr, !picture);
        header = ControlRect(dialog, orvel::kVerHeaderField);
        GetWindowRect(dialog, &window);
        // Carries out pending painting at once, so the pixels are taken from a drawn window.
        UpdateWindow(dialog);
        shot = ovtest::KeepWindowPixels(dialog, name);
      });
      EXPECT_EQ(orvel::ShowVersionDialog(nullptr), 1);
      // The width is still 0 if the callback never ran, and nothing measured would mean anything.
      ASSERT_GT(shot.width, 0);
      if (!picture) {
        iconHeaderLeft[japanese] = header.left;
        iconWidth[japanese] = window.right - window.left;
        continue;
      }
      EXPECT_EQ(header.left, iconHeaderLeft[japanese] + 32);
      EXPECT_EQ(window.right - window.left, iconWidth[japanese] + 32);
      // The plug-in's four quarters where BmpInit3 placed them; the fields make room for it.
      int x = 0, y = 0, w = 0, h = 0;
      const std::string log = PluginLog();
      // The log grows over both languages, so the last entry belongs to the dialog just closed.
      size_t at = log.rfind("BmpInit3 ");
      ASSERT_NE(at, std::string::npos) << log;
      ASSERT_EQ(std::sscanf(log.c_str() + at, "BmpInit3 %d %d %d %d", &x, &y, &w, &h), 4);
      EXPECT_EQ(x, 5);
      EXPECT_EQ(w, 64);
      EXPECT_EQ(h, 48);
      EXPECT_GE(header.left, x + w - 32);
      // The plug-in's position is relative to the client area, while the captured pixels include
      // the window frame; clientOrigin bridges the two.
      const int ox = shot.clientOrigin.x + x, oy = shot.clientOrigin.y + y;
      // A 64 by 48 picture has quarters of 32 by 24, with centres at 16 and 48 across and at 12
      // and 36 down. Sampling there stays clear of the edges.
      EXPECT_EQ(shot.at(ox + 16, oy + 12), RGB(255, 0, 0));
      EXPECT_EQ(shot.at(ox + 48, oy + 12), RGB(0, 255, 0));
      EXPECT_EQ(shot.at(ox + 16, oy + 36), RGB(0, 0, 255));
      EXPECT_EQ(shot.at(ox + 48, oy + 36), RGB(255, 255, 0));
    }
  }
}

// Companion lines stand after their slot's line: here the ZIP writer of
// unzip32.dll (OVZIP32, so no zip32j.dll lines) and the RAR slot's UNRAR.DLL.
TEST_F(VersionDialogTest, CompanionLinesFollowTheirSlot) {
  UseScenario(L"zipwriter");
  ASSERT_NE(orvel::ReprobeSlot(orvel::kSlotZip), 0);
  std::vector<std::string> lines;
  for (const orvel::VersionLine& line : orvel::GatherVersionFacts().lines)
    lines.push_back(Utf8Of(line.name) + " " + Utf8Of(orvel::VersionValueText(line)));
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  auto at = std::find(lines.begin(), lines.end(), "unzip32.dll 5.42.0.0");  // above 5.40: four numbers
  ASSERT_NE(at, lines.end()) << all;
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(at[1], "ovzip32.dll 1.20");
  // Only the name is compared, since this line just shows that the next slot follows the
  // companion.
  EXPECT_EQ(at[2].rfind("7-zip32.dll ", 0), 0u);
  auto rar = std::find(lines.begin(), lines.end(), "unrar32.dll skipped.");
  ASSERT_NE(rar, lines.end());
  ASSERT_LT(rar + 1, lines.end());
  EXPECT_EQ(rar[1], "   unrar.dll not installed.");
}

TEST_F(VersionDialogTest, FailureFormReportsTheMissingLibrariesAndCopiesTheReport) {
  orvel::settings().ignoreOvlzh32 = 1;  // OVLZH32 lies beside the test program
  {
    ovtest::MessageBoxCatcher boxes;
    // Zero means that no slot found a usable library, the condition the failure form reports.
    ASSERT_EQ(orvel::ProbeDrivers(orvel::kAllSlots), 0);
  }
  std::wstring copied;
  ovtest::AnswerNextDialog([&](HWND dialog) {
    EXPECT_EQ(ovtest::WindowText(dialog), L"Orvel Error Report");
    EXPECT_NE(ControlText(dialog, orvel::kVerHeaderField).find(L"Orvel requires Common\r\nArchiver DLLs\r\n\r\n"),
              std::wstring::npos);
    EXPECT_EQ(ValueOf(dialog, L"ovlzh32.dll"), L": denied.");  // its ignore setting is on
    copied = ovtest::CopiedByButton(dialog, orvel::kVerCopyButton);
    ovtest::KeepWindowPicture(dialog, L"version_dialog_failure_E");
  });
  EXPECT_EQ(orvel::ShowStartupFailureDialog(), 1);
  std::wstring report;
  // True selects the failure report; the About test passes false for the ordinary text.
  orvel::BuildVersionText(report, true, 0);
  EXPECT_EQ(copied, report);
}

TEST_F(VersionDialogTest, ALibraryWithoutTheSevenEntriesIsNoPlugin) {
  orvel::PicturePlugin& p = orvel::picturePlugin();
  // This file exists and is a library, so the refusal comes from its missing entries; the name
  // tried last covers a file that can't be found.
  std::wstring file = ovtest::FakeScenarioDir(L"lzh") + L"\\unlha32.dll";
  wcsncpy(p.fileName, file.c_str(), 512);
  EXPECT_FALSE(orvel::LoadPicturePlugin(false, nullptr));
  EXPECT_EQ(p.module, nullptr);
  // The module field being null would not show a library left in the process, so Windows is asked
  // as well. This test probes no drivers, which could load the same file.
  EXPECT_EQ(GetModuleHandleW(file.c_str()), nullptr);
  wcsncpy(p.fileName, L"OvBmpNowhere.dll", 512);
  EXPECT_FALSE(orvel::LoadPicturePlugin(false, nullptr));
}

TEST_F(VersionDialogTest, LoadingWithTheIconFlagGivesTheWindowClassThePluginsIcon) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  // A known stock icon to start from, so that a replacement can be told apart from it.
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = L"OvTestPluginIconWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  UseTestPlugin();
  // UseTestPlugin has already loaded the plug-in without the icon flag. The request makes the next
  // load a reload, which must also clear it.
  orvel::RequestPicturePluginReload();
  ASSERT_TRUE(orvel::LoadPicturePlugin(true, window));
  EXPECT_FALSE(orvel::picturePlugin().reloadRequested);
  const auto icon = GetClassLongPtrW(window, GCLP_HICON);
  EXPECT_NE(icon, 0u);
  EXPECT_NE(icon, reinterpret_cast<ULONG_PTR>(wc.hIcon));
  EXPECT_NE(PluginLog().find("BmpIcon"), std::string::npos);
  DestroyWindow(window);
  // A class can be unregistered only once its windows are gone, so the window is destroyed first.
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// --- The program itself.

struct RunningOrvel {
  PROCESS_INFORMATION pi{};
  HWND main = nullptr;
  // Started in its own folder: Wine searches the current directory for
  // libraries even after SetDllDirectoryW(L""), and the test's folder holds OVLZH32.
  bool Start(const std::wstring& exe) {
    std::wstring line = L"\"" + exe + L"\"";
    // The path must contain a backslash; without one, substr would return the whole file name as
    // the folder.
    const std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
    // constant.
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi) != 0;
  }
  DWORD Finish() {
    DWORD code = 999;
    // A program that hangs for 20 seconds is ended with code 99, which matches neither of the exit
    // codes the tests expect.
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Cleared so that the destructor doesn't close the same handles again.
    pi = {};
    return code;
  }
  // Reached with a live handle when a failed assertion leaves a test early; the program is then
  // ended without the usual wait.
  ~RunningOrvel() {
    if (pi.hProcess) {
      TerminateProcess(pi.hProcess, 99);
      Finish();
    }
  }
};

std::wstring EngineVersionText() {
  ovtest::EngineDll dll;
  auto version = dll.fn<WORD(WINAPI*)()>("OvLzhGetVersion");
  auto sub = dll.fn<WORD(WINAPI*)()>("OvLzhGetSubVersion");
  if (!version) return L"?";
  wchar_t text[64];
  const int s = sub ? sub() : 0;
  swprintf(text, 64, L"%d.%02d.%d.%d", version() / 100, version() % 100, s / 100, s % 100);
  return text;
}

TEST(OrvelVersionDialog, Command302ShowsOvlzh32AndCopyPutsTheSameTextOnTheClipboard) {
  RunningOrvel orvel;
  ASSERT_TRUE(orvel.Start(ovtest::TestProgramDir() + L"\\orvel.exe"));
  HWND main = ovtest::WaitForWindow(orvel.pi.dwProcessId, L"Orvel - No File", 20000);
  ASSERT_NE(main, nullptr);
  // Posted, because a sent command would not return until the dialog it opens had been closed.
  PostMessageW(main, WM_COMMAND, orvel::kCommandVersionInfo, 0);
  HWND dialog = ovtest::WaitForWindow(orvel.pi.dwProcessId, L"About Orveling", 20000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ovtest::WindowClass(dialog), L"#32770");
  const std::wstring header = ControlText(dialog, orvel::kVerHeaderField);
  EXPECT_EQ(header.rfind(L"Orveling Ver 1.00.0.0\r\n\r\n", 0), 0u) << ovtest::Utf8(header);
  EXPECT_NE(header.find(L" on Wine\r\n"), std::wstring::npos);
  EXPECT_EQ(ValueOf(dialog, L"ovlzh32.dll"), L": " + EngineVersionText());
  const auto names = Lines(ControlText(dialog, orvel::kVerNamesField));
  const auto values = Lines(ControlText(dialog, orvel::kVerValuesField));
  // Must hold before the loop below uses one index for both lists.
  ASSERT_EQ(names.size(), values.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == L"ovlzh32.dll") continue;
    EXPECT_TRUE(values[i] == L": not installed." || values[i] == L": skipped.")
        << ovtest::Utf8(names[i]) << ovtest::Utf8(values[i]);
  }
  const std::wstring copied = ovtest::CopiedByButton(dialog, orvel::kVerCopyButton);
  EXPECT_EQ(copied.rfind(header, 0), 0u);
  EXPECT_NE(copied.find(L"\r\novlzh32.dll           : " + EngineVersionText() + L"\r\n"), std::wstring::npos)
      << ovtest::Utf8(copied);
  EXPECT_NE(copied.find(L"\r\nunzip32.dll           : not installed.\r\n"), std::wstring::npos)
      << ovtest::Utf8(copied);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(orvel.Finish(), 0u);
}

TEST(OrvelVersionDialog, NoUsableLibraryShowsTheReportAndExitsWithOne) {
  ovtest::TempDir alone;
  ASSERT_TRUE(CopyFileW((ovtest::TestProgramDir() + L"\\orvel.exe").c_str(), alone.file(L"orvel.exe").c_str(), FALSE));
  RunningOrvel orvel;
  ASSERT_TRUE(orvel.Start(alone.file(L"orvel.exe")));
  HWND dialog = ovtest::WaitForWindow(orvel.pi.dwProcessId, L"Orvel Error Report", 20000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ovtest::WindowClass(dialog), L"#32770");
  const std::wstring header = ControlText(dialog, orvel::kVerHeaderField);
  EXPECT_NE(header.find(L"\r\n\r\nOrvel requires Common\r\nArchiver DLLs\r\n\r\nWindows "), std::wstring::npos)
      << ovtest::Utf8(header);
  EXPECT_EQ(ValueOf(dialog, L"ovlzh32.dll"), L": not installed.");
  EXPECT_NE(GetDlgItem(dialog, orvel::kVerIcon), nullptr);
  const std::wstring copied = ovtest::CopiedByButton(dialog, orvel::kVerCopyButton);
  EXPECT_NE(copied.find(L"Orvel requires Common\r\nArchiver DLLs\r\n"), std::wstring::npos);
  EXPECT_NE(copied.find(L"\r\novlzh32.dll           : not installed.\r\n"), std::wstring::npos);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(orvel.Finish(), 1u);
}

// The log with each run of paint and timer calls folded into one "draw".
std::vector<std::string> FoldedLog(const std::string& log) {
  // How often a window is painted depends on timing, so BmpPaint, BmpTimer, BmpPaint in a row
  // become a single "draw". A draw after any other line is kept. The numbers after BmpInit3 are
  // dropped, as the picture test checks them.
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("BmpPaint", 0) == 0 || line.rfind("BmpTimer", 0) == 0) line = "draw";
    if (line.rfind("BmpInit3 ", 0) == 0) line = "BmpInit3";
    if (!(line == "draw" && !lines.empty() && lines.back() == "draw")) lines.push_back(line);
  }
  return lines;
}

int TimerCalls(const std::string& text) {
  int n = 0;
  for (size_t at = text.find("BmpTimer"); at != std::string::npos; at = text.find("BmpTimer", at + 1)) ++n;
  return n;
}

TEST(OrvelPicturePlugin, IsCalledInItsOrderOverARun) {
  ovtest::TempDir dir;
  const std::wstring bin = ovtest::TestProgramDir();
  ASSERT_TRUE(CopyFileW((bin + L"\\orvel.exe").c_str(), dir.file(L"orvel.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((bin + L"\\ovlzh32.dll").c_str(), dir.file(L"ovlzh32.dll").c_str(), FALSE));
  // Two plug-ins: the one the folder search reports first is used, the other never.
  for (const wchar_t* name : {L"OvBmpA.dll", L"OvBmpB.dll"})
    ASSERT_TRUE(CopyFileW((bin + L"\\plugins\\OvBmpTest.dll").c_str(), dir.file(name).c_str(), FALSE));
  WIN32_FIND_DATAW found;
  // The order of a folder search belongs to the file system, so the expected name is taken from
  // the same search and not assumed to be OvBmpA.dll.
  HANDLE search = FindFirstFileW(dir.file(L"OvBmp*.dll").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const std::string attach = "attach " + ovtest::Utf8(found.cFileName);
  const std::wstring log = dir.file(L"plugin.log");
  SetEnvironmentVariableW(L"OV_PICTURE_PLUGIN_LOG", log.c_str());
  RunningOrvel orvel;
  ASSERT_TRUE(orvel.Start(dir.file(L"orvel.exe")));
  // The child received its own copy of the environment when it was created, so removing the
  // variable here affects only this process.
  SetEnvironmentVariableW(L"OV_PICTURE_PLUGIN_LOG", nullptr);
  HWND main = ovtest::WaitForWindow(orvel.pi.dwProcessId, L"Orvel - No File", 20000);
  ASSERT_NE(main, nullptr);
  // Sent, so the program has handled the colour change before the first dialog is requested and
  // the log order is fixed.
  SendMessageW(main, WM_SYSCOLORCHANGE, 0, 0);
  auto showAndClose = [&] {
    PostMessageW(main, WM_COMMAND, orvel::kCommandVersionInfo, 0);
    HWND dialog = ovtest::WaitForWindow(orvel.pi.dwProcessId, L"About Orveling", 20000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, orvel::kVerIcon), nullptr);  // the picture form
    // The plug-in's timer has run out (three ticks) before the dialog closes.
    for (int i = 0; i < 250; ++i) {
      const std::string text = ReadFile(log);
      // Only ticks since the latest BmpInit2 count; otherwise the first dialog's three would
      // satisfy the wait for the second. The loop gives up after 250 rounds of 20 ms, and the
      // total checked below then falls short.
      const size_t opened = text.rfind("BmpInit2");
      if (opened != std::string::npos && TimerCalls(text.substr(opened)) >= 3) break;
      Sleep(20);
    }
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  };
  showAndClose();
  // Posted ahead of the next version command to the same window, so it is handled first.
  PostMessageW(main, WM_COMMAND, orvel::kCommandReloadPicturePlugin, 0);
  showAndClose();

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(orvel.Finish(), 0u);
  // Two dialogs of three ticks each. The folded log can't show a timer that runs on, so the count
  // is checked here.
  EXPECT_EQ(TimerCalls(ReadFile(log)), 6);
  // The detach and attach in the middle come from the reload between the two dialogs. A single
  // attach name throughout also shows that the second plug-in was never loaded. The closing detach
  // is in the log because Finish has waited for the program to end.
  const std::vector<std::string> expected = {
      attach, "BmpIcon",
      "BmpEnd 0 0", "BmpInit 0 0",
      "BmpInit dialog 272", "BmpInit2 dialog 272", "BmpInit3", "draw", "BmpEnd dialog 273",
      "detach", attach, "BmpIcon", "BmpEnd dialog 0",
      "BmpInit dialog 272", "BmpInit2 dialog 272", "BmpInit3", "draw", "BmpEnd dialog 273",
      "detach"};
  EXPECT_EQ(FoldedLog(ReadFile(log)), expected) << ReadFile(log);
}

}  // namespace
