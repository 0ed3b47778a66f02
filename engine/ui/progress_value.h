// The arithmetic of the progress dialog, apart from its window: command
// groups, the value in tenths of a percent, the bar's update rule and the
// texts of the counter, the byte count and the engine's own bar.
#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

inline constexpr int kProgressFull = 1000;
// The bar moves at most once in this many milliseconds (except to full).
inline constexpr uint32_t kBarIntervalMs = 50;

// 1: E X P T I; 2: A U M J; 3: F; 4: D S N C Y; 0 (no dialog): every other
// command, the lower-case ones the engine runs for itself included.
int progress_group(char16_t command);

// done × 1000 / total, at most 1000; 0 when total is 0.
int progress_value(uint64_t total, uint64_t done);

// Whether a progress report is taken over the whole command (the total of
// the pre-scan and the bytes of the finished members) instead of one member.
bool whole_command_bar(int group, char16_t command, bool totalSetting);

// Whether the member counter shows its total ("[n/m]") or not ("[n/-]").
bool counter_shows_total(int group, char16_t command, bool totalSetting);

// The bar's state: the current value, the value last sent to the bar and
// when the bar last moved.
struct ProgressBar {
  int value = 0;
  int lastSent = 0;
  uint32_t lastBarTime = 0;
};

struct BarStep {
  bool draw = false;  // the bar receives `value`
  int value = 0;
};

// One report of `value` at `nowMs` (a wrapping millisecond clock). A value
// of 0 clears the value last sent; update false only stores the value. The
// bar moves when more than kBarIntervalMs passed since its last move or the
// value is full, and only upwards of the value last sent.
BarStep progress_bar_step(ProgressBar& bar, int value, bool update, uint32_t nowMs);

// A count with digits grouped by threes ("1,234,567").
u16string grouped_number(uint64_t n, char16_t thousandsSep);

// "[done/total]" or "[done/-]".
u16string counter_text(uint64_t done, uint64_t total, bool showTotal, char16_t thousandsSep);

// The engine bar's text: "45.3%" for 453.
u16string bar_percent_text(int value, char16_t decimalSep);

}  // namespace ov
