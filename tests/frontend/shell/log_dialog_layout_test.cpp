/*
 * Checks the result dialog's title, line measuring and width rule as plain functions, without
 * opening a window. Character widths are passed in as numbers or as a callback, so the expected
 * values do not depend on a font.
 */
#include "frontend/shell/log_dialog_layout.h"

#include <gtest/gtest.h>

#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {

TEST(LogDialogLayout, TitlesByOperation) {
  EXPECT_EQ(LogDialogTitle(L'l', false), L"Listing archives");
  EXPECT_EQ(LogDialogTitle(L'n', false), L"File view");
  EXPECT_EQ(LogDialogTitle(L'p', false), L"File view");
  EXPECT_EQ(LogDialogTitle(L'u', false), L"Adding report");
  EXPECT_EQ(LogDialogTitle(L'x', true), L"Extracting report(Continued...)");
  EXPECT_EQ(LogDialogTitle(L't', false), L"Processing report");
  EXPECT_EQ(LogDialogTitle(L'd', true), L"Processing report(Continued...)");
  // The Japanese interface has its own titles; the continuation mark is shared.
  InstallJapaneseTexts();
  EXPECT_EQ(LogDialogTitle(L'x', true), std::wstring(texts().extractingReport) + L"(Continued...)");
  EXPECT_NE(LogDialogTitle(L'l', false), L"Listing archives");
  InstallEnglishTexts();
}

TEST(LogDialogLayout, WidestLineOverEveryKindOfLineEnd) {
  // Each character counts as 7, so the six of "abcdef" give 42; a line end counted as text would
  // raise the sum.
  auto chars = [](const wchar_t*, int n) { return n * 7; };
  EXPECT_EQ(WidestLine(L"ab\r\nabcd\rabc\nabcdef", chars), 42);
  EXPECT_EQ(WidestLine(L"abcdefgh\r\n", chars), 56);
  EXPECT_EQ(WidestLine(L"", chars), 0);
}

TEST(LogDialogLayout, WidthIsKeptBetween40And100CharacterWidths) {
  const int cw = 8;
  EXPECT_EQ(LogDialogWidth(200 * cw, cw), 100 * cw + 10);  // a 200-character line
  EXPECT_EQ(LogDialogWidth(10 * cw, cw), 40 * cw + 10);    // a one-line report
  // Nine widths are added to the text: 400 + 72 = 472, or 59 * 8. Sums outside 40 to 100 widths
  // take the bound plus 10 pixels, here 330 or 810.
  EXPECT_EQ(LogDialogWidth(50 * cw, cw), 59 * cw);
  EXPECT_EQ(LogDialogWidth(31 * cw, cw), 40 * cw);  // exactly 40 widths stays
  EXPECT_EQ(LogDialogWidth(91 * cw, cw), 100 * cw);
}

}  // namespace
}  // namespace orvel
