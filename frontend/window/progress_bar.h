// The own progress bar ("OvProgressWind"), used without the new shell's
// common progress control: PBM_SETRANGE / PBM_SETPOS / PBM_GETPOS over 0 to 100.
#pragma once
#include <windows.h>

namespace orvel {

inline constexpr wchar_t kOwnProgressClass[] = L"OvProgressWind";
inline constexpr int kProgressBarId = 521;

bool RegisterOwnProgressBarClass(HINSTANCE instance);

}  // namespace orvel
