// Process-wide run modes set through the small exports: background, cursor,
// priority and the CPU-yield factor.
#pragma once
#include <cstdint>

#include "engine/base/engine_options.h"

namespace ov {

struct RunState {
  int backgroundMode = 0;
  int cursorMode = 1;
  uint16_t cursorInterval = 80;
  int priority = kNoPriority;
  int yieldFactor = 8;
  bool cancel = false;
};

RunState& run_state();

// The priority table shared by OvLzhSetPriority and -jtp: the priority that is
// applied (kNoPriority when none) and its yield factor.
struct PriorityChoice {
  int priority;
  int yieldFactor;
};
PriorityChoice priority_choice(int argument);

// Run-state steps of every export call that runs engine work: the start
// clears the cancel flag and, in cursor mode 1, saves the cursor and shows
// the engine's own; the end puts the saved cursor back unless an archive
// handle is open. (Win32 only.)
void run_state_begin_call();
void run_state_end_call();

}  // namespace ov
