// Asking for WM_MOUSELEAVE: TrackMouseEvent is looked up in USER32.DLL, as
// older systems lack it.
#pragma once
#include <windows.h>

namespace orvel {

using TrackMouseEventProc = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);

inline TrackMouseEventProc TrackMouseEventFunction() {
  static TrackMouseEventProc proc = [] {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    FARPROC found = user ? GetProcAddress(user, "TrackMouseEvent") : nullptr;
    return reinterpret_cast<TrackMouseEventProc>(reinterpret_cast<void (*)()>(found));
  }();
  return proc;
}

inline bool HasTrackMouseEvent() { return TrackMouseEventFunction() != nullptr; }

// False when the system cannot report the pointer leaving.
inline bool TrackMouseLeave(HWND window) {
  TrackMouseEventProc proc = TrackMouseEventFunction();
  if (!proc) return false;
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
  return proc(&tme) != 0;
}

}  // namespace orvel
