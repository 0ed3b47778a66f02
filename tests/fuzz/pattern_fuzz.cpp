// Pattern matching, base directories and the path walk on arbitrary text.
// Input: option byte, path-check bits, directory length (2 bytes, LE), then
// pattern '\n' subject. Bytes 0x80..0xFF stand for characters that matter to
// the rules (invisible format characters, blanks, wide letters).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/format/path_check.h"
#include "engine/format/patterns.h"

namespace {

using ov::u16string;
using ov::u16view;

constexpr char16_t kMapped[] = {0x00A0, 0x3000, 0x200E, 0x202E, 0x2060, 0xFEFF, 0xFFFF, 0x00E9,
                                 0x00C9, 0x65E5, 0xD83D, 0xDE00, u'\\', u'/', u':', u'.'};

u16string decode(const uint8_t* p, size_t n) {
  u16string r;
  for (size_t i = 0; i < n; ++i) r.push_back(p[i] < 0x80 ? char16_t(p[i]) : kMapped[p[i] & 15]);
  return r;
}

void check(bool ok) {
  if (!ok) std::abort();
}

struct Host : ov::DirectoryHost {
  u16string cwd;
  u16string current_directory() override { return cwd; }
  bool current_directory_of(u16view dir, u16string& out) override {
    if (dir.size() < 2) return false;
    out = u16string(dir.substr(0, 2)) + u"\\cur";
    if (dir.size() > 2) out += u"\\" + u16string(dir.substr(2));
    return true;
  }
};

// A normalised path checks again to itself.
void check_stable(u16view path, ov::PathForm form, int bits) {
  u16string once, twice;
  if (!ov::check_path(path, form, bits, once)) return;
  check(ov::check_path(once, form, bits, twice));
  check(once == twice);
  for (char16_t c : once) check(!(bits & ov::kPathCheckInvisible) || !ov::is_invisible_format_char(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t opt = data[0];
  const int bits = data[1] & 31;
  const size_t dirLen = data[2] | (data[3] << 8);
  u16string text = decode(data + 4, size - 4);
  size_t nl = text.find(u'\n');
  u16string pattern = nl == u16string::npos ? text : text.substr(0, nl);
  u16string subject = nl == u16string::npos ? u16string() : text.substr(nl + 1);

  ov::MatchMode mode{(opt & 1) != 0, ((opt >> 1) & 3) == 3 ? 2 : (opt >> 1) & 3};
  const unsigned flags = (opt >> 3) & 3;
  int r = ov::match_pattern(subject, pattern, flags, mode, dirLen);
  check(r >= 0 && r <= 2);
  check(r != ov::kMatchedName || !mode.bMatchFullPath);

  // The list gives the same answer as the single match.
  ov::SearchNameList list;
  ov::initpat(list);
  check(ov::regpat(list, pattern, nullptr) == 0);
  int open = list.nOpenPatterns;
  int listed = ov::match_pattern(subject, list.nodes[0].wszPattern, 0, mode, dirLen);
  check(ov::match_list(list, subject, mode, dirLen, &open) == (listed != 0));
  check(open == (list.nodes[0].bDone ? 0 : 1));
  check(ov::reset_done_flags(list) == 1);
  ov::freepat(list);

  check_stable(subject, ov::PathForm::StoredPath, bits);
  check_stable(subject, ov::PathForm::FullPath, bits);

  Host host;
  host.cwd = (opt & 0x20) ? u"C:\\work" : pattern;
  ov::BaseDir base;
  uint32_t e = ov::regbdir(subject, host, bits, base);
  check((e == 0) == (base != nullptr));
  if (base) {
    check(!base->empty() && base->back() == u'\\' && base->size() <= ov::kMaxBaseDir);
    check_stable(*base, ov::PathForm::FullPath, bits);
  }
  return 0;
}
