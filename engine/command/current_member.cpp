/*
 * Keeps the shared header in a local static, built on first use.
 */
#include "engine/command/current_member.h"

namespace ov {

LzhHeader& current_header() {
  static LzhHeader header;
  return header;
}

}  // namespace ov
