/*
 * Checks the table that turns message numbers and error codes into English or Japanese text, and
 * the overrides that can replace those built-ins. A text comes from the override when one is
 * loaded, otherwise from the built-in of the chosen language. SetString, select_language and
 * load_texts_for_user settle on a language and then pull its overrides through a lookup function,
 * which the tests fake with a map. Language, overrides, busy flags and last error outlive a single
 * test, so the fixture resets them before and after. The closing tests cut texts out of raw
 * string-table blocks.
 */
#include "engine/base/message_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

// Null counts as empty text. UTF-8 lets gtest print a readable difference when a comparison fails.
std::string u8(const char16_t* s) { return u16_to_utf8(s ? u16view(s) : u16view()); }

// Every test starts and ends with the English built-ins and no overrides.
class MessageTable : public testing::Test {
 protected:
  void SetUp() override { restore(); }
  void TearDown() override { restore(); }
  // Afterwards current_language() is kNoLanguage, which the reload tests rely on. A busy flag left
  // set would make select_language refuse in the next test.
  static void restore() {
    reset_messages();
    set_language_builtins(false);
    call_state().bRunning = false;
    call_state().bHandleOpen = false;
    last_error() = {};
  }
};

// A lookup that serves fixed texts for one language and records its calls.
struct FakeOverrides {
  // Keyed by language and message number. A missing entry and a stored empty string look the same
  // to the caller.
  std::map<std::pair<uint16_t, uint32_t>, u16string> texts;
  // Repeats in a row are folded, so a whole load of one language leaves a single entry.
  std::vector<uint16_t> languagesAsked;
  // The returned function refers to this object, so the FakeOverrides must outlive its use. Texts
  // changed later are seen by the next load.
  OverrideLookup lookup() {
    return [this](uint16_t lang, uint32_t number) {
      if (languagesAsked.empty() || languagesAsked.back() != lang) languagesAsked.push_back(lang);
      auto it = texts.find({lang, number});
      return it == texts.end() ? u16string() : it->second;
    };
  }
};

// Both texts are formatted with the same arguments, so the placeholders must agree in order as
// well as in kind. A mismatch would read the wrong argument in one language.
TEST_F(MessageTable, EveryMessageHasBothTextsWithMatchingPlaceholders) {
  auto table = message_table();
  // The last row is an end mark, not a message, hence the size minus one and the loop that stops
  // before it.
  ASSERT_EQ(table.back().number, kMessageTableEnd);
  EXPECT_EQ(table.size() - 1, 166u);
  // Percent, optional digits or hyphens, then a lower-case letter, as in %s or %-5d.
  const std::regex placeholder("%[-0-9]*[a-z]");
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    const MessageText& m = table[i];
    std::string ja = u8(m.japanese), en = u8(m.english);
    ASSERT_FALSE(en.empty()) << m.number;
    ASSERT_FALSE(ja.empty()) << m.number;
    auto list = [&](const std::string& s) {
      std::vector<std::string> r;
      for (std::sregex_iterator it(s.begin(), s.end(), placeholder), end; it != end; ++it) r.push_back(it->str());
      return r;
    };
    EXPECT_EQ(list(ja), list(en)) << m.number << " formats the same arguments in both languages";
    // Counts CRLF pairs, stepping past both characters, so the two texts break into the same
    // number of lines.
    auto lines = [](const std::string& s) {
      size_t n = 0;
      for (size_t p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", p + 2)) ++n;
      return n;
    };
    EXPECT_EQ(lines(ja), lines(en)) << m.number;
  }
}

// The pairs checked in these tests follow 9001 + (code - 0x8005): 0x801B is 22 past 0x8005 and
// gives message 9023.
TEST_F(MessageTable, EveryErrorNumberHasAMessage) {
  for (uint32_t e = kFirstError; e <= kLastError; ++e) EXPECT_NE(u8(error_text(e)), "") << std::hex << e;
  EXPECT_EQ(u8(error_text(0x8005)), "Not enough disk space.");
  EXPECT_EQ(u8(error_text(0x801B)), "Invalid a LZH archive.");
  EXPECT_EQ(u8(error_text(0x802C)), "Copying temporary file has been failed.\r\nTemporary file will be left.");
  EXPECT_EQ(u8(error_text(0x804F)), "Member name not found.");
  // A single space is not empty, so this code passes the loop above as well.
  EXPECT_EQ(u8(error_text(0x800A)), " ");
}

