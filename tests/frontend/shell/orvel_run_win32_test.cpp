// orvel.exe as a user starts it: on an archive (and viewing its member), on a
// file that is no archive, a second start handing over to the first, and
// without any archiver library. These runs use the prefix's stored settings and look for running
// copies, so CTest runs them alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <string>
#include <vector>

#include "frontend/window/member_lzh_fixture.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

constexpr wchar_t kOrvelKey[] = L"Software\\vandry\\Orvel";

// The settings orvel.exe reads: the prefix's own HKEY_CURRENT_USER, not the
// test's redirected one.
class RealUserHive {
 public:
  RealUserHive() { RegOverridePredefKey(HKEY_CURRENT_USER, nullptr); }
  ~RealUserHive() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kOrvelKey);
    ovtest::IsolateCurrentUserHive();
  }
  void SetDword(const wchar_t* name, DWORD value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kOrvelKey) + L"\\Settings").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  void SetString(const wchar_t* name, const std::wstring& value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kOrvelKey) + L"\\Settings").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  std::wstring String(const wchar_t* name) {
    wchar_t value[1024] = L"";
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, (std::wstring(kOrvelKey) + L"\\Settings").c_str(), name, RRF_RT_REG_SZ, nullptr,
                 value, &size);
    return value;
  }
};

struct Program {
  PROCESS_INFORMATION pi{};
  bool Start(const std::wstring& args, const std::wstring& exe = L"orvel.exe", const wchar_t* folder = nullptr) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring line = L"\"" + exe + L"\" " + args;
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &si, &pi) != 0;
  }
  // Exit code after the process ended, or -1 on time-out.
  long Wait(DWORD ms = 20000) {
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) {
      if (HWND w = ovtest::WaitForWindow(pi.dwProcessId, L"", 100)) {
        std::wstring all = ovtest::WindowClass(w) + L"|" + ovtest::WindowText(w);
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all += L"|" + ovtest::WindowText(c);
        ADD_FAILURE() << "still showing: " << ovtest::Utf8(all);
      }
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<long>(code);
  }
  ~Program() {
    if (!pi.hProcess) return;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
};

// The main window of a process by its class, waiting until its title is wanted.
HWND WaitForTitle(DWORD pid, const std::wstring& title, DWORD ms = 20000) {
  HWND w = ovtest::WaitForWindow(pid, title, ms);
  if (w) {
    EXPECT_EQ(ovtest::WindowClass(w), L"OrvelWind");
  }
  return w;
}

// A message box of that process: its text, answered with the given button;
// where it stood comes back in *where.
std::wstring AnswerBox(DWORD pid, int button, DWORD ms = 20000, RECT* where = nullptr) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    HWND box = ovtest::WaitForWindow(pid, L"", 200);
    if (box && ovtest::WindowClass(box) == L"#32770") {
      std::wstring text;
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (ovtest::WindowClass(c) == L"Static" && ovtest::WindowText(c).size() > text.size()) text = ovtest::WindowText(c);
      if (where) GetWindowRect(box, where);
      PostMessageW(box, WM_COMMAND, button, 0);
      return ovtest::WindowText(box) + L"|" + text;
    }
  }
  return L"(no box)";
}

LRESULT ListCount(HWND main) {
  HWND list = GetDlgItem(GetDlgItem(main, 510), 512);
  return list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : -1;
}

std::string Members(int n) {
  std::string arc;
  for (int i = 0; i < n; ++i) arc += ovtest::StoredLevel0Member("m" + std::to_string(i) + ".txt", 1, "x");
  return arc + '\0';
}

std::wstring FolderTitle(const ovtest::TempDir& dir) {
  std::wstring f = dir.path() + L"\\";
  for (wchar_t& c : f)
    if (c == L'\\') c = L'/';
  return f;
}

TEST(OrvelRun, ListsTheArchiveNamedOnTheCommandLine) {
  RealUserHive hive;
  ovtest::TempDir dir;
  dir.write(L"a.lzh", Members(7));
  Program p;
  ASSERT_TRUE(p.Start(L"\"" + dir.file(L"a.lzh") + L"\""));
  HWND main = WaitForTitle(p.pi.dwProcessId, L"Orvel - a.lzh on " + FolderTitle(dir) + L" [LZH]");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ListCount(main), 7);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.Wait(), 0);
}

