/*
 * Answers a modal dialog from its own thread: a timer armed beforehand fires inside the dialog's
 * message loop, finds the window, runs the test's callback and posts IDOK. The callback and timer
 * id are globals, so one answer is pending at a time. The other functions read text back from
 * controls and the clipboard.
 */
#include "support/dialog_helpers.h"

#include "support/gui.h"

namespace ovtest {
namespace {

std::function<void(HWND)>* g_inspect = nullptr;
UINT_PTR g_timer = 0;

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  if (!IsWindowVisible(window) || WindowClass(window) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  // FALSE ends the enumeration, so the first match is kept.
  return FALSE;
}

void CALLBACK PollForDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog || !g_inspect) return;
  // Timer and callback are cleared before inspect runs, since it may pump messages or arm the next
  // answer.
  KillTimer(nullptr, g_timer);
  auto inspect = std::move(*g_inspect);
  delete g_inspect;
  g_inspect = nullptr;
  inspect(dialog);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

void AnswerNextDialog(std::function<void(HWND)> inspect) {
  delete g_inspect;
  g_inspect = new std::function<void(HWND)>(std::move(inspect));
  g_timer = SetTimer(nullptr, 0, 30, PollForDialog);
}

std::wstring ClipboardText() {
  std::wstring text;
  // Another process may hold the clipboard, so this retries for about a second.
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

std::wstring CopiedByButton(HWND dialog, int buttonId) {
  std::wstring text;
  for (int attempt = 0; attempt < 5; ++attempt) {
    SendMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
    text = ClipboardText();
    if (GetClipboardOwner() == dialog) break;
  }
  return text;
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[8192] = L"";
  SendDlgItemMessageW(dialog, id, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text));
  return text;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // "a\r\n\r\nb" gives "a", "" and "b"; without a final break, start passes the end and the loop
    // stops.
    start = end + 2;
  }
  return lines;
}

}  // namespace ovtest