// An unknown number yields a pointer to empty text, not null, so the result can be used without a
// check. The end mark's number is not served as a message either.
TEST_F(MessageTable, UnknownNumbersGiveEmptyText) {
  for (uint32_t n : {0u, 1002u, 1005u, 3014u, 9000u, 9076u, kMessageTableEnd}) {
    ASSERT_NE(msg(n), nullptr);
    EXPECT_EQ(u8(msg(n)), "") << n;
  }
  // 0x8004 and 0x8050 lie right beside 0x8005 and 0x804F, which do have texts.
  EXPECT_EQ(u8(error_text(0x8004)), "");
  EXPECT_EQ(u8(error_text(0x8050)), "");
  EXPECT_EQ(u8(error_text(0)), "");
}

// Compares over the whole error range, so a code wrongly marked fails just like one wrongly left
// out.
TEST_F(MessageTable, SystemNumberMark) {
  const uint32_t marked[] = {0x800D, 0x8012, 0x8013, 0x8018, 0x801A, 0x8025, 0x8029, 0x802A,
                             0x802C, 0x802D, 0x8030, 0x8031, 0x8032, 0x8034, 0x8035, 0x8036,
                             0x8037, 0x8038, 0x8039, 0x803A, 0x803B, 0x803C, 0x803E};
  for (uint32_t e = kFirstError; e <= kLastError; ++e) {
    bool expected = std::find(std::begin(marked), std::end(marked), e) != std::end(marked);
    EXPECT_EQ(error_has_system_number(e), expected) << std::hex << e;
  }
}

TEST_F(MessageTable, JapaneseBuiltins) {
  set_language_builtins(true);
  EXPECT_EQ(u8(error_text(0x801B)), "指定された書庫ファイルは LZH 形式ではありません");
  EXPECT_EQ(u8(error_text(0x8005)), "ディスクの空きがありません");
  EXPECT_EQ(u8(error_text(0x801F)), "既に OVLZH32.DLL は動作中です");
  EXPECT_EQ(u8(msg(2001)), "OVLZH32 警告");
  EXPECT_EQ(u8(msg(2002)), "OVLZH32 エラー報告");
  set_language_builtins(false);
  EXPECT_EQ(u8(msg(2002)), "OVLZH32 Error report");
}

// Japanese or English asked for by exact id wins. Otherwise the user's language decides, and
// Japanese is then recognised by its low ten bits: user 0x0811 gives 0x0411. A request for 0x0C09
// is not taken as English, so user 0x0C0A is returned unchanged, with English built-ins.
TEST_F(MessageTable, ResolveLanguage) {
  struct Case {
    uint16_t requested, user, lang;
    bool japanese;
  } cases[] = {
      {0x0411, 0x0409, 0x0411, true},  {0x0409, 0x0411, 0x0409, false}, {0x0407, 0x0409, 0x0409, false},
      {0x0407, 0x0411, 0x0411, true},  {0x0000, 0x0407, 0x0407, false}, {0x0000, 0x0811, 0x0411, true},
      {0x0C09, 0x0C0A, 0x0C0A, false},
  };
  for (const Case& c : cases) {
    LanguageChoice got = resolve_language(c.requested, c.user);
    EXPECT_EQ(got.langid, c.lang) << std::hex << c.requested << "/" << c.user;
    EXPECT_EQ(got.japanese, c.japanese) << std::hex << c.requested << "/" << c.user;
  }
}

// 0x0407 is asked for, but the user's 0x0409 is what it resolves to. The lookup is therefore asked
// for 0x0409 alone, and the 0x0407 text for 9002 does not appear.
TEST_F(MessageTable, SetStringTakesOverridesOfTheResolvedLanguage) {
  FakeOverrides fake;
  fake.texts[{0x0409, 9023}] = u"Not an archive.";
  fake.texts[{0x0409, 9001}] = u"";  // empty keeps the built-in
  fake.texts[{0x0407, 9002}] = u"Schreibgeschuetzt.";
  fake.texts[{0x0409, 9003}] = u16string(600, u'x');
  SetString(0x0407, 0x0409, fake.lookup());
  EXPECT_EQ(fake.languagesAsked, std::vector<uint16_t>{0x0409});
  EXPECT_EQ(u8(error_text(0x801B)), "Not an archive.");
  EXPECT_TRUE(message_overridden(9023));
  EXPECT_EQ(u8(error_text(0x8005)), "Not enough disk space.");
  EXPECT_FALSE(message_overridden(9001));
  EXPECT_EQ(u8(error_text(0x8006)), "Read only file.");
  // The 600 characters given above are cut, not rejected.
  EXPECT_EQ(u16view(error_text(0x8007)).size(), kMaxOverrideChars);
}

