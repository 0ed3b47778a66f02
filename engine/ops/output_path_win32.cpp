#include "engine/ops/output_path_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "engine/base/win_handles_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ops/volume_win32.h"

namespace ov {
namespace {

// Case-insensitive comparison as the file system does it.
bool equal_nocase(u16view a, u16view b) {
  if (a.size() != b.size()) return false;
  // An empty view may carry a null pointer, which CompareStringOrdinal rejects, so equality is
  // settled before the call.
  if (a.empty()) return true;
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// FindFirstFileW treats these characters as patterns, so a component holding one could come back
// with the name of a different file.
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

// On failure known stays false and the defaults remain; normalise_destination then treats the
// volume as NTFS and keeps long names.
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
  const size_t root = path_root_length(path);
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
    // The search needs a file name, and what it finds is a full file path, of which only the part
    // before the last separator is kept.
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
  // Trailing separators go even from a root, so "D:\" comes back as "D:" and the caller has to add
  // the separator before a name.
  dir = with_slashes(dir);
  while (!dir.empty() && dir.back() == u'/') dir.pop_back();
  return !dir.empty();
}

bool normalise_destination(u16view destination, u16view base, int checkBits, NormalisedDestination& out) {
  out = NormalisedDestination{};
  u16string prefix(base);
  if (prefix.empty()) MyGetCurrentDirectoryW(prefix);
  u16string n;
  if (!join_destination(destination, prefix, checkBits, n)) return false;

  // Existing components take their spelling on disk; after the first that
  // does not exist, none of the later ones can.
  const size_t root = path_root_length(n);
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
  size_t start = path_root_length(d);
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

}  // namespace ov
