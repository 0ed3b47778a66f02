/*
 * Computes child window rectangles, status part edges and progress bar pixels from plain integers,
 * touching no window. The functions keep no state, so callers apply the results themselves.
 */
#include "frontend/window/window_layout.h"

#include <algorithm>

namespace orvel {

MainLayout LayoutMainWindow(const MainLayoutInput& in) {
  MainLayout out;
  int top = in.toolbarShown ? in.toolbarHeight : 0;
  int bottom = in.statusShown ? in.clientHeight - in.statusHeight : in.clientHeight;
  // Keeps heights from going negative in a tiny window: with height 30, toolbar 29 and status 20,
  // bottom rises from 10 to 29, leaving the list 0 high and the status bar 1.
  bottom = std::max(bottom, top);
  int strip = std::min(in.stripWidth, in.clientWidth);
  out.toolbar = {0, 0, in.clientWidth, in.toolbarShown ? in.toolbarHeight : 0};
  out.strip = {0, top, strip, bottom - top};
  out.list = {strip, top, in.clientWidth - strip, bottom - top};
  out.status = {0, bottom, in.clientWidth, in.statusShown ? in.clientHeight - bottom : 0};
  return out;
}

std::array<int, 4> StatusPartEdges(int part0TextWidth, int clientWidth, int clientHeight, bool newShell) {
  int part0 = std::max(part0TextWidth + 10, 150);
  int part2 = clientWidth - clientHeight - (newShell ? 0 : 3);
  int part1 = part2 - 120;
  return {part0, part1, part2, -1};
}

Box ProgressBarBox(const Box& part2) {
  return {part2.x + 3, part2.y + 3, std::max(part2.width - 3, 0), std::max(part2.height - 6, 0)};
}

Box InitialProgressBarBox(int statusWidth, int statusHeight) {
  return {statusWidth - 120, std::max((statusHeight - 15) / 2, 0), 100, 15};
}

int ProgressFilledWidth(int barWidth, int position) {
  position = std::clamp(position, 0, 100);
  // Rounds down: 150 pixels at position 37 fill 55.
  return barWidth * position / 100;
}

Box ProgressChangedColumns(int barWidth, int barHeight, int oldPosition, int newPosition) {
  int a = ProgressFilledWidth(barWidth, oldPosition);
  int b = ProgressFilledWidth(barWidth, newPosition);
  return {std::min(a, b), 0, std::max(a, b) - std::min(a, b), barHeight};
}

}  // namespace orvel
