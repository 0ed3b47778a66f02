/*
 * Parses one command-line argument as a run of switches and applies them to the options. The outer
 * loop handles one switch per round; the inner loop follows prefix letters from family to family
 * until a letter takes a value. ArgCursor holds the position that the value readers share, and
 * each reader consumes just its own characters, so the next round starts at the following letter.
 * Parsing ends at a space or control character, at the end of the argument, or at the first
 * invalid letter.
 */
#include "engine/command/switch_parser.h"

#include "engine/command/switch_table.h"

namespace ov {
namespace {

// Letters and values are read as single-byte characters: anything above 254
// counts as a space and so ends the argument.
char16_t narrow(char16_t c) { return c > 254 ? u' ' : c; }
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

class ArgCursor {
 public:
  explicit ArgCursor(u16view arg) : arg_(arg) {}
  bool at_end() const { return pos_ >= arg_.size(); }
  // The next character as a letter or value sees it; 0 at the end.
  char16_t peek() const { return at_end() ? 0 : narrow(arg_[pos_]); }
  char16_t raw() const { return at_end() ? 0 : arg_[pos_]; }
  void skip() { ++pos_; }

  // The rest of the argument up to a control character; the first
  // kSwitchTextMax characters are kept, the others are skipped.
  u16view take_text() {
    const size_t start = pos_;
    while (!at_end() && arg_[pos_] >= 32) ++pos_;
    const size_t len = pos_ - start;
    return arg_.substr(start, len < kSwitchTextMax ? len : kSwitchTextMax);
  }

 private:
  u16view arg_;
  size_t pos_ = 1;  // after the switch character
};

int read_flag(ArgCursor& cur, int max) {
  const char16_t c = cur.peek();
  if (is_digit(c)) {
    cur.skip();
    const int d = c - u'0';
    // A digit above max is consumed but gives kNoFlag, so with max 1 the 5 in "5" is not read
    // again as a switch letter.
    return d <= max ? d : kNoFlag;
  }
  if (c == u'+' || c == u'-') {
    cur.skip();
    return c == u'+' ? 1 : 0;
  }
  return kNoFlag;
}

void read_number(ArgCursor& cur, SwitchValue& v) {
  const char16_t s = cur.peek();
  if (s == u'+' || s == u'-') {
    v.sign = s;
    cur.skip();
  }
  uint64_t n = 0;
  bool saturated = false;
  while (is_digit(cur.peek())) {
    const uint64_t d = static_cast<uint64_t>(cur.peek() - u'0');
    // Tests whether n * 10 + d would exceed 64 bits. Once saturated, the remaining digits are
    // still consumed, so they are not mistaken for letters.
    if (n > (UINT64_MAX - d) / 10) saturated = true;
    if (!saturated) n = n * 10 + d;
    v.hasDigits = true;
    cur.skip();
  }
  // The suffix multiplies by 1000, so "10k" is 10000; without digits before it, a k is left for
  // the next switch.
  if (v.hasDigits && fold(cur.peek()) == u'k') {
    cur.skip();
    if (n > UINT64_MAX / 1000) saturated = true;
    n *= 1000;
  }
  v.magnitude = saturated ? UINT64_MAX : n;
}

SwitchValue read_value(ArgCursor& cur, ValueKind kind, int max) {
  SwitchValue v;
  switch (kind) {
    case ValueKind::Flag:
      v.flag = read_flag(cur, max);
      break;
    case ValueKind::Method:
      if (fold(cur.peek()) == u'a') {
        cur.skip();
        v.autoMethod = true;
      } else {
        v.flag = read_flag(cur, max);
      }
      break;
    case ValueKind::Number:
      read_number(cur, v);
      break;
    case ValueKind::Character:
      if (cur.peek() > 32) {
        v.ch = cur.peek();
        cur.skip();
      }
      break;
    case ValueKind::Text:
      v.hasText = true;
      v.text = cur.take_text();
      break;
    case ValueKind::WorkDir:
      // Uses raw characters because peek turns those above 254 into a space, which would hide a
      // directory name starting with one.
      if (cur.raw() == u'0' || cur.raw() == u'1') {
        v.flag = cur.raw() - u'0';
        cur.skip();
      } else if (cur.raw() > 32) {
        v.hasText = true;
        v.text = cur.take_text();
      }
      break;
    case ValueKind::Family:
      break;
  }
  return v;
}

void log_invalid(LogWriter& log, SwitchFamily family, char16_t c) {
  u16string line = u"invalid switch : '-";
  line += letter_set(family).prefix;
  line += c;
  line += u'\'';
  line += log.line_end();
  log.write(line);
}

// Needs a non-empty argument. With no switch character fixed yet, both '-' and '/' qualify.
// "/usr/bin" is a file because of its second slash, while "/w=c:/tmp" stays a switch because the
// scan stops at '='.
bool starts_switch(u16view arg, char16_t switchChar) {
  const char16_t c = narrow(arg[0]);
  if (switchChar == 0 ? c != u'-' && c != u'/' : c != switchChar) return false;
  if (c == u'/') {
    // An absolute path written with '/' is a file argument.
    for (size_t i = 1; i < arg.size() && arg[i] > 32 && arg[i] != u'='; ++i)
      if (arg[i] == u'/') return false;
  }
  return true;
}

}  // namespace

SwitchResult ParseSwitchArgument(u16view arg, EngineOptions& opt, LogWriter& log) {
  if (arg.empty() || !starts_switch(arg, opt.wSwitchChar)) return SwitchResult::NotSwitch;
  if (arg.size() > 3 && fold(arg[1]) == u'g' && (fold(arg[2]) == u'c' || fold(arg[2]) == u'b'))
    return SwitchResult::LiteralName;
  // The first switch fixes the character for later arguments: after "-a", an argument "/b" is no
  // longer a switch.
  if (opt.wSwitchChar == 0) opt.wSwitchChar = narrow(arg[0]);

  SwitchState st{opt, SwitchFamily::Top};
  ArgCursor cur(arg);
  while (cur.peek() > 32) {
    SwitchFamily family = st.base;
    for (;;) {
      const char16_t c = cur.peek();
      if (!in_letter_set(family, fold(c))) {
        log_invalid(log, family, c);
        // The rest of the argument is dropped, but switches already applied from it stay in force.
        return SwitchResult::Switch;
      }
      cur.skip();
      const SwitchRow* row = find_switch(family, fold(c));
      if (row && row->kind == ValueKind::Family) {
        family = row->enters;
        // A prefix with nothing after it changes no option and is not logged as invalid.
        if (cur.peek() <= 32) return SwitchResult::Switch;
        continue;
      }
      // A letter without effect still eats a digit, '+' or '-' after it.
      const SwitchValue v = read_value(cur, row ? row->kind : ValueKind::Flag, row ? row->max : 9);
      if (row) row->apply(st, v);
      break;
    }
  }
  return SwitchResult::Switch;
}

}  // namespace ov
