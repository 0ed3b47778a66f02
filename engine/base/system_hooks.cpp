/*
 * Keeps one table of conversion functions, filled with portable versions from the start so that
 * callers need no setup. Installing replaces all three entries at once.
 */
#include "engine/base/system_hooks.h"

#include "engine/base/text.h"

namespace ov {
namespace {

char16_t portable_upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // Latin-1 capitals lie 32 below their small letters. 0xF7 is the division sign, and 0xFF is left
  // out because its capital lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

// Natively every code page but UTF-8 is treated as Latin-1: enough for tests.
bool portable_to_utf16(unsigned codepage, std::string_view in, std::u16string& out) {
  if (codepage == kCodePageUtf8) {
    out = utf8_to_u16(in);
    return true;
  }
  out.clear();
  for (unsigned char c : in) out.push_back(c);
  return true;
}

bool portable_from_utf16(unsigned codepage, std::u16string_view in, std::string& out, bool* lossy) {
  if (lossy) *lossy = false;
  if (codepage == kCodePageUtf8) {
    out = u16_to_utf8(in);
    return true;
  }
  out.clear();
  for (char16_t c : in) {
    if (c < 0x100) {
      out.push_back(static_cast<char>(c));
    } else {
      // Works per UTF-16 unit, so a surrogate pair becomes two underscores.
      out.push_back('_');
      if (lossy) *lossy = true;
    }
  }
  return true;
}

SystemHooks g_hooks{portable_upper, portable_to_utf16, portable_from_utf16};

}  // namespace

const SystemHooks& system_hooks() { return g_hooks; }
void install_system_hooks(const SystemHooks& hooks) { g_hooks = hooks; }

}  // namespace ov
