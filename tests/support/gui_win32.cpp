#include "support/gui.h"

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
