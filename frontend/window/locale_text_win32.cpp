#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/window/locale_text.h"
#include "frontend/window/member_line.h"

namespace orvel {
namespace {

// Resolved once: the same locale every call would look up.
LCID UserLocale() {
  static const LCID locale = GetUserDefaultLCID();
  return locale;
}

int CompareWithLocale(TextView a, TextView b, bool ignoreCase) {
  int r = CompareStringW(UserLocale(), ignoreCase ? NORM_IGNORECASE : NORM_IGNOREWIDTH,
                         reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                         reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()));
  return r == 0 ? 0 : r - CSTR_EQUAL;
}

// The key LCMapString gives compares as CompareString does with the same flags.
std::string SortKeyWithLocale(TextView text, bool ignoreCase) {
  DWORD flags = LCMAP_SORTKEY | (ignoreCase ? NORM_IGNORECASE : NORM_IGNOREWIDTH);
  const auto* src = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // One call for the usual short names; the size is asked only for long ones.
  char buffer[512];
  int n = LCMapStringW(UserLocale(), flags, src, length, reinterpret_cast<wchar_t*>(buffer), sizeof buffer);
  std::string key;
  if (n > 0) {
    key.assign(buffer, static_cast<size_t>(n));
  } else {
    n = LCMapStringW(UserLocale(), flags, src, length, nullptr, 0);
    if (n <= 0) return key;
    key.assign(static_cast<size_t>(n), '\0');
    LCMapStringW(UserLocale(), flags, src, length, reinterpret_cast<wchar_t*>(key.data()), n);
  }
  if (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

// Weights from the locale's order of single characters, kept only when every
// text of up to two of them orders as its weights do, which rules out ignored
// and paired characters. Lower-case letters, hyphen and apostrophe (ignored
// by the word sort) never get one.
struct WeightTable {
  uint8_t weight[128] = {};
  bool usable = false;
};

WeightTable DeriveWeights(bool ignoreCase) {
  WeightTable t;
  std::vector<char16_t> chars;
  for (char16_t c = 0x20; c < 0x7F; ++c)
    if (!(c >= u'a' && c <= u'z') && c != u'-' && c != u'\'') chars.push_back(c);
  auto cmp = [&](char16_t a, char16_t b) {
    return CompareWithLocale(std::u16string(1, a), std::u16string(1, b), ignoreCase);
  };
  std::stable_sort(chars.begin(), chars.end(), [&](char16_t a, char16_t b) { return cmp(a, b) < 0; });
  std::vector<char16_t> kept;
  for (size_t i = 0; i < chars.size(); ++i) {
    bool tie = (i > 0 && cmp(chars[i - 1], chars[i]) == 0) || (i + 1 < chars.size() && cmp(chars[i], chars[i + 1]) == 0);
    if (!tie && CompareWithLocale(std::u16string(1, chars[i]), u"", ignoreCase) > 0) kept.push_back(chars[i]);
  }
  if (kept.empty() || kept.size() > 255) return t;
  // Texts of one or two characters in weight order: each must follow the last.
  std::u16string last;
  for (char16_t a : kept) {
    std::u16string one(1, a);
    if (CompareWithLocale(last, one, ignoreCase) >= 0) return t;
    last = one;
    for (char16_t b : kept) {
      std::u16string two{a, b};
      if (CompareWithLocale(last, two, ignoreCase) >= 0) return t;
      last = two;
    }
  }
  for (size_t i = 0; i < kept.size(); ++i) t.weight[kept[i]] = static_cast<uint8_t>(i + 1);
  t.usable = true;
  return t;
}

const uint8_t* AsciiWeights(bool ignoreCase) {
  static const WeightTable kept = DeriveWeights(false);
  static const WeightTable folded = DeriveWeights(true);
  const WeightTable& t = ignoreCase ? folded : kept;
  return t.usable ? t.weight : nullptr;
}

}  // namespace

void InstallLocaleTextServices() {
  textServices().compare = CompareWithLocale;
  textServices().sortKey = SortKeyWithLocale;
  textServices().asciiWeights = AsciiWeights;
  wchar_t sep[8] = {};
  // "." and "," when the locale cannot say.
  textServices().thousandsSeparator = GetLocaleInfoW(UserLocale(), LOCALE_STHOUSAND, sep, 8) > 1
                                          ? Text(reinterpret_cast<const char16_t*>(sep))
                                          : Text(u",");
}

}  // namespace orvel
