// Packing one file into the archive being written: the checks in front of
// the encoder (`ShareCheck`), the member header, the attempts of the encoder
// over the file layer, and the "Frozen" log line.
#pragma once
#include <cstdint>

#include "engine/base/text.h"
#include "engine/format/archive_scan.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

// The engine error for a system error met while checking a listed file.
uint32_t share_error_of(uint32_t systemError);

// 1 when the file can be read (directories always), 0 when it is skipped
// (logged). Errors that end the command leave through FatalError.
int ShareCheck(u16view sourcePath);

// Writes the file at sourcePath as a member named storedName ('/'
// separators) at the current end of `out`. Returns 1 when written, 0 when
// skipped; failures end the command.
int freeze_fb(FileObject* out, u16view sourcePath, u16view storedName, const PackPermissions& perm);

}  // namespace ov
