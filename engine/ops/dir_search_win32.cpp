/*
 * Wraps the system's file enumeration in records that yield one filtered entry per call.
 * MyFindNext opens the system handle on its first call, then loops until an entry passes the name
 * pattern and the wanted attributes, and copies that entry into the record. An open handle is also
 * linked into a process-wide list whose nodes point back to their record. Closing therefore works
 * from either side: ending the record unlinks its node, and closing through the list resets the
 * record.
 */
#include "engine/ops/dir_search_win32.h"

#include <new>

#include "engine/base/tagged_alloc.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/format/patterns.h"
#include "engine/ops/syscall_win32.h"
#include "engine/base/time_convert.h"

namespace ov {

struct SearchHandleEntry {
  HANDLE handle;
  DirSearch* owner;
  SearchHandleEntry* previous;
  SearchHandleEntry* next;
};

namespace {

struct SearchRegistry {
  SearchHandleEntry* head = nullptr;
  size_t count = 0;
};

SearchRegistry& registry() {
  static SearchRegistry r;
  return r;
}

uint64_t filetime_value(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The part of the search path after its last separator.
u16view pattern_of(const u16string& path) {
  // The colon counts as a separator, so "C:*.lzh" gives "*.lzh"; a path that ends in a separator
  // gives an empty pattern, which selects any name.
  size_t sep = path.find_last_of(u"/\\:");
  return sep == u16string::npos ? u16view(path) : u16view(path).substr(sep + 1);
}

bool pattern_selects(u16view pattern, u16view name) {
  if (pattern.empty()) return true;
  return match_pattern(name, pattern, 0, MatchMode{}, 0) != kNoMatch;
}

void take_entry(DirSearch& s, const WIN32_FIND_DATAW& fd) {
  s.attributes = fd.dwFileAttributes;
  s.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  s.creationTime = fd.ftCreationTime;
  s.accessTime = fd.ftLastAccessTime;
  s.writeTime = fd.ftLastWriteTime;
  s.name = from_system(fd.cFileName, wcsnlen(fd.cFileName, MAX_PATH));
  const EngineSettings& es = engine_settings();
  TimeOptions opt;
  opt.bNewPlatform = es.bNewPlatform;
  opt.bUse2106 = es.Use2106 == 1;
  bool invalid = false;
  s.dosDateTime = filetime_to_dos(filetime_value(fd.ftLastWriteTime), opt, time_zone_hooks(), &invalid);
  // A time that cannot be converted is noted in last_error(), but the entry is still returned.
  if (invalid) last_error().engine = ERR_INVALID_TIME;
}

}  // namespace

DirSearch::DirSearch(u16view path, uint32_t wanted) { dir_search_init(*this, path, wanted); }

DirSearch::~DirSearch() { dir_search_end(*this); }

DirSearch::DirSearch(DirSearch&& other) noexcept { *this = std::move(other); }

DirSearch& DirSearch::operator=(DirSearch&& other) noexcept {
  if (this == &other) return *this;
  dir_search_end(*this);
  handle = other.handle;
  wantedAttributes = other.wantedAttributes;
  attributes = other.attributes;
  size = other.size;
  creationTime = other.creationTime;
  accessTime = other.accessTime;
  writeTime = other.writeTime;
  dosDateTime = other.dosDateTime;
  name = std::move(other.name);
  searchPath = std::move(other.searchPath);
  entry = other.entry;
  ended = other.ended;
  // The list node must point at the new record, or closing through the list would reset the
  // moved-from one and leave this handle stale.
  if (entry) entry->owner = this;
  other.handle = INVALID_HANDLE_VALUE;
  other.entry = nullptr;
  return *this;
}

// One shared bit is enough: a hidden directory (0x12) passes when 0x10 alone is wanted. Read-only
// and archive bits play no part.
bool attributes_pass(uint32_t entry, uint32_t wanted) {
  const uint32_t special = entry & kSpecialAttributes;
  if (special == 0 || (special & wanted) != 0) return true;
  return (entry & kVolumeAttribute) && (wanted & kVolumeAttribute);
}

void dir_search_init(DirSearch& s, u16view path, uint32_t wanted) {
  dir_search_end(s);
  s.searchPath.assign(path);
  s.wantedAttributes = wanted;
  s.attributes = 0;
  s.size = 0;
  s.dosDateTime = 0;
  s.name.clear();
  // dir_search_end has just set this flag, so it is cleared last; otherwise the first MyFindNext
  // would return false.
  s.ended = false;
}

bool MyFindNext(DirSearch& s) {
  WIN32_FIND_DATAW fd;
  const u16view pattern = pattern_of(s.searchPath);
  if (s.ended) return false;
  bool first = s.handle == INVALID_HANDLE_VALUE;
  for (;;) {
    if (first) {
      HANDLE h = MyFindFirstFileW(s.searchPath, &fd);
      if (h == INVALID_HANDLE_VALUE) {
        s.ended = true;
        return false;
      }
      // Stored before registration: if RegistHandle returns null, dir_search_end still finds the
      // handle here and closes it directly.
      s.handle = h;
      s.entry = RegistHandle(s, h);
      first = false;
    } else if (!MyFindNextFileW(s.handle, &fd)) {
      // The close could disturb the recorded error, so the reason the enumeration stopped is put
      // back afterwards.
      const LastError saved = last_error();
      dir_search_end(s);
      last_error() = saved;
      return false;
    }
    const u16view name(reinterpret_cast<const char16_t*>(fd.cFileName), wcsnlen(fd.cFileName, MAX_PATH));
    if (name == u"." || name == u"..") continue;
    // The system also matches 8.3 short names, so the long name is tested again here.
    if (!pattern_selects(pattern, name)) continue;
    if (!attributes_pass(fd.dwFileAttributes, s.wantedAttributes)) continue;
    take_entry(s, fd);
    return true;
  }
}

void dir_search_end(DirSearch& s) {
  if (s.entry) {
    UnregistHandle(s.entry);
  } else if (s.handle != INVALID_HANDLE_VALUE) {
    FindClose(s.handle);
  }
  s.handle = INVALID_HANDLE_VALUE;
  s.entry = nullptr;
  s.ended = true;
}

SearchHandleEntry* RegistHandle(DirSearch& owner, HANDLE handle) {
  void* mem = ov_alloc(sizeof(SearchHandleEntry), "RegistHandle:lpEntry");
  if (!mem) return nullptr;
  SearchRegistry& r = registry();
  auto* e = new (mem) SearchHandleEntry{handle, &owner, nullptr, r.head};
  if (r.head) r.head->previous = e;
  r.head = e;
  ++r.count;
  return e;
}

void UnregistHandle(SearchHandleEntry* e) {
  if (!e) return;
  SearchRegistry& r = registry();
  (e->previous ? e->previous->next : r.head) = e->next;
  if (e->next) e->next->previous = e->previous;
  --r.count;
  FindClose(e->handle);
  // Without this reset the owner would close the same handle again when it ends.
  if (e->owner) {
    e->owner->handle = INVALID_HANDLE_VALUE;
    e->owner->entry = nullptr;
    e->owner->ended = true;
  }
  mfree(e);
}

void CloseAllSearches() {
  while (SearchHandleEntry* e = registry().head) UnregistHandle(e);
}

size_t OpenSearchCount() { return registry().count; }

}  // namespace ov
