// The component walk that decides whether a path is safe to use and gives its
// normalised form. Used for base directories (full paths), for stored member
// paths before they are put under a base directory, and for the destination
// path built from both.
//
// Untrusted input: member paths come straight from archive headers.
#pragma once
#include "engine/base/text.h"

namespace ov {

// The path-check bits (-jsp, BadPathLevel).
inline constexpr int kPathCheckBase = 1;        // stay inside the base; no runs of 8+ spaces
inline constexpr int kPathCheckRootSep = 2;     // refuse member paths that start with a separator
inline constexpr int kPathCheckParent = 4;      // refuse every ".." component
inline constexpr int kPathCheckExecutable = 8;  // ask before extracting executables (not used by the walk)
inline constexpr int kPathCheckInvisible = 16;  // refuse invisible format characters

enum class PathForm {
  // A full path: a drive ("X:") or share ("\\server\share") prefix and a
  // leading separator are allowed; ".." may not climb into the prefix.
  // The result uses '\\'.
  FullPath,
  // A stored member path: no drive or share prefix, no ':' at all; a leading
  // separator only while kPathCheckRootSep is clear; ".." above the start only
  // while kPathCheckBase is clear (it is then kept). The result uses '/'.
  StoredPath,
};

// U+200C..U+200F, U+2028..U+202E, U+2060, U+206A..U+206F, U+FEFF: characters
// that change how a name is shown without being seen.
bool is_invisible_format_char(char16_t c);
// The text without those characters (names in log lines).
u16string strip_invisible_format_chars(u16view s);

// Walks `path` component by component ('/' and '\\' both separate). On success
// returns true and puts the normalised path in `out`: "." and empty components
// gone, ".." resolved, separators unified, a trailing separator kept. Always
// refused: a component of three or more dots, or of dots and spaces other than
// "." and ".."; a ':' after the prefix; U+0000. Refused by bits: runs of 8 or
// more spaces (kPathCheckBase), invisible format characters
// (kPathCheckInvisible), ".." (kPathCheckParent). `out` holds nothing useful on
// failure.
bool check_path(u16view path, PathForm form, int bits, u16string& out);

}  // namespace ov
