/*
 * Applies text rules to target directories and member paths. A path is split into a drive or UNC
 * prefix and its components, and Resolve then judges the components; NormalizeTargetDirectory
 * builds a new path from the result, while MemberPathFlags only reports whether it worked.
 * StripMemberPrefix and ChangedMemberPath rewrite member names instead of refusing them, and the
 * remaining functions decide on warnings and on the directory named after the archive. The
 * functions share no state, so they can be called in any order.
 */
#include "frontend/ops/extract_paths.h"

namespace orvel {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool HasDrive(const std::wstring& p) { return p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':'; }
bool IsUnc(const std::wstring& p) { return p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1]); }
// Also true for an empty string, though Components delivers no empty parts.
bool AllDots(const std::wstring& c) { return c.find_first_not_of(L'.') == std::wstring::npos; }

// Length of "X:" or "\\server\share" at the start.
size_t PrefixLength(const std::wstring& p) {
  if (HasDrive(p)) return 2;
  if (!IsUnc(p)) return 0;
  size_t i = 2;
  // For "\\srv\share\x" the first pass stops at 5 and steps to 6, the second stops at 11. The
  // separator after the share is not part of the prefix.
  for (int part = 0; part < 2; ++part) {
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (part == 0 && i < p.size()) ++i;
  }
  return i;
}

std::vector<std::wstring> Components(const std::wstring& p, size_t from) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  // Runs one position past the end so that the last component is stored too. Repeated and trailing
  // separators add nothing: "a//b\" gives "a" and "b".
  for (size_t i = from; i <= p.size(); ++i) {
    if (i == p.size() || IsSeparator(p[i])) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += p[i];
    }
  }
  return parts;
}

// Resolves "." and ".." of the components; false when a part is invalid.
bool Resolve(const std::vector<std::wstring>& parts, int32_t check, std::vector<std::wstring>* kept) {
  bool first = true;
  for (const std::wstring& c : parts) {
    const bool firstPart = first;
    first = false;
    if (c == L".") continue;
    if (c == L"..") {
      // A ".." with nothing before it would climb out of the start, so it fails whatever the bits
      // say. With check 0, "a\..\b" resolves to "b"; with kDotDotInvalid it fails.
      if ((check & kDotDotInvalid) || (firstPart && (check & kDotDotFirstInvalid)) || kept->empty()) return false;
      kept->pop_back();
      continue;
    }
    // Names such as "..." are refused, and so is a colon, which on Windows marks a drive or an
    // alternate stream.
    if (AllDots(c) || c.find(L':') != std::wstring::npos) return false;
    kept->push_back(c);
  }
  return true;
}

std::wstring CutAtControl(const std::wstring& p) {
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] < 32) return p.substr(0, i);
  return p;
}

}  // namespace

// For "C:/a/./b/../c/" the head is "C:\", the kept parts are "a" and "c", and the result is
// "C:\a\c\". *out is written only on success.
bool NormalizeTargetDirectory(const std::wstring& dir, int32_t invalidPathCheck, std::wstring* out) {
  const std::wstring p = CutAtControl(dir);
  const size_t prefix = PrefixLength(p);
  std::wstring head = p.substr(0, prefix);
  // The separator is added only where the input had one: "C:x" is relative to the drive's current
  // directory and must not turn into "C:\x".
  if (prefix < p.size() && IsSeparator(p[prefix])) head += L'\\';
  std::vector<std::wstring> kept;
  if (!Resolve(Components(p, prefix), invalidPathCheck, &kept)) return false;
  std::wstring text = head;
  for (size_t i = 0; i < kept.size(); ++i) text += (i ? L"\\" : L"") + kept[i];
  if (!kept.empty() && !p.empty() && IsSeparator(p.back())) text += L'\\';
  *out = text;
  return true;
}

int32_t MemberPathFlags(const std::wstring& memberPath, int32_t invalidPathCheck) {
  int32_t flags = 0;
  // A UNC path begins with a separator, so the first test covers it.
  if ((!memberPath.empty() && IsSeparator(memberPath[0])) || HasDrive(memberPath)) flags |= kPathAbsolute;
  const std::wstring p = CutAtControl(memberPath);
  std::vector<std::wstring> kept;
  // A shorter text after the cut means a control character was found. The prefix is skipped
  // because the colon of a drive would otherwise make the path invalid here.
  if (p.size() != memberPath.size() || !Resolve(Components(p, PrefixLength(p)), invalidPathCheck, &kept))
    flags |= kPathInvalid;
  return flags;
}

