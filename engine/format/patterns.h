// Member selection: the search patterns of a command or of an archive handle,
// each bound to the base directory it was given under, and the wildcard match
// that decides whether a member path (or a file name) is selected.
//
// Untrusted input: subjects are member paths from archive headers; patterns
// come from the caller's command line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/base/text.h"

namespace ov {

struct EngineOptions;

// Prepared subjects and patterns hold at most this many characters; a longer
// text is refused (never matches), so nothing past the limit can decide a match.
inline constexpr size_t kMaxMatchText = 513;
// Longest base directory.
inline constexpr size_t kMaxBaseDir = 512;

// Match flags.
inline constexpr unsigned kMatchNoDirPrefix = 1;  // the end of the pattern does not select what lies below it
inline constexpr unsigned kMatchWholePath = 2;    // always match against the whole subject

// Match results.
inline constexpr int kNoMatch = 0;
inline constexpr int kMatchedName = 1;  // matched on the subject's name part
inline constexpr int kMatchedPath = 2;  // matched on the whole subject

// The two options that change matching (-p, -r).
struct MatchMode {
  bool bMatchFullPath = false;
  int nRecurse = 0;
};
MatchMode match_mode(const EngineOptions& options);

using BaseDir = std::shared_ptr<const u16string>;

// One search pattern.
struct SearchName {
  BaseDir pwszBaseDir;    // absolute, ends in a separator; null for the query interface
  size_t nNamePart = 0;   // offset in wszPattern after its last ':', '\\' or '/'
  bool bWildcard = false; // contains '*' or '?'
  bool bDone = false;     // consumed by the query interface; skipped by list matching
  bool bUsed = false;     // selected at least one member
  u16string wszPattern;   // '\\' and U+FFFF turned into '/'

  u16view pwszNamePart() const { return u16view(wszPattern).substr(nNamePart); }
};

// The pattern list in registration order. Node addresses stay valid until
// the list is freed (registration only appends).
struct SearchNameList {
  std::deque<SearchName> nodes;
  int nOpenPatterns = 0;     // registered, minus those consumed
  BaseDir memberBaseDir;     // base directory of the last matched member; null when none matched
};

// The command's pattern list (the query interface keeps one per handle).
SearchNameList& command_search_names();

// Creates the empty list.
void initpat(SearchNameList& list);
// Frees every node and base directory.
void freepat(SearchNameList& list);
// Appends a pattern under `baseDir` (may be null) and counts it.
// Returns 0, or 0x801D when memory ran out.
uint32_t regpat(SearchNameList& list, u16view pattern, BaseDir baseDir);

// What regbdir needs from the system.
struct DirectoryHost {
  virtual ~DirectoryHost() = default;
  // The process's current directory; empty when it cannot be read.
  virtual u16string current_directory() = 0;
  // The directory that `dir` (a drive letter and ':', maybe with a relative
  // name after it) designates through that drive's current directory.
  virtual bool current_directory_of(u16view dir, u16string& out) = 0;
};

// Resolves a base directory argument (may be empty: the current directory)
// into an absolute, normalised directory ending in '\\', checked as a full
// path under the path-check bits `badPathLevel`. Returns 0 and sets `out`;
// 0x8049 when the directory is unusable; 0x801D when memory ran out.
uint32_t regbdir(u16view dir, DirectoryHost& host, int badPathLevel, BaseDir& out);

// Matches one subject against one pattern. `wDirLen` is the start of the
// subject's file-name part (the member header's directory length), used by
// recursion mode 1. Returns kNoMatch, kMatchedName or kMatchedPath.
int match_pattern(u16view subject, u16view pattern, unsigned flags, const MatchMode& mode,
                  size_t wDirLen);

// Matches a subject against the list's patterns in order (flags 0), skipping
// consumed ones; the first match wins. A plain pattern that matched the
// whole subject is consumed when `openCount` is given. Records the winner's
// base directory in list.memberBaseDir and gives the node in `matched`.
bool match_list(SearchNameList& list, u16view subject, const MatchMode& mode, size_t wDirLen,
                int* openCount = nullptr, SearchName** matched = nullptr);

// Clears every bDone; returns the number of patterns.
int reset_done_flags(SearchNameList& list);
// The number of patterns that selected nothing.
int count_unused_patterns(const SearchNameList& list);

}  // namespace ov
