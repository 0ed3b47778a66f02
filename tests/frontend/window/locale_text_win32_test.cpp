// The member sort with the locale's ASCII weights against the locale's own
// comparison, on generated names.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frontend/window/locale_text.h"
#include "frontend/window/member_line.h"

namespace {

using orvel::Text;

// Reduces a comparison to -1, 0 or 1, because two comparison functions may agree in sign and still
// return different numbers.
int Sign(int v) { return (v > 0) - (v < 0); }

// Blanks, digits, both cases and punctuation; from `kHyphens` on also
// hyphen and apostrophe, with `kJapanese` also kana, kanji and full-width
// letters.
enum NameKind { kPlain, kHyphens, kJapanese };

Text RandomName(std::mt19937& rng, NameKind kind, size_t maxLength) {
  static const char16_t ascii[] = u" 0123456789AaBbKkZz_.!#$%&()+,;=@[]^`{}~-'";
  static const char16_t wide[] = u"\u3042\u30a2\u6f22\u5b57\uff21\uff41\u3000";
  // The array size includes the terminating null, so 1 is subtracted to leave it out. Plain names
  // subtract 3, which also drops the last two characters, the hyphen and the apostrophe; these
  // must therefore stay at the end of the string.
  const size_t asciiCount = sizeof ascii / sizeof ascii[0] - (kind == kPlain ? 3 : 1);
  Text t;
  size_t n = std::uniform_int_distribution<size_t>(0, maxLength)(rng);
  for (size_t i = 0; i < n; ++i) {
    if (kind == kJapanese && rng() % 4 == 0) t += wide[rng() % (sizeof wide / sizeof wide[0] - 1)];
    else t += ascii[rng() % asciiCount];
  }
  return t;
}

// textServices() gives access to shared state that the tests overwrite. A copy is taken before the
// locale services are installed and put back afterwards, so later tests see the earlier services.
class LocaleSort : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = orvel::textServices();
    orvel::InstallLocaleTextServices();
  }
  void TearDown() override { orvel::textServices() = saved_; }
  orvel::TextServices saved_;
};

TEST_F(LocaleSort, AsciiWeightsOrderTextsAsTheLocaleDoes) {
  auto* table = orvel::textServices().asciiWeights;
  ASSERT_NE(table, nullptr);
  // The fixed seed repeats the same names in every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (bool ignoreCase : {false, true}) {
    const uint8_t* w = table(ignoreCase);
    ASSERT_NE(w, nullptr);
    // The loop over a literal also visits its terminating null, which the test for zero lets pass.
    for (char16_t c : u"AZ09 _.~\\/") EXPECT_TRUE(c == 0 || w[c]) << char(c);
    // Lower-case letters, hyphen and apostrophe have weight 0, and a text containing one is
    // expected to get no key.
    for (char16_t c : u"az-'") EXPECT_FALSE(c && w[c]) << char(c);
    std::string key;
    EXPECT_FALSE(orvel::AsciiWeightKey(u"A\u3042", w, &key));
    int compared = 0;
    for (int i = 0; i < 40000; ++i) {
      Text a = RandomName(rng, kHyphens, 8), b = RandomName(rng, kHyphens, 8);
      // Shared prefixes, where the later characters decide.
      if (i % 3 == 0) b = a.substr(0, a.size() / 2) + b;
      // Lower-case letters have no weight, so they are raised to capitals here; otherwise far
      // fewer pairs would get a key.
      for (Text* t : {&a, &b})
        for (char16_t& c : *t)
          if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      std::string ka, kb;
      // Names with a hyphen or apostrophe still fail here and are left out of the comparison.
      if (!orvel::AsciiWeightKey(a, w, &ka) || !orvel::AsciiWeightKey(b, w, &kb)) continue;
      ++compared;
      ASSERT_EQ(Sign(ka.compare(kb)), Sign(orvel::CompareText(a, b, ignoreCase)))
          << std::string(a.begin(), a.end()) << " | " << std::string(b.begin(), b.end()) << " " << ignoreCase;
    }
    // Guards against a test that passes because nearly all of the 40000 pairs were skipped.
    EXPECT_GT(compared, 5000);
  }
}

// Member lines of generated paths in folders, some names repeated.
std::vector<Text> Lines(NameKind kind, bool bothSeparators, int count) {
  // Each combination of kind and separator gets its own seed, from 5 to 10.
  std::mt19937 rng(5 + kind + bothSeparators * 3);
  std::vector<Text> lines;
  for (int i = 0; i < count; ++i) {
    Text name;
    for (int depth = static_cast<int>(rng() % 3); depth > 0; --depth) name += RandomName(rng, kind, 3) + (bothSeparators && rng() % 4 == 0 ? u"/" : u"\\");
    name += RandomName(rng, kind, 6);
    if (rng() % 2) name += rng() % 2 ? u".TXT" : u".dat";
    orvel::MemberFields m{};
    // Four sizes and three dates over many lines force ties, so the order among equal keys is
    // tested as well.
    m.size = rng() % 4;
    m.hasTime = true;
    m.time = {2020, 1, static_cast<uint16_t>(1 + rng() % 3), 0, 0, 0};
    m.method = u"-lh5-";
    // The unique number keeps lines with the same name distinguishable, so comparing the sorted
    // lists reveals swapped ties.
    m.sequence = static_cast<uint32_t>(i + 1);
    m.attributes = u"a--w-";
    m.name = name;
    lines.push_back(orvel::BuildMemberLine(m));
  }
  return lines;
}

std::vector<Text> SortedLines(const std::vector<Text>& lines, const orvel::SortOrder& order) {
  orvel::MemberChain chain;
  for (const Text& l : lines) chain.Append(l);
  EXPECT_TRUE(chain.Sort(order));
  std::vector<Text> out;
  // Copies the texts out while the chain that holds the nodes still exists.
  for (auto* n = chain.head(); n; n = n->next) out.emplace_back(n->view());
  return out;
}

// Every key orders as with one locale comparison per pair, whether the names
// are plain ASCII (weights used) or not (locale keys used).
TEST_F(LocaleSort, SortsOrderAsTheLocaleComparison) {
  for (int set = 0; set < 4; ++set) {
    NameKind kind = set < 2 ? kPlain : set == 2 ? kHyphens : kJapanese;
    std::vector<Text> lines = Lines(kind, set != 0, 1500);
    for (int32_t key = orvel::kSortName; key <= orvel::kSortSize; ++key)
      for (bool reverse : {false, true})
        for (bool ignorePath : {false, true}) {
          SCOPED_TRACE(set * 1000 + key * 100 + reverse * 10 + ignorePath);
          orvel::SortOrder order{key, reverse, ignorePath};
          // Needed in each round, because the previous round ended with two of the services
          // removed.
          orvel::InstallLocaleTextServices();
          std::vector<Text> fast = SortedLines(lines, order);
          // Without sort keys and weights the sort has to compare texts pair by pair, which gives
          // the reference order for the fast result.
          orvel::textServices().sortKey = nullptr;
          orvel::textServices().asciiWeights = nullptr;
          EXPECT_EQ(fast, SortedLines(lines, order));
        }
  }
}

}  // namespace
