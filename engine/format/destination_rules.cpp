/*
 * Judges and rewrites paths as plain text and keeps no state between calls; results go back
 * through return values and reference parameters. For a member, resolve_stored_path runs
 * strip_root, then base_check, which may cut the caller's base, then walk_stored_path, which calls
 * check_path and adds name checks of its own. That order matters, because base_check has to see
 * which root strip_root left standing. join_destination is a separate entry that makes its own
 * check_path call for full paths. The root functions build on has_drive_letter and
 * share_prefix_length, so a change to either shifts what they all accept.
 */
#include "engine/format/destination_rules.h"

#include "engine/format/path_check.h"

namespace ov {
namespace {

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool forbidden_name_char(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

u16string with_separator(u16view p, char16_t from, char16_t to) {
  u16string r(p);
  for (char16_t& c : r)
    if (c == from) c = to;
  return r;
}

char16_t lower_ascii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

bool equal_ascii_nocase(u16view a, u16view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

u16string with_slashes(u16view p) { return with_separator(p, u'\\', u'/'); }

size_t special_directory_prefix(u16view storedPath) {
  static constexpr const char16_t* kNames[] = {u"%WORK%",      u"%WinDir%",  u"%SystemDir%", u"%ProgramFiles%",
                                               u"%Documents%", u"%Desktop%", u"%Search%"};
  for (const char16_t* name : kNames) {
    u16view n(name);
    // The strict size comparison keeps the separator index in range, so "%WORK%" alone gives 0
    // while "%WORK%/a" gives 6.
    if (storedPath.size() > n.size() && is_sep(storedPath[n.size()]) &&
        equal_ascii_nocase(storedPath.substr(0, n.size()), n))
      return n.size();
  }
  return 0;
}

u16view after_special_prefix(u16view storedPath, size_t var) {
  // The clamp is needed because substr throws for a start beyond the end. The loop then drops
  // every leading separator, so "%WORK%//a" with var 6 gives the relative "a".
  u16view rest = storedPath.substr(var < storedPath.size() ? var : storedPath.size());
  while (!rest.empty() && is_sep(rest.front())) rest.remove_prefix(1);
  return rest;
}

bool has_drive_letter(u16view p) { return p.size() >= 2 && p[1] == u':' && is_letter(p[0]); }

// Two leading separators give at least 2, so callers can read 0 as no share. The separator after
// the share is not counted: "//srv/share/x" gives 11, and "//srv" gives its whole length, 5.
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

size_t path_root_length(u16view p) {
  size_t n = 0;
  if (has_drive_letter(p))
    n = 2;
  else if (size_t s = share_prefix_length(p))
    n = s;
  else
    return p.empty() || !is_sep(p[0]) ? 0 : 1;
  if (n < p.size() && is_sep(p[n])) ++n;
  return n;
}

u16string strip_root(u16view path, int rootMode, bool* empty) {
  u16view p = path;
  if (rootMode != 2) {
    if (has_drive_letter(p)) p.remove_prefix(2);
    if (size_t s = share_prefix_length(p)) p.remove_prefix(s);
    if (rootMode == 0 && !p.empty() && is_sep(p[0])) p.remove_prefix(1);
  }
  if (empty) *empty = p.empty();
  return p.empty() ? u16string(u"null.bin") : u16string(p);
}

bool is_absolute_path(u16view path) {
  if (!path.empty() && is_sep(path[0])) return true;
  return path.size() >= 3 && has_drive_letter(path) && is_sep(path[2]);
}

bool is_bare_root(u16view dir) {
  while (!dir.empty() && is_sep(dir.back())) dir.remove_suffix(1);
  if (dir.size() == 2 && has_drive_letter(dir)) return true;
  size_t s = share_prefix_length(dir);
  if (s == 0 || s != dir.size()) return false;
  // Both a server and a share name.
  size_t second = 2;
  while (second < dir.size() && !is_sep(dir[second])) ++second;
  // The index stops at the end of the server name. For "//srv/share" that is 5 with text behind
  // it; "//srv" also matches its whole prefix but ends at 5, so it is no bare root.
  return second > 2 && second + 1 < dir.size();
}

bool base_check(u16view path, u16string& base, int checkBits, bool answered) {
  const bool bit0 = (checkBits & kPathCheckBase) != 0;
  const bool bit1 = (checkBits & kPathCheckRootSep) != 0;
  // Tested before the single separator, whose condition these paths would meet as well.
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    base.clear();
    return (!bit0 && !bit1) || answered;
  }
  if (!path.empty() && is_sep(path[0])) {
    if (bit1) return false;
    size_t keep = 0;
    if (has_drive_letter(base))
      keep = 2;
    else
      keep = share_prefix_length(base);
    if (keep == 0) {
      base.clear();
      return true;
    }
    // Only a base below its root counts as deeper. For "/a", base "C:/out/" is cut to "C:" and
    // refused under bit 0 unless answered, while "C:/" is cut the same way but accepted. The cut
    // happens even when the result is false.
    size_t rest = keep;
    while (rest < base.size() && is_sep(base[rest])) ++rest;
    const bool deeper = rest < base.size();
    base.resize(keep);
    return !(bit0 && deeper && !answered);
  }
  if (has_drive_letter(path)) {
    base.clear();
    return (!bit0 && !bit1) || answered;
  }
  return true;
}

bool is_reserved_device_name(u16view component) {
  // Cutting at the first dot judges "nul.tar.gz" by "nul"; the loop also removes spaces before
  // that dot, as in "con .txt".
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
  // The name checks below belong to bit 0 alone. They read out rather than path, so they test the
  // names the caller will use.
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
  // The dot is searched in the last component only, so "a.exe/readme" has no extension.
  size_t slash = path.find_last_of(u"/\\");
  u16view name = slash == u16view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of(u'.');
  if (dot == u16view::npos) return false;
  u16view ext = name.substr(dot + 1);
  for (const char16_t* e : kExtensions)
    if (equal_ascii_nocase(ext, e)) return true;
  return false;
}

bool resolve_stored_path(u16view storedPath, int rootMode, int checkBits, u16string& base, u16string& path) {
  bool empty = false;
  path = strip_root(storedPath, rootMode, &empty);
  // Nothing can be asked here, so answered is false. After a refusal, path is already overwritten
  // and base may be cut, so neither holds its earlier value.
  if (empty || !base_check(path, base, checkBits, false)) return false;
  if (!checkBits) return true;
  // A separate buffer, since path is still being read through a view while the result is written.
  u16string walked;
  if (!walk_stored_path(path, checkBits, walked)) return false;
  path = std::move(walked);
  return true;
}

bool join_destination(u16view destination, u16view base, int checkBits, u16string& out) {
  u16string d = with_slashes(destination);
  // The second test keeps "C:dir" from being put below base: it has a drive but no separator, so
  // it is not absolute.
  if (!is_absolute_path(d) && !has_drive_letter(d)) {
    u16string prefix = with_slashes(base);
    if (!prefix.empty() && prefix.back() != u'/') prefix.push_back(u'/');
    d = prefix + d;
  }
  // The root separator bit is masked out, because a full path properly begins with a root.
  if (!check_path(d, PathForm::FullPath, checkBits & (kPathCheckBase | kPathCheckParent | kPathCheckInvisible), out))
    return false;
  out = with_slashes(out);
  return true;
}

u16string short_component(u16view component) {
  size_t dot = component.find_last_of(u'.');
  u16view stem = dot == u16view::npos ? component : component.substr(0, dot);
  u16string out;
  // Spaces take up none of the 8 places: "read me.tar.gz" has the stem "read me.tar", which gives
  // "readme_t", and the result is "readme_t.gz".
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

u16string shown_path(u16view path) { return with_separator(path, u'/', u'\\'); }

}  // namespace ov