bool MultipleTopLevels(const std::vector<std::wstring>& memberPaths) {
  std::wstring top;
  for (const std::wstring& m : memberPaths) {
    const size_t cut = m.find_first_of(L"/\\");
    if (cut == std::wstring::npos || cut + 1 == m.size()) {
      // A file at the top, or a directory entry: the top-level name itself.
      const std::wstring name = cut == std::wstring::npos ? m : m.substr(0, cut);
      // One name without a separator is enough, even as the sole member. {"a/x", "a/y"} gives
      // false, {"a/x", "b/"} gives true, and an empty list gives false. Names are compared with
      // case.
      if (cut == std::wstring::npos) return true;
      if (!top.empty() && top != name) return true;
      top = name;
      continue;
    }
    const std::wstring name = m.substr(0, cut);
    if (!top.empty() && top != name) return true;
    top = name;
  }
  return false;
}

bool InvalidPathWarningDue(int32_t pathFlags, int32_t invalidPathCheck, bool targetIsRoot) {
  if (invalidPathCheck == 0) return false;
  return (pathFlags & kPathInvalid) != 0 || ((pathFlags & kPathAbsolute) != 0 && !targetIsRoot);
}

bool IsRootDirectory(const std::wstring& dir) {
  const size_t prefix = PrefixLength(dir);
  // "C:", "C:\", "\" and "\\srv\share" count as roots; an empty string does not.
  return Components(dir, prefix).empty() && (prefix != 0 || !dir.empty());
}

std::wstring ArchiveDirectoryName(const std::wstring& archivePath) {
  const size_t slash = archivePath.find_last_of(L"\\/:");
  const std::wstring name = slash == std::wstring::npos ? archivePath : archivePath.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  // "a.tar.gz" becomes "a.tar", while ".lzh" keeps its name because nothing would be left.
  if (dot == std::wstring::npos || dot == 0) return name;
  // Windows drops a blank at the end of a directory name, so "pack .lzh" becomes "pack _".
  if (name[dot - 1] <= L' ') return name.substr(0, dot) + L'_';
  return name.substr(0, dot);
}

bool ArchiveDirectoryWanted(int32_t flags, bool multiTopLevel, size_t namesExtracted) {
  if (!(flags & kArcDirCreate)) return false;
  // With the simple-tree bit, a directory is made only for several names without a common top; a
  // single file never gets one.
  return !(flags & kArcDirSimpleTree) || (multiTopLevel && namesExtracted > 1);
}

bool ArchiveDirectoryNumbered(int32_t flags, bool archiveIsNew) {
  return (flags & kArcDirPlural) && (!(flags & kArcDirIfNew) || archiveIsNew);
}

CheckedPath StripMemberPrefix(const std::wstring& stored, bool assumeRelative) {
  CheckedPath r;
  std::wstring p = stored;
  for (wchar_t& c : p)
    if (c == L'\\') c = L'/';
  if (HasDrive(p)) {
    p.erase(0, 2);
    r.absolute = true;
  } else if (IsUnc(p)) {
    size_t i = 2;
    for (int part = 0; part < 2 && i <= p.size(); ++part) {
      while (i < p.size() && p[i] != L'/') ++i;
      ++i;
    }
    // After "//srv/share/x" i is 12 and "x" remains. When the path ends within the prefix, i has
    // passed the end and everything is erased.
    p.erase(0, i < p.size() ? i : p.size());
    r.absolute = true;
  }
  if (!p.empty() && p[0] == L'/') {
    r.absolute = true;
    // "C:/a" has become "/a" by now; it turns into "a" only when assumed relative, but is marked
    // absolute either way.
    if (assumeRelative)
      p.erase(0, p.find_first_not_of(L'/') == std::wstring::npos ? p.size() : p.find_first_not_of(L'/'));
  }
  r.path = p.empty() ? L"null.bin" : p;
  return r;
}

std::wstring ChangedMemberPath(const std::wstring& path) {
  std::wstring out;
  for (const std::wstring& c : Components(path, 0)) {
    // Unlike in Resolve, a dropped ".." does not take its parent with it: "a/../b" becomes "a/b".
    if (AllDots(c) || c.find(L':') != std::wstring::npos) continue;
    out += (out.empty() ? L"" : L"/") + c;
  }
  return out.empty() ? L"null.bin" : out;
}

}  // namespace orvel
