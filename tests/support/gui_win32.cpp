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

}  // namespace ovtest
