#include "support/gui.h"

#include <cstdio>
#include <vector>

namespace ovtest {
namespace {

struct FindRequest {
  DWORD pid;
  const std::wstring* caption;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* req = reinterpret_cast<FindRequest*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != req->pid || !IsWindowVisible(window)) return TRUE;
  if (!req->caption->empty() && WindowText(window) != *req->caption) return TRUE;
  req->found = window;
  return FALSE;
}

}  // namespace

HWND WaitForWindow(DWORD pid, const std::wstring& caption, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  do {
    FindRequest req{pid, &caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&req));
    if (req.found) return req.found;
    Sleep(20);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring WindowClass(HWND window) {
  wchar_t text[256] = L"";
  GetClassNameW(window, text, 256);
  return text;
}

bool StartProgram(const std::wstring& commandLine, PROCESS_INFORMATION* pi) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != 0;
}

}  // namespace ovtest

namespace ovtest {
namespace {

MessageBoxCatcher* g_catcher = nullptr;
HHOOK g_cbtHook = nullptr;

// The message text is the longest text of a control that is no button.
BOOL CALLBACK FindStaticText(HWND child, LPARAM param) {
  if (lstrcmpiW(WindowClass(child).c_str(), L"Button") == 0) return TRUE;
  std::wstring t = WindowText(child);
  auto* best = reinterpret_cast<std::wstring*>(param);
  if (t.size() > best->size()) *best = t;
  return TRUE;
}

HWND g_pendingBox = nullptr;
// Boxes already answered: a box can be activated again (focus moving between
// the windows of tests running side by side) before it has closed.
std::vector<HWND> g_answered;

bool AlreadyAnswered(HWND box) {
  std::vector<HWND> alive;
  bool seen = false;
  for (HWND h : g_answered) {
    if (!IsWindow(h)) continue;
    alive.push_back(h);
    if (h == box) seen = true;
  }
  g_answered.swap(alive);
  return seen;
}

// Runs inside the box's own message loop, once its texts are in place.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  HWND box = g_pendingBox;
  g_pendingBox = nullptr;
  if (!box || !g_catcher || !IsWindow(box)) return;
  g_answered.push_back(box);
  MessageBoxCatcher::Box b;
  b.caption = WindowText(box);
  EnumChildWindows(box, FindStaticText, reinterpret_cast<LPARAM>(&b.text));
  g_catcher->boxes.push_back(b);
  if (g_catcher->whileOpen) g_catcher->whileOpen(g_catcher->context);
  int id = g_catcher->pick ? g_catcher->pick(box, b, g_catcher->context) : 0;
  PostMessageW(box, WM_COMMAND, id ? id : IDOK, 0);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_catcher && !g_pendingBox) {
    HWND box = reinterpret_cast<HWND>(wParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);  // activations of other processes' windows come here too
    // The engine's progress dialog (with its bar, 608) is no box to answer.
    if (pid == GetCurrentProcessId() && WindowClass(box) == L"#32770" && !GetDlgItem(box, 608) &&
        !AlreadyAnswered(box)) {
      g_pendingBox = box;
      SetTimer(nullptr, 0, 10, AnswerBox);
    }
  }
  return CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

}  // namespace

std::wstring PictureDir() {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe);
  dir = dir.substr(0, dir.find_last_of(L'\\')) + L"\\dialog-pictures";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

void SaveScreenPicture(const RECT& r, const std::wstring& file) {
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  if (cx <= 0 || cy <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = (cx * 3 + 3) & ~3u, size = stride * cy;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
  fh.bfSize = fh.bfOffBits + size;
  if (FILE* f = _wfopen(file.c_str(), L"wb")) {
    fwrite(&fh, sizeof(fh), 1, f);
    fwrite(&bi.bmiHeader, sizeof(bi.bmiHeader), 1, f);
    fwrite(bits, 1, size, f);
    fclose(f);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

MessageBoxCatcher::MessageBoxCatcher() {
  g_catcher = this;
  g_cbtHook = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
  if (g_cbtHook) UnhookWindowsHookEx(g_cbtHook);
  g_cbtHook = nullptr;
  g_catcher = nullptr;
}

int RunAndCapture(const std::wstring& commandLine, std::string* out, DWORD timeoutMs) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    return -1;
  }
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got)
    if (out) out->append(chunk, got);
  CloseHandle(readEnd);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// A button drawn from its style, state and text: push, check, radio or group box.
static void DrawButton(HDC dc, HWND button) {
  RECT face;
  GetClientRect(button, &face);
  const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
  const bool enabled = IsWindowEnabled(button);
  const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const std::wstring text = WindowText(button);
  if (type == BS_GROUPBOX) {
    RECT edge = face;
    edge.top += 6;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    RECT label = face;
    label.left += 8;
    DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_CALCRECT);
    FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
    DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE);
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const int box = 13;
    RECT mark{face.left, (face.top + face.bottom - box) / 2, face.left + box, (face.top + face.bottom + box) / 2};
    DrawFrameControl(dc, &mark, DFC_BUTTON,
                     (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (checked ? DFCS_CHECKED : 0) |
                         (enabled ? 0 : DFCS_INACTIVE));
    RECT label = face;
    label.left += box + 4;
    DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER);
  } else {
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (enabled ? 0 : DFCS_INACTIVE));
    DrawTextW(dc, text.c_str(), -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, font);
}

