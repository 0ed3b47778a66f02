#include "frontend/window/toolbar.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "frontend/window/own_header.h"
#include "frontend/window/own_toolbar.h"
#include "frontend/window/progress_bar.h"
#include "frontend/window/select_all_strip.h"
#include "frontend/window/status_bar.h"
#include "frontend/window/toolbar_buttons.h"
#include "frontend/window/win_handles.h"
#include "frontend/window/window_layout.h"

namespace orvel {
namespace {

std::vector<TBBUTTON> ButtonRecords(int firstString, bool labels) {
  std::vector<TBBUTTON> out;
  int label = firstString;
  for (const ToolbarButton& b : kToolbarButtons) {
    TBBUTTON t{};
    if (b.image < 0) {
      t.iBitmap = b.separatorWidth;
      t.fsStyle = TBSTYLE_SEP;
    } else {
      t.iBitmap = b.image;
      t.idCommand = static_cast<int>(b.command);
      t.fsState = TBSTATE_ENABLED;
      t.fsStyle = TBSTYLE_BUTTON;
      t.iString = labels ? label++ : -1;
    }
    out.push_back(t);
  }
  return out;
}

std::wstring LabelList() {
  std::wstring list;
  for (const ToolbarButton& b : kToolbarButtons) {
    if (b.image < 0) continue;
    list += b.label;
    list += L'\0';
  }
  list += L'\0';
  return list;
}

}  // namespace

HWND CreateOwnToolbar(HWND parent, HINSTANCE instance, const ToolbarOptions& options) {
  ToolbarButtonSize size = ToolbarButtonSizeFor(options.largeButtons, false, options.vistaOrLater);
  RECT client;
  GetClientRect(parent, &client);
  HWND bar = CreateWindowExW(0, kOwnToolbarClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                             OwnToolbarHeight(size.height), parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId)), instance, nullptr);
  if (!bar) return nullptr;
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELONG(kToolbarImageSize, kToolbarImageSize));
  SendMessageW(bar, TB_SETBUTTONSIZE, 0, MAKELONG(size.width, size.height));
  SendMessageW(bar, TB_SETINDENT, kToolbarIndent, 0);
  GdiObject<HBITMAP> bitmap(LoadBitmapW(options.resources, options.xpImages ? L"XTbutton" : L"Tbutton"));
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap.get())};
  SendMessageW(bar, TB_ADDBITMAP, kToolbarImageCount, reinterpret_cast<LPARAM>(&add));
  int firstString = -1;
  if (options.largeButtons) {
    std::wstring labels = LabelList();
    firstString = static_cast<int>(SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(labels.c_str())));
  }
  std::vector<TBBUTTON> buttons = ButtonRecords(firstString, options.largeButtons && firstString >= 0);
  SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  return bar;
}

bool RegisterOwnControlClasses(HINSTANCE instance) {
  return RegisterOwnStatusBarClass(instance) && RegisterOwnProgressBarClass(instance) &&
         RegisterOwnToolbarClass(instance) && RegisterOwnHeaderClass(instance) &&
         RegisterSelectAllStripClass(instance);
}

}  // namespace orvel
