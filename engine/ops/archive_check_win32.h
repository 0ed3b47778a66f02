#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// The archive check behind command W over the archive at `path` (internal
// separators), with the check mode of the caller. Returns 0 when valid or the
// error; fatal errors leave through FatalError. `members` gets the headers read.
uint32_t check_archive_file(u16view path, unsigned mode, uint32_t* members, int* style);

}  // namespace ov
