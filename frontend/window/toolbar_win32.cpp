/*
 * Builds the main window's toolbar in one of two kinds: the common-controls toolbar, hosted in a
 * rebar when comctlVersion is above 470, or a control of the program's own window class. Both are
 * filled by FillToolbar with the same TB_ messages, so the own class has to answer those messages
 * too. CommonToolbar carries the windows together with the image lists or bitmap they draw from,
 * and must be kept until DestroyCommonToolbar. The own window class must be registered before
 * CreateOwnToolbar is called.
 */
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
#include "frontend/window/toolbar_images.h"
#include "frontend/base/win_handles.h"
#include "frontend/window/window_layout.h"

namespace orvel {
namespace {

// A negative image marks a separator, whose iBitmap is a width in pixels instead of an image
// index. Label indexes advance for real buttons only, in step with LabelList: with firstString 0,
// the entries button, separator, button get strings 0, none and 1.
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

// TB_ADDSTRINGW takes strings that end in a null each, with one more null closing the list.
// Separators must be skipped here exactly as in ButtonRecords, or later buttons would show their
// neighbour's label.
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

// Sizes, bitmap or image lists, labels and buttons, the same for both kinds.
void FillToolbar(HWND bar, const ToolbarOptions& options, ToolbarButtonSize size, CommonToolbar* common,
                 bool imageLists) {
  // The toolbar needs the structure size before any button is added, and the image size before any
  // bitmap is.
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELONG(kToolbarImageSize, kToolbarImageSize));
  SendMessageW(bar, TB_SETBUTTONSIZE, 0, MAKELONG(size.width, size.height));
  SendMessageW(bar, TB_SETINDENT, kToolbarIndent, 0);
  const wchar_t* name = options.xpImages ? L"XTbutton" : L"Tbutton";
  GdiObject<HBITMAP> bitmap(LoadBitmapW(options.resources, name));
  // This branch writes through common unchecked, so imageLists may be true only with a non-null
  // common. The toolbar does not take ownership of image lists, which is why they stay in common.
  if (imageLists) {
    common->images.reset(ImageList_LoadImageW(options.resources, name, kToolbarImageSize, 0, kToolbarMask,
                                              IMAGE_BITMAP, LR_CREATEDIBSECTION));
    common->grayed.reset(ImageList_Create(kToolbarImageSize, kToolbarImageSize, ILC_COLOR24 | ILC_MASK,
                                          kToolbarImageCount, 0));
    GdiObject<HBITMAP> gray(ToolbarStripCopy(bitmap.get(), true, kToolbarMask));
    if (common->grayed && gray.get()) ImageList_AddMasked(common->grayed, gray.get(), kToolbarMask);
    SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(common->images.get()));
    SendMessageW(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(common->grayed.get()));
  } else {
    // The mask colour shows as the button face, as the own toolbar draws it.
    GdiObject<HBITMAP> faced(ToolbarStripCopy(bitmap.get(), false, GetSysColor(COLOR_BTNFACE)));
    // A null instance tells the toolbar that the second field is a bitmap handle, not a resource
    // id.
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(faced.get())};
    SendMessageW(bar, TB_ADDBITMAP, kToolbarImageCount, reinterpret_cast<LPARAM>(&add));
    // The common toolbar keeps using the handle; the own one copies it.
    if (common) common->bitmap = std::move(faced);
  }
  int firstString = -1;
  if (options.largeButtons) {
    std::wstring labels = LabelList();
    firstString = static_cast<int>(SendMessageW(bar, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(labels.c_str())));
  }
  // TB_ADDSTRINGW returns -1 on failure; the buttons are then added without labels.
  std::vector<TBBUTTON> buttons = ButtonRecords(firstString, options.largeButtons && firstString >= 0);
  SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

HMENU ChildId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

}  // namespace

CommonToolbar CreateCommonToolbar(HWND parent, HINSTANCE instance, const ToolbarOptions& options, int comctlVersion) {
  CommonToolbar out;
  ToolbarButtonSize size = ToolbarButtonSizeFor(options.largeButtons, true, options.vistaOrLater);
  // Versions below 470 get a bitmap strip and no rebar, 470 itself gets image lists but no rebar,
  // and 471 upwards gets both.
  bool inRebar = comctlVersion > 470;
  DWORD style = WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS;
  // Inside a band the rebar places the toolbar, so these styles stop it from sizing and aligning
  // itself to its parent.
  if (inRebar) style |= TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
  out.toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", style, 0, 0, 0, 0, parent, ChildId(kToolbarId), instance,
                                nullptr);
  if (!out.toolbar) return out;
  FillToolbar(out.toolbar, options, size, &out, comctlVersion >= 470);
  if (!inRebar) {
    SendMessageW(out.toolbar, TB_AUTOSIZE, 0, 0);
    return out;
  }
  out.rebar = CreateWindowExW(WS_EX_TOOLWINDOW, REBARCLASSNAMEW, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT | CCS_NODIVIDER,
                              0, 0, 0, 0, parent, ChildId(kRebarId), instance, nullptr);
  if (!out.rebar) return out;
  REBARBANDINFOW band{};
  // The size of the older structure layout is accepted by old and new versions of the library
  // alike.
  band.cbSize = REBARBANDINFOW_V3_SIZE;
  band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_COLORS | RBBIM_STYLE;
  band.fStyle = RBBS_CHILDEDGE;
  band.clrFore = GetSysColor(COLOR_WINDOWTEXT);
  band.clrBack = GetSysColor(COLOR_BTNFACE);
  band.hwndChild = out.toolbar;
  band.cyMinChild = static_cast<UINT>(size.height);
  // Index -1 appends the band at the end.
  SendMessageW(out.rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
  // The band makes the rebar the toolbar's parent; its reports still go to the main window.
  SendMessageW(out.toolbar, TB_SETPARENT, reinterpret_cast<WPARAM>(parent), 0);
  return out;
}

// Destroying the rebar also destroys the toolbar, its child, so the toolbar is destroyed directly
// only when there is no rebar. The windows go before the images they draw from.
void DestroyCommonToolbar(CommonToolbar& bar) {
  if (bar.rebar) DestroyWindow(bar.rebar);
  else if (bar.toolbar) DestroyWindow(bar.toolbar);
  bar = CommonToolbar{};  // the image lists and the strip go with the windows
}

HWND CreateOwnToolbar(HWND parent, HINSTANCE instance, const ToolbarOptions& options) {
  ToolbarButtonSize size = ToolbarButtonSizeFor(options.largeButtons, false, options.vistaOrLater);
  RECT client;
  GetClientRect(parent, &client);
  HWND bar = CreateWindowExW(0, kOwnToolbarClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                             OwnToolbarHeight(size.height), parent, ChildId(kToolbarId), instance, nullptr);
  if (bar) FillToolbar(bar, options, size, nullptr, false);
  return bar;
}

bool RegisterOwnControlClasses(HINSTANCE instance) {
  // Registration stops at the first failure; classes registered before it stay registered.
  return RegisterOwnStatusBarClass(instance) && RegisterOwnProgressBarClass(instance) &&
         RegisterOwnToolbarClass(instance) && RegisterOwnHeaderClass(instance) &&
         RegisterSelectAllStripClass(instance);
}

}  // namespace orvel
