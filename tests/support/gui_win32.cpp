#include "support/gui.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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

namespace {

struct ThreadFind {
  const std::wstring* cls;
  const std::wstring* caption;
  const std::vector<HWND>* skip;
  HWND found;
};

BOOL CALLBACK MatchThreadWindow(HWND window, LPARAM param) {
  auto* req = reinterpret_cast<ThreadFind*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  if (!req->cls->empty() && WindowClass(window) != *req->cls) return TRUE;
  if (!req->caption->empty() && WindowText(window) != *req->caption) return TRUE;
  if (req->skip)
    for (HWND h : *req->skip)
      if (h == window) return TRUE;
  req->found = window;
  return FALSE;
}

}  // namespace

HWND WaitForThreadWindow(DWORD threadId, const std::wstring& cls, const std::wstring& caption, DWORD timeoutMs,
                         const std::vector<HWND>* skip) {
  const DWORD start = GetTickCount();
  for (;;) {
    ThreadFind req{&cls, &caption, skip, nullptr};
    EnumThreadWindows(threadId, MatchThreadWindow, reinterpret_cast<LPARAM>(&req));
    if (req.found) return req.found;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(10);
  }
}

bool WaitUntilIdle(HWND w, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  // Twice: what the first round posted to itself during its set-up is handled too.
  for (int round = 0; round < 2; ++round)
    if (!IsWindow(w) || !SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result)) return false;
  return IsWindow(w) != FALSE;
}

