// Dialogs from adjusted templates, and the file-name dialogs with the
// program's own file-name box (combo 1151) in place of the system's.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "frontend/base/win_handles.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/platform_info.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/window_placement.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"

namespace orvel {
namespace {

// Runs the program's dialogs and file-name dialogs on templates whose font has been replaced.
// LoadDialogTemplate copies and adjusts a resource; ShowDialog hands the copy to the system, while
// the file dialogs pass it as a global block. In the newer styles a hook procedure subclasses the
// system's frame window: one procedure centers it and answers help, a second lays the program's
// own name box over the system's and passes the typed name back. PrepareDialogFont fills the
// shared font state that templates read, so it has to run before the first dialog for the
// interface font to apply.
constexpr int kOwnNameBox = 1151;
constexpr int kOwnNameLabel = 1152;
// The subclass procedures keep their state as properties on the frame itself, so nothing global
// has to be reset between dialogs. SubclassFrame sets them and WM_NCDESTROY removes them.
constexpr wchar_t kChildProp[] = L"OrvelNameChild";
constexpr wchar_t kFrameProcProp[] = L"OrvelFrameProc";
constexpr wchar_t kOpenProcProp[] = L"OrvelOpenProc";

struct FontState {
  DialogFont font{u"System", 10};
  GdiObject<HFONT> fixed;
};

FontState& F() {
  static FontState s;
  return s;
}


// The dialog's own file-name control: the combo box on Windows 2000, Me and
// later, the edit control before that and on Wine.
int SystemNameControl() {
  const PlatformInfo& p = platformInfo();
  return ((p.windows2000OrLater || p.windowsMe) && !p.wine) ? cmb13 : edt1;
}

HWND NameControl(HWND frame) {
  HWND h = GetDlgItem(frame, SystemNameControl());
  // If the expected control is absent, the other kind is tried, so a frame that doesn't match the
  // platform test still works. The result may be null, which MoveOver and ControlText accept.
  return h ? h : GetDlgItem(frame, SystemNameControl() == cmb13 ? edt1 : cmb13);
}

// Converts the target's screen rectangle to the child's client coordinates, since the two windows
// have different parents. The height is at least 200 because a combo box's height includes its
// drop-down list: a target 300 by 23 gives 300 by 200.
void MoveOver(HWND child, HWND what, HWND target) {
  if (!what || !target) return;
  RECT r;
  GetWindowRect(target, &r);
  MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
  MoveWindow(what, r.left, r.top, r.right - r.left, std::max<LONG>(r.bottom - r.top, 200), TRUE);
}

// Holds up to 32767 characters plus the terminator. A null handle or a failed read gives an empty
// string.
std::wstring ControlText(HWND h) {
  std::wstring text(32768, L'\0');
  int n = h ? GetWindowTextW(h, text.data(), 32768) : 0;
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return text;
}

void CenterOnMain(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  PlaceDialogRect(&r);
  SetWindowPos(dialog, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Accepts a plain ShowWindow (status 0) or the owner being restored; being uncovered when another
// window shrinks doesn't count, so the dialog isn't moved or refocused then.
bool ShownNow(WPARAM shown, LPARAM status) { return shown && (status == 0 || status == SW_PARENTOPENING); }

// A saved procedure must go through CallWindowProcW, as the value SetWindowLongPtrW returned may
// be a handle and not a callable address. Without the property the message gets default handling.
LRESULT CallSaved(const wchar_t* prop, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto proc = reinterpret_cast<WNDPROC>(GetPropW(w, prop));
  return proc ? CallWindowProcW(proc, w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

}  // namespace

// Centers on the main window, then clamps to the work area. With an area of 0 to 1920, a main
// window from 1600 to 2000 and a dialog 600 wide, x starts at 1500 and becomes 1320. A dialog
// larger than the area is pinned to its left or top edge, keeping the caption reachable.
void PlaceDialogRect(RECT* r) {
  RECT area = CurrentWorkArea(platformInfo().newShell);
  RECT around = area;
  // A hidden or minimized main window has no useful position, so the dialog is then centered in
  // the work area itself.
  if (HWND main = MainWindow(); main && !memberList().directMode && IsWindowVisible(main) && !IsIconic(main))
    GetWindowRect(main, &around);
  LONG w = r->right - r->left, h = r->bottom - r->top;
  LONG x = around.left + ((around.right - around.left) - w) / 2;
  LONG y = around.top + ((around.bottom - around.top) - h) / 2;
  x = std::max(area.left, std::min(x, area.right - w));
  y = std::max(area.top, std::min(y, area.bottom - h));
  x = std::max(x, area.left);
  y = std::max(y, area.top);
  *r = {x, y, x + w, y + h};
}

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK FileDialogFrameProc(HWND frame, UINT message,
                                                                                        WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW && ShownNow(wParam, lParam)) CenterOnMain(frame);
  if (message == WM_HELP) {
    auto* info = reinterpret_cast<HELPINFO*>(lParam);
    if (info && info->iCtrlId == kOwnNameBox) {
      static const DWORD pairs[] = {kOwnNameBox, 150, 0, 0};
      ShowContextHelp(static_cast<HWND>(info->hItemHandle), pairs);
      return TRUE;
    }
  }
  if (message == WM_NCDESTROY) {
    LRESULT r = CallSaved(kFrameProcProp, frame, message, wParam, lParam);
    RemovePropW(frame, kFrameProcProp);
    return r;
  }
  return CallSaved(kFrameProcProp, frame, message, wParam, lParam);
}

// The outer procedure, which sees messages first and forwards them to FileDialogFrameProc through
// kOpenProcProp. It is installed just for frames with an own name box.
extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MyOpenFileWndProc(HWND frame, UINT message,
                                                                                      WPARAM wParam, LPARAM lParam) {
  HWND child = static_cast<HWND>(GetPropW(frame, kChildProp));
  HWND own = child ? GetDlgItem(child, kOwnNameBox) : nullptr;
  switch (message) {
    case WM_SIZE: {
      // The system lays out its controls first; the own box can then follow the new position of
      // the hidden one.
      LRESULT r = CallSaved(kOpenProcProp, frame, message, wParam, lParam);
      MoveOver(child, own, NameControl(frame));
      if (child) InvalidateRect(child, nullptr, TRUE);
      return r;
    }
    case WM_SHOWWINDOW:
      if (ShownNow(wParam, lParam) && own) SetFocus(own);
      break;
    // Runs before the message is forwarded, because the system's handler reads its own hidden
    // control when OK is pressed.
    case WM_COMMAND:
      // The name typed into the own box is the one the dialog takes.
      if (LOWORD(wParam) == IDOK && own) SetWindowTextW(NameControl(frame), ControlText(own).c_str());
      break;
    case WM_NCDESTROY: {
      LRESULT r = CallSaved(kOpenProcProp, frame, message, wParam, lParam);
      RemovePropW(frame, kOpenProcProp);
      RemovePropW(frame, kChildProp);
      return r;
    }
    default:
      break;
  }
  return CallSaved(kOpenProcProp, frame, message, wParam, lParam);
}

namespace {

// The order builds the chain: the first swap saves the system's procedure, the second saves
// FileDialogFrameProc. A message thus passes MyOpenFileWndProc, FileDialogFrameProc, then the
// system. With a null child the second swap is left out.
void SubclassFrame(HWND frame, HWND child) {
  SetPropW(frame, kChildProp, child);
  SetPropW(frame, kFrameProcProp,
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FileDialogFrameProc))));
  if (child)
    SetPropW(frame, kOpenProcProp,
             reinterpret_cast<HANDLE>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MyOpenFileWndProc))));
}

