// Answering the toolbar's tooltip requests (TTN_NEEDTEXT, wide or narrow)
// from the tooltip lists of the interface texts.
#pragma once
#include <windows.h>

namespace orvel {

// The 13 tips in toolbar order, then "Select all"; both copies.
struct TooltipTexts {
  const wchar_t* const* wide = nullptr;
  const char* const* narrow = nullptr;
};

// True when lParam was a tooltip request about a toolbar command; its text
// is then filled in.
bool AnswerToolbarTooltip(LPARAM lParam, const TooltipTexts& texts);

}  // namespace orvel
