// The list main window in its first form: a header with the six column
// titles and a list box of the member lines in a fixed-pitch font, so the
// fixed columns line up. Keys reach the paging of the member list first;
// header clicks go to its sort.
#include <windows.h>

#include <commctrl.h>

#include "frontend/shell/interface_texts.h"
#include "frontend/window/list_window.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"

namespace orvel {
namespace {

constexpr wchar_t kListWindowClass[] = L"OvListMainWind";

struct ListWindowState {
  HWND window = nullptr;
  HWND header = nullptr;
  HWND box = nullptr;
  HFONT font = nullptr;
  WNDPROC boxProc = nullptr;
};

ListWindowState& S() {
  static ListWindowState s;
  return s;
}

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MyListBoxWindProc(HWND box, UINT message,
                                                                                      WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    int caret = static_cast<int>(SendMessageW(box, LB_GETCARETINDEX, 0, 0));
    if (ListPageKey(static_cast<UINT>(wParam), GetKeyState(VK_CONTROL) < 0, caret)) return 0;
  }
  return CallWindowProcW(S().boxProc, box, message, wParam, lParam);
}

void InsertColumns(HWND header) {
  static const int widths[kColumnTitleCount] = {160, 90, 130, 50, 70, 200};
  for (int i = 0; i < static_cast<int>(kColumnTitleCount); ++i) {
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = widths[i];
    item.pszText = const_cast<wchar_t*>(texts().columnTitles[i]);
    item.fmt = HDF_STRING | HDF_LEFT;
    SendMessageW(header, HDM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

LRESULT OnCreate(HWND window) {
  ListWindowState& s = S();
  s.window = window;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  s.font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  s.header = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 0, 0, window,
                             reinterpret_cast<HMENU>(kHeaderId), instance, nullptr);
  if (s.header) {
    SendMessageW(s.header, WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);
    InsertColumns(s.header);
  }
  s.box = CreateWindowExW(0, L"LISTBOX", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
                              LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                          0, 0, 0, 0, window, reinterpret_cast<HMENU>(kListBoxId), instance, nullptr);
  if (!s.box) return -1;
  SendMessageW(s.box, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  SendMessageW(s.box, LB_SETHORIZONTALEXTENT, 2000, 0);
  s.boxProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(s.box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MyListBoxWindProc)));
  return 0;
}

LRESULT OnSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  int headerHeight = 0;
  if (S().header) {
    WINDOWPOS pos{};
    HDLAYOUT layout{&client, &pos};
    RECT area = client;
    layout.prc = &area;
    SendMessageW(S().header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    MoveWindow(S().header, pos.x, pos.y, pos.cx, pos.cy, TRUE);
    headerHeight = pos.cy;
  }
  if (S().box) MoveWindow(S().box, 0, headerHeight, client.right, std::max<LONG>(client.bottom - headerHeight, 0), TRUE);
  return 0;
}

LRESULT OnNotify(const NMHDR* hdr) {
  if (hdr->idFrom == kHeaderId && (hdr->code == HDN_ITEMCLICKW || hdr->code == HDN_ITEMCLICKA))
    HeaderSortClick(reinterpret_cast<const NMHEADERW*>(hdr)->iItem + 1);
  return 0;
}

LRESULT OnCommand(WPARAM wParam) {
  if (LOWORD(wParam) == kListBoxId && HIWORD(wParam) == LBN_SELCHANGE) UpdateSelectionTotals();
  return 0;
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK ListMainWindProc(HWND window, UINT message,
                                                                                     WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_SIZE:
      return OnSize(window);
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
      return OnCommand(wParam);
    case WM_SETFOCUS:
      if (S().box) SetFocus(S().box);
      return 0;
    case WM_DESTROY:
      S() = ListWindowState{};
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterListWindowClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ListMainWindProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kListWindowClass;
  return RegisterClassExW(&wc) != 0;
}

HWND CreateListMainWindow(HWND mainWindow) {
  return CreateWindowExW(WS_EX_CLIENTEDGE, kListWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                         mainWindow, reinterpret_cast<HMENU>(kListMainWindowId), GetModuleHandleW(nullptr), nullptr);
}

HWND ListBox() { return S().box; }

void AddListLine(const wchar_t* line) {
  if (S().box && S().boxProc) CallWindowProcW(S().boxProc, S().box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}
HFONT ListFont() { return S().font ? S().font : static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)); }

}  // namespace orvel
