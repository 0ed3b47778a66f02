// Helpers of the tests of the assembled main window: the member paths the
// list shows, a file-drop block, and the undoing of what a test leaves
// behind (the operations plugged in, the archive listed, the window and its
// quit message, the member chain, the recent archives).
#pragma once
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/ops/run_operation.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"
#include "tests/frontend/window/main_window_fixture.h"

namespace ovtest {

// The member path of every list line, in list order.
inline std::vector<std::wstring> ListNames() {
  std::vector<std::wstring> names;
  HWND box = orvel::ListBox();
  LRESULT n = SendMessageW(box, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    std::wstring line(static_cast<size_t>(SendMessageW(box, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    line.resize(static_cast<size_t>(SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
    names.push_back(line.size() > 80 ? line.substr(80) : L"");
  }
  return names;
}

// A file-drop block as the shell makes it, for one file.
inline HDROP DropBlock(const std::wstring& path) {
  size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  return static_cast<HDROP>(block);
}

inline void TearDownMainWindow(HWND main) {
  UnplugArchiveCommands();
  CloseMainWindowAndList(main);
  orvel::recentLists().archives = {};
}

}  // namespace ovtest