TEST(OrvelRun, ViewShowsTheSelectedMemberInFileView) {
  RealUserHive hive;
  ovtest::TempDir dir;
  const std::string text = "Hello from the archive\r\nsecond line\r\n";
  dir.write(L"a.lzh", ovtest::StoredLevel0Member("readme.txt", static_cast<uint32_t>(text.size()), text) + '\0');
  Program p;
  ASSERT_TRUE(p.Start(L"\"" + dir.file(L"a.lzh") + L"\""));
  HWND main = WaitForTitle(p.pi.dwProcessId, L"Orvel - a.lzh on " + FolderTitle(dir) + L" [LZH]");
  ASSERT_NE(main, nullptr);
  HWND list = GetDlgItem(GetDlgItem(main, 510), 512);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
  SendMessageW(list, LB_SETSEL, TRUE, 0);
  PostMessageW(main, WM_COMMAND, 206, 0);  // "&View"
  HWND view = ovtest::WaitForWindow(p.pi.dwProcessId, L"File view", 20000);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(ovtest::WaitUntilIdle(view));  // the title comes before the text
  // GetWindowText would not ask another process's edit control for its text.
  wchar_t shown[256] = L"";
  SendMessageW(GetDlgItem(view, 101), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(shown));
  EXPECT_STREQ(shown, L"Hello from the archive\r\nsecond line\r\n");
  PostMessageW(view, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(ovtest::WaitUntilGone(view));
  // The list is read again after the view, with the window disabled; a close
  // that came meanwhile would be refused. Closed once it is settled.
  for (int settled = 0, polls = 0; settled < 3 && polls < 200; ++polls) {
    Sleep(100);
    settled = IsWindowEnabled(main) && ListCount(main) == 1 && ovtest::WaitUntilIdle(main) ? settled + 1 : 0;
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.Wait(), 0);
}

TEST(OrvelRun, AsksToAddAFileThatIsNoArchive) {
  ovtest::TempDir dir;
  dir.write(L"notes.txt", "plain text");
  for (int japanese = 0; japanese < 2; ++japanese) {
    SCOPED_TRACE(japanese);
    RealUserHive hive;
    if (japanese) hive.SetDword(L"LanguageMode", 1);
    Program p;
    ASSERT_TRUE(p.Start(L"\"" + dir.file(L"notes.txt") + L"\""));
    RECT boxRect{};
    std::wstring box = AnswerBox(p.pi.dwProcessId, IDNO, 20000, &boxRect);
    if (japanese)
      EXPECT_EQ(box, L"Orvel \u8ffd\u52a0\u306e\u78ba\u8a8d|\"notes.txt\" \u306f\u66f8\u5eab\u3067\u306f\u3042\u308a\u307e"
                     L"\u305b\u3093\u3002\r\n\u3053\u306e\u30d5\u30a1\u30a4\u30eb\u3092\u66f8\u5eab\u306b\u8ffd\u52a0"
                     L"\u3057\u307e\u3059\u304b\uff1f");
    else
      EXPECT_EQ(box, L"Orvel Adding comfirmation|\"notes.txt\" is not archives.\r\nadd the file?");
    HWND main = WaitForTitle(p.pi.dwProcessId, L"Orvel - No File");
    ASSERT_NE(main, nullptr);
    // Every box is centred over the main window (kept inside the work area).
    RECT mainRect;
    GetWindowRect(main, &mainRect);
    EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (mainRect.left + mainRect.right) / 2, 2);
    EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, (mainRect.top + mainRect.bottom) / 2, 2);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.Wait(), 0);
  }
}

TEST(OrvelRun, SecondStartHandsItsArchiveToTheRunningCopy) {
  RealUserHive hive;
  hive.SetDword(L"InstanceMode", 0);
  ovtest::TempDir dir;
  dir.write(L"a.lzh", Members(2));
  dir.write(L"b.lzh", Members(5));
  Program first;
  ASSERT_TRUE(first.Start(L"\"" + dir.file(L"a.lzh") + L"\""));
  HWND main = WaitForTitle(first.pi.dwProcessId, L"Orvel - a.lzh on " + FolderTitle(dir) + L" [LZH]");
  ASSERT_NE(main, nullptr);
  Program second;
  ASSERT_TRUE(second.Start(L"\"" + dir.file(L"b.lzh") + L"\""));
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_NE(WaitForTitle(first.pi.dwProcessId, L"Orvel - b.lzh on " + FolderTitle(dir) + L" [LZH]"), nullptr);
  EXPECT_EQ(ListCount(main), 5);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0);
}

