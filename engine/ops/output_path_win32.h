// Building the destination of an extracted member: the stored path or the
// file name alone, the root modes, special directories, the base-directory
// check, the strict normalisation with the spelling found on disk, 8.3
// forms, and the safety checks that keep a member inside its base directory.
//
// Untrusted input: member paths come straight from archive headers. Paths
// here use '/' as the engine's separator except where noted; base
// directories may use either separator.
#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// Longest destination (characters, without the terminator).
inline constexpr size_t kMaxDestinationChars = 512;

// ---- Stored path, before it is put under the base directory ----

// "%WORK%", "%WinDir%", "%SystemDir%", "%ProgramFiles%", "%Documents%",
// "%Desktop%", "%Search%" followed by a separator (compared without case).
// Returns the variable's length (without the separator), 0 when the path
// does not start with one.
size_t special_directory_prefix(u16view storedPath);
// The directory a special variable stands for ('/' separators, no trailing
// separator). %Search% looks for `fileName` along the system's search order
// and gives the directory where it was found. False when there is none.
bool special_directory(u16view variable, u16view fileName, u16view workDir, u16string& dir);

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

// ---- The destination as a whole ----

struct NormalisedDestination {
  u16string path;    // '/' separators, existing components as spelled on disk
  bool ntfs = true;  // the destination's volume is NTFS
  bool cut = false;  // the text was longer than kMaxDestinationChars and was cut
};

// Separators to '/', a relative destination put below `base`, then the
// strict normalisation: "." gone, ".." resolved (refused with bit 2 or when
// it would eat into the drive or share root), "..." refused, runs of 8
// spaces refused with bit 0, invisible format characters with bit 4; every
// existing component takes its spelling on disk; the result is cut to
// kMaxDestinationChars; on a volume that is not NTFS and allows components
// of fewer than 13 characters the 8.3 form is taken. False on refusal.
bool normalise_destination(u16view destination, u16view base, int checkBits, NormalisedDestination& out);

// Whether a directory on the way from `trusted` (a directory prefix of
// `destination`, compared without case) to the destination, or the
// destination itself, exists as a link (a reparse point): writing there
// would land somewhere else. Components of `trusted` itself are not looked
// at. `destination` must be normalised.
bool passes_through_link(u16view trusted, u16view destination);

// The 8.3 form of one component that does not exist: at most 8 characters
// before the last dot with spaces dropped and other dots as '_', at most 3
// after it.
u16string short_component(u16view component);

// The destination in the system's form ('\' separators), for questions.
u16string shown_path(u16view path);

}  // namespace ov
