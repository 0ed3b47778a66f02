/*
 * Turns switch letters into option changes by linear search over constant tables. in_letter_set
 * tells whether a family accepts a letter, find_switch returns the letter's row, and the row's
 * apply function writes a decoded SwitchValue into SwitchState. The lookups are separate because
 * an accepted letter may have no row, as with 'z' at top level. Family rows carry a null apply and
 * name the next family in `enters`, so the kind must be tested before apply is called.
 */
#include "engine/command/switch_table.h"

#include <cstdint>

namespace ov {
namespace {

using F = SwitchFamily;
using K = ValueKind;
using V = SwitchValue;
using S = SwitchState;

// Top stays first, since letter_set falls back to element 0. A letter given a row in kSwitchRows
// needs to be listed here as well, or in_letter_set denies it.
constexpr LetterSet kLetterSets[] = {
    {F::Top, u"", "-+acdefghijlmnoprstuwxyz"},
    {F::J, u"j", "abcdefhijmnoprstwxyz"},
    {F::JS, u"js", "abcdefglmnopstvz"},
    {F::JT, u"jt", "bclpsuz"},
    {F::JY, u"jy", "cdkno"},
    {F::G, u"g", "abcdefjlmnopqrstuwxy"},
};

// Flag effects shared by many rows.
constexpr bool on_unless_zero(const V& v) { return v.flag != 0; }
// A bare letter carries kNoFlag (-1), which counts as nonzero: -n and -n1 give false, -n0 gives
// true.
constexpr bool on_only_for_zero(const V& v) { return v.flag == 0; }
// A bare switch inverts the current setting, so giving -jsm twice restores bBeep.
constexpr bool value_or_toggle(const V& v, bool current) {
  return v.flag == kNoFlag ? !current : v.flag != 0;
}
constexpr int value_or(const V& v, int none) { return v.flag == kNoFlag ? none : v.flag; }

// Signed number value, saturated to the int64 range.
constexpr int64_t signed_number(const V& v) {
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  // The magnitude is negated only when it fits int64, so neither the cast nor the minus overflows;
  // '-' with 2^63 takes the INT64_MIN branch, which is still exact.
  if (v.sign == u'-') return v.magnitude > kMax ? INT64_MIN : -static_cast<int64_t>(v.magnitude);
  return v.magnitude > kMax ? INT64_MAX : static_cast<int64_t>(v.magnitude);
}

// No character acts like '1'. Both '2' and '3' store '/', but '3' keeps the response prefix as it
// was; a character without its own case becomes the prefix.
void set_response_char(S& s, const V& v) {
  EngineOptions& o = s.opt;
  switch (v.ch) {
    case u'0':
      o.wSwitchChar = 0;
      o.wResponsePrefix = u'@';
      break;
    case 0:
    case u'1':
      o.wResponsePrefix = 0;
      break;
    case u'2':
      o.wResponsePrefix = 0;
      o.wSwitchChar = u'/';
      break;
    case u'3':
      o.wSwitchChar = u'/';
      break;
    default:
      o.wResponsePrefix = v.ch;
      break;
  }
}

void set_search_limit(S& s, const V& v) {
  // Zero means no limit to find_first_header. A minus wins over digits, so -gs-500 stores 0, while
  // -gs+ without digits stores 131072.
  if (!v.hasDigits)
    s.opt.qwSearchLimit = v.sign == u'+' ? 131072 : 0;
  else
    s.opt.qwSearchLimit = v.sign == u'-' ? 0 : v.magnitude;
}

void set_work_dir(S& s, const V& v) {
  // The value 1 matches neither branch, so -w1 keeps the directory already set.
  if (v.flag == 0)
    s.opt.wszWorkDir.clear();
  else if (v.flag == kNoFlag && v.hasText)
    s.opt.wszWorkDir.assign(v.text);
}

void set_method(S& s, const V& v) {
  PackMethod m = PackMethod::Lh5;
  if (v.autoMethod) {
    m = PackMethod::Auto;
  } else {
    // The digit is a choice, not the method's own number: 3 picks Lh6 and 4 picks Lh7. No value, 2
    // and 5 to 8 keep the Lh5 default.
    switch (v.flag) {
      case 0: m = PackMethod::Lh0; break;
      case 1: m = PackMethod::Lh1; break;
      case 3: m = PackMethod::Lh6; break;
      case 4: m = PackMethod::Lh7; break;
      default: break;
    }
  }
  s.opt.nMethod = m;
}

void set_family_mode(S& s, const V& v) {
  // A bare 'j' flips between the two families, so in -jj the second one returns to Top. An
  // explicit value forces the family whatever the current one is.
  const bool inJ = v.flag == kNoFlag ? s.base != F::J : v.flag != 0;
  s.base = inJ ? F::J : F::Top;
}

void set_bad_path_level(S&, const V& v) {
  const int64_t n = signed_number(v);
  PathCheckState& pc = path_check_state();
  // Levels run from 0 to 31; -jsp, -jsp-1 and -jsp32 all end up as 1, and still count as set by a
  // switch.
  pc.nBadPathLevel = v.hasDigits && n >= 0 && n <= 31 ? static_cast<int>(n) : 1;
  pc.bSetBySwitch = true;
}

void set_priority(S& s, const V& v) {
  const PriorityChoice c = jtp_priority(v.hasDigits ? signed_number(v) : 0);
  s.opt.nPriority = c.priority;
  s.opt.nYieldFactor = c.yieldFactor;
}

// The captureless lambda converts to a plain function pointer, so the row keeps a callable apply.
constexpr void (*kNoEffect)(S&, const V&) = [](S&, const V&) {};

// The first row matching family and letter wins, so a pair must not appear twice.
constexpr SwitchRow kSwitchRows[] = {
    {F::Top, '-', K::Character, 0, F::Top, set_response_char},
    {F::Top, '+', K::Flag, 1, F::Top, kNoEffect},  // taken by the pre-scan
    {F::Top, 'a', K::Flag, 2, F::Top, [](S& s, const V& v) { s.opt.nAttrMode = value_or(v, 1); }},
    {F::Top, 'c', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bTimeCheck = on_only_for_zero(v); }},
    {F::Top, 'g', K::Family, 0, F::G, nullptr},
    {F::Top, 'h', K::Flag, 3, F::Top, [](S& s, const V& v) { s.opt.nHeaderLevel = value_or(v, 1); }},
    {F::Top, 'j', K::Flag, 1, F::Top, set_family_mode},
    {F::Top, 'n', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bProgress = on_only_for_zero(v); }},
    {F::Top, 'p', K::Flag, 2, F::Top,
     [](S& s, const V& v) {
       s.opt.bMatchFullPath = on_unless_zero(v);
       // Only the digit 2 touches nRecurse, so an earlier -r2 survives -p, -p0 and -p1.
       if (v.flag == 2) s.opt.nRecurse = 2;
     }},
    {F::Top, 'r', K::Flag, 2, F::Top, [](S& s, const V& v) { s.opt.nRecurse = value_or(v, 1); }},
    {F::Top, 't', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bArcTimeNewest = on_unless_zero(v); }},
    {F::Top, 'w', K::WorkDir, 1, F::Top, set_work_dir},
    {F::Top, 'x', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bUseDirNames = on_unless_zero(v); }},

    {F::G, 'm', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bMessageBox = on_only_for_zero(v); }},
    {F::G, 'q', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bProgressToFront = on_unless_zero(v); }},
    {F::G, 's', K::Number, 0, F::Top, set_search_limit},

    {F::J, 'b', K::Text, 0, F::Top, [](S& s, const V& v) { s.opt.pwszBasePath.assign(v.text); }},
    {F::J, 'c', K::Flag, 3, F::Top,
     [](S& s, const V& v) {
       // The value is two bits: bit 0 skips bad headers, bit 1 turns strictness off. A bare -jc is
       // 1, giving skip and strict both true; -jc3 gives true and false.
       const int c = value_or(v, 1);
       s.opt.bSkipBadHeader = (c & 1) != 0;
       s.opt.bStrictHeader = (c & 2) == 0;
     }},
    {F::J, 'f', K::Flag, 2, F::Top, [](S& s, const V& v) { s.opt.nRootMode = value_or(v, 1); }},
    {F::J, 'j', K::Flag, 1, F::Top, set_family_mode},
    {F::J, 'm', K::Method, 8, F::Top, set_method},
    {F::J, 'r', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bNoNewFiles = on_unless_zero(v); }},
    {F::J, 's', K::Family, 0, F::JS, nullptr},
    {F::J, 't', K::Family, 0, F::JT, nullptr},
    {F::J, 'y', K::Family, 0, F::JY, nullptr},

    {F::JS, 'm', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bBeep = value_or_toggle(v, s.opt.bBeep); }},
    {F::JS, 'p', K::Number, 0, F::Top, set_bad_path_level},
    {F::JS, 's', K::Flag, 1, F::Top,
     [](S& s, const V& v) { s.opt.bSkipShareError = value_or_toggle(v, s.opt.bSkipShareError); }},
    {F::JS, 'z', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bLowerCase = value_or_toggle(v, s.opt.bLowerCase); }},

    {F::JT, 'p', K::Number, 0, F::Top, set_priority},

    {F::JY, 'c', K::Flag, 1, F::Top, [](S& s, const V& v) { s.opt.bNoAskMkdir = value_or_toggle(v, s.opt.bNoAskMkdir); }},
    {F::JY, 'd', K::Flag, 1, F::Top,
     [](S& s, const V& v) { s.opt.bNoAskDelete = value_or_toggle(v, s.opt.bNoAskDelete); }},
    {F::JY, 'k', K::Flag, 1, F::Top,
     [](S& s, const V& v) { s.opt.bDiskSpaceCheck = value_or_toggle(v, s.opt.bDiskSpaceCheck); }},
    {F::JY, 'n', K::Flag, 1, F::Top,
     [](S& s, const V& v) { s.opt.bNoAskRename = value_or_toggle(v, s.opt.bNoAskRename); }},
    {F::JY, 'o', K::Flag, 1, F::Top,
     [](S& s, const V& v) { s.opt.bNoAskOverwrite = value_or_toggle(v, s.opt.bNoAskOverwrite); }},
};

}  // namespace