// What another program does to have the running copy open an archive: the
// path in the shared block "OrvelmemFile", then the message "ORVELFILEOPEN".
TEST(OrvelRun, AnotherProgramHandsAnArchiveOverByTheSharedBlock) {
  RealUserHive hive;
  ovtest::TempDir dir;
  dir.write(L"c.lzh", Members(3));
  Program running;
  ASSERT_TRUE(running.Start(L""));
  HWND main = WaitForTitle(running.pi.dwProcessId, L"Orvel - No File");
  ASSERT_NE(main, nullptr);
  HANDLE block = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, L"OrvelmemFile");
  ASSERT_NE(block, nullptr);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  auto* text = static_cast<wchar_t*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 1024));
  ASSERT_NE(text, nullptr);
  wcscpy(text, dir.file(L"c.lzh").c_str());
  DWORD_PTR ignored = 0;
  EXPECT_NE(SendMessageTimeoutW(main, RegisterWindowMessageW(L"ORVELFILEOPEN"), 0, 0, SMTO_NORMAL, 20000, &ignored), 0);
  UnmapViewOfFile(text);
  CloseHandle(block);
  EXPECT_NE(WaitForTitle(running.pi.dwProcessId, L"Orvel - c.lzh on " + FolderTitle(dir) + L" [LZH]"), nullptr);
  EXPECT_EQ(ListCount(main), 3);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(running.Wait(), 0);
}

// "Left" of the main window as stored for some work-area size, or -1.
long StoredLeft() {
  HKEY window;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kOrvelKey) + L"\\Window").c_str(), 0, KEY_READ, &window) != 0)
    return -1;
  long left = -1;
  wchar_t sub[64];
  for (DWORD i = 0; left < 0; ++i) {
    DWORD len = 64;
    if (RegEnumKeyExW(window, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(window, sub, L"Left", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS) left = value;
  }
  RegCloseKey(window);
  return left;
}

TEST(OrvelRun, TheLastCopyToCloseStoresTheSettings) {
  RealUserHive hive;
  Program first, second;
  ASSERT_TRUE(first.Start(L""));
  HWND a = WaitForTitle(first.pi.dwProcessId, L"Orvel - No File");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(second.Start(L""));
  HWND b = WaitForTitle(second.pi.dwProcessId, L"Orvel - No File");
  ASSERT_NE(b, nullptr);
  SetWindowPos(a, nullptr, 222, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(b, nullptr, 333, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PostMessageW(a, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(StoredLeft(), -1);
  PostMessageW(b, WM_CLOSE, 0, 0);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(StoredLeft(), 333);
}

// A stored value of the "Settings" section, or -1.
long StoredSetting(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, (std::wstring(kOrvelKey) + L"\\Settings").c_str(), name, RRF_RT_REG_DWORD, nullptr,
                   &value, &size) != ERROR_SUCCESS)
    return -1;
  return static_cast<long>(value);
}

bool WaitUntilHidden(HWND w, DWORD ms = 10000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(10))
    if (!IsWindowVisible(w)) return true;
  return false;
}

TEST(OrvelRun, HidingTheStatusBarIsStoredAtTheEnd) {
  RealUserHive hive;
  ovtest::TempDir dir;
  dir.write(L"a.lzh", Members(3));
  Program p;
  ASSERT_TRUE(p.Start(L"\"" + dir.file(L"a.lzh") + L"\""));
  HWND main = WaitForTitle(p.pi.dwProcessId, L"Orvel - a.lzh on " + FolderTitle(dir) + L" [LZH]");
  ASSERT_NE(main, nullptr);
  HWND status = GetDlgItem(main, 520);
  ASSERT_TRUE(IsWindowVisible(status));
  PostMessageW(main, WM_COMMAND, 385, 0);
  ASSERT_TRUE(WaitUntilHidden(status));
  // The list then reaches the bottom of the client area (laid out after the bar is hidden).
  RECT client{}, list{};
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10)) {
    GetClientRect(main, &client);
    GetWindowRect(GetDlgItem(main, 510), &list);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&list), 2);
    if (list.bottom == client.bottom) break;
  }
  EXPECT_EQ(list.bottom, client.bottom);
  EXPECT_EQ(StoredSetting(L"ViewStatusbar"), -1);  // not before the end of the run
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(StoredSetting(L"ViewStatusbar"), 0);
}

