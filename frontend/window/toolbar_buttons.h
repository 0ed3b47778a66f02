// The toolbar's buttons in order, with their images and large-button labels,
// and the button sizes.
#pragma once
#include <cstddef>

namespace orvel {

struct ToolbarButton {
  int image;             // -1: a separator
  unsigned command;
  const wchar_t* label;  // shown under the image with large buttons
  int separatorWidth;    // 0: the default
};

inline constexpr ToolbarButton kToolbarButtons[] = {
    {0, 105, L"new", 0},  {1, 101, L"open", 0}, {2, 104, L"save", 0}, {-1, 0, nullptr, 0},
    {3, 206, L"view", 0}, {4, 210, L"edit", 0}, {5, 203, L"melt", 0}, {6, 204, L"add", 0},
    {-1, 0, nullptr, 0},  {7, 205, L"del", 0},  {-1, 0, nullptr, 0},  {8, 103, L"exit", 0},
    {-1, 0, nullptr, 15}, {9, 610, L"name", 0}, {10, 611, L"ext", 0}, {11, 612, L"time", 0},
};
inline constexpr size_t kToolbarButtonCount = sizeof kToolbarButtons / sizeof kToolbarButtons[0];
inline constexpr int kToolbarImageCount = 12;
inline constexpr int kToolbarImageSize = 17;
inline constexpr int kToolbarIndent = 5;

struct ToolbarButtonSize {
  int width;
  int height;
};

// 40 x 40 large (36 high before Windows Vista or without the common
// controls) with labels; otherwise 24 x 22.
ToolbarButtonSize ToolbarButtonSizeFor(bool largeButtons, bool commonControls, bool vistaOrLater);

// Index of a command's text in the tooltip list (toolbar order, then "Select
// all" for 613), or -1.
int TooltipIndex(unsigned command);

}  // namespace orvel
