// The main window: title shows the open archive ("No File" before one is open).
#include "frontend/window/main_window.h"

#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/version_dialog.h"

namespace orvel {
namespace {

constexpr wchar_t kNoFileTitle[] = L"Orvel - No File";

LRESULT OnClose(HWND window) {
  DestroyWindow(window);
  return 0;
}

// Commands handled here until the command table takes them over.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCommandVersionInfo:
      ShowVersionDialog(window);
      return 0;
    case kCommandReloadPicturePlugin:
      RequestPicturePluginReload();
      return 0;
    default:
      return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
  }
}

LRESULT OnDestroy() {
  PostQuitMessage(0);
  return 0;
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) LRESULT CALLBACK MainWindProc(HWND window, UINT message,
                                                                                  WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      return OnClose(window);
    case WM_DESTROY:
      return OnDestroy();
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      PicturePluginColorsChanged();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindProc;
  wc.hInstance = instance;
  wc.hIcon = MainWindowClassIcon(instance);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kMainWindowClass;
  return RegisterClassExW(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, int showCommand) {
  HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, kMainWindowClass, kNoFileTitle, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 640, 420, nullptr, nullptr, instance, nullptr);
  if (window) {
    ShowWindow(window, showCommand);
    UpdateWindow(window);
  }
  return window;
}

}  // namespace orvel