// A cell's address stays the same while the pointer inside it changes. Code that keeps the cell,
// rather than the text pointer, sees the new text after a language switch.
TEST_F(MessageTable, CellFollowsTheCurrentText) {
  const char16_t* const* cell = msg_cell(2002);
  EXPECT_EQ(u8(*cell), "OVLZH32 Error report");
  FakeOverrides fake;
  fake.texts[{0x0409, 2002}] = u"Custom title";
  ASSERT_TRUE(select_language(kLangEnglish, kLangEnglish, fake.lookup()));
  EXPECT_EQ(msg_cell(2002), cell);
  EXPECT_EQ(u8(*cell), "Custom title");
  ASSERT_TRUE(select_language(kLangJapanese, kLangEnglish, fake.lookup()));
  // The fake has no 0x0411 text for 2002, so the old override goes and the Japanese built-in
  // shows.
  EXPECT_EQ(u8(*cell), "OVLZH32 エラー報告");
}

TEST_F(MessageTable, SelectLanguageReloadsOnlyOnChange) {
  FakeOverrides fake;
  fake.texts[{0x0409, 9023}] = u"first";
  EXPECT_EQ(current_language(), kNoLanguage);
  ASSERT_TRUE(select_language(kLangEnglish, kLangJapanese, fake.lookup()));
  EXPECT_EQ(current_language(), kLangEnglish);
  EXPECT_EQ(u8(error_text(0x801B)), "first");

  // Same language: nothing is read again, the loaded text stays.
  fake.texts[{0x0409, 9023}] = u"second";
  // Emptied so that the next check sees just the calls made by the repeated selection.
  fake.languagesAsked.clear();
  ASSERT_TRUE(select_language(kLangEnglish, kLangJapanese, fake.lookup()));
  EXPECT_TRUE(fake.languagesAsked.empty());
  EXPECT_EQ(u8(error_text(0x801B)), "first");

  // Another language drops the old overrides.
  ASSERT_TRUE(select_language(kLangJapanese, kLangJapanese, fake.lookup()));
  EXPECT_FALSE(message_overridden(9023));
  EXPECT_EQ(u8(error_text(0x801B)), "指定された書庫ファイルは LZH 形式ではありません");

  // An unnamed language is remembered as asked for, resolved to the user's.
  ASSERT_TRUE(select_language(0x0407, kLangEnglish, fake.lookup()));
  EXPECT_EQ(current_language(), 0x0407);
  // The text changed in the fake earlier appears now, which proves that this switch read the
  // overrides again.
  EXPECT_EQ(u8(error_text(0x801B)), "second");
}

// Runs once with the running flag and once with the open-handle flag; either is enough to refuse.
TEST_F(MessageTable, SelectLanguageRefusedWhileBusyAndClearsLastError) {
  for (bool handle : {false, true}) {
    // Clears the flag from the previous round, which would otherwise make the first
    // select_language fail.
    restore();
    FakeOverrides fake;
    ASSERT_TRUE(select_language(kLangEnglish, kLangEnglish, fake.lookup()));
    (handle ? call_state().bHandleOpen : call_state().bRunning) = true;
    // Non-zero values are planted so that the clearing can be seen. It happens although the call
    // is refused.
    last_error() = {0x800D, 2};
    EXPECT_FALSE(select_language(kLangJapanese, kLangEnglish, fake.lookup()));
    EXPECT_EQ(last_error().engine, 0u);
    EXPECT_EQ(last_error().system, 0u);
    EXPECT_EQ(current_language(), kLangEnglish);
    EXPECT_EQ(u8(error_text(0x801B)), "Invalid a LZH archive.");
  }
}

