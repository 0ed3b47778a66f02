// The parts of the destination of an extracted member that ask the system:
// special directories, the spelling found on disk, 8.3 forms and links on
// the way. The pure rules are in destination_rules.h.
//
// Untrusted input: member paths come straight from archive headers. Paths
// here use '/' as the engine's separator except where noted; base
// directories may use either separator.
#pragma once
#include <cstdint>

#include "engine/base/text.h"
#include "engine/format/destination_rules.h"

namespace ov {

// Longest destination (characters, without the terminator).
inline constexpr size_t kMaxDestinationChars = 512;

// The directory a special variable (see special_directory_prefix) stands
// for ('/' separators, no trailing separator). %Search% looks for `fileName`
// along the system's search order and gives the directory where it was
// found. False when there is none.
bool special_directory(u16view variable, u16view fileName, u16view workDir, u16string& dir);

struct NormalisedDestination {
  u16string path;    // '/' separators, existing components as spelled on disk
  bool ntfs = true;  // the destination's volume is NTFS
  bool cut = false;  // the text was longer than kMaxDestinationChars and was cut
};

// join_destination below `base` (the current directory when empty), then
// every existing component takes its spelling on disk; the result is cut to
// kMaxDestinationChars; on a volume that is not NTFS and allows components
// of fewer than 13 characters the 8.3 form is taken. False on refusal.
bool normalise_destination(u16view destination, u16view base, int checkBits, NormalisedDestination& out);

// Whether a directory on the way from `trusted` (a directory prefix of
// `destination`, compared without case) to the destination, or the
// destination itself, exists as a link (a reparse point): writing there
// would land somewhere else. Components of `trusted` itself are not looked
// at. `destination` must be normalised.
bool passes_through_link(u16view trusted, u16view destination);

}  // namespace ov