bool WaitUntilGone(HWND w, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(w) && IsWindowVisible(w)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

namespace {

bool WriteBmp(const std::wstring& file, const BITMAPINFOHEADER& header, const void* bits) {
  const DWORD stride = (header.biWidth * 3 + 3) & ~3u, size = stride * header.biHeight;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(header);
  fh.bfSize = fh.bfOffBits + size;
  FILE* f = _wfopen(file.c_str(), L"wb");
  if (!f) return false;
  const bool ok = fwrite(&fh, sizeof(fh), 1, f) == 1 && fwrite(&header, sizeof(header), 1, f) == 1 &&
                  fwrite(bits, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

// A 24-bit bitmap of cx × cy selected into a memory DC.
struct Canvas {
  Canvas(int cx, int cy) {
    info.biSize = sizeof(info);
    info.biWidth = cx;
    info.biHeight = cy;
    info.biPlanes = 1;
    info.biBitCount = 24;
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp) old = SelectObject(dc, bmp);
  }
  ~Canvas() {
    if (bmp) {
      SelectObject(dc, old);
      DeleteObject(bmp);
    }
    DeleteDC(dc);
  }
  bool save(const std::wstring& file) {
    GdiFlush();
    return bmp && WriteBmp(file, info, bits);
  }
  BITMAPINFOHEADER info{};
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
};

LRESULT Ask(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(w, m, wp, lp, SMTO_NORMAL, 5000, &result);
  return static_cast<LRESULT>(result);
}

// The frame and caption of a top-level window, from its style and text, where
// the system's WM_PRINT leaves the non-client area undrawn.
void DrawFrame(HWND w, HDC dc, const RECT& window, const RECT& client) {
  RECT all{0, 0, window.right - window.left, window.bottom - window.top};
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const int edge = client.left - window.left;
    const int height = GetSystemMetrics(SM_CYCAPTION) - 1;
    RECT bar{edge, edge, all.right - edge, edge + height};
    DrawCaption(w, dc, &bar, DC_ACTIVE | DC_TEXT | DC_GRADIENT | ((style & WS_SYSMENU) ? DC_ICON : 0));
  }
}

// Draws w's client area and then its visible children (bottom of the z-order
// first) onto the canvas, w's client area at (x, y), within `clip`. Each
// window draws into a bitmap of its own at the origin, as the controls expect,
// over what lies below it, and is then copied into place.
void DrawClientTree(HWND w, HDC canvas, int x, int y, const RECT& clip) {
  RECT client{};
  GetClientRect(w, &client);
  const RECT place{x, y, x + client.right, y + client.bottom};
  RECT shown{};
  if (client.right <= 0 || client.bottom <= 0 || !IntersectRect(&shown, &place, &clip)) return;
  {
    Canvas own(client.right, client.bottom);
    if (!own.bmp) return;
    BitBlt(own.dc, 0, 0, client.right, client.bottom, canvas, x, y, SRCCOPY);
    Ask(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(own.dc), 0);
    Ask(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(own.dc), PRF_CLIENT);
    GdiFlush();
    BitBlt(canvas, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, own.dc,
           shown.left - x, shown.top - y, SRCCOPY);
  }
  std::vector<HWND> children;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    RECT r{};
    GetWindowRect(*it, &r);
    POINT childClient{0, 0};
    ClientToScreen(*it, &childClient);
    // The child's own border (client edge, static edge) around its client area.
    if (childClient.x != r.left || childClient.y != r.top) {
      RECT edge{x + r.left - origin.x, y + r.top - origin.y, x + r.right - origin.x, y + r.bottom - origin.y};
      HRGN region = CreateRectRgnIndirect(&shown);
      SelectClipRgn(canvas, region);
      const LONG ex = GetWindowLongW(*it, GWL_EXSTYLE);
      DrawEdge(canvas, &edge, (ex & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
      SelectClipRgn(canvas, nullptr);
      DeleteObject(region);
    }
    DrawClientTree(*it, canvas, x + childClient.x - origin.x, y + childClient.y - origin.y, shown);
  }
}

}  // namespace

namespace {

// w drawn into a canvas of its own: with its frame and caption, or its client
// area alone; null when there is nothing to draw.
std::unique_ptr<Canvas> DrawWindow(HWND w, bool clientOnly, POINT* clientOrigin) {
  RECT window{};
  if (!IsWindow(w) || !GetWindowRect(w, &window)) return nullptr;
  POINT client{0, 0};
  ClientToScreen(w, &client);
  RECT clientRect{};
  GetClientRect(w, &clientRect);
  if (clientOnly) window = {client.x, client.y, client.x + clientRect.right, client.y + clientRect.bottom};
  const int cx = window.right - window.left, cy = window.bottom - window.top;
  if (cx <= 0 || cy <= 0) return nullptr;
  auto canvas = std::make_unique<Canvas>(cx, cy);
  if (!canvas->bmp) return nullptr;
  OffsetRect(&clientRect, client.x, client.y);
  RECT all{0, 0, cx, cy};
  if (clientOnly) {
    FillRect(canvas->dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    // The system's own drawing of the frame where it gives one; a marker pixel
    // in the frame tells whether it did.
    const COLORREF marker = RGB(255, 0, 255);
    HBRUSH fill = CreateSolidBrush(marker);
    FillRect(canvas->dc, &all, fill);
    DeleteObject(fill);
    Ask(w, WM_PRINT, reinterpret_cast<WPARAM>(canvas->dc), PRF_NONCLIENT);
    GdiFlush();
    const bool framed =
        client.y > window.top && GetPixel(canvas->dc, cx / 2, (client.y - window.top) / 2) != marker;
    if (!framed) DrawFrame(w, canvas->dc, window, clientRect);
  }
  *clientOrigin = POINT{client.x - window.left, client.y - window.top};
  DrawClientTree(w, canvas->dc, clientOrigin->x, clientOrigin->y, all);
  GdiFlush();
  return canvas;
}

WindowPixels KeepPixels(HWND w, const std::wstring& name, bool clientOnly) {
  WindowPixels p;
  std::unique_ptr<Canvas> canvas = DrawWindow(w, clientOnly, &p.clientOrigin);
  if (!canvas) return p;
  canvas->save(PictureDir() + L"\\" + name + L".bmp");
  p.width = canvas->info.biWidth;
  p.height = canvas->info.biHeight;
  const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t{3};
  const auto* bits = static_cast<const BYTE*>(canvas->bits);
  p.pixels.reserve(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const BYTE* row = bits + stride * static_cast<size_t>(p.height - 1 - y);  // bottom-up rows
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
  return p;
}

}  // namespace

bool SaveWindowPicture(HWND w, const std::wstring& file) {
  POINT origin{};
  std::unique_ptr<Canvas> canvas = DrawWindow(w, false, &origin);
  return canvas && canvas->save(file);
}

bool KeepWindowPicture(HWND w, const std::wstring& name) {
  return SaveWindowPicture(w, PictureDir() + L"\\" + name + L".bmp");
}

WindowPixels KeepWindowPixels(HWND w, const std::wstring& name) { return KeepPixels(w, name, false); }
WindowPixels KeepClientPixels(HWND w, const std::wstring& name) { return KeepPixels(w, name, true); }

int WindowPixels::Count(const RECT& r, COLORREF c) const {
  int n = 0;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x) n += at(x, y) == c;
  return n;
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
  // A box activated before it is shown has no visible controls yet: its
  // texts and picture are read once it shows.
  static int waits = 0;
  if (box && g_catcher && IsWindow(box) && !IsWindowVisible(box) && ++waits < 200) {
    SetTimer(nullptr, 0, 10, AnswerBox);
    return;
  }
  waits = 0;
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

// A box of this thread that is to be answered: the engine's progress dialog
// (with its bar, 608) is none.
bool IsBoxToAnswer(HWND box) {
  return WindowClass(box) == L"#32770" && !GetDlgItem(box, 608) && !AlreadyAnswered(box);
}

BOOL CALLBACK FindOpenBox(HWND window, LPARAM param) {
  if (!IsWindowVisible(window) || !IsBoxToAnswer(window)) return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

// Wine does not always activate a box that comes up right after another one
// (or while the machine is busy), so the open boxes of this thread are also
// looked for from a timer that runs in every message loop of the thread.
UINT_PTR g_pollTimer = 0;
void CALLBACK PollForBoxes(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_catcher || g_pendingBox) return;
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindOpenBox, reinterpret_cast<LPARAM>(&box));
  if (!box) return;
  g_pendingBox = box;
  SetTimer(nullptr, 0, 10, AnswerBox);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_catcher && !g_pendingBox) {
    HWND box = reinterpret_cast<HWND>(wParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);  // activations of other processes' windows come here too
    if (pid == GetCurrentProcessId() && IsBoxToAnswer(box)) {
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

namespace {

struct CoverFind {
  RECT rect;
  HWND found;
};

BOOL CALLBACK MatchCover(HWND window, LPARAM param) {
  auto* req = reinterpret_cast<CoverFind*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT r{};
  if (pid == GetCurrentProcessId() && IsWindowVisible(window) && GetWindowRect(window, &r) && EqualRect(&r, &req->rect)) {
    req->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void SaveScreenPicture(const RECT& r, const std::wstring& file) {
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  if (cx <= 0 || cy <= 0) return;
  CoverFind req{r, nullptr};
  EnumWindows(MatchCover, reinterpret_cast<LPARAM>(&req));
  if (req.found && SaveWindowPicture(req.found, file)) return;
  Canvas canvas(cx, cy);
  HDC screen = GetDC(nullptr);
  BitBlt(canvas.dc, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  canvas.save(file);
}

MessageBoxCatcher::MessageBoxCatcher() {
  g_catcher = this;
  g_cbtHook = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  g_pollTimer = SetTimer(nullptr, 0, 100, PollForBoxes);
}

MessageBoxCatcher::~MessageBoxCatcher() {
  if (g_cbtHook) UnhookWindowsHookEx(g_cbtHook);
  g_cbtHook = nullptr;
  if (g_pollTimer) KillTimer(nullptr, g_pollTimer);
  g_pollTimer = 0;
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

// A button's face by its kind: push button, check box, radio button or group box.
void DrawButtonFace(HDC dc, HWND target) {
  RECT face;
  GetClientRect(target, &face);
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(target, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  const LONG kind = GetWindowLongW(target, GWL_STYLE) & BS_TYPEMASK;
  const std::wstring text = WindowText(target);
  const bool checked = SendMessageW(target, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (kind == BS_GROUPBOX) {
    RECT line = face;
    line.top += 6;
    DrawEdge(dc, &line, EDGE_ETCHED, BF_RECT);
    RECT label{face.left + 8, face.top, face.right, face.top + 14};
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawTextW(dc, (L" " + text + L" ").c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
  } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
    const int box = 13;
    RECT mark{face.left, (face.top + face.bottom - box) / 2, face.left + box, (face.top + face.bottom + box) / 2};
    const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    DrawFrameControl(dc, &mark, DFC_BUTTON,
                     (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (checked ? DFCS_CHECKED : 0) |
                         (IsWindowEnabled(target) ? 0 : DFCS_INACTIVE));
    RECT label = face;
    label.left += box + 4;
    if (!IsWindowEnabled(target)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  } else {
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
    if (!IsWindowEnabled(target)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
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
void KeepDialogPicture(HWND window, const std::wstring& name) {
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
    if (kind == L"Button") DrawButtonFace(dc, target);  // Wine's buttons and labels do not print
    if (kind == L"Static") DrawLabel(dc, target);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  };
  // Bottom of the z-order first; a child's own children (a combo box's edit field) after it.
  std::function<void(HWND)> printChildren = [&](HWND parent) {
    for (HWND child = GetWindow(GetWindow(parent, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV)) {
      if (!IsWindowVisible(child)) continue;
      print(child, GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
      printChildren(child);
    }
  };
  print(window, false);
  printChildren(window);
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

}  // namespace ovtest
