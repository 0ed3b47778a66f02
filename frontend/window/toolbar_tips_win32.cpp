/*
 * Fills a tooltip request with a pointer into the caller's lists, without copying the text.
 */
#include "frontend/window/toolbar_tips.h"

#include <commctrl.h>

#include "frontend/window/toolbar_buttons.h"

namespace orvel {

bool AnswerToolbarTooltip(LPARAM lParam, const TooltipTexts& texts) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || (hdr->code != TTN_NEEDTEXTW && hdr->code != TTN_NEEDTEXTA)) return false;
  // For a toolbar's tips, idFrom is the button's command.
  int index = TooltipIndex(static_cast<unsigned>(hdr->idFrom));
  if (index < 0) return false;
  if (hdr->code == TTN_NEEDTEXTW) {
    if (!texts.wide) return false;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    // A null hinst marks lpszText as a pointer to text, not a string resource.
    info->hinst = nullptr;
    info->lpszText = const_cast<wchar_t*>(texts.wide[index]);
  } else {
    if (!texts.narrow) return false;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    info->hinst = nullptr;
    info->lpszText = const_cast<char*>(texts.narrow[index]);
  }
  return true;
}

}  // namespace orvel
