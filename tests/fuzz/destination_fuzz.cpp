// The destination rules on hostile stored paths: root stripping, the base
// check, the stored-path walk and the join with the base directory. With
// the base check on, a path that is taken ends strictly below the base
// directory, with no "." or ".." left, no ':' after the root, no reserved
// device name and no character a file name cannot hold; the walk and the
// join give the same path again when fed their own result; each other
// check bit keeps out what it names.
//
// Input: byte 0 picks the absolute-path mode (bits 0-1), the base directory
// (bits 2-4) and how the path is read (bit 7: one character per byte,
// otherwise UTF-16LE); byte 1 holds the check bits; the rest is the path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/format/destination_rules.h"
#include "engine/format/path_check.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "destination check failed: %s\n", what);
    std::abort();
  }
}

const char16_t* const kBases[] = {u"C:\\out\\", u"C:\\", u"\\\\srv\\sh\\d\\", u"d:/a b/x.y/",
                                  u"\\\\srv\\sh\\", u"c:\\OUT\\.\\x\\..",  u"Z:\\\u00FF\\",     u"C:\\a\\b\\c\\"};

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }

// Calls f(component) for each '/'-separated component of p.
template <class F>
void components(ov::u16view p, F f) {
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find(u'/', i);
    if (j == ov::u16view::npos) j = p.size();
    f(p.substr(i, j - i));
    i = j + 1;
  }
}

void check_taken(ov::u16view path, ov::u16view dest, ov::u16view baseForm, int bits) {
  ov::u16string again;
  if (bits) check(ov::walk_stored_path(path, bits, again) && again == path, "walk gives its own result again");
  check(ov::join_destination(dest, u"", bits, again) && again == dest, "join gives its own result again");
  if (bits & ov::kPathCheckRootSep) check(path.empty() || !is_sep(path[0]), "no leading separator with bit 1");
  bool parent = false;
  components(path, [&](ov::u16view c) { parent |= c == u".."; });
  if (bits & (ov::kPathCheckParent | ov::kPathCheckBase)) check(!parent, "no '..' with bits 0 or 2");
  if (bits & ov::kPathCheckInvisible)
    for (char16_t c : dest) check(!ov::is_invisible_format_char(c), "no invisible character with bit 4");
  if (!(bits & ov::kPathCheckBase)) return;
  // Below the base: its normal form, then the rest (nothing only for a
  // lone separator under a bare root, which names the base itself).
  check(dest.size() >= baseForm.size() && dest.substr(0, baseForm.size()) == baseForm, "below the base directory");
  ov::u16view below = dest.substr(baseForm.size());
  check(!below.empty() || path == u"/", "the base itself only for a lone separator");
  check(below.empty() || !is_sep(below[0]), "no second separator after the base");
  check(below.find(u':') == ov::u16view::npos && below.find(u'\\') == ov::u16view::npos, "no ':' or '\\' below");
  check(below.find(u"        ") == ov::u16view::npos, "no run of 8 spaces");
  check(below.find(u"//") == ov::u16view::npos, "no empty component");
  if (!is_sep(path[0])) check(below == path, "the walked path is what lies below the base");
  components(below, [&](ov::u16view c) {
    check(c != u"." && c != u"..", "no dot components");
    check(!ov::is_reserved_device_name(c), "no device name");
    for (char16_t ch : c)
      check(ch >= 0x20 && ch != u'*' && ch != u'?' && ch != u'|' && ch != u'"' && ch != u'<' && ch != u'>',
            "name characters");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int rootMode = (data[0] & 3) == 3 ? 1 : data[0] & 3;
  const ov::u16view base = kBases[(data[0] >> 2) & 7];
  const int bits = data[1] & 31;
  ov::u16string stored;
  if (data[0] & 0x80) {
    for (size_t i = 2; i < size; ++i) stored.push_back(static_cast<char16_t>(data[i]));
  } else {
    for (size_t i = 2; i + 1 < size; i += 2) stored.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }

  check(ov::short_component(stored).size() <= 12, "8.3 form");
  (void)ov::is_executable_name(stored);
  check(ov::special_directory_prefix(stored) < stored.size() || stored.empty(), "special prefix inside the path");
  bool empty = false;
  const ov::u16string stripped = ov::strip_root(stored, rootMode, &empty);
  check(!stripped.empty() && (!empty || stripped == u"null.bin"), "strip result");
  if (rootMode == 2) check(empty ? stored.empty() : stripped == stored, "mode 2 keeps the path");

  ov::u16string baseForm;
  check(ov::join_destination(base, u"", 0, baseForm), "the base directory is a full path");
  if (baseForm.back() != u'/') baseForm.push_back(u'/');

  // Callers end the base directory with a separator.
  ov::u16string cut(base), path, dest;
  if (!is_sep(cut.back())) cut.push_back(u'\\');
  if (!ov::resolve_stored_path(stored, rootMode, bits, cut, path) || path.empty()) return 0;
  if (!ov::join_destination(cut + path, cut, bits, dest)) return 0;
  // The join puts a relative destination below the base itself.
  if (!ov::is_absolute_path(path) && !ov::has_drive_letter(path)) {
    ov::u16string joined;
    check(ov::join_destination(path, cut, bits, joined) && joined == dest, "relative join = joined text");
  }
  check(ov::path_root_length(dest) <= dest.size() && ov::path_root_length(dest) > 0, "a full destination has a root");
  check(!ov::is_bare_root(base) || ov::path_root_length(baseForm) == baseForm.size(), "a bare root is all root");
  check_taken(path, dest, baseForm, bits);
  return 0;
}
