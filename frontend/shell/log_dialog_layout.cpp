/*
 * Turns an operation code and the result text into the dialog's caption and window width, without
 * touching a window itself, because text is measured through a callback.
 */
#include "frontend/shell/log_dialog_layout.h"

#include "frontend/shell/interface_texts.h"

namespace orvel {

std::wstring LogDialogTitle(wchar_t code, bool continued) {
  std::wstring title;
  switch (code) {
    case L'l': title = texts().listingArchives; break;
    case L'n':
    case L'p': title = texts().fileView; break;
    case L'u': title = texts().addingReport; break;
    case L'x': title = texts().extractingReport; break;
    default: title = texts().processingReport; break;
  }
  if (continued) title += L"(Continued...)";
  return title;
}

int WidestLine(const std::wstring& text, const std::function<int(const wchar_t*, int)>& measure) {
  int widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) {
      const int w = measure(text.data() + start, static_cast<int>(end - start));
      if (w > widest) widest = w;
    }
    if (end == text.size()) break;
    // CR LF is stepped over as one break: in "ab\r\nc" end is 2 and the next line starts at 4.
    start = end + (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n' ? 2 : 1);
  }
  return widest;
}

int LogDialogWidth(int widestLinePixels, int charWidth) {
  const int width = widestLinePixels + 9 * charWidth;
  // With charWidth 8, a 200-pixel line gives 272, which is under 320 and becomes 330; 600 gives
  // 672 and stays; 800 gives 872 and becomes 810.
  if (width < 40 * charWidth) return 40 * charWidth + 10;
  if (width > 100 * charWidth) return 100 * charWidth + 10;
  return width;
}

}  // namespace orvel
