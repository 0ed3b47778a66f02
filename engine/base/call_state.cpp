/*
 * Holds the one CallState, built on first use and shared process-wide.
 */
#include "engine/base/call_state.h"

namespace ov {

CallState& call_state() {
  static CallState state;
  return state;
}

}  // namespace ov
