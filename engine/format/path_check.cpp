#include "engine/format/path_check.h"

#include <vector>

namespace ov {
namespace {

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Components made only of dots and spaces (other than "." and "..") are
// trimmed by the file system to something else: "..." and ".. " would reach
// a parent, "  " the directory itself.
bool is_dots_and_spaces(u16view c) {
  for (char16_t ch : c)
    if (ch != u'.' && ch != u' ') return false;
  return true;
}

}  // namespace

bool is_invisible_format_char(char16_t c) {
  return (c >= 0x200C && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || c == 0x2060 ||
         (c >= 0x206A && c <= 0x206F) || c == 0xFEFF;
}

u16string strip_invisible_format_chars(u16view s) {
  u16string r;
  r.reserve(s.size());
  for (char16_t c : s)
    if (!is_invisible_format_char(c)) r.push_back(c);
  return r;
}

bool check_path(u16view path, PathForm form, int bits, u16string& out) {
  out.clear();
  const size_t n = path.size();

  // Character checks over the whole text.
  size_t spaces = 0;
  for (char16_t c : path) {
    if (c == 0) return false;
    if ((bits & kPathCheckInvisible) && is_invisible_format_char(c)) return false;
    spaces = (c == u' ') ? spaces + 1 : 0;
    if ((bits & kPathCheckBase) && spaces >= 8) return false;
  }

  const char16_t sep = form == PathForm::FullPath ? u'\\' : u'/';
  u16string prefix;
  bool rooted = false;
  size_t i = 0;

  if (n >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    if (form == PathForm::StoredPath) return false;
    // \\server\share: both names present, neither with a ':'.
    i = 2;
    size_t server = i;
    while (i < n && !is_sep(path[i])) ++i;
    if (i == server || i == n) return false;
    u16view serverName = path.substr(server, i - server);
    ++i;
    size_t share = i;
    while (i < n && !is_sep(path[i])) ++i;
    if (i == share) return false;
    u16view shareName = path.substr(share, i - share);
    if (serverName.find(u':') != u16view::npos || shareName.find(u':') != u16view::npos) return false;
    prefix.assign(2, sep);
    prefix.append(serverName);
    prefix.push_back(sep);
    prefix.append(shareName);
    rooted = i < n;
  } else if (n >= 2 && path[1] == u':') {
    if (form == PathForm::StoredPath || !is_ascii_letter(path[0])) return false;
    prefix.assign(path.substr(0, 2));
    i = 2;
    rooted = i < n && is_sep(path[i]);
  } else if (n >= 1 && is_sep(path[0])) {
    if (form == PathForm::StoredPath && (bits & kPathCheckRootSep)) return false;
    rooted = true;
  }

  std::vector<u16view> parts;
  bool trailingSep = false;
  while (i < n) {
    if (is_sep(path[i])) {
      ++i;
      trailingSep = true;
      continue;
    }
    size_t start = i;
    while (i < n && !is_sep(path[i])) ++i;
    trailingSep = false;
    u16view c = path.substr(start, i - start);
    if (c.find(u':') != u16view::npos) return false;
    if (c == u".") continue;
    if (c == u"..") {
      if (bits & kPathCheckParent) return false;
      if (!parts.empty() && parts.back() != u"..") {
        parts.pop_back();
        continue;
      }
      // Climbing above the start: never into a full path's prefix; for a
      // stored path only when the base check is off (kept for the caller).
      if (form == PathForm::FullPath || (bits & kPathCheckBase)) return false;
      parts.push_back(c);
      continue;
    }
    if (is_dots_and_spaces(c)) return false;
    parts.push_back(c);
  }

  out = prefix;
  if (rooted) out.push_back(sep);
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out.push_back(sep);
    out.append(parts[k]);
  }
  if (trailingSep && !parts.empty()) out.push_back(sep);
  return true;
}

}  // namespace ov
