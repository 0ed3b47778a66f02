// Where the main window's children go: toolbar, select-all strip, list
// window and status bar, and the parts of the status bar with the progress
// bar inside the third. Pure arithmetic on client sizes.
#pragma once
#include <array>

namespace orvel {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool operator==(const Box&) const = default;
};

struct MainLayoutInput {
  int clientWidth = 0;
  int clientHeight = 0;
  bool toolbarShown = true;
  int toolbarHeight = 0;   // height the toolbar (or its rebar) occupies
  bool statusShown = true;
  int statusHeight = 0;
  int stripWidth = 14;     // 17 with large buttons
};

struct MainLayout {
  Box toolbar;  // the own toolbar's place; a rebar sizes itself
  Box strip;
  Box list;
  Box status;
};

// Strip width for the "LargeButton" setting.
inline int StripWidth(bool largeButton) { return largeButton ? 17 : 14; }
// Height of the own toolbar for a button height.
inline int OwnToolbarHeight(int buttonHeight) { return buttonHeight + 7; }

MainLayout LayoutMainWindow(const MainLayoutInput& in);

// Right edges of the four status parts (the last is -1: to the end).
// part0TextWidth is the pixel width of part 0's current text.
std::array<int, 4> StatusPartEdges(int part0TextWidth, int clientWidth, int clientHeight, bool newShell);

// The progress bar inside the rectangle of status part 2.
Box ProgressBarBox(const Box& part2);

// The progress bar's start-up place in the status bar, before parts exist.
Box InitialProgressBarBox(int statusWidth, int statusHeight);

// The pixels of a progress bar that a position change repaints: the
// columns between the old and the new filled width (width 0 when equal).
Box ProgressChangedColumns(int barWidth, int barHeight, int oldPosition, int newPosition);
// Filled width of a progress bar at a position of 0 to 100.
int ProgressFilledWidth(int barWidth, int position);

}  // namespace orvel
