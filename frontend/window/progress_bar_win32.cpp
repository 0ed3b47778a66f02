// The filled part (position x width / 100) in the highlight colours, the rest
// on the button face; a position change repaints only the columns between the
// old and the new end.
#include "frontend/window/progress_bar.h"

#include <commctrl.h>

#include <algorithm>

#include "frontend/window/own_control_base.h"
#include "frontend/window/window_layout.h"

namespace orvel {
namespace {

struct ProgressRecord {
  int position = 0;
};

void Paint(HWND window, HDC dc) {
  RECT rc;
  GetClientRect(window, &rc);
  int filled = ProgressFilledWidth(rc.right, WindowRecord<ProgressRecord>(window)->position);
  RECT done{0, 0, filled, rc.bottom};
  RECT rest{filled, 0, rc.right, rc.bottom};
  FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
  FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT OnSetPos(HWND window, WPARAM position) {
  ProgressRecord& r = *WindowRecord<ProgressRecord>(window);
  int old = r.position;
  r.position = std::clamp(static_cast<int>(position), 0, 100);
  RECT rc;
  GetClientRect(window, &rc);
  Box changed = ProgressChangedColumns(rc.right, rc.bottom, old, r.position);
  if (changed.width > 0) {
    RECT area{changed.x, changed.y, changed.right(), changed.bottom()};
    InvalidateRect(window, &area, FALSE);
  }
  return old;
}

}  // namespace

OV_WINDOW_PROC OvProgressWindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleControlBasics<ProgressRecord>(window, message, wParam, lParam, Paint, &result)) return result;
  switch (message) {
    case PBM_SETPOS:
      return OnSetPos(window, wParam);
    case PBM_GETPOS:
      return WindowRecord<ProgressRecord>(window)->position;
    case PBM_SETRANGE:
      return MAKELRESULT(0, 100);  // the range is always 0 to 100
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterOwnProgressBarClass(HINSTANCE instance) {
  return RegisterControlClass(instance, kOwnProgressClass, OvProgressWindProc);
}

}  // namespace orvel
