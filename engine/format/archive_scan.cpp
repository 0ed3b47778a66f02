// Archive scanning.
//
// The first header is found by looking for the method id pattern "-???-":
// a '-' at offset 2 of a candidate and another four bytes later. Each
// candidate is handed to the header reader; the first that reads is the
// archive start. The file is read through a window of kWindowSize bytes so
// that long extractor programs in front are scanned quickly.
//
// Untrusted input throughout: the window never reaches past the file size
// (nor far past the search limit), candidate structures of other formats are
// checked against the file size before they are believed, and every loop
// advances its position.
#include "engine/format/archive_scan.h"
#include "engine/format/member_walk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

constexpr size_t kWindowSize = 64 * 1024;
constexpr size_t kWindowBack = 32;  // bytes kept before a reload point (the candidate start lies 2 before its '-')

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }

uint64_t sat_add(uint64_t a, uint64_t b) { return a > ~0ull - b ? ~0ull : a + b; }


// Positioned reads bounded by the file size; remembers the first failure.
struct Reader {
  SeekableSource& src;
  uint64_t size;
  uint32_t error = 0;

  size_t read_at(uint64_t pos, uint8_t* dst, size_t n) {
    if (pos >= size) return 0;
    if (n > size - pos) n = static_cast<size_t>(size - pos);
    if (!src.seek(pos)) {
      if (!error) error = ERR_SET_POINTER;
      return 0;
    }
    size_t got = read_full(src, dst, n);
    if (got < n && src.failed() && !error) error = ERR_READ;
    return got;
  }
  // All n bytes at pos, or false.
  bool read_exact(uint64_t pos, uint8_t* dst, size_t n) { return read_at(pos, dst, n) == n; }
};

// A cached stretch of the file, never reaching past `end`.
class Window {
 public:
  Window(Reader& r, uint64_t end) : r_(r), end_(std::min(end, r.size)), buf_(kWindowSize) {}

  // Bytes from pos to the end of the window; null when pos is at or past
  // the end (or the read failed).
  const uint8_t* at(uint64_t pos, size_t& avail) {
    if (pos >= end_) return nullptr;
    if (pos < base_ || pos >= base_ + len_) {
      base_ = pos - std::min<uint64_t>(pos, kWindowBack);
      len_ = r_.read_at(base_, buf_.data(), static_cast<size_t>(std::min<uint64_t>(kWindowSize, end_ - base_)));
      if (pos >= base_ + len_) {
        len_ = 0;
        return nullptr;
      }
    }
    avail = static_cast<size_t>(base_ + len_ - pos);
    return buf_.data() + (pos - base_);
  }
  int byte(uint64_t pos) {
    size_t avail = 0;
    const uint8_t* p = at(pos, avail);
    return p ? *p : -1;
  }

 private:
  Reader& r_;
  uint64_t end_;
  std::vector<uint8_t> buf_;
  uint64_t base_ = 0;
  size_t len_ = 0;
};

// The candidate loop shared by the first search and the resynchronisation.
// Candidates start at minStart or later; their first '-' (at start + 2) lies
// below dashEnd. Returns 0 (found), 0x801B, 0x804D, 0x8038 or 0x801A.
uint32_t scan_for_header(Reader& r, uint64_t minStart, uint64_t dashEnd, uint64_t windowEnd, HeaderProbe& probe,
                         uint64_t& found, HeaderHit& hit) {
  Window w(r, windowEnd);
  dashEnd = std::min(dashEnd, r.size);
  for (uint64_t d = sat_add(minStart, 2); d < dashEnd;) {
    size_t avail = 0;
    const uint8_t* p = w.at(d, avail);
    if (!p) break;
    const size_t span = static_cast<size_t>(std::min<uint64_t>(avail, dashEnd - d));
    const void* q = std::memchr(p, '-', span);
    if (!q) {
      d += span;
      continue;
    }
    d += static_cast<size_t>(static_cast<const uint8_t*>(q) - p);
    if (w.byte(d + 4) == '-') {
      const uint64_t s = d - 2;
      // A zero first byte reads as the end mark, not as a header; a level
      // above 3 cannot be read. Neither is worth a read.
      const int first = w.byte(s);
      const int level = w.byte(s + 20);
      if (first != 0 && level <= 3) {
        HeaderHit h;
        const uint32_t code = probe.read_header(r.src, s, h);
        if (code == 0 && !h.endMark) {
          found = s;
          hit = h;
          return 0;
        }
        if (code == ERR_EXPLOIT_HEADER || code == ERR_SET_POINTER || code == ERR_READ) return code;
      }
    }
    if (r.error) return r.error;
    ++d;
  }
  return r.error ? r.error : ERR_NOT_ARCHIVE;
}

