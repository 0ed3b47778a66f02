// Speed of the list window with a full page of 30,000 member lines: filling
// the page, repainting it, scrolling through it and resizing the window.
// Run under Wine by hand; prints its figures, never a test.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/window/list_window.h"
#include "frontend/window/toolbar.h"

namespace {

// Opens a visible window holding the list control, loads it with generated lines and times
// filling, repainting, scrolling and resizing. Apart from the walk that leaves its lines
// unpainted, each timed stretch calls UpdateWindow after the change, which delivers the pending
// paint at once, so the painting falls inside the measurement. The stages share one window and run
// in order: both walks need the filled page, and the second divides by the step count of the
// first.
double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

std::vector<std::wstring> Lines(int n) {
  std::vector<std::wstring> lines;
  lines.reserve(n);
  const wchar_t* attributes[] = {L"---w-", L"-shw-", L"--hw-", L"---r-"};
  for (int i = 0; i < n; ++i) {
    wchar_t line[600];
    // For i = 5 this gives size 1035, attributes "-shw-" (5 % 4 = 1), number 6 and the path
    // dir005\sub\file00005.txt.
    swprintf(line, 600, L"%18ls %04u/%02u/%02u %02u:%02u:%02u %3u.%1u%% %-18.18ls %7u %-6.6ls dir%03d\\sub\\file%05d.txt",
             std::to_wstring(1000 + i * 7).c_str(), 2024u, 5u, 6u, 7u, 8u, 9u, 45u, 3u, L"-lh5-",
             static_cast<unsigned>(i + 1), attributes[i % 4], i % 100, i);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!orvel::RegisterOwnControlClasses(instance) || !orvel::RegisterListWindowClass(instance)) return 2;
  HWND top = CreateWindowExW(0, L"STATIC", L"list paint bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr, instance, nullptr);
  orvel::ListWindowOptions options;
  HWND list = orvel::CreateListWindow(top, instance, {14, 0, 790, 560}, options);
  if (!list) return 3;
  HWND box = orvel::ListBoxOf(list);
  Pump();

  const int kLines = 30000;
  std::vector<std::wstring> lines = Lines(kLines);
  double t0 = Now();
  orvel::ShowListLines(list, lines);
  UpdateWindow(box);
  double fill = Now() - t0;
  orvel::SetListFilterActive(list, true);
  SendMessageW(box, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 20));

  const int kRepaints = 200;
  t0 = Now();
  for (int i = 0; i < kRepaints; ++i) {
    // Without a fresh invalid area UpdateWindow would have nothing to paint.
    InvalidateRect(box, nullptr, TRUE);
    UpdateWindow(box);
  }
  double repaint = (Now() - t0) / kRepaints;

  RECT rc;
  GetClientRect(box, &rc);
  // A row cut off at the bottom is not counted. Both walks advance by this value, so it must be at
  // least 1.
  int page = rc.bottom / orvel::ListRowHeight(list);
  int steps = 0;
  t0 = Now();
  // Inside the loop top is a line index and hides the window handle of that name. With 35 rows a
  // page, 30000 lines take 858 steps.
  for (int top = 0; top < kLines; top += page, ++steps) {
    SendMessageW(box, LB_SETTOPINDEX, top, 0);
    UpdateWindow(box);
  }
  double scroll = (Now() - t0) / steps;

  // The same walk with the lines left unpainted: what the list box itself
  // (its scroll bar) costs of a page scroll.
  t0 = Now();
  for (int top = 0; top < kLines; top += page) {
    SendMessageW(box, LB_SETTOPINDEX, top, 0);
    // Validating drops the pending update area, so no paint follows.
    ValidateRect(box, nullptr);
  }
  double scrollBox = (Now() - t0) / steps;

  const int kResizes = 200;
  t0 = Now();
  for (int i = 0; i < kResizes; ++i) {
    // The width cycles through 400 to 780 and the height through 300 to 525; the width changes on
    // every pass, so each move is a real resize.
    MoveWindow(list, 14, 0, 400 + (i % 20) * 20, 300 + (i % 10) * 25, TRUE);
    UpdateWindow(list);
    UpdateWindow(box);
  }
  double resize = (Now() - t0) / kResizes;

  std::printf("lines in page:        %d (%d visible rows)\n", kLines, page);
  std::printf("fill page:            %.1f ms\n", fill * 1000);
  std::printf("repaint visible page: %.2f ms (mean of %d)\n", repaint * 1000, kRepaints);
  std::printf("scroll one page:      %.2f ms (mean of %d, whole page walked)\n", scroll * 1000, steps);
  std::printf("  of which list box:  %.2f ms (lines not painted)\n", scrollBox * 1000);
  std::printf("resize and repaint:   %.2f ms (mean of %d)\n", resize * 1000, kResizes);
  DestroyWindow(top);
  return 0;
}
