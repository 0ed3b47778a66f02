#include "engine/ops/file_collect_win32.h"

#include "engine/base/system_hooks.h"
#include "engine/codec/crc16.h"
#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/format/patterns.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ui/progress_window_win32.h"
#include "engine/ops/output_path_win32.h"

namespace ov {
namespace {

constexpr size_t kBuckets = 4096;

struct Scan {
  u16view archivePath, tempPath;
  size_t storedStart = 0;  // where stored names begin in a found path
  u16string filter;        // name filter of recursion mode 1
};

uint64_t ft64(const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; }

u16string normal(u16view s) {
  u16string r(s);
  auto up = system_hooks().upper;
  for (auto& c : r) c = c == u'\\' ? u'/' : up(c);
  while (!r.empty() && r.back() == u'/') r.pop_back();
  return r;
}

// Hashes the normalized name, so names that same_member_name calls equal share a bucket. Only the
// low byte of each UTF-16 unit enters the CRC, so different names can collide and a chain walk
// must still compare whole names. The mask yields 0 to 4095 and has to agree with kBuckets.
unsigned bucket_of(u16view key) {
  u16string u = normal(key);
  std::vector<uint8_t> low(u.size());
  for (size_t i = 0; i < u.size(); ++i) low[i] = static_cast<uint8_t>(u[i]);
  return crc16_update(0, low.data(), low.size()) & 0xFFF;
}

// Counts the starts of names, so doubled, leading or trailing slashes add nothing: a//b/c gives 3.
size_t component_count(u16view p) {
  size_t n = 0;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != u'/' && (i == 0 || p[i - 1] == u'/')) ++n;
  return n;
}

// The last `count` components of the file's 8.3 form ('/' separators);
// empty when the system has none.
u16string short_tail(const u16string& full, size_t count) {
  const std::wstring sp = system_path(full);
  std::wstring buf(MAX_PATH + 1, L'\0');
  DWORD n = GetShortPathNameW(sp.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  // When the buffer is too small the call returns the size needed, terminator included; on success
  // it returns the length without it. So n >= size means retry here and failure after the second
  // call.
  if (n >= buf.size()) {
    buf.assign(n, L'\0');
    n = GetShortPathNameW(sp.c_str(), buf.data(), n);
  }
  if (n == 0 || n >= buf.size()) return {};
  const u16string s(reinterpret_cast<const char16_t*>(buf.data()), n);
  std::vector<u16string> parts;
  for (size_t i = 0; i <= s.size();) {
    size_t j = s.find_first_of(u"/\\", i);
    if (j == u16string::npos) j = s.size();
    if (j > i) parts.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  if (count == 0 || parts.size() < count) return {};
  u16string tail;
  for (size_t k = parts.size() - count; k < parts.size(); ++k) {
    if (!tail.empty()) tail += u'/';
    tail += parts[k];
  }
  return tail;
}

void regfile(const Scan& sc, const u16string& full, size_t nameStart, const DirSearch& s, bool dir) {
  const EngineOptions& opt = call_state().opt;
  const u16string nfull = normal(full);
  if (nfull == normal(sc.archivePath) || (!sc.tempPath.empty() && nfull == normal(sc.tempPath))) return;
  auto e = std::make_unique<FileListEntry>();
  e->sourcePath = full;
  e->key = opt.bUseDirNames ? full.substr(sc.storedStart < full.size() ? sc.storedStart : full.size())
                            : full.substr(nameStart);
  while (!e->key.empty() && e->key.front() == u'/' && opt.nRootMode == 0) e->key.erase(e->key.begin());
  u16string shortName;
  if (!dir && !e->key.empty() && e->key.front() != u'/') {
    // Taken before the base path is prefixed, since that prefix need not exist on disk. A key of
    // two components gets the last two of the 8.3 path; a differing component count or an
    // identical name drops the short form.
    shortName = short_tail(full, component_count(e->key));
    if (component_count(shortName) != component_count(e->key) || same_member_name(shortName, e->key)) shortName.clear();
  }
  if (opt.bUseDirNames && !opt.pwszBasePath.empty() && !e->key.empty() && e->key.front() != u'/') {
    u16string b = opt.pwszBasePath;
    for (auto& c : b)
      if (c == u'\\') c = u'/';
    while (!b.empty() && b.back() == u'/') b.pop_back();
    if (!b.empty()) {
      e->key = b + u'/' + e->key;
      if (!shortName.empty()) shortName = b + u'/' + shortName;
    }
  }
  // Must equal the key: find_unused_entry compares storedName but walks the chain chosen by
  // hashing the key.
  e->storedName = e->key;
  e->shortStoredName = std::move(shortName);
  e->size = dir ? 0 : s.size;
  e->ftWrite = ft64(s.writeTime);
  e->directory = dir;
  FileList& fl = file_list();
  const unsigned b = bucket_of(e->key);
  const u16string nkey = normal(e->key);
  for (FileListEntry* p = fl.buckets[b]; p; p = p->bucketNext) {
    if (normal(p->key) != nkey) continue;
    // The same file reached through two patterns is listed once. Two different files with one key,
    // such as a/x.txt and b/x.txt when directory names are not stored, end the command.
    if (normal(p->sourcePath) == nfull) return;
    last_error().system = 13;
    FatalError(ERR_SAME_NAME, shown_path(full), "regfile");
    return;
  }
  e->order = fl.entries.size();
  // Entries go in at the chain's head, so a chain runs from newest to oldest. The raw pointers
  // stay valid when the vector grows, because only the unique_ptr moves.
  e->bucketNext = fl.buckets[b];
  fl.buckets[b] = e.get();
  if (!e->shortStoredName.empty()) {
    const unsigned sb = bucket_of(e->shortStoredName);
    e->shortNext = fl.shortBuckets[sb];
    fl.shortBuckets[sb] = e.get();
  }
  fl.totalSize += e->size;
  fl.entries.push_back(std::move(e));
  fl.progressTotal = fl.entries.size();
  progress_member(full, full, 0);
  progress_counters(fl.entries.size(), fl.entries.size());
}

void travel(const Scan& sc, const u16string& path, int depth) {
  const EngineOptions& opt = call_state().opt;
  const size_t cut = path.find_last_of(u"/\\");
  const u16string dir = cut == u16string::npos ? u16string() : path.substr(0, cut + 1);
  uint32_t wanted = FILE_ATTRIBUTE_DIRECTORY;
  if (opt.nAttrMode != 0) wanted |= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  DirSearch s(path, wanted);
  const MatchMode mode = match_mode(opt);
  while (MyFindNext(s)) {
    if ((s.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) && opt.nAttrMode == 0) continue;
    const u16string full = dir + s.name;
    if (s.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (opt.nRecurse != 0 && !opt.bNoNewFiles && depth < 256) {
        // Everything below a found directory is searched with *.*, so in recursion mode 1 the name
        // filter, not the search pattern, selects the files. The directory's own entry follows its
        // contents.
        travel(sc, full + u"/*.*", depth + 1);
        if (opt.nAttrMode == 2) regfile(sc, full, dir.size(), s, true);
      }
      continue;
    }
    if (opt.bNoNewFiles || opt.nRecurse != 1 || sc.filter.empty() ||
        match_pattern(s.name, sc.filter, kMatchNoDirPrefix, mode, 0) != kNoMatch)
      regfile(sc, full, dir.size(), s, false);
  }
}

// Length of the drive or share prefix, 0 when there is none: C:/x gives 2, and //srv/pub/a gives
// 9, the index of the slash after the share. A share path without that slash counts as root in
// full.
size_t root_length(u16view p) {
  if (p.size() >= 2 && p[1] == u':') return 2;
  if (p.size() >= 2 && (p[0] == u'/' || p[0] == u'\\') && (p[1] == u'/' || p[1] == u'\\')) {
    size_t seps = 0;
    for (size_t i = 2; i < p.size(); ++i)
      if ((p[i] == u'/' || p[i] == u'\\') && ++seps == 2) return i;
    return p.size();
  }
  return 0;
}

}  // namespace

FileList& file_list() {
  static FileList fl;
  return fl;
}

void free_file_list() {
  FileList& fl = file_list();
  fl.entries.clear();
  fl.buckets.clear();
  fl.shortBuckets.clear();
  fl.totalSize = 0;
  fl.finishedBytes = 0;
  fl.progressDone = 0;
  fl.progressTotal = 0;
}

bool same_member_name(u16view a, u16view b) { return normal(a) == normal(b); }

// Checks the long and short name chains and keeps the lowest order, since chain order is not list
// order. It does not set used; until the caller does, the same entry is returned again.
FileListEntry* find_unused_entry(u16view memberPath) {
  FileList& fl = file_list();
  if (fl.buckets.empty()) return nullptr;
  const u16string m = normal(memberPath);
  const unsigned b = bucket_of(memberPath);
  FileListEntry* best = nullptr;
  for (FileListEntry* p = fl.buckets[b]; p; p = p->bucketNext)
    if (!p->used && (!best || p->order < best->order) && normal(p->storedName) == m) best = p;
  for (FileListEntry* p = fl.shortBuckets[b]; p; p = p->shortNext)
    if (!p->used && (!best || p->order < best->order) && normal(p->shortStoredName) == m) best = p;
  return best;
}

void mklist(u16view archivePath, u16view tempPath) {
  const EngineOptions& opt = call_state().opt;
  free_file_list();
  // The bucket arrays must be sized before travel runs, because regfile indexes them unchecked.
  file_list().buckets.assign(kBuckets, nullptr);
  file_list().shortBuckets.assign(kBuckets, nullptr);
  for (SearchName& n : command_search_names().nodes) {
    Scan sc;
    sc.archivePath = archivePath;
    sc.tempPath = tempPath;
    const u16string base = n.pwszBaseDir ? *n.pwszBaseDir : u16string();
    u16string path;
    const u16string& p = n.wszPattern;
    size_t root = root_length(p);
    if (root == 0 && !p.empty() && (p[0] == u'/' || p[0] == u'\\')) {
      const size_t broot = root_length(base);
      // A pattern that starts at the root but names no drive borrows the drive or share of the
      // base directory: base C:/w/ and pattern /d/x give C:/d/x.
      path = broot ? base.substr(0, broot) + p : p;
      root = broot;
    } else {
      path = root ? p : base + p;
    }
    if (root_length(path) && path.size() >= root) {
      // For C:/d/x the root is 2, so mode 0 starts the stored name at 3 (d/x), mode 1 at 2 (/d/x),
      // and other modes keep the whole path.
      if (opt.nRootMode == 0)
        sc.storedStart = root + (root < path.size() && (path[root] == u'/' || path[root] == u'\\') ? 1 : 0);
      else if (opt.nRootMode == 1)
        sc.storedStart = root;
      else
        sc.storedStart = 0;
    }
    // A relative pattern overrides this: its stored names start right after the base directory,
    // whatever the root mode.
    if (!root_length(p) && !(p.size() && (p[0] == u'/' || p[0] == u'\\'))) sc.storedStart = base.size();
    const size_t namePart = path.size() - (p.size() - n.nNamePart);
    u16string name = path.substr(namePart);
    if (opt.nRecurse == 1) {
      sc.filter = name;
      // Searching for *.* lets travel see every subdirectory, including those the name pattern
      // would not match; the pattern itself lives on in the filter.
      path = path.substr(0, namePart) + u"*.*";
    } else if (opt.nRecurse == 2 && (name == u"." || name == u"..")) {
      path += u"/*.*";
    }
    for (auto& ch : path)
      if (ch == u'\\') ch = u'/';
    travel(sc, path, 0);
  }
}

}  // namespace ov