// A text label drawn from its style and text.
static void DrawLabel(HDC dc, HWND label) {
  const LONG style = GetWindowLongW(label, GWL_STYLE);
  const LONG type = style & SS_TYPEMASK;
  if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return;
  RECT face;
  GetClientRect(label, &face);
  FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(label) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  const UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  DrawTextW(dc, WindowText(label).c_str(), -1, &face, align | (type == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK));
  SelectObject(dc, font);
}

// The window drawn into a bitmap of its own (never copied from the screen),
// kept as a BMP beside the test program. Wine's WM_PRINT draws neither the
// frame nor the children, so the frame, caption and buttons are drawn
// from the windows' own data and each child paints its client area in place.
void SaveWindowPicture(HWND window, const std::wstring& name) {
  RECT w;
  GetWindowRect(window, &w);
  const int cx = w.right - w.left, cy = w.bottom - w.top;
  BITMAPINFOHEADER h{sizeof h, cx, cy, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, cx, cy};
  DrawEdge(dc, &all, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int frame = origin.x - w.left;
  RECT caption{frame, frame, cx - frame, frame + GetSystemMetrics(SM_CYCAPTION) - 1};
  DrawCaption(window, dc, &caption, DC_ACTIVE | DC_TEXT);
  // Each window paints only its own client area: erasing fills the whole clip box.
  auto print = [&](HWND target, bool border) {
    RECT place;
    GetWindowRect(target, &place);
    OffsetRect(&place, -w.left, -w.top);
    if (border) FrameRect(dc, &place, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    POINT at{0, 0};
    ClientToScreen(target, &at);
    RECT inner;
    GetClientRect(target, &inner);
    OffsetRect(&inner, at.x - w.left, at.y - w.top);
    HRGN clip = CreateRectRgnIndirect(&inner);
    SelectClipRgn(dc, clip);
    SetViewportOrgEx(dc, at.x - w.left, at.y - w.top, nullptr);
    SendMessageW(target, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageW(target, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    const std::wstring kind = WindowClass(target);
    if (kind == L"Button") DrawButton(dc, target);  // Wine's buttons and labels do not print
    if (kind == L"Static") DrawLabel(dc, target);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  };
  print(window, false);
  for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV))
    if (IsWindowVisible(child)) print(child, GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  GdiFlush();
  const DWORD size = ((cx * 3 + 3) & ~3u) * cy;
  BITMAPFILEHEADER f{0x4D42, static_cast<DWORD>(sizeof f + sizeof h + size), 0, 0, sizeof f + sizeof h};
  if (FILE* out = _wfopen((PictureDir() + L"\\" + name + L".bmp").c_str(), L"wb")) {
    fwrite(&f, sizeof f, 1, out);
    fwrite(&h, sizeof h, 1, out);
    fwrite(bits, 1, size, out);
    fclose(out);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

namespace {
DialogScript* g_dialogScript = nullptr;

void CALLBACK DialogScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  DialogScript& s = *g_dialogScript;
  HWND dialog = s.current();
  if (!dialog || !IsWindowVisible(dialog)) {
    if (++s.idleTicks > 200) PostQuitMessage(0);  // no dialog came: give up
    return;
  }
  if (s.next < s.steps.size()) {
    s.steps[s.next++](dialog);
    return;
  }
  PostMessageW(dialog, WM_COMMAND, s.closeCommand, 0);
}
}  // namespace

void RunDialogScript(DialogScript& script, const std::function<void()>& open) {
  DialogScript* outer = g_dialogScript;
  g_dialogScript = &script;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, DialogScriptTick);
  open();
  KillTimer(nullptr, timer);
  g_dialogScript = outer;
}

}  // namespace ovtest
