/*
 * Splits a raw command line into owned argument strings, then lets the -+ arguments among them
 * settle one flag.
 */
#include "engine/command/tokenizer.h"

namespace ov {

std::vector<u16string> setarg(u16view line) {
  const size_t nul = line.find(u'\0');
  if (nul != u16view::npos) line = line.substr(0, nul);

  std::vector<u16string> tokens;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && line[i] <= 32) ++i;
    // Without this, trailing blanks would add an empty argument.
    if (i >= n) break;
    u16string token;
    bool quoted = false;
    for (; i < n; ++i) {
      const char16_t c = line[i];
      if (c == u'"') {
        quoted = !quoted;
        continue;
      }
      // A space ends the token only outside quotes, so "a b"c becomes the single argument a bc.
      if (quoted ? c < 32 : c <= 32) break;
      token.push_back(c);
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool prescan_use_registry(const std::vector<u16string>& tokens, bool current) {
  for (const u16string& t : tokens) {
    // The size test guards t[1]; a bare -+ changes nothing.
    if (t.size() < 2 || (t[0] != u'-' && t[0] != u'/') || t[1] != u'+') continue;
    const char16_t c = t.size() > 2 ? t[2] : 0;
    if (c == u'0' || c == u'-')
      current = true;
    else if (c == u'1' || c == u'+')
      current = false;
  }
  return current;
}

}  // namespace ov
