// The result dialog's title and width, apart from the window that uses them.
#pragma once
#include <functional>
#include <string>

namespace orvel {

// "Listing archives", "File view", "Adding report", "Extracting report" or
// "Processing report" (in the interface language) by operation code,
// "(Continued...)" appended when the text was cut.
std::wstring LogDialogTitle(wchar_t code, bool continued);

// Pixel width of the widest line (lines end at CR, LF or CR LF), measured by
// `measure`.
int WidestLine(const std::wstring& text, const std::function<int(const wchar_t*, int)>& measure);

// Window width: the widest line plus 9 character widths, kept between 40 and
// 100 character widths (each bound plus 10 pixels).
int LogDialogWidth(int widestLinePixels, int charWidth);

}  // namespace orvel
