// Start-up of Orvel: create the main window and run the message loop.
#include <windows.h>

#include "frontend/window/main_window.h"

namespace {

void ReportStartupFailure(const wchar_t* what) {
  MessageBoxW(nullptr, what, L"Orvel Error Report", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  if (!orvel::RegisterMainWindowClass(instance)) {
    ReportStartupFailure(L"Cannot register the main window class.");
    return 0;
  }
  if (!orvel::CreateMainWindow(instance, showCommand)) {
    ReportStartupFailure(L"Cannot create the main window.");
    return 0;
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
