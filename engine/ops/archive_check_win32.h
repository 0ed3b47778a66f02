#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// What the archive check found.
struct ArchiveCheckRecord {
  uint32_t result = 0;   // 0 when valid, else the error
  uint32_t members = 0;  // headers read
  int style = 0;         // the archive style
};

// The archive check behind command W over the archive at `path` (internal
// separators), with the check mode of the caller. Fatal errors leave through
// FatalError.
ArchiveCheckRecord check_archive_file(u16view path, unsigned mode);

}  // namespace ov