// Loading for the user picks texts but leaves the current language unset, unlike select_language.
TEST_F(MessageTable, LoadTimeChoiceFollowsTheUserLanguage) {
  FakeOverrides fake;
  fake.texts[{0x0411, 9027}] = u"override";
  load_texts_for_user(0x0411, fake.lookup());
  EXPECT_EQ(current_language(), kNoLanguage);
  EXPECT_EQ(u8(error_text(0x801B)), "指定された書庫ファイルは LZH 形式ではありません");
  EXPECT_EQ(u8(error_text(0x801F)), "override");

  // With no current language the first export call reloads even the same language.
  fake.texts[{0x0411, 9027}] = u"again";
  ASSERT_TRUE(select_language(kLangJapanese, 0x0411, fake.lookup()));
  EXPECT_EQ(u8(error_text(0x801F)), "again");

  // The user language 0x0407 brings English built-ins, and the Japanese override for 9027 is gone.
  load_texts_for_user(0x0407, fake.lookup());
  EXPECT_EQ(u8(error_text(0x801B)), "Invalid a LZH archive.");
  EXPECT_EQ(u8(error_text(0x801F)), "OVLZH32.DLL is already running.");
}

TEST_F(MessageTable, ClearOverridesRestoresBuiltinsOfTheCurrentLanguage) {
  set_language_builtins(true);
  set_override(9001, u"custom");
  // There is no such message; the call must simply have no effect.
  set_override(123456, u"ignored");
  EXPECT_EQ(u8(msg(9001)), "custom");
  set_language_builtins(false);
  EXPECT_EQ(u8(msg(9001)), "custom") << "an override outlives a change of built-ins";
  clear_overrides();
  EXPECT_EQ(u8(msg(9001)), "Not enough disk space.");
}

// A string-table block: 16 counted strings, each a little-endian length and units.
std::vector<uint8_t> string_block(const std::vector<u16string>& entries) {
  std::vector<uint8_t> out;
  auto put = [&](char16_t u) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  // A block has exactly 16 entries, so missing ones are written as a zero length with no units. An
  // all-empty block is 32 bytes.
  for (size_t i = 0; i < 16; ++i) {
    u16string e = i < entries.size() ? entries[i] : u16string();
    put(static_cast<char16_t>(e.size()));
    for (char16_t c : e) put(c);
  }
  return out;
}

// Entries have no index: entry n is found by stepping over the lengths of those before it. Text at
// 0, 2 and 15 with empty entries between shows that the steps add up.
TEST_F(MessageTable, StringTableEntries) {
  // Message 9023 lives in block 9023 / 16 + 1 = 564 at entry 9023 % 16 = 15.
  std::vector<u16string> entries(16);
  entries[0] = u"first";
  entries[2] = u"日本語";
  entries[15] = u"last";
  std::vector<uint8_t> block = string_block(entries);
  EXPECT_EQ(string_table_entry(block, 0), u"first");
  EXPECT_EQ(string_table_entry(block, 1), u"");
  EXPECT_EQ(string_table_entry(block, 2), u"日本語");
  EXPECT_EQ(string_table_entry(block, 9023 % 16), u"last");
  // 16 is one past the last entry and gives empty text.
  EXPECT_EQ(string_table_entry(block, 16), u"");

  entries[3] = u16string(700, u'y');
  EXPECT_EQ(string_table_entry(string_block(entries), 3).size(), kMaxOverrideChars);
}

// The lengths inside a block must not lead the reader past its end. Damage gives an empty text,
// not a partial one.
TEST_F(MessageTable, DamagedStringTableBlocksGiveNothing) {
  std::vector<u16string> entries(16);
  entries[1] = u"abc";
  std::vector<uint8_t> block = string_block(entries);
  // Cut inside entry 1's text, inside its length, and before it.
  for (size_t cut : {size_t(2 + 2 + 4), size_t(3), size_t(0)}) {
    // Entry 0 takes 2 bytes and entry 1's length another 2. A cut at 8 leaves two of the three
    // units, at 3 half of the length, at 0 nothing.
    std::vector<uint8_t> shortBlock(block.begin(), block.begin() + cut);
    EXPECT_EQ(string_table_entry(shortBlock, 1), u"") << cut;
  }
  // A length that runs past the end of the block.
  block[2] = 0xFF;
  block[3] = 0xFF;
  EXPECT_EQ(string_table_entry(block, 1), u"");
  // Entry 5 is intact, but it can be reached just by stepping over entry 1, whose length is now
  // wrong.
  EXPECT_EQ(string_table_entry(block, 5), u"");
}

}  // namespace
}  // namespace ov
