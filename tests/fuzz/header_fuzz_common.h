// The header walk the header fuzz targets share: every accepted header keeps
// what it promises, and (when asked) is written again at each level and
// reads back the same. Aborts on any difference.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/format/header_read.h"
#include "engine/format/header_write.h"

namespace header_fuzz {

inline const ov::TimeZoneHooks kZone{nullptr, nullptr, -540};

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "header check failed: %s\n", what);
    std::abort();
  }
}

inline void check_invariants(const ov::LzhHeader& h, uint64_t pos, uint64_t avail, const ov::HeaderReadResult& res) {
  check(h.wszPath.size() <= ov::kMaxPathChars, "path limit");
  check(h.wDirLen + h.wNameLen == h.wszPath.size(), "dir + name = path");
  check(h.wDirLen == 0 || h.wszPath[h.wDirLen - 1] == u'/', "dir ends with '/'");
  for (char16_t c : h.name()) check(c != u'/' && c != u'\\' && c >= 0x20 && c != 0xFFFF, "clean file name");
  for (char16_t c : h.dir()) check(c != u'\\' && c != 0xFFFF && c != 0, "clean directory");
  check(h.dwHeaderSize >= 22 && h.dwHeaderSize <= avail, "header size within input");
  check(res.qwNextPos >= pos + h.dwHeaderSize, "next header after this one");
  check(h.wszComment.size() <= ov::kMaxCommentChars, "comment limit");
}

inline void round_trip(const ov::LzhHeader& h) {
  // Sizes near 2^64 leave no room for the next position once the header grows.
  if (h.qwPackedSize >> 48) return;
  ov::HeaderWriteOptions wo;
  wo.archiveCodePage = wo.systemCodePage = 1252;
  wo.tz = &kZone;
  ov::HeaderReadOptions ro;
  ro.archiveCodePage = 1252;
  ro.tz = &kZone;
  std::vector<uint8_t> img(ov::kHeaderImageCapacity);
  for (int level = 0; level <= 3; ++level) {
    ov::LzhHeader w = h;
    w.sLevel = static_cast<int16_t>(level);
    if (ov::MakeHeaderImage(w, wo, img) != 0) continue;
    if (w.wszPath.empty() && level == 0) continue;
    ov::HeaderReadState st;
    ov::LzhHeader r;
    ov::HeaderReadResult res;
    const uint32_t rc = ov::gethdr(std::span<const uint8_t>(img.data(), w.dwHeaderSize), 0, ro, st, r, res);
    check(rc == 0, "written header reads back");
    check(r.qwOriginalSize == w.qwOriginalSize && r.qwPackedSize == w.qwPackedSize, "sizes read back");
    check(r.wCrc == w.wCrc && r.method() == w.method(), "CRC and method read back");
    if (level >= 2) {
      check(r.wszPath == w.wszPath && r.wDirLen == w.wDirLen, "path reads back");
      // Level 3 also stores a Unix mode, whose read-only and directory bits add to the attribute.
      const uint32_t derived = level == 3 ? 0x11u : 0u;
      check((r.dwAttribute & ~derived) == (w.dwAttribute & 0xFFFF & ~derived), "attribute reads back");
      check(r.ftWrite == w.ftWrite && r.ftCreate == w.ftCreate && r.ftAccess == w.ftAccess, "times read back");
      check(res.warnings.empty(), "no warnings");
    }
  }
}

inline void walk(std::span<const uint8_t> in, const ov::HeaderReadOptions& o, bool writeBack) {
  ov::HeaderReadState st;
  uint64_t pos = 0;
  for (int i = 0; i < 32 && pos < in.size(); ++i) {
    ov::LzhHeader h;
    ov::HeaderReadResult res;
    const uint32_t rc = ov::gethdr(in.subspan(static_cast<size_t>(pos)), pos, o, st, h, res);
    if (rc != 0 || h.is_end_mark()) return;
    check_invariants(h, pos, in.size() - pos, res);
    if (writeBack) round_trip(h);
    pos = res.qwNextPos;
  }
}

// The strict walk with the write-back, then a lax one whose settings the
// input's length picks.
inline void walk_strict_and_lax(std::span<const uint8_t> in, unsigned laxCodePage) {
  ov::HeaderReadOptions strict;
  strict.archiveCodePage = 1252;
  strict.tz = &kZone;
  walk(in, strict, true);
  ov::HeaderReadOptions lax = strict;
  lax.bStrictHeader = false;
  lax.archiveCodePage = laxCodePage;
  lax.nUseUnicode = in.size() & 1 ? 0 : 2;
  lax.bKeepQuestionMark = (in.size() & 2) != 0;
  walk(in, lax, false);
}

}  // namespace header_fuzz
