/*
 * Checks how a library's log becomes the text of the result dialog, and when that dialog opens.
 * PrepareResultText takes the text, a character limit and a return code; the tests look at the
 * text and the cut flag it gives back. ShouldShowResult is tried from one base rule that shows the
 * dialog, with a few fields changed per case.
 */
#include "frontend/ops/result_text.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(ResultText, LoneLineEndsBecomeCrLf) {
  EXPECT_EQ(PrepareResultText(L"a\nb\rc\r\nd", 100, 0).text, L"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(PrepareResultText(L"\n\n", 100, 0).text, L"\r\n\r\n");
  EXPECT_FALSE(PrepareResultText(L"a\nb", 100, 0).continued);
}

TEST(ResultText, TextAtTheLimitIsCutAfterItsLastCompleteLine) {
  // 4 + 2 + 4 + 2 + 4 characters: the limit falls inside the third line.
  const ResultText r = PrepareResultText(L"aaaa\nbbbb\ncccc", 14, 0);
  EXPECT_TRUE(r.continued);
  // The partial third line is dropped and "..." takes its place. The result has 15 characters, so
  // the marker is not counted against the limit of 14.
  EXPECT_EQ(r.text, L"aaaa\r\nbbbb\r\n...");
  // Reaching the limit exactly counts as cut too.
  EXPECT_TRUE(PrepareResultText(std::wstring(10, L'x'), 10, 0).continued);
  // Without any line end there is no complete line to keep, so the marker stands alone.
  EXPECT_EQ(PrepareResultText(std::wstring(10, L'x'), 10, 0).text, L"...");
  EXPECT_FALSE(PrepareResultText(std::wstring(9, L'x'), 10, 0).continued);
}

TEST(ResultText, ErrorResultsAddTheReturnCodeLine) {
  // 0x8025 adds the line and 0x7FFF does not. The code is printed in upper-case hex and follows
  // the cut marker, so the limit cannot remove it.
  EXPECT_EQ(PrepareResultText(L"log", 100, 0x8025).text, L"log\r\n## DLL return code [8025]");
  EXPECT_EQ(PrepareResultText(L"log", 100, 0x7FFF).text, L"log");
  EXPECT_EQ(PrepareResultText(L"aaaa\nbbbb\ncccc", 14, 0x801f).text,
            L"aaaa\r\nbbbb\r\n...\r\n## DLL return code [801F]");
}

TEST(ResultText, WhenTheDialogIsShown) {
  ResultDialogRule base{L'x', true, false, false, true, true, true, true, false};
  auto with = [&](auto change) {
    // Each case changes its own copy, so the cases do not affect each other.
    ResultDialogRule r = base;
    change(r);
    return ShouldShowResult(r);
  };
  EXPECT_TRUE(ShouldShowResult(base));
  for (wchar_t c : {L'E', L'R', L'r'}) EXPECT_FALSE(with([&](ResultDialogRule& r) { r.code = c; }));
  // noDialog silences the result when withDialogs is off; the next case shows that it has no
  // effect when withDialogs is on.
  EXPECT_FALSE(with([](ResultDialogRule& r) { r.withDialogs = false, r.noDialog = true; }));
  EXPECT_TRUE(with([](ResultDialogRule& r) { r.noDialog = true; }));
  // Coming from the command line hides the result of an adding run but not of an extraction.
  EXPECT_FALSE(with([](ResultDialogRule& r) { r.code = L'u', r.fromCommandLine = true; }));
  EXPECT_TRUE(with([](ResultDialogRule& r) { r.fromCommandLine = true; }));
  // A driver without the result log still reports listings and views.
  EXPECT_FALSE(with([](ResultDialogRule& r) { r.showResultLog = false; }));
  EXPECT_TRUE(with([](ResultDialogRule& r) { r.showResultLog = false, r.code = L'l'; }));
  EXPECT_FALSE(with([](ResultDialogRule& r) { r.extractLog = false; }));
  EXPECT_FALSE(with([](ResultDialogRule& r) { r.code = L'd', r.deleteLog = false; }));
  EXPECT_TRUE(with([](ResultDialogRule& r) { r.code = L'u', r.addLog = false, r.commandLineMode = true; }));
  EXPECT_TRUE(with([](ResultDialogRule& r) { r.code = L't', r.extractLog = r.addLog = r.deleteLog = false; }));
}

}  // namespace
}  // namespace orvel
