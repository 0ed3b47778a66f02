#include "engine/format/patterns.h"

#include <memory>
#include <new>

#include "engine/base/system_hooks.h"
#include "engine/base/engine_options.h"
#include "engine/base/error_codes.h"
#include "engine/format/path_check.h"

namespace ov {
namespace {

constexpr char16_t kNbsp = 0x00A0;

bool is_any_sep(char16_t c) { return c == u'/' || c == u'\\'; }

// A subject or pattern as matching sees it: cut at the first control
// character, quotes dropped, blanks made no-break spaces (so they compare
// equal and never end a component), '\\' folded into '/'. `orig` maps each
// position back to the caller's text, because the header's directory length
// counts there.
struct Prepared {
  char16_t text[kMaxMatchText + 1];
  char16_t upper[kMaxMatchText + 1];
  uint32_t orig[kMaxMatchText + 1];
  size_t len = 0;
};

// False when the prepared text would not fit.
bool prepare(u16view in, Prepared& out) {
  auto up = system_hooks().upper;
  size_t n = 0;
  size_t k = 0;
  for (; k < in.size(); ++k) {
    char16_t c = in[k];
    if (c < 0x20) break;
    if (c == u'"') continue;
    if (n == kMaxMatchText) return false;
    if (c == u' ') c = kNbsp;
    if (c == u'\\') c = u'/';
    out.text[n] = c;
    out.upper[n] = up(c);
    out.orig[n] = static_cast<uint32_t>(k);
    ++n;
  }
  out.len = n;
  out.orig[n] = static_cast<uint32_t>(k);
  return true;
}

// Start of the name part: after the last ':' or separator.
size_t name_start(const Prepared& p) {
  for (size_t i = p.len; i > 0; --i)
    if (p.text[i - 1] == u'/' || p.text[i - 1] == u':') return i;
  return 0;
}

// The two-cursor walk over one prepared subject and pattern. Its result
// depends only on the two cursor positions, so failed positions reached while
// '*' tries alternatives are remembered; that keeps patterns with many stars
// polynomial.
class Walk {
 public:
  Walk(const Prepared& s, size_t sStart, const Prepared& p, unsigned flags, const MatchMode& mode,
       size_t wDirLen)
      : s_(s), sStart_(sStart), p_(p), flags_(flags), mode_(mode) {
    fileStart_ = s.len;
    for (size_t j = sStart; j <= s.len; ++j)
      if (s.orig[j] >= wDirLen) {
        fileStart_ = j;
        break;
      }
    lastSep_ = p.len;
    for (size_t j = p.len; j > 0; --j)
      if (p.text[j - 1] == u'/') {
        lastSep_ = j - 1;
        break;
      }
  }

  bool run(size_t si, size_t pi) {
    if (memo_ && failed(si, pi)) return false;
    bool r = walk(si, pi);
    if (!r && memo_) mark(si, pi);
    return r;
  }

 private:
  static constexpr char16_t kEnd = 0;

  char16_t sc(size_t i) const { return i < s_.len ? s_.text[i] : kEnd; }
  char16_t pc(size_t i) const { return i < p_.len ? p_.text[i] : kEnd; }

  bool s_comp_start(size_t i) const { return i == sStart_ || s_.text[i - 1] == u'/'; }
  bool p_comp_start(size_t i) const { return i == 0 || p_.text[i - 1] == u'/'; }

  // The pattern from i on is exactly "*" or "*.*".
  bool rest_is_all(size_t i) const {
    size_t left = p_.len - i;
    if (left == 1) return p_.text[i] == u'*';
    if (left == 3) return p_.text[i] == u'*' && p_.text[i + 1] == u'.' && p_.text[i + 2] == u'*';
    return false;
  }

