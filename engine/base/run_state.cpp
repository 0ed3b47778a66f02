#include "engine/base/run_state.h"

namespace ov {

RunState& run_state() {
  static RunState state;
  return state;
}

PriorityChoice priority_choice(int argument) {
  switch (argument) {
    case -15: return {-15, 24};
    case -2: return {-2, 16};
    case -1: return {-1, 14};
    case 0: return {0, 8};
    case 1: return {1, 4};
    case 2: return {2, 4};
    default: return {kNoPriority, 8};
  }
}

}  // namespace ov
