// Directory search over a path with wildcards and wanted attributes. Each open
// system search handle is entered in one registry (`RegistHandle`) so that
// the end of every export call can close what a command left open.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

struct SearchHandleEntry;

// One search. Set it up with dir_search_init (or the constructor), then call
// MyFindNext until it returns false. Destroying the record ends the search.
struct DirSearch {
  HANDLE handle = INVALID_HANDLE_VALUE;
  uint32_t wantedAttributes = 0;
  uint32_t attributes = 0;      // of the entry found
  uint64_t size = 0;
  FILETIME creationTime{}, accessTime{}, writeTime{};  // UTC
  uint32_t dosDateTime = 0;     // write time, local: date high 16 bits, time low 16 bits
  u16string name;               // the entry's name
  u16string searchPath;         // the path searched, with its wildcard part
  SearchHandleEntry* entry = nullptr;  // its place in the registry while open
  bool ended = false;                  // no more entries (until set up again)

  DirSearch() = default;
  DirSearch(u16view path, uint32_t wanted);
  ~DirSearch();
  DirSearch(DirSearch&& other) noexcept;
  DirSearch& operator=(DirSearch&& other) noexcept;
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
};

// Entry attributes that a search returns only when they are wanted.
inline constexpr uint32_t kSpecialAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
inline constexpr uint32_t kVolumeAttribute = 0x08;

// Whether an entry with these attributes passes the wanted ones.
bool attributes_pass(uint32_t entry, uint32_t wanted);

// Starts over with a new path (ends a search in progress).
void dir_search_init(DirSearch& s, u16view path, uint32_t wanted);
// The next entry that matches the pattern (the last part of the search path)
// and the attributes; "." and ".." are never returned. False when there are
// no more: the handle is then closed and leaves the registry.
bool MyFindNext(DirSearch& s);
// Ends a search early.
void dir_search_end(DirSearch& s);

// The registry of open search handles.
SearchHandleEntry* RegistHandle(DirSearch& owner, HANDLE handle);
void UnregistHandle(SearchHandleEntry* entry);  // closes the handle
// Closes every registered search (end of an export call, fatal error).
void CloseAllSearches();
size_t OpenSearchCount();

}  // namespace ov
