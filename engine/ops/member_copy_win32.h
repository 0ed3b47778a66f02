// Copying archive data unchanged: a raw byte range between two file objects
// (the prefix in front of the first header, the bytes after the end mark),
// and `copylzh`, which copies one member (header and packed data) into the
// new archive of a modifying command.
#pragma once
#include <cstdint>

#include "engine/format/lzh_header.h"
#include "engine/ops/archive_copy.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

// Copies count bytes from the current position of `in` to the current
// position of `out`. Returns 0; 0x801A when `in` could not deliver them all
// (a short file counts as system error 38); 0x8013 when `out` refused a
// write (0x8005 when its disk is full). Does not raise. The bytes pass
// through the command's data work area (work_buffers.h) when it is allocated.
uint32_t copy_byte_range(FileObject* in, FileObject* out, uint64_t count);
// The engine error of a copy's fault, with the system error of a short read.
uint32_t copy_fault_code(CopyFault fault);

// Copies the current member, whose header starts at headerPos in `in`
// (h.dwHeaderSize header bytes followed by h.qwPackedSize data bytes), to the
// end of `out` without looking at its CRC, and remembers its time stamp for
// the archive time rule. Failures end the command (context "copylzh"):
// 0x8038 when `in` cannot be positioned, otherwise what copy_byte_range gave.
void copylzh(FileObject* in, FileObject* out, const LzhHeader& h, uint64_t headerPos);

// The newest member time stamp written into the new archive (FILETIME, UTC;
// 0 before any). The packer reports each member it writes as well.
void reset_member_times();
void note_member_time(uint64_t ftWrite);
uint64_t newest_member_time();

}  // namespace ov