// The recent names, then one "folder\*.ext" pattern per distinct folder and extension.
void FillOwnNameBox(HWND box, const RecentNames* recent) {
  if (!box || !recent) return;
  size_t n = std::min<size_t>(recent->count, 10);
  for (size_t i = 0; i < n && !recent->entries[i].empty(); ++i)
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(recent->entries[i].c_str()));
  // A second pass, so that the patterns follow the complete names in the list.
  for (size_t i = 0; i < n && !recent->entries[i].empty(); ++i) {
    const std::wstring& e = recent->entries[i];
    size_t slash = e.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? e : e.substr(slash + 1);
    size_t dot = name.rfind(L'.');
    // Names such as "README" or ".profile" have no extension to build a pattern from.
    if (dot == std::wstring::npos || dot == 0) continue;
    // "C:\arc\a.lzh" gives "C:\arc\*.lzh"; a name without a folder gives just "*.lzh".
    std::wstring pattern = (slash == std::wstring::npos ? L"" : e.substr(0, slash + 1)) + L"*" + name.substr(dot);
    bool present = false;
    LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count && !present; ++k) {
      LRESULT len = SendMessageW(box, CB_GETLBTEXTLEN, k, 0);
      // One extra character for the terminator that CB_GETLBTEXT writes; an error length of -1
      // counts as 0.
      std::wstring item(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, L'\0');
      SendMessageW(box, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
      present = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.c_str(), -1, pattern.c_str(), -1) == CSTR_EQUAL;
    }
    if (!present) SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pattern.c_str()));
  }
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) UINT_PTR CALLBACK OpenNameHookProc(HWND child, UINT message,
                                                                                      WPARAM, LPARAM lParam) {
  HWND frame = GetParent(child);
  switch (message) {
    case WM_INITDIALOG: {
      auto* request = reinterpret_cast<const OPENFILENAMEW*>(lParam);
      FillOwnNameBox(GetDlgItem(child, kOwnNameBox), reinterpret_cast<const RecentNames*>(request->lCustData));
      SubclassFrame(frame, child);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
      if (note->hdr.code == CDN_INITDONE) {
        // The template's filling static (it places the frame's controls) goes under the own boxes.
        SetWindowPos(GetDlgItem(child, stc32), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        MoveOver(child, GetDlgItem(child, kOwnNameBox), NameControl(frame));
        SendMessageW(frame, CDM_HIDECONTROL, SystemNameControl(), 0);
        if (HWND own = NameControl(frame)) ShowWindow(own, SW_HIDE);
        if (HWND label = GetDlgItem(frame, stc3)) {
          MoveOver(child, GetDlgItem(child, kOwnNameLabel), label);
          SendMessageW(frame, CDM_HIDECONTROL, stc3, 0);
          EnableWindow(label, FALSE);
        }
      } else if (note->hdr.code == CDN_SELCHANGE) {
        SetDlgItemTextW(child, kOwnNameBox, ControlText(NameControl(frame)).c_str());
      }
      return 0;
    }
    default:
      return 0;
  }
}

extern "C" __attribute__((force_align_arg_pointer)) UINT_PTR CALLBACK MyDefaultGetFileNameProc(HWND dialog, UINT message,
                                                                                              WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  // The old style passes the dialog itself to the hook, so it is centered at once. In the newer
  // styles this is the child, and its parent is centered when shown.
  if (settings().useOldDlg == 1) CenterOnMain(dialog);
  else SubclassFrame(GetParent(dialog), nullptr);
  return TRUE;
}

void PrepareDialogFont() {
  FontState& s = F();
  LOGFONTW lf{};
  HGDIOBJ stock = GetStockObject(platformInfo().win32s ? SYSTEM_FONT : DEFAULT_GUI_FONT);
  if (stock && GetObjectW(stock, sizeof lf, &lf)) {
    WindowDc screen(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    s.font.face = std::u16string(reinterpret_cast<const char16_t*>(lf.lfFaceName)).substr(0, 31);
    s.font.pointSize = DialogPointSize(lf.lfHeight, dpi);
  } else {
    s.font = {u"System", 10};
  }
  lf.lfPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & ~VARIABLE_PITCH) | FIXED_PITCH);
  if (japaneseTexts()) lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfFaceName[0] = 0;
  s.fixed.reset(CreateFontIndirectW(&lf));
}

