#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "support/gui.h"

namespace {

using Children = std::map<int, std::pair<std::wstring, int>>;

BOOL CALLBACK NoteChild(HWND child, LPARAM out) {
  HWND parent = GetParent(child);
  // A top-level window's id is its menu: the main window counts as 0.
  int parentId = GetWindowLongW(parent, GWL_STYLE) & WS_CHILD ? GetDlgCtrlID(parent) : 0;
  (*reinterpret_cast<Children*>(out))[GetDlgCtrlID(child)] = {ovtest::WindowClass(child), parentId};
  return TRUE;
}

// Every descendant of the window by control id: its class and its parent's id.
Children ChildrenById(HWND main) {
  Children found;
  EnumChildWindows(main, NoteChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(OrvelStartup, ShowsNoFileWindowAndExitsCleanlyOnClose) {
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(ovtest::StartProgram(L"orvel.exe", &pi));
  HWND main = ovtest::WaitForWindow(pi.dwProcessId, L"Orvel - No File", 20000);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ovtest::WindowClass(main), L"OrvelWind");
  EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // The children with the common controls, as a calling program finds them
  // by id; the toolbar sits in the rebar and the progress bar in the status bar.
  ASSERT_TRUE(ovtest::WaitUntilIdle(main));
  const auto children = ChildrenById(main);
  const struct {
    int id;
    const wchar_t* cls;
    int parent;  // 0: the main window
  } expected[] = {
      {502, L"ReBarWindow32", 0},     {500, L"ToolbarWindow32", 502},  {600, L"OvButton", 0},
      {510, L"OvListMainWind", 0},    {511, L"SysHeader32", 510},      {512, L"ListBox", 510},
      {520, L"msctls_statusbar32", 0}, {521, L"msctls_progress32", 520},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    auto it = children.find(e.id);
    ASSERT_NE(it, children.end());
    EXPECT_EQ(it->second.first, e.cls);
    EXPECT_EQ(it->second.second, e.parent);
  }
  EXPECT_NE(GetMenu(main), nullptr);

  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
