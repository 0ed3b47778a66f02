// Volume and directory services: free space and capacity, drive type, the
// temporary directory, whether a directory exists, making directories.
// Paths are in the engine's form ('/' or '\' separators).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// What counts as free when FreeSpaceErrorMode is 1 and the query fails.
inline constexpr uint64_t kUnknownFreeSpace = 0x7FFFFFFF00000000ULL;
// Volumes of at most this many bytes are floppy disks.
inline constexpr uint64_t kFloppyCapacityMax = 2097151;

// Free bytes available to the caller on the volume that holds path (a file
// or a directory; a directory not made yet counts as its volume). False when
// that cannot be determined, unless FreeSpaceErrorMode is 1: then it counts as
// kUnknownFreeSpace and the check succeeds.
bool CheckDiskSpace(u16view path, uint64_t& freeBytes);
// Total bytes of the volume that holds path.
bool volume_capacity(u16view path, uint64_t& totalBytes);
// The system's drive type of the root of path's volume (3 = fixed disk).
unsigned drive_type(u16view path);
// The root of path's volume in the system's form, ending with '\'
// ("C:\", "\\server\share\"); empty when there is none.
u16string volume_root(u16view path);

// The directory for temporary files, ending with '\', at most 512
// characters; empty when none can be found.
u16string temporary_directory();
// Copies it into buf with a terminator and returns its length; when buf has
// fewer than length + 1 units, nothing is copied and length + 1 is returned.
size_t temporary_directory(char16_t* buf, size_t units);
// The default work directory of a call: the temporary directory, else the
// root of the system directory's drive.
u16string default_work_directory();

// Whether path exists as a directory. A root that does not exist ends the
// command with 0x8033 "Device not found.".
bool FindDirectoryW(u16view path);
// Creates every missing directory along path (the whole of it names a
// directory). False when one could not be made (the system error is
// recorded); *created tells whether any was made.
bool make_directories(u16view path, bool* created);

}  // namespace ov