// The members lhasa must find in the archive kept for it, beside the tree they hold.
void KeepForLhasa(const std::wstring& archive, const ovtest::TempDir& dir, const std::vector<std::wstring>& files) {
  const char* keep = std::getenv("OV_DIRECT_DIR");
  if (!keep) return;
  std::wstring out(keep, keep + strlen(keep));
  CreateDirectoryW(out.c_str(), nullptr);
  CopyFileW(archive.c_str(), (out + L"\\saved.lzh").c_str(), FALSE);
  CreateDirectoryW((out + L"\\expected").c_str(), nullptr);
  for (const std::wstring& f : files) CopyFileW(dir.file(f).c_str(), (out + L"\\expected\\" + f).c_str(), FALSE);
}

// The one file of a folder whose name starts so (the stored extension case may differ).
std::wstring FindArchive(const ovtest::TempDir& dir, const std::wstring& stem) {
  WIN32_FIND_DATAW f;
  HANDLE h = FindFirstFileW(dir.file(stem + L".*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return L"";
  FindClose(h);
  return dir.file(f.cFileName);
}

TEST(OrvelRun, DirectAndAddingRunsOfTheCommandLineEndByThemselves) {
  RealUserHive hive;
  // With -n nobody answers a question, "&Overwrite message" (on by default) or not.
  ovtest::TempDir dir;
  dir.write(L"one.txt", "the first file\r\n");
  dir.write(L"two.bin", std::string("\x00\x01\x02second", 9));

  // -!u -n -fnew.lzh -kl file1 file2: a new LZH archive with both files.
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-!u -n -fnew.lzh -kl one.txt two.bin", L"orvel.exe", dir.path().c_str()));
    EXPECT_EQ(p.Wait(), 0);
  }
  const std::wstring created = FindArchive(dir, L"new");
  ASSERT_FALSE(created.empty());
  KeepForLhasa(created, dir, {L"one.txt", L"two.bin"});

  // -e -n archive dest\: every member with its folders.
  std::string folders = ovtest::StoredLevel0Member("top.txt", 3, "top") +
                        ovtest::StoredLevel0Member("tree\\a.txt", 5, "aaaaa") +
                        ovtest::StoredLevel0Member("tree\\sub\\b.txt", 2, "bb") + '\0';
  dir.write(L"f.lzh", folders);
  // A missing destination is made.
  for (const wchar_t* d : {L"out", L"flat", L"back"}) CreateDirectoryW(dir.file(d).c_str(), nullptr);
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-e -n \"" + dir.file(L"f.lzh") + L"\" \"" + dir.path() + L"\\out\\\""));
    EXPECT_EQ(p.Wait(), 0);
  }
  EXPECT_EQ(dir.read(L"out\\top.txt"), "top");
  EXPECT_EQ(dir.read(L"out\\tree\\a.txt"), "aaaaa");
  EXPECT_EQ(dir.read(L"out\\tree\\sub\\b.txt"), "bb");
  // Again over an older copy: replaced without a question holding the run.
  dir.write(L"out\\top.txt", "old");
  {
    HANDLE f = CreateFileW(dir.file(L"out\\top.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    const FILETIME longAgo{0, 0x01A00000};  // 1972
    SetFileTime(f, nullptr, nullptr, &longAgo);
    CloseHandle(f);
    Program p;
    ASSERT_TRUE(p.Start(L"-e -n \"" + dir.file(L"f.lzh") + L"\" \"" + dir.path() + L"\\out\\\""));
    EXPECT_EQ(p.Wait(), 0);
  }
  EXPECT_EQ(dir.read(L"out\\top.txt"), "top");
  // -x- for this run only: no folders, each member under its own name.
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-e -n -x- \"" + dir.file(L"f.lzh") + L"\" \"" + dir.path() + L"\\flat\\\""));
    EXPECT_EQ(p.Wait(), 0);
  }
  EXPECT_EQ(dir.read(L"flat\\b.txt"), "bb");
  EXPECT_FALSE(dir.exists(L"flat\\tree"));

  // -!d -n archive name: that member only; the others extract as before.
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-!d -n \"" + dir.file(L"f.lzh") + L"\" tree\\a.txt"));
    EXPECT_EQ(p.Wait(), 0);
  }
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-e -n \"" + dir.file(L"f.lzh") + L"\" \"" + dir.path() + L"\\after\\\""));
    EXPECT_EQ(p.Wait(), 0);
  }
  EXPECT_FALSE(dir.exists(L"after\\tree\\a.txt"));
  EXPECT_EQ(dir.read(L"after\\top.txt"), "top");
  EXPECT_EQ(dir.read(L"after\\tree\\sub\\b.txt"), "bb");

  // The new archive extracts to the files it was made from.
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-e -n \"" + created + L"\" \"" + dir.path() + L"\\back\\\""));
    EXPECT_EQ(p.Wait(), 0);
  }
  EXPECT_EQ(dir.read(L"back\\one.txt"), dir.read(L"one.txt"));
  EXPECT_EQ(dir.read(L"back\\two.bin"), dir.read(L"two.bin"));

  // A direct run on an archive that is not there ends by itself, having made
  // nothing, and says so in its exit code.
  {
    Program p;
    ASSERT_TRUE(p.Start(L"-e -n \"" + dir.file(L"missing.lzh") + L"\" \"" + dir.path() + L"\\none\\\""));
    EXPECT_EQ(p.Wait(), 1);
  }
  EXPECT_FALSE(dir.exists(L"none"));
}

