/*
 * Computes what the progress dialog shows, without touching a window. A command letter gives a
 * group, and the group decides what the bar and the counter cover. Byte counts become a value from
 * 0 to 1000, which progress_bar_step then throttles using the state its caller keeps in
 * ProgressBar.
 */
#include "engine/ui/progress_value.h"

namespace ov {

int progress_group(char16_t command) {
  switch (command) {
    case u'E': case u'X': case u'P': case u'T': case u'I':
      return 1;
    case u'A': case u'U': case u'M': case u'J':
      return 2;
    case u'F':
      return 3;
    case u'D': case u'S': case u'N': case u'C': case u'Y':
      return 4;
    default:
      return 0;
  }
}

int progress_value(uint64_t total, uint64_t done) {
  if (total == 0) return 0;
  if (done >= total) return kProgressFull;
  // The direct formula is used while the product fits: 453 of 1000 bytes gives 453, shown as
  // 45.3%.
  if (done <= UINT64_MAX / kProgressFull) return static_cast<int>(done * kProgressFull / total);
  // done × 1000 does not fit in 64 bits: divide the 128-bit product bit by
  // bit (done < total, so the quotient is below 1000).
  const uint64_t lo32 = (done & 0xFFFFFFFFu) * kProgressFull;
  // The carry of the low half's product is added here, so hi and lo together hold the exact
  // product.
  const uint64_t hi32 = (done >> 32) * kProgressFull + (lo32 >> 32);
  uint64_t hi = hi32 >> 32;
  uint64_t lo = (hi32 << 32) | (lo32 & 0xFFFFFFFFu);
  uint64_t rem = 0;
  int q = 0;
  for (int bit = 127; bit >= 0; --bit) {
    // Doubling rem can push a bit out of 64 bits. The true remainder then exceeds total, and the
    // wrapping subtraction still gives the right result.
    const bool top = rem >> 63;
    rem = (rem << 1) | ((bit >= 64 ? hi >> (bit - 64) : lo >> bit) & 1);
    q <<= 1;
    if (top || rem >= total) {
      rem -= total;
      q |= 1;
    }
  }
  return q > kProgressFull ? kProgressFull : q;
}

bool whole_command_bar(int group, char16_t command, bool totalSetting) {
  if (!totalSetting) return false;
  if (group == 1) return true;
  return group == 2 && (command == u'A' || command == u'U' || command == u'M');
}

bool counter_shows_total(int group, char16_t command, bool totalSetting) {
  return (group == 1 && totalSetting) || (group == 2 && command != u'J');
}

BarStep progress_bar_step(ProgressBar& bar, int value, bool update, uint32_t nowMs) {
  if (value < 0) value = 0;
  if (value > kProgressFull) value = kProgressFull;
  bar.value = value;
  if (value == 0) bar.lastSent = 0;
  BarStep step;
  if (!update) return step;
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x30 is 64 ms, so the bar
  // is due.
  const bool due = nowMs - bar.lastBarTime > kBarIntervalMs;
  if (!due && value != kProgressFull) return step;
  if (due) bar.lastBarTime = nowMs;
  step.draw = value > bar.lastSent;
  step.value = value;
  // A lower value is stored too, though not drawn: after a fall from 800 to 200, a due 300 is
  // drawn.
  bar.lastSent = value;
  return step;
}

u16string grouped_number(uint64_t n, char16_t thousandsSep) {
  char16_t digits[32];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n);
  u16string out;
  for (int i = count - 1; i >= 0; --i) {
    out += digits[i];
    // i counts the digits still to come, so 1234567 gets separators at i = 6 and i = 3.
    if (i > 0 && i % 3 == 0 && thousandsSep) out += thousandsSep;
  }
  return out;
}

u16string counter_text(uint64_t done, uint64_t total, bool showTotal, char16_t thousandsSep) {
  u16string s = u"[" + grouped_number(done, thousandsSep) + u"/";
  s += showTotal ? grouped_number(total, thousandsSep) : u16string(u"-");
  s += u"]";
  return s;
}

u16string bar_percent_text(int value, char16_t decimalSep) {
  if (value < 0) value = 0;
  u16string s = grouped_number(static_cast<uint64_t>(value / 10), 0);
  s += decimalSep ? decimalSep : u'.';
  s += static_cast<char16_t>(u'0' + value % 10);
  s += u'%';
  return s;
}

}  // namespace ov
