// The rules that turn a stored member path into a place below the base
// directory without asking the file system: root stripping (-jf), the base
// check of absolute paths, the stored-path walk with its reserved device
// names, the lexical join with the base directory, and the name forms the
// destination uses.
//
// Untrusted input: member paths come straight from archive headers. Paths
// here use '/' as the engine's separator except where noted; base
// directories may use either separator.
#pragma once
#include "engine/base/text.h"

namespace ov {

// ASCII letters compared without case (names the system defines).
bool equal_ascii_nocase(u16view a, u16view b);
// The engine's separators: every '\\' as '/'.
u16string with_slashes(u16view path);

// "%WORK%", "%WinDir%", "%SystemDir%", "%ProgramFiles%", "%Documents%",
// "%Desktop%", "%Search%" followed by a separator (compared without case).
// Returns the variable's length (without the separator), 0 when the path
// does not start with one.
size_t special_directory_prefix(u16view storedPath);
// What follows a special variable of length `var` and its separators.
u16view after_special_prefix(u16view storedPath, size_t var);

// A drive letter and its colon at the start.
bool has_drive_letter(u16view path);
// Length of a leading \\server\share (or //server/share) prefix; 0 when the
// path does not start with two separators.
size_t share_prefix_length(u16view path);
// Length of the root of a path: "C:" or the share prefix with the separator
// after it, or a lone leading separator; 0 when there is none.
size_t path_root_length(u16view path);

// Strips the root by the absolute-path mode (-jf): modes 0 and 1 remove a
// leading drive letter with its colon and a leading \\server\share prefix;
// mode 0 also one leading separator. Sets *empty when nothing is left (the
// path then reads "null.bin").
u16string strip_root(u16view path, int rootMode, bool* empty);

// Starts with a separator, or with a drive letter, a colon and a separator.
bool is_absolute_path(u16view path);
// A drive root ("C:", "C:\") or a share root ("\\server\share", with or
// without the separator after it).
bool is_bare_root(u16view dir);

// The base check of a stored path that may be absolute. `base` is the base
// directory (ending with a separator, or empty) and may be cut: to its drive
// ("C:") or share ("\\server\share") for a path that starts with one
// separator, to nothing for a share path or a drive path. `answered` is the
// per-command "absolute-path question answered". Returns whether the path is
// usable.
bool base_check(u16view path, u16string& base, int checkBits, bool answered);

// The component walk of a stored path under the path-check bits (done when
// any bit is set): no drive or share prefix, no ':' anywhere, no component of
// three or more dots, ".." only by the bits, no runs of 8 spaces (bit 0), no
// invisible format characters (bit 4). With bit 0 (stay inside the base)
// also: no reserved device name ("CON", "nul.txt", "COM1.tar", ...) and no
// character that a file name cannot hold. On success `out` holds the path
// with "." and empty components dropped and ".." resolved.
bool walk_stored_path(u16view path, int checkBits, u16string& out);

// Whether a path component names a device of the system (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9 with the superscript digits, CONIN$, CONOUT$), also with an
// extension or trailing dots and spaces.
bool is_reserved_device_name(u16view component);

// Whether the file name's extension is one of those that run as programs
// (awk bat com cpl exe inf js msc msi php pl reg scr vbe vbs).
bool is_executable_name(u16view path);

// The stored path of a member under the absolute-path mode and the check
// bits, with no question asked: strip_root, base_check (with `base` cut as it
// says) and, when any bit is set, walk_stored_path. On success `path` is the
// part to put below `base`.
bool resolve_stored_path(u16view storedPath, int rootMode, int checkBits, u16string& base, u16string& path);

// The lexical part of the destination: separators to '/', a relative
// destination put below `base` (which must then be a full path), then the
// full-path walk: "." gone, ".." resolved (refused with bit 2 or when it
// would eat into the drive or share root), "..." refused, runs of 8 spaces
// refused with bit 0, invisible format characters with bit 4. False on
// refusal.
bool join_destination(u16view destination, u16view base, int checkBits, u16string& out);

// The 8.3 form of one component that does not exist: at most 8 characters
// before the last dot with spaces dropped and other dots as '_', at most 3
// after it.
u16string short_component(u16view component);

// The destination in the system's form ('\' separators), for questions.
u16string shown_path(u16view path);

}  // namespace ov