  bool walk(size_t si, size_t pi) {
    for (;;) {
      // "." components vanish on both sides.
      if (sc(si) == u'.' && sc(si + 1) != u'.' && s_comp_start(si) &&
          (si + 1 == s_.len || sc(si + 1) == u'/')) {
        si += si + 1 < s_.len ? 2 : 1;
        continue;
      }
      if (pc(pi) == u'.' && pc(pi + 1) != u'.' && p_comp_start(pi) &&
          (pi + 1 == p_.len || pc(pi + 1) == u'/')) {
        pi += pi + 1 < p_.len ? 2 : 1;
        continue;
      }

      const bool sEnd = si == s_.len;
      const bool sSep = !sEnd && s_.text[si] == u'/';
      const bool pEnd = pi == p_.len;

      // A directory is not selected by its own name followed by "/*" or "/*.*".
      if (mode_.nRecurse != 2 && !sSep && pc(pi) == u'/' && rest_is_all(pi + 1)) return false;
      // A pattern selects everything below a directory it names.
      if (mode_.nRecurse == 2 && !(flags_ & kMatchNoDirPrefix) && pEnd && (sEnd || sSep)) return true;
      if (sEnd) {
        if (pEnd) return true;
        if (pc(pi) == u'/' && rest_is_all(pi + 1)) return true;
      }
      if (pEnd) return false;

      const char16_t p = p_.text[pi];
      // ".." in the subject is one unit; only ".." (or a star) takes it.
      if (sc(si) == u'.' && sc(si + 1) == u'.' && p != u'*') {
        if (p == u'.' && pc(pi + 1) == u'.') {
          si += 2;
          pi += 2;
          continue;
        }
        return false;
      }

      switch (p) {
        case u'*':
          return star(si, pi);
        case u'.': {
          const char16_t n = pc(pi + 1);
          if (n == u'*' && (sEnd || sSep)) {  // "name.*" selects the bare name
            pi += 2;
            continue;
          }
          if (n == kEnd || n == u'/') {  // "name." selects the bare name only
            if (!(sEnd || sSep)) return false;
            pi += 1;
            continue;
          }
          if (sc(si) != u'.') return false;
          ++si;
          ++pi;
          continue;
        }
        case u'?':
          if (sEnd) return false;
          ++si;
          ++pi;
          continue;
        case u'/':
          if (mode_.nRecurse == 1 && pi == lastSep_) {
            // The last separator of the pattern may stand for any directories
            // up to the member's file-name part.
            if (si < fileStart_) {
              si = fileStart_;
            } else {
              if (sEnd) return false;
              ++si;
            }
            ++pi;
            continue;
          }
          if (!sSep) return false;
          ++si;
          ++pi;
          continue;
        default:
          if (sEnd || s_.upper[si] != p_.upper[pi]) return false;
          ++si;
          ++pi;
          continue;
      }
    }
  }

  // Pattern at '*'; it never consumes a separator.
  bool star(size_t si, size_t pi) {
    if (mode_.nRecurse == 2 && pi + 1 == p_.len) return true;
    size_t seg = si;
    while (seg < s_.len && s_.text[seg] != u'/') ++seg;
    const char16_t n = pc(pi + 1);
    if (n == kEnd || n == u'/') return run(seg, pi + 1);
    if (n == u'.' && (pi + 2 == p_.len || pc(pi + 2) == u'/')) {
      size_t q = si;
      while (q < seg && s_.text[q] != u'.') ++q;
      return run(q, pi + 1);
    }
    const bool any = n == u'*' || n == u'?';
    // Without memory the walk is only slower, never wrong.
    if (!memo_) memo_.reset(new (std::nothrow) uint64_t[((s_.len + 1) * (p_.len + 1) + 63) / 64]());
    for (size_t q = si; q < seg; ++q) {
      if (!any && s_.upper[q] != p_.upper[pi + 1]) continue;
      if (run(q, pi + 1)) return true;
    }
    return run(seg, pi + 1);
  }

  size_t bit(size_t si, size_t pi) const { return si * (p_.len + 1) + pi; }
  bool failed(size_t si, size_t pi) const {
    size_t b = bit(si, pi);
    return (memo_[b / 64] >> (b % 64)) & 1;
  }
  void mark(size_t si, size_t pi) {
    size_t b = bit(si, pi);
    memo_[b / 64] |= uint64_t{1} << (b % 64);
  }

