/*
 * Compares the English and Japanese text sets slot by slot and checks the formatter that fills
 * them in. The sets are read as runs of pointers by byte offset, so a text added inside the walked
 * ranges is tested without naming it here. Two helpers feed the comparison: one flattens a set
 * into a list, the other reduces a text to its printf conversions. The language switch is
 * process-wide, so the test that installs Japanese ends by installing English.
 */
#include "frontend/shell/interface_texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using orvel::InterfaceTexts;

// The single-text slots of a set, in declaration order.
std::vector<const wchar_t*> TextSlots(const InterfaceTexts& t) {
  std::vector<const wchar_t*> slots;
  // Reads the struct as an array of text pointers, so between the two offsets there may be nothing
  // but const wchar_t* members. Any other type there would be read as a pointer.
  auto add = [&](size_t from, size_t to) {
    for (size_t off = from; off < to; off += sizeof(const wchar_t*))
      slots.push_back(*reinterpret_cast<const wchar_t* const*>(reinterpret_cast<const char*>(&t) + off));
  };
  add(0, offsetof(InterfaceTexts, toolbarTips));
  add(offsetof(InterfaceTexts, mainMenu), sizeof(InterfaceTexts));
  // The arrays are appended last, so a failing index counts them after the resource names, not
  // where they are declared.
  for (const wchar_t* tip : t.toolbarTips) slots.push_back(tip);
  for (const wchar_t* title : t.columnTitles) slots.push_back(title);
  return slots;
}

// The printf conversions of a text, in order.
std::wstring Placeholders(const wchar_t* text) {
  // For "100%% %5s|%-3s|" the result is "%% %5s %-3s ": width and flags count as part of the
  // conversion, so they must match too.
  std::wstring out;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p != L'%') continue;
    const wchar_t* start = p++;
    while (*p && std::wcschr(L"0123456789.-l", *p)) ++p;
    // A text that ends inside a conversion stops here; going round the loop again would step past
    // the terminator.
    if (!*p) break;
    out.append(start, p + 1);
    out += L' ';
  }
  return out;
}

TEST(InterfaceTexts, BothSetsFillEverySlotWithTheSamePlaceholders) {
  std::vector<const wchar_t*> en = TextSlots(orvel::englishTexts());
  std::vector<const wchar_t*> ja = TextSlots(orvel::japaneseTextSet());
  // Fatal because the loop uses one index for both lists.
  ASSERT_EQ(en.size(), ja.size());
  const InterfaceTexts& e = orvel::englishTexts();
  const wchar_t* japaneseOnly[] = {e.convertAllWarning, e.skipSharedWarning, e.moveFilesWarning,
                                   e.sevenZipUtf8Warning, e.warningCaption};
  for (size_t i = 0; i < en.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(en[i], nullptr);
    ASSERT_NE(ja[i], nullptr);
    EXPECT_NE(ja[i][0], 0);
    EXPECT_EQ(Placeholders(en[i]), Placeholders(ja[i]));
    bool emptyInEnglish = false;
    // Matches the slot by its pointer, so an unexpected empty text is not excused merely for being
    // empty.
    for (const wchar_t* w : japaneseOnly) emptyInEnglish |= w == en[i];
    if (emptyInEnglish) EXPECT_EQ(en[i][0], 0);
    else EXPECT_NE(en[i][0], 0);
    // Only the column title "ratio" reads the same in both languages.
    if (std::wcscmp(en[i], L"ratio") != 0) EXPECT_NE(std::wcscmp(en[i], ja[i]), 0) << i;
  }
  for (size_t i = 0; i < orvel::kToolbarTipCount; ++i) {
    EXPECT_NE(orvel::japaneseTextSet().toolbarTipsNarrow[i], nullptr);
    EXPECT_STREQ(e.toolbarTipsNarrow[i], std::string(e.toolbarTips[i], e.toolbarTips[i] + std::wcslen(e.toolbarTips[i])).c_str());
  }
  EXPECT_STREQ(e.notArchiveAddQuestion, L"\"%s\" is not archives.\r\nadd the file?");
  EXPECT_STREQ(e.columnTitles[5], L"Pathname");
}

TEST(InterfaceTexts, ResourceNamesCarryTheLanguageSuffix) {
  const InterfaceTexts& e = orvel::englishTexts();
  const InterfaceTexts& j = orvel::japaneseTextSet();
  // Everything from mainMenu to the end of the struct is taken as a resource name, so an ordinary
  // text declared after it would fail the suffix check.
  const size_t from = offsetof(InterfaceTexts, mainMenu);
  for (size_t off = from; off < sizeof(InterfaceTexts); off += sizeof(const wchar_t*)) {
    std::wstring en = *reinterpret_cast<const wchar_t* const*>(reinterpret_cast<const char*>(&e) + off);
    std::wstring ja = *reinterpret_cast<const wchar_t* const*>(reinterpret_cast<const char*>(&j) + off);
    SCOPED_TRACE(std::string(en.begin(), en.end()));
    // Keeps size() - 2 from wrapping around. MainMenu_E is then cut to MainMenu and must pair with
    // MainMenu_J.
    ASSERT_GT(en.size(), 2u);
    EXPECT_EQ(en.substr(en.size() - 2), L"_E");
    EXPECT_EQ(ja, en.substr(0, en.size() - 2) + L"_J");
  }
  orvel::InstallJapaneseTexts();
  EXPECT_TRUE(orvel::japaneseTexts());
  EXPECT_STREQ(orvel::texts().mainMenu, L"MainMenu_J");
  orvel::InstallEnglishTexts();
  EXPECT_FALSE(orvel::japaneseTexts());
  EXPECT_STREQ(orvel::texts().errorCaption, L"Orvel Error Report");
}

}  // namespace

namespace {

TEST(InterfaceTexts, FormatTextTakesWideStringsForPercentS) {
  EXPECT_EQ(orvel::FormatText(orvel::englishTexts().totalSize, L"1,024", L"2,048"), L"file size  1,024 (2,048) bytes");
  EXPECT_EQ(orvel::FormatText(orvel::englishTexts().libraryTooOld, L"x.dll", 1, 2, 3, 4),
            L"\"x.dll Ver 1.02\" This DLL can not use.\nRequired Ver. 3.04.");
  EXPECT_EQ(orvel::FormatText(L"100%% %5s|%-3s|", L"ab", L"c"), L"100%    ab|c  |");
  // The 5000 characters plus two brackets make 5002, so a long argument must come through uncut.
  std::wstring longName(5000, L'n');
  EXPECT_EQ(orvel::FormatText(L"[%s]", longName.c_str()).size(), 5002u);
}

}  // namespace