// --- Other formats around the LZH data ------------------------------------

constexpr std::array<uint32_t, 256> make_crc32_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrc32 = make_crc32_table();

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = kCrc32[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool covers(uint64_t dataStart, uint64_t dataSize, uint64_t fileSize, uint64_t start) {
  const uint64_t end = sat_add(dataStart, dataSize);
  return end <= fileSize && dataStart <= start && start < end;
}

// A complete ZIP archive ends with a 22-byte end record (no comment) whose
// central directory lies behind the LZH start.
bool inside_zip_by_end_record(Reader& r, uint64_t start) {
  if (r.size < 22) return false;
  uint8_t end[22];
  if (!r.read_exact(r.size - 22, end, sizeof end)) return false;
  if (get32(end) != 0x06054B50u || get16(end + 20) != 0) return false;
  const uint64_t central = get32(end + 16);
  uint8_t sig[4];
  if (central <= start || !r.read_exact(central, sig, sizeof sig)) return false;
  return get32(sig) == 0x02014B50u;
}

// A ZIP local header at pos whose member data hold the LZH start.
bool zip_local_covers(Reader& r, uint64_t pos, uint64_t start) {
  uint8_t h[30];
  if (!r.read_exact(pos, h, sizeof h) || get32(h) != 0x04034B50u) return false;
  const uint16_t nameLen = get16(h + 26), extraLen = get16(h + 28);
  uint64_t packed = get32(h + 18);
  if (packed == 0xFFFFFFFFu) {
    // Sizes in the ZIP64 extra field: original, then packed.
    std::vector<uint8_t> extra(extraLen);
    if (!r.read_exact(pos + 30 + nameLen, extra.data(), extra.size())) return false;
    bool found = false;
    for (size_t k = 0; k + 4 <= extra.size();) {
      const uint16_t id = get16(&extra[k]), len = get16(&extra[k + 2]);
      if (k + 4 + len > extra.size()) break;
      if (id == 0x0001 && len >= 16) {
        packed = get64(&extra[k + 12]);
        found = true;
        break;
      }
      k += 4 + len;
    }
    if (!found) return false;
  }
  return covers(pos + 30 + nameLen + extraLen, packed, r.size, start);
}

// A cabinet header at pos whose cabinet holds the LZH start.
bool cabinet_covers(Reader& r, uint64_t pos, uint64_t start) {
  uint8_t h[36];
  if (!r.read_exact(pos, h, sizeof h) || std::memcmp(h, "MSCF", 4) != 0) return false;
  const uint32_t cabSize = get32(h + 8), filesOffset = get32(h + 16);
  const uint8_t versionMajor = h[25];
  const uint16_t folders = get16(h + 26), files = get16(h + 28);
  if (get32(h + 4) != 0 || versionMajor != 1 || folders == 0 || files == 0) return false;
  if (cabSize < sizeof h || filesOffset < sizeof h || filesOffset >= cabSize) return false;
  return covers(pos + sizeof h, cabSize - sizeof h, r.size, start);
}

// An ARJ header at pos (checked by its CRC-32) whose member data hold the LZH start.
bool arj_covers(Reader& r, uint64_t pos, uint64_t start) {
  constexpr uint16_t kMaxBasicHeader = 2600;
  constexpr int kMaxExtHeaders = 64;
  uint8_t id[4];
  if (!r.read_exact(pos, id, sizeof id) || id[0] != 0x60 || id[1] != 0xEA) return false;
  const uint16_t basic = get16(id + 2);
  if (basic < 30 || basic > kMaxBasicHeader) return false;
  std::vector<uint8_t> h(basic + 4u);
  if (!r.read_exact(pos + 4, h.data(), h.size())) return false;
  if (h[0] < 30 || h[0] > basic || crc32(h.data(), basic) != get32(&h[basic])) return false;
  const uint32_t packed = get32(&h[12]);
  // Extended headers: size, data, CRC-32 each; a zero size ends them.
  uint64_t p = pos + 4 + basic + 4;
  for (int n = 0;; ++n) {
    uint8_t sz[2];
    if (n > kMaxExtHeaders || !r.read_exact(p, sz, sizeof sz)) return false;
    p += 2;
    if (get16(sz) == 0) break;
    p += get16(sz) + 4u;
  }
  return covers(p, packed, r.size, start);
}

int involved_kind(Reader& r, uint64_t start) {
  if (inside_zip_by_end_record(r, start)) return kInvolvedZip;
  Window w(r, start);
  for (uint64_t pos = 0; pos < start;) {
    size_t avail = 0;
    const uint8_t* p = w.at(pos, avail);
    if (!p) break;
    for (size_t i = 0; i < avail; ++i) {
      const uint64_t at = pos + i;
      switch (p[i]) {
        case 'P':
          if (zip_local_covers(r, at, start)) return kInvolvedZip;
          break;
        case 'M':
          if (cabinet_covers(r, at, start)) return kInvolvedCab;
          break;
        case 0x60:
          if (arj_covers(r, at, start)) return kInvolvedArj;
          break;
        default:
          break;
      }
    }
    pos += avail;
  }
  return kNotInvolved;
}

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool has_text(const uint8_t* base, size_t baseLen, size_t off, const char* text) {
  const size_t n = std::strlen(text);
  return off <= baseLen && n <= baseLen - off && std::memcmp(base + off, text, n) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------

SfxType classify_sfx_front(const SfxFront& f) {
  const uint8_t* H = f.head;
  auto head_has = [&](size_t off, const char* text) { return has_text(H, sizeof f.head, off, text); };
  const bool mz = H[0] == 'M' && H[1] == 'Z';
  const unsigned e = get16(H + 0x3C);
  const unsigned p = H[8];
  unsigned sig = 0, t8 = 0, t10 = 0, w58 = 0;
  if (f.hasNewHeader) {
    sig = get16(f.newHeader);
    t8 = get16(f.newHeader + 8);
    t10 = get16(f.newHeader + 10);
    w58 = get16(f.newHeader + 58);
  }
  const bool pe = sig == 0x4550;

  if (!mz) {
    if (head_has(6, "LHarc's SFX") || head_has(8, "Self-extract of LHarc")) return {301, kSfxKindDos};
    if (has_text(f.at512, sizeof f.at512, 14, "SFX by LARC")) return {201, kSfxKindDos};
    return {0, kSfxKindDos};
  }

  if (head_has(0x24, "LHA's SFX")) {
    if (p == 2) {
      const int v = (H[0x2E] - '0') * 100 + (H[0x30] - '0') * 10 + (H[0x31] - '0');
      int style = (H[0x32] == 'L' || (H[0x32] == ' ' && H[0x33] == 'L')) ? 51 : 1;
      if (v >= 250) ++style;
      if (v >= 260) ++style;
      return {style, kSfxKindDos};
    }
    if (p == 0x20 && pe) {
      if (H[4] == 2) return {e >= 0x3C0 ? 2103 : e >= 0x3B0 ? 2102 : 2101, kSfxKindWin32};
      if (e == 0x510 || e == 0x520) return {2052, kSfxKindWin32};
      if (e == 0x500) return {t8 > 0x225B ? 2012 : 2011, kSfxKindWin32};
      if (e < 0x4D0) return {2051, kSfxKindWin32};
      if (t10 == 0x3015) return {2001, kSfxKindWin32};
      const unsigned x = get16(f.at512);
      return {x < 0x5800 ? 2002 : x < 0x6600 ? 2003 : x < 0xA000 ? 2012 : 2021, kSfxKindWin32};
    }
    if (p == 0x20) {
      if (H[2] == 0xBE) return {1001, kSfxKindOther};
      if (e == 0x390) return {w58 == 0x386 ? 1011 : w58 > 0x340 ? 1021 : 1003, kSfxKindOther};
      return {1002, kSfxKindOther};
    }
    return {0, kSfxKindOther};
  }

  if (p == 2) {
    if (head_has(0x26, "LHarc's SFX") || head_has(0x28, "Self-extract of LHarc")) return {301, kSfxKindDos};
    if (head_has(0x25, "LHarc's SFX") || head_has(0x25, "LHARC SFX")) return {351, kSfxKindDos};
    if (head_has(0x20, "SFX by LARC")) return {202, kSfxKindDos};
    return {9901, kSfxKindDos};
  }
  if (p == 0x20 && pe) return {(head_has(0x20, "jr") && H[4] == 2 && e == 0x300) ? 3001 : 9921, kSfxKindWin32};
  if (H[2] == 0x50 && p == 4 && pe && e == 0x100) return {3001, kSfxKindWin32};
  return {9911, kSfxKindOther};
}

uint32_t CheckSFXType(SeekableSource& src, uint64_t fileSize, SfxType& out) {
  out = SfxType{};
  if (fileSize <= kSfxPlainMaxSize) return 0;
  Reader r{src, fileSize};
  SfxFront f;
  auto fail = [&] { return r.error == ERR_SET_POINTER ? ERR_SET_POINTER : ERR_READ; };
  if (!r.read_exact(0, f.head, sizeof f.head) || !r.read_exact(512, f.at512, sizeof f.at512)) return fail();
  const uint64_t e = get16(f.head + 0x3C);
  if (f.head[0] == 'M' && f.head[1] == 'Z' && f.head[8] != 2 && e + sizeof f.newHeader <= fileSize) {
    if (!r.read_exact(e, f.newHeader, sizeof f.newHeader)) return fail();
    f.hasNewHeader = true;
  }
  out = classify_sfx_front(f);
  return 0;
}

// ---------------------------------------------------------------------------

StyleRestrictions style_restrictions(int style) {
  StyleRestrictions r;
  if (style <= 0) return r;
  r.headerLevel = style <= 2000 ? 0 : style <= 3000 ? 2 : 1;
  static constexpr int kLh7Readers[] = {3, 53, 1003, 1021, 2002, 2003, 2011, 2012, 2021, 2052, 2103};
  r.bNoLh7 = std::find(std::begin(kLh7Readers), std::end(kLh7Readers), style) == std::end(kLh7Readers);
  r.bNoLh6 = !(style == 2 || style == 3 || style == 52 || style == 53 || in_range(style, 1002, 3000));
  r.bForceLh1 = in_range(style, 301, 351);
  r.bNoDirNames = in_range(style, 1, 50) || in_range(style, 201, 350);
  r.bNoDirEntries = !(in_range(style, 1003, 2000) || style == 2002 || in_range(style, 2012, 2100) ||
                      in_range(style, 2102, 3000));
  r.bRefuseAdd = style == 201 || style == 3001;
  return r;
}

PackPermissions apply_style_restrictions(int style, EngineOptions& opt) {
  PackPermissions perm;
  const StyleRestrictions r = style_restrictions(style);
  if (r.headerLevel >= 0) opt.nHeaderLevel = r.headerLevel;
  if (r.bNoLh7) {
    if (opt.nMethod == PackMethod::Lh7) opt.nMethod = PackMethod::Lh6;
    perm.bAllowLh7 = false;
  }
  if (r.bNoLh6) {
    if (opt.nMethod == PackMethod::Lh6 || opt.nMethod == PackMethod::Lh7) opt.nMethod = PackMethod::Lh5;
    perm.bAllowLh6 = perm.bAllowLh7 = false;
  }
  if (r.bForceLh1) {
    if (opt.nMethod == PackMethod::Lh5 || opt.nMethod == PackMethod::Lh6 || opt.nMethod == PackMethod::Lh7)
      opt.nMethod = PackMethod::Lh1;
    perm.bForceLh1 = perm.bPinMethod = true;
    perm.bAllowLh6 = perm.bAllowLh7 = false;
  }
  if (r.bNoDirNames) opt.bUseDirNames = false;
  if (r.bNoDirEntries) perm.bMakeDirEntries = false;
  return perm;
}

uint32_t CheckLARCAdd(int style) { return style_restrictions(style).bRefuseAdd ? uint32_t{ERR_SFX_ADD} : 0u; }

// ---------------------------------------------------------------------------

uint32_t GethdrProbe::read_header(SeekableSource& src, uint64_t pos, HeaderHit& hit) {
  hit = HeaderHit{};
  if (!src.seek(pos)) return ERR_SET_POINTER;
  const uint32_t code = gethdr(src, pos, opt_, state_, h_, res_);
  hit.nextPos = res_.qwNextPos;
  hit.endMark = code == 0 && h_.is_end_mark();
  hit.fatal = res_.bFatal;
  return code;
}

FirstHeaderOptions first_header_options(const EngineOptions& opt) {
  FirstHeaderOptions f;
  f.qwSearchLimit = opt.qwSearchLimit;
  f.bInvolvedCheck = engine_settings().NoEndExData != 0;
  return f;
}

namespace {

// Notes the first candidate that failed the header checks.
class RejectNotingProbe final : public HeaderProbe {
 public:
  explicit RejectNotingProbe(HeaderProbe& inner) : inner_(inner) {}
  void reset() override { inner_.reset(); }
  uint32_t read_header(SeekableSource& src, uint64_t pos, HeaderHit& hit) override {
    const uint32_t code = inner_.read_header(src, pos, hit);
    if (code && !rejectedCode && resync_action(code) == ResyncAction::Search) {
      rejectedCode = code;
      rejectedPos = pos;
    }
    return code;
  }
  uint32_t rejectedCode = 0;
  uint64_t rejectedPos = 0;

 private:
  HeaderProbe& inner_;
};

bool starts_as_program(SeekableSource& src) {
  uint8_t magic[2] = {};
  return src.seek(0) && read_full(src, magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

uint32_t find_first_header(SeekableSource& src, uint64_t fileSize, const FirstHeaderOptions& opt,
                           HeaderProbe& probe, FirstHeader& out) {
  out = FirstHeader{};
  probe.reset();
  Reader r{src, fileSize};
  const uint64_t limit = opt.qwSearchLimit;
  // With a limit the window stops a header's common part beyond the last candidate.
  const uint64_t windowEnd = limit ? sat_add(limit, 24) : fileSize;
  RejectNotingProbe noting(probe);
  const uint32_t code = scan_for_header(r, 0, limit ? limit : fileSize, windowEnd, noting, out.start, out.hit);
  if (code) return code;
  // In front of an extractor program such bytes belong to the program.
  if (noting.rejectedCode && !starts_as_program(src)) {
    out.damagedCode = noting.rejectedCode;
    out.damagedPos = noting.rejectedPos;
  }
  if (opt.bInvolvedCheck) {
    out.involved = involved_check(src, fileSize, out.start);
    if (out.involved) return ERR_INVOLVED;
  }
  return 0;
}

int involved_check(SeekableSource& src, uint64_t fileSize, uint64_t start) {
  Reader r{src, fileSize};
  const int kind = involved_kind(r, start);
  src.seek(0);
  return kind;
}

ResyncAction resync_action(uint32_t code) {
  switch (code) {
    case ERR_HEADER_CRC:
    case ERR_HEADER_SIZE:
    case ERR_HEADER_LEVEL:
    case ERR_PACKED_BROKEN:
      return ResyncAction::Search;
    case ERR_SET_POINTER:
    case ERR_INVOLVED:
      return ResyncAction::Keep;
    default:
      return ResyncAction::EndWalk;
  }
}

uint32_t search_next_header(SeekableSource& src, uint64_t fileSize, uint64_t damaged, HeaderProbe& probe,
                            uint64_t& pos, HeaderHit& hit) {
  Reader r{src, fileSize};
  // The damaged header itself is not found again: a member whose data failed
  // has a readable header, and finding it again would repeat it forever.
  return scan_for_header(r, sat_add(damaged, 1), fileSize, fileSize, probe, pos, hit);
}

// ---------------------------------------------------------------------------

GetStyleResult getstyle(SeekableSource& src, uint64_t fileSize, unsigned mode, const FirstHeaderOptions& opt,
                        HeaderProbe& probe, GetStyleHooks* hooks) {
  GetStyleResult res;
  auto fatal = [&](uint32_t code, const char* routine) {
    res.result = code;
    res.bFatal = true;
    res.routine = routine;
    return res;
  };

  if (uint32_t e = CheckSFXType(src, fileSize, res.sfx)) return fatal(e, kCheckSfxRoutine);
  WalkPolicy policy;
  policy.bSkipDamaged = (mode & kCheckRecovery) != 0;
  MemberWalk walk(src, fileSize, probe, policy);
  if (uint32_t e = walk.find_first(opt)) return fatal(e, kGetStyleRoutine);
  res.archiveStart = walk.first().start;

  const unsigned depth = mode & kCheckDepthMask;
  for (bool have = walk.begin(); have;) {
    ++res.members;
    if (hooks) hooks->on_member(res.members, walk.pos());
    const uint32_t code = depth == 2 && hooks ? hooks->test_member(src, walk.pos(), walk.hit()) : 0;
    if (code) {
      have = walk.fail_member(code);
      continue;
    }
    if (depth == 0 && res.members >= 3) break;
    have = walk.advance();
  }
  switch (walk.stop_cause()) {
    case WalkStopCause::Extended: return fatal(walk.error(), kExtHeaderRoutine);
    case WalkStopCause::Recovery: return fatal(walk.error(), kGetStyleRoutine);
    case WalkStopCause::Header: res.result = walk.error(); break;
    case WalkStopCause::None: break;
  }
  return res;
}

}  // namespace ov