  const Prepared& s_;
  size_t sStart_;
  const Prepared& p_;
  unsigned flags_;
  MatchMode mode_;
  size_t fileStart_;
  size_t lastSep_;
  std::unique_ptr<uint64_t[]> memo_;
};

bool has_scope_chars(const Prepared& p) {
  for (size_t i = 0; i < p.len; ++i)
    if (p.text[i] == u'/' || p.text[i] == u':') return true;
  return false;
}

bool is_all_pattern(const Prepared& p) {
  return p.len == 3 && p.text[0] == u'*' && p.text[1] == u'.' && p.text[2] == u'*';
}

// Match with the subject already prepared (it is shared by a list walk).
int match_prepared(const Prepared& s, u16view pattern, unsigned flags, const MatchMode& mode,
                   size_t wDirLen) {
  if (pattern.empty()) return kNoMatch;
  Prepared p;
  if (!prepare(pattern, p) || p.len == 0) return kNoMatch;
  if (!mode.bMatchFullPath && is_all_pattern(p)) return kMatchedName;
  if (s.len == 0) return kNoMatch;
  const bool namePart = !(flags & kMatchWholePath) && !mode.bMatchFullPath && !has_scope_chars(p) &&
                        mode.nRecurse != 2;
  Walk w(s, namePart ? name_start(s) : 0, p, flags, mode, wDirLen);
  if (!w.run(namePart ? name_start(s) : 0, 0)) return kNoMatch;
  return namePart ? kMatchedName : kMatchedPath;
}

bool ends_in_sep_or_colon(u16view s) {
  return !s.empty() && (is_any_sep(s.back()) || s.back() == u':');
}

}  // namespace

MatchMode match_mode(const EngineOptions& options) {
  return MatchMode{options.bMatchFullPath, options.nRecurse};
}

SearchNameList& command_search_names() {
  static SearchNameList list;
  return list;
}

void initpat(SearchNameList& list) {
  list.nodes.clear();
  list.nOpenPatterns = 0;
  list.memberBaseDir.reset();
}

void freepat(SearchNameList& list) { initpat(list); }

uint32_t regpat(SearchNameList& list, u16view pattern, BaseDir baseDir) {
  try {
    SearchName node;
    node.pwszBaseDir = std::move(baseDir);
    node.wszPattern.assign(pattern);
    for (char16_t& c : node.wszPattern) {
      if (c == u'\\' || c == 0xFFFF) c = u'/';
      if (c == u'*' || c == u'?') node.bWildcard = true;
    }
    size_t cut = node.wszPattern.find_last_of(u":/");
    node.nNamePart = cut == u16string::npos ? 0 : cut + 1;
    list.nodes.push_back(std::move(node));
  } catch (const std::bad_alloc&) {
    return ERR_HEAP_OVERFLOW;
  }
  ++list.nOpenPatterns;
  return ERR_NONE;
}

uint32_t regbdir(u16view dir, DirectoryHost& host, int badPathLevel, BaseDir& out) {
  out.reset();
  try {
    u16string r;
    bool appendSep = false;
    if (dir.empty()) {
      r = host.current_directory();
      appendSep = true;
    } else if (is_any_sep(dir[0]) || (dir.size() >= 3 && dir[1] == u':' && is_any_sep(dir[2]))) {
      r.assign(dir);
    } else if (dir.find(u':') != u16view::npos) {
      // Only "X:" with an optional relative name has a drive to resolve.
      if (dir.find(u':') != 1 || !((dir[0] >= u'A' && dir[0] <= u'Z') || (dir[0] >= u'a' && dir[0] <= u'z')))
        return ERR_INVALID_PATH;
      if (!host.current_directory_of(dir, r)) return ERR_INVALID_PATH;
      appendSep = true;
    } else {
      r = host.current_directory();
      if (r.empty()) return ERR_INVALID_PATH;
      if (!ends_in_sep_or_colon(r)) r.push_back(u'\\');
      r.append(dir);
    }
    if (r.empty()) return ERR_INVALID_PATH;
    if (appendSep && !ends_in_sep_or_colon(r)) r.push_back(u'\\');

    u16string norm;
    if (!check_path(r, PathForm::FullPath, badPathLevel, norm) || norm.empty()) return ERR_INVALID_PATH;
    // A base directory is always a directory: names are appended to it.
    if (norm.back() != u'\\') norm.push_back(u'\\');
    if (norm.size() > kMaxBaseDir) return ERR_INVALID_PATH;
    out = std::make_shared<const u16string>(std::move(norm));
  } catch (const std::bad_alloc&) {
    return ERR_HEAP_OVERFLOW;
  }
  return ERR_NONE;
}

int match_pattern(u16view subject, u16view pattern, unsigned flags, const MatchMode& mode,
                  size_t wDirLen) {
  if (subject.empty() || pattern.empty()) return kNoMatch;
  Prepared s;
  // An over-long subject matches only the all-members pattern.
  if (!prepare(subject, s)) s.len = 0;
  return match_prepared(s, pattern, flags, mode, wDirLen);
}

bool match_list(SearchNameList& list, u16view subject, const MatchMode& mode, size_t wDirLen,
                int* openCount, SearchName** matched) {
  list.memberBaseDir.reset();
  if (matched) *matched = nullptr;
  if (subject.empty()) return false;
  Prepared s;
  if (!prepare(subject, s)) s.len = 0;
  for (SearchName& node : list.nodes) {
    if (node.bDone) continue;
    int r = match_prepared(s, node.wszPattern, 0, mode, wDirLen);
    if (r == kNoMatch) continue;
    if (r == kMatchedPath && !node.bWildcard && openCount) {
      node.bDone = true;
      --*openCount;
    }
    list.memberBaseDir = node.pwszBaseDir;
    if (matched) *matched = &node;
    return true;
  }
  return false;
}

int reset_done_flags(SearchNameList& list) {
  for (SearchName& node : list.nodes) node.bDone = false;
  return static_cast<int>(list.nodes.size());
}

int count_unused_patterns(const SearchNameList& list) {
  int n = 0;
  for (const SearchName& node : list.nodes)
    if (!node.bUsed) ++n;
  return n;
}

}  // namespace ov
