// The current member header: the one record that the header reader fills
// during a command and that extraction, the query interface and the member
// callback read.
#pragma once
#include "engine/format/lzh_header.h"

namespace ov {

LzhHeader& current_header();

}  // namespace ov
