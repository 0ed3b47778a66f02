#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kMainWindowClass[] = L"OrvelWind";

bool RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance, int showCommand);

}  // namespace orvel