const LetterSet& letter_set(SwitchFamily family) {
  for (const LetterSet& set : kLetterSets)
    if (set.family == family) return set;
  return kLetterSets[0];
}

bool in_letter_set(SwitchFamily family, char16_t folded) {
  // The sets are plain ASCII, so other characters cannot match. Upper case is not folded here and
  // would be refused.
  if (folded == 0 || folded > 127) return false;
  for (const char* p = letter_set(family).letters; *p; ++p)
    if (static_cast<char16_t>(*p) == folded) return true;
  return false;
}

const SwitchRow* find_switch(SwitchFamily family, char16_t folded) {
  for (const SwitchRow& row : kSwitchRows)
    if (row.family == family && static_cast<char16_t>(row.letter) == folded) return &row;
  return nullptr;
}

PriorityChoice jtp_priority(int64_t p) {
  if (p < -14) return {-15, 24};
  if (p > 2) return {2, 4};
  // Values below -14 are already gone, so this covers -14 to -3 and gives them the same result as
  // -2: -5 yields {-2, 16}.
  if (p <= -3) return {-2, 16};
  switch (p) {
    case -2: return {-2, 16};
    case -1: return {-1, 14};
    case 0: return {0, 8};
    default: return {static_cast<int>(p), 4};  // 1 and 2
  }
}

}  // namespace ov