const DialogFont& dialogFont() { return F().font; }
HFONT FixedDialogFont() { return F().fixed; }

// A missing resource or malformed template gives an empty copy silently; running out of memory
// gives one after a message. Callers test just for emptiness.
TemplateCopy LoadDialogTemplate(HMODULE module, const wchar_t* name, bool) {
  HRSRC found = FindResourceW(module, name, RT_DIALOG);
  if (!found) return {};
  DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return {};
  try {
    return AdjustDialogTemplate(static_cast<const uint8_t*>(bytes), size, dialogFont(), platformInfo().win32s);
  } catch (const std::bad_alloc&) {
    MessageBoxW(MainWindow(), texts().notEnoughMemory, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return {};
  }
}

// Returns 0 without showing anything when the template fails, so a procedure that ends with 0
// can't be told from that case. The copy lives until the modal call returns.
INT_PTR ShowDialog(HMODULE module, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM param) {
  TemplateCopy copy = LoadDialogTemplate(module, name, false);
  if (copy.empty()) return 0;
  if (owner && settings().causeForeground) SetForegroundWindow(owner);
  return DialogBoxIndirectParamW(module, reinterpret_cast<const DLGTEMPLATE*>(copy.data()), owner, proc, param);
}

namespace {

// The template handed over by handle: a fixed global block, so handle and pointer agree.
struct TemplateHandle {
  UniqueGlobal block;
  bool Load(HMODULE module, const wchar_t* name) {
    TemplateCopy copy = LoadDialogTemplate(module, name, false);
    if (copy.empty()) return false;
    block.reset(GlobalAlloc(GMEM_FIXED, copy.size()));
    if (!block) return false;
    std::copy(copy.begin(), copy.end(), static_cast<uint8_t*>(block.get()));
    return true;
  }
};

// Systems before Windows 2000 and Me reject the longer structure, which ends with FlagsEx; that is
// why the places-bar flag is set under the same test.
DWORD RequestSize() {
  const PlatformInfo& p = platformInfo();
  return (p.windows2000OrLater || p.windowsMe) ? sizeof(OPENFILENAMEW) : OPENFILENAME_SIZE_VERSION_400W;
}

BOOL RunRequest(OPENFILENAMEW* request, bool save) {
  request->lStructSize = RequestSize();
  if (request->hwndOwner && settings().causeForeground) SetForegroundWindow(request->hwndOwner);
  return save ? GetSaveFileNameW(request) : GetOpenFileNameW(request);
}

}  // namespace

BOOL RunFileNameDialog(OPENFILENAMEW* request, bool save) {
  TemplateHandle child;
  if ((request->Flags & OFN_ENABLETEMPLATE) && request->lpTemplateName) {
    if (!child.Load(request->hInstance ? request->hInstance : GetModuleHandleW(nullptr), request->lpTemplateName))
      return FALSE;
    request->Flags = (request->Flags & ~OFN_ENABLETEMPLATE) | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLESIZING;
    request->hInstance = static_cast<HINSTANCE>(child.block.get());
  }
  if (settings().useOldDlg == 0 && (platformInfo().windows2000OrLater || platformInfo().windowsMe))
    request->FlagsEx |= OFN_EX_NOPLACESBAR;
  return RunRequest(request, save);
}

BOOL RunSimpleFileNameDialog(OPENFILENAMEW* request, bool save) {
  TemplateHandle child;
  if (settings().useOldDlg != 1) {
    if (!child.Load(GetModuleHandleW(nullptr), L"cm_dummy")) return FALSE;
    request->Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATEHANDLE;
    request->hInstance = static_cast<HINSTANCE>(child.block.get());
    if (settings().useOldDlg == 0 && (platformInfo().windows2000OrLater || platformInfo().windowsMe))
      request->FlagsEx |= OFN_EX_NOPLACESBAR;
  }
  request->Flags |= OFN_ENABLEHOOK;
  request->lpfnHook = MyDefaultGetFileNameProc;
  return RunRequest(request, save);
}

BOOL RunOpenArchiveDialog(HWND owner, wchar_t* file, DWORD fileChars, const wchar_t* filter, const wchar_t* title,
                          const RecentNames& recent) {
  OPENFILENAMEW request{};
  request.hwndOwner = owner;
  request.lpstrFilter = filter;
  request.lpstrFile = file;
  request.nMaxFile = fileChars;
  request.lpstrTitle = title;
  // The old style has no own name box, so the recent names aren't offered there.
  if (settings().useOldDlg == 1) {
    request.Flags = OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return RunSimpleFileNameDialog(&request, false);
  }
  request.Flags = OFN_EXPLORER | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK |
                  OFN_HIDEREADONLY;
  request.hInstance = GetModuleHandleW(nullptr);
  request.lpTemplateName = texts().getfilename;
  request.lpfnHook = OpenNameHookProc;
  // Passes a pointer, not a copy; the names have to stay unchanged until the modal dialog returns.
  request.lCustData = reinterpret_cast<LPARAM>(&recent);
  return RunFileNameDialog(&request, false);
}

}  // namespace orvel
