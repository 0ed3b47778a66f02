#include "engine/ops/output_path_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "engine/base/win_handles_win32.h"
#include "engine/format/path_check.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ops/volume_win32.h"

namespace ov {
namespace {

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t lower_ascii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equal_ascii_nocase(u16view a, u16view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// Case-insensitive comparison as the file system does it.
bool equal_nocase(u16view a, u16view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

u16string with_slashes(u16view p) {
  u16string r(p);
  for (char16_t& c : r)
    if (c == u'\\') c = u'/';
  return r;
}

// Length of a leading \\server\share (or //server/share) prefix; 0 when the
// path does not start with two separators.
size_t share_prefix_length(u16view p) {
  if (p.size() < 2 || !is_sep(p[0]) || !is_sep(p[1])) return 0;
  size_t i = 2;
  while (i < p.size() && !is_sep(p[i])) ++i;
  if (i < p.size()) {
    ++i;
    while (i < p.size() && !is_sep(p[i])) ++i;
  }
  return i;
}

bool has_drive(u16view p) { return p.size() >= 2 && p[1] == u':' && is_letter(p[0]); }

// Length of the root of a full path: "C:" plus its separator, or the share
// prefix plus its separator; 0 when there is none.
size_t root_length(u16view p) {
  size_t n = 0;
  if (has_drive(p))
    n = 2;
  else if (size_t s = share_prefix_length(p))
    n = s;
  else
    return p.empty() || !is_sep(p[0]) ? 0 : 1;
  if (n < p.size() && is_sep(p[n])) ++n;
  return n;
}

bool forbidden_name_char(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

bool has_wildcard(u16view c) {
  for (char16_t ch : c)
    if (ch == u'*' || ch == u'?' || ch == u'<' || ch == u'>' || ch == u'"') return true;
  return false;
}

DWORD attributes_of(u16view path) { return GetFileAttributesW(system_path(path).c_str()); }

// The spelling of the last component of `path` on disk, when it exists.
bool spelling_on_disk(u16view path, u16string& name) {
  WIN32_FIND_DATAW fd;
  if (!UniqueFindHandle(FindFirstFileW(system_path(path).c_str(), &fd))) return false;
  name = from_system(fd.cFileName, wcsnlen(fd.cFileName, MAX_PATH));
  return !name.empty();
}

bool short_path_of(u16view path, u16string& out) {
  if (!MyGetShortPathNameW(path, out)) return false;
  out = with_slashes(out);
  return true;
}

struct VolumeFacts {
  bool known = false;
  bool ntfs = true;
  DWORD maxComponent = 255;
};

VolumeFacts volume_facts(u16view path) {
  VolumeFacts v;
  u16string root = volume_root(path);
  if (root.empty()) return v;
  DWORD maxComponent = 0, flags = 0;
  u16string fs;
  if (!MyGetVolumeInformationW(root, nullptr, nullptr, &maxComponent, &flags, &fs)) return v;
  v.known = true;
  v.ntfs = equal_ascii_nocase(fs, u"NTFS");
  v.maxComponent = maxComponent;
  return v;
}

// The 8.3 form of a whole destination: the system's short name of the
// longest existing prefix, then the short form of each missing component.
u16string short_destination(const u16string& path) {
  u16string shortPath;
  if (short_path_of(path, shortPath)) return shortPath;
  const size_t root = root_length(path);
  size_t existing = root;
  for (size_t i = root; i < path.size();) {
    size_t j = path.find(u'/', i);
    if (j == u16string::npos) j = path.size();
    if (attributes_of(u16view(path).substr(0, j)) == INVALID_FILE_ATTRIBUTES) break;
    existing = j;
    i = j + 1;
  }
  u16string out = path.substr(0, existing);
  if (existing > root && short_path_of(out, shortPath)) out = shortPath;
  for (size_t i = existing; i < path.size();) {
    if (path[i] == u'/') {
      if (out.empty() || out.back() != u'/') out.push_back(u'/');
      ++i;
      continue;
    }
    size_t j = path.find(u'/', i);
    if (j == u16string::npos) j = path.size();
    out += short_component(u16view(path).substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

size_t special_directory_prefix(u16view storedPath) {
  static constexpr const char16_t* kNames[] = {u"%WORK%",      u"%WinDir%",  u"%SystemDir%", u"%ProgramFiles%",
                                               u"%Documents%", u"%Desktop%", u"%Search%"};
  for (const char16_t* name : kNames) {
    u16view n(name);
    if (storedPath.size() > n.size() && is_sep(storedPath[n.size()]) &&
        equal_ascii_nocase(storedPath.substr(0, n.size()), n))
      return n.size();
  }
  return 0;
}

bool special_directory(u16view variable, u16view fileName, u16view workDir, u16string& dir) {
  dir.clear();
  auto folder = [&](int csidl) {
    wchar_t buf[MAX_PATH + 1] = L"";
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK) return false;
    dir = from_system(buf, wcsnlen(buf, MAX_PATH));
    return true;
  };
  bool ok = false;
  if (equal_ascii_nocase(variable, u"%WORK%")) {
    dir = workDir.empty() ? temporary_directory() : u16string(workDir);
    ok = !dir.empty();
  } else if (equal_ascii_nocase(variable, u"%WinDir%")) {
    ok = MyGetWindowsDirectoryW(dir);
  } else if (equal_ascii_nocase(variable, u"%SystemDir%")) {
    ok = MyGetSystemDirectoryW(dir);
  } else if (equal_ascii_nocase(variable, u"%ProgramFiles%")) {
    ok = folder(CSIDL_PROGRAM_FILES);
  } else if (equal_ascii_nocase(variable, u"%Documents%")) {
    ok = folder(CSIDL_PERSONAL);
  } else if (equal_ascii_nocase(variable, u"%Desktop%")) {
    ok = folder(CSIDL_DESKTOPDIRECTORY);
  } else if (equal_ascii_nocase(variable, u"%Search%")) {
    u16string found;
    if (!fileName.empty() && MySearchPathW(u"", fileName, u"", found)) {
      found = with_slashes(found);
      size_t slash = found.find_last_of(u'/');
      if (slash != u16string::npos) {
        dir = found.substr(0, slash);
        ok = true;
      }
    }
  }
  if (!ok || dir.empty()) {
    dir.clear();
    return false;
  }
  dir = with_slashes(dir);
  while (!dir.empty() && dir.back() == u'/') dir.pop_back();
  return !dir.empty();
}

u16string strip_root(u16view path, int rootMode, bool* empty) {
  u16view p = path;
  if (rootMode != 2) {
    if (has_drive(p)) p.remove_prefix(2);
    if (size_t s = share_prefix_length(p)) p.remove_prefix(s);
    if (rootMode == 0 && !p.empty() && is_sep(p[0])) p.remove_prefix(1);
  }
  if (empty) *empty = p.empty();
  return p.empty() ? u16string(u"null.bin") : u16string(p);
}

bool is_absolute_path(u16view path) {
  if (!path.empty() && is_sep(path[0])) return true;
  return path.size() >= 3 && has_drive(path) && is_sep(path[2]);
}

bool is_bare_root(u16view dir) {
  while (!dir.empty() && is_sep(dir.back())) dir.remove_suffix(1);
  if (dir.size() == 2 && has_drive(dir)) return true;
  size_t s = share_prefix_length(dir);
  if (s == 0 || s != dir.size()) return false;
  // Both a server and a share name.
  size_t second = 2;
  while (second < dir.size() && !is_sep(dir[second])) ++second;
  return second > 2 && second + 1 < dir.size();
}

bool base_check(u16view path, u16string& base, int checkBits, bool answered) {
  const bool bit0 = (checkBits & kPathCheckBase) != 0;
  const bool bit1 = (checkBits & kPathCheckRootSep) != 0;
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    base.clear();
    return (!bit0 && !bit1) || answered;
  }
  if (!path.empty() && is_sep(path[0])) {
    if (bit1) return false;
    size_t keep = 0;
    if (has_drive(base))
      keep = 2;
    else
      keep = share_prefix_length(base);
    if (keep == 0) {
      base.clear();
      return true;
    }
    size_t rest = keep;
    while (rest < base.size() && is_sep(base[rest])) ++rest;
    const bool deeper = rest < base.size();
    base.resize(keep);
    return !(bit0 && deeper && !answered);
  }
  if (has_drive(path)) {
    base.clear();
    return (!bit0 && !bit1) || answered;
  }
  return true;
}

bool is_reserved_device_name(u16view component) {
  u16view stem = component.substr(0, component.find(u'.'));
  while (!stem.empty() && (stem.back() == u' ' || stem.back() == u'.')) stem.remove_suffix(1);
  if (stem.size() == 3)
    return equal_ascii_nocase(stem, u"CON") || equal_ascii_nocase(stem, u"PRN") || equal_ascii_nocase(stem, u"AUX") ||
           equal_ascii_nocase(stem, u"NUL");
  if (stem.size() == 4 &&
      (equal_ascii_nocase(stem.substr(0, 3), u"COM") || equal_ascii_nocase(stem.substr(0, 3), u"LPT"))) {
    const char16_t d = stem[3];
    return (d >= u'0' && d <= u'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
  }
  return equal_ascii_nocase(stem, u"CONIN$") || equal_ascii_nocase(stem, u"CONOUT$");
}

bool walk_stored_path(u16view path, int checkBits, u16string& out) {
  if (!check_path(path, PathForm::StoredPath, checkBits, out)) return false;
  if (!(checkBits & kPathCheckBase)) return true;
  size_t i = 0;
  while (i < out.size()) {
    size_t j = out.find(u'/', i);
    if (j == u16string::npos) j = out.size();
    u16view c = u16view(out).substr(i, j - i);
    if (!c.empty() && c != u"..") {
      if (is_reserved_device_name(c)) return false;
      for (char16_t ch : c)
        if (forbidden_name_char(ch)) return false;
    }
    i = j + 1;
  }
  return true;
}

bool is_executable_name(u16view path) {
  static constexpr const char16_t* kExtensions[] = {u"awk", u"bat", u"com", u"cpl", u"exe", u"inf", u"js", u"msc",
                                                    u"msi", u"php", u"pl",  u"reg", u"scr", u"vbe", u"vbs"};
  size_t slash = path.find_last_of(u"/\\");
  u16view name = slash == u16view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of(u'.');
  if (dot == u16view::npos) return false;
  u16view ext = name.substr(dot + 1);
  for (const char16_t* e : kExtensions)
    if (equal_ascii_nocase(ext, e)) return true;
  return false;
}

bool normalise_destination(u16view destination, u16view base, int checkBits, NormalisedDestination& out) {
  out = NormalisedDestination{};
  u16string d = with_slashes(destination);
  if (!is_absolute_path(d) && !has_drive(d)) {
    u16string prefix = with_slashes(base);
    if (prefix.empty()) {
      MyGetCurrentDirectoryW(prefix);
      prefix = with_slashes(prefix);
    }
    if (!prefix.empty() && prefix.back() != u'/') prefix.push_back(u'/');
    d = prefix + d;
  }
  u16string n;
  if (!check_path(d, PathForm::FullPath, checkBits & (kPathCheckBase | kPathCheckParent | kPathCheckInvisible), n))
    return false;
  n = with_slashes(n);

  // Existing components take their spelling on disk; after the first that
  // does not exist, none of the later ones can.
  const size_t root = root_length(n);
  u16string spelled = n.substr(0, root);
  size_t i = root;
  bool exists = true;
  while (i < n.size()) {
    size_t j = n.find(u'/', i);
    if (j == u16string::npos) j = n.size();
    u16string component = n.substr(i, j - i);
    u16string name;
    if (exists && !has_wildcard(component) && spelling_on_disk(spelled + component, name))
      component = std::move(name);
    else
      exists = false;
    spelled += component;
    if (j < n.size()) spelled.push_back(u'/');
    i = j + 1;
  }
  if (spelled.size() > kMaxDestinationChars) {
    spelled.resize(kMaxDestinationChars);
    out.cut = true;
  }

  VolumeFacts v = volume_facts(spelled);
  out.ntfs = !v.known || v.ntfs;
  if (v.known && !v.ntfs && v.maxComponent < 13) spelled = short_destination(spelled);
  out.path = std::move(spelled);
  return true;
}

bool passes_through_link(u16view trusted, u16view destination) {
  u16string t = with_slashes(trusted);
  u16string d = with_slashes(destination);
  while (!t.empty() && t.back() == u'/') t.pop_back();
  size_t start = root_length(d);
  if (!t.empty() && t.size() <= d.size() && equal_nocase(u16view(d).substr(0, t.size()), t) &&
      (t.size() == d.size() || d[t.size()] == u'/'))
    start = t.size() + 1;
  for (size_t i = start; i <= d.size(); ++i) {
    if (i < d.size() && d[i] != u'/') continue;
    if (i == 0 || d[i - 1] == u'/') continue;
    DWORD a = attributes_of(u16view(d).substr(0, i));
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  }
  return false;
}

u16string short_component(u16view component) {
  size_t dot = component.find_last_of(u'.');
  u16view stem = dot == u16view::npos ? component : component.substr(0, dot);
  u16string out;
  for (char16_t c : stem) {
    if (out.size() == 8) break;
    if (c == u' ') continue;
    out.push_back(c == u'.' ? u'_' : c);
  }
  if (dot != u16view::npos) {
    u16view ext = component.substr(dot + 1);
    out.push_back(u'.');
    size_t taken = 0;
    for (char16_t c : ext) {
      if (taken == 3) break;
      if (c == u' ') continue;
      out.push_back(c);
      ++taken;
    }
  }
  return out;
}

u16string shown_path(u16view path) {
  u16string r(path);
  for (char16_t& c : r)
    if (c == u'/') c = u'\\';
  return r;
}

}  // namespace ov