// -e archive dest\ with dialogs: the run ends with the extracting report
// holding the library's log, and ends by itself once it is closed.
TEST(OrvelRun, DirectExtractionWithDialogsEndsWithTheReport) {
  RealUserHive hive;
  ovtest::TempDir dir;
  dir.write(L"r.lzh", ovtest::StoredLevel0Member("note.txt", 4, "note") + '\0');
  CreateDirectoryW(dir.file(L"dest").c_str(), nullptr);
  Program p;
  ASSERT_TRUE(p.Start(L"-e \"" + dir.file(L"r.lzh") + L"\" \"" + dir.path() + L"\\dest\\\""));
  HWND report = ovtest::WaitForWindow(p.pi.dwProcessId, L"Extracting report", 20000);
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(ovtest::WaitUntilIdle(report));
  // Another process's edit control answers WM_GETTEXT, not GetWindowText.
  std::vector<wchar_t> shown(8192, L'\0');
  SendMessageW(GetDlgItem(report, 101), WM_GETTEXT, shown.size(), reinterpret_cast<LPARAM>(shown.data()));
  const std::wstring log(shown.data());
  EXPECT_NE(log.find(L"note.txt"), std::wstring::npos) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"dest\\note.txt"), "note");
  PostMessageW(report, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(p.Wait(), 0);
}

TEST(OrvelRun, TheRunsOwnWorkDirectoryIsGoneAfterItAndNeverStored) {
  RealUserHive hive;
  ovtest::TempDir dir;
  CreateDirectoryW(dir.file(L"work").c_str(), nullptr);
  hive.SetString(L"WorkDir", dir.file(L"work"));
  dir.write(L"a.lzh", Members(1));
  Program p;
  ASSERT_TRUE(p.Start(L"\"" + dir.file(L"a.lzh") + L"\""));
  HWND main = WaitForTitle(p.pi.dwProcessId, L"Orvel - a.lzh on " + FolderTitle(dir) + L" [LZH]");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(dir.exists(L"work\\ORVL000_"));
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_FALSE(dir.exists(L"work\\ORVL000_"));
  EXPECT_EQ(hive.String(L"WorkDir"), dir.file(L"work"));
}

TEST(OrvelRun, EndsWithOneWithoutAnyArchiverLibrary) {
  RealUserHive hive;
  ovtest::TempDir dir;
  ASSERT_TRUE(CopyFileW((ovtest::PictureDir() + L"\\..\\orvel.exe").c_str(), dir.file(L"orvel.exe").c_str(), FALSE));
  Program p;
  // Started in its own folder: the test folder would offer the libraries.
  ASSERT_TRUE(p.Start(L"", dir.file(L"orvel.exe"), dir.path().c_str()));
  // The version information in its failure form names what is missing.
  HWND form = nullptr;
  for (DWORD start = GetTickCount(); !form && GetTickCount() - start < 20000;) {
    HWND w = ovtest::WaitForWindow(p.pi.dwProcessId, L"", 200);
    if (w && ovtest::WindowClass(w) == L"#32770") form = w;
  }
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(ovtest::WindowText(form), L"Orvel Error Report");
  std::wstring header = ovtest::WindowText(GetDlgItem(form, 101));
  EXPECT_NE(header.find(L"Orvel requires Common\r\nArchiver DLLs"), std::wstring::npos) << ovtest::Utf8(header);
  PostMessageW(form, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(p.Wait(), 1);
}

}  // namespace
