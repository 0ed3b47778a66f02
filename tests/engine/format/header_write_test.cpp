/*
 * Checks the LZH header writer against bytes built by hand, against the project's own reader and
 * against archive tools installed on the host. Helpers prepare a header description and turn it
 * into an image, while small append functions assemble the expected bytes in little-endian order.
 * Later tests follow the packer's sequence: build the image, write it, write the data, then
 * rewrite the header once packed size, CRC and method are known. That sequence depends on the same
 * header object and image buffer being kept from the first step to the last, because the rewrite
 * uses the position recorded in the header.
 */
#include "engine/format/header_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/system_hooks.h"
#include "engine/codec/crc16.h"
#include "engine/base/error_codes.h"
#include "engine/format/header_read.h"

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;

// Default hooks act as a zero bias here: the level 2 golden image expects hour byte 16, which is 0
// + 16. Static storage also keeps the pointer in the option structs valid for the whole run.
const TimeZoneHooks kUtc{};
constexpr uint32_t kUnixT = 1614834368;  // 2021-03-04 05:06:08 UTC
// Unix seconds moved to the 1601 epoch, which lies 11644473600 seconds before 1970, then scaled to
// 100 ns ticks.
constexpr uint64_t kFt = (kUnixT + 11644473600ull) * 10000000ull;

HeaderWriteOptions wopt(const TimeZoneHooks* tz = &kUtc) {
  HeaderWriteOptions o;
  o.archiveCodePage = 1252;
  o.systemCodePage = 1252;
  o.tz = tz;
  return o;
}

HeaderReadOptions ropt(const TimeZoneHooks* tz = &kUtc) {
  HeaderReadOptions o;
  o.archiveCodePage = 1252;
  o.tz = tz;
  return o;
}

// The directory length counts the trailing slash: "dir/file.txt" has its last slash at index 3, so
// wDirLen is 4. A path without a slash gives 0, and "sub/" gives 4 with an empty file name, which
// is how the tests describe a directory entry. The slash has to be found before the path is moved
// from.
LzhHeader member(int level, u16string path = u"dir/file.txt") {
  LzhHeader h;
  h.sLevel = static_cast<int16_t>(level);
  const size_t slash = path.rfind(u'/');
  h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : slash + 1);
  h.wszPath = std::move(path);
  set_method(h, "-lh5-");
  h.qwPackedSize = 0x1234;
  h.qwOriginalSize = 0x5678;
  h.ftCreate = h.ftWrite = h.ftAccess = kFt;
  h.dwAttribute = 0x20;
  h.wCrc = 0xBEEF;
  return h;
}

// Starts with a buffer of full capacity and trims it to the dwHeaderSize that the writer stores in
// h, so h is changed by the call. Without rc, an error fails the test; with rc, the caller judges
// the code. An error gives an empty image either way.
Bytes make(LzhHeader& h, const HeaderWriteOptions& o = wopt(), uint32_t* rc = nullptr) {
  Bytes img(kHeaderImageCapacity);
  const uint32_t r = MakeHeaderImage(h, o, img);
  if (rc) *rc = r;
  else EXPECT_EQ(r, 0u);
  img.resize(r == 0 ? h.dwHeaderSize : 0);
  return img;
}

// Keeps only the low 16 bits of v, low byte first, so 0x1234 is stored as 34 12. add32 relies on
// that truncation when it passes the full value for its lower half.
void add16(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); }
void add32(Bytes& b, uint32_t v) { add16(b, v); add16(b, v >> 16); }
void add64(Bytes& b, uint64_t v) { add32(b, static_cast<uint32_t>(v)); add32(b, static_cast<uint32_t>(v >> 32)); }
void adds(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
uint32_t get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }
// Sum modulo 256, the checksum that header levels 0 and 1 keep in byte 1.
uint8_t byte_sum(const Bytes& b, size_t from, size_t n) {
  unsigned s = 0;
  for (size_t i = from; i < from + n; ++i) s += b[i];
  return static_cast<uint8_t>(s);
}
// The CRC covers the whole header, including its own two bytes, which must count as zero. Call it
// last: a byte changed afterwards, the level 1 checksum included, would make the stored value
// stale.
void seal_crc(Bytes& b, size_t at) {
  b[at] = b[at + 1] = 0;
  const uint16_t c = crc16_update(0, b.data(), b.size());
  b[at] = static_cast<uint8_t>(c);
  b[at + 1] = static_cast<uint8_t>(c >> 8);
}

// Builds the first 21 bytes, which have the same layout in levels 0 to 2: method at 2, packed size
// at 7, original size at 11, time at 15, attribute at 19, level at 20. Bytes 0 and 1 stay zero for
// the caller, since their meaning depends on the level.
Bytes common(int level, uint32_t packed, uint32_t time) {
  Bytes b = {0, 0};
  adds(b, "-lh5-");
  add32(b, packed);
  add32(b, 0x5678);
  add32(b, time);
  b.push_back(0x20);
  b.push_back(static_cast<uint8_t>(level));
  return b;
}

// The high half 0x5264 is the date: year 41 after 1980, month 3, day 4. The low half 0x28C4 is the
// time: hour 5, minute 6 and 4 two-second units, hence second 8.
constexpr uint32_t kDosT = 0x526428C4;  // 2021-03-04 05:06:08

TEST(HeaderWrite, GoldenLevel0) {
  LzhHeader h = member(0);
  h.dwAttribute = 0x21;
  Bytes e = common(0, 0x1234, kDosT);
  e[19] = 0x21;  // level 0 keeps the attribute in the base header
  e.push_back(12);
  adds(e, "dir\\file.txt");
  add16(e, 0xBEEF);
  // The size byte leaves out itself and the checksum: 21 common bytes, 1 length byte, 12 name
  // bytes and 2 CRC bytes make 36, less 2 is 34. The checksum runs over those same 34 bytes.
  e[0] = 34;
  e[1] = byte_sum(e, 2, 34);
  EXPECT_EQ(make(h), e);
  EXPECT_EQ(h.dwHeaderSize, 36u);
  EXPECT_EQ(h.dwHeaderCrcPos, 0u);
}

TEST(HeaderWrite, GoldenLevel1) {
  LzhHeader h = member(1);
  // At level 1 the packed size field also counts the extended headers: 7 bytes for the directory
  // and 6 for the CRC header, so 13 on top of the data.
  Bytes e = common(1, 0x1234 + 13, kDosT);
  e.push_back(8);
  adds(e, "file.txt");
  add16(e, 0xBEEF);
  e.push_back('M');
  e[0] = 33;
  // An extended header's size counts its type byte, its data and the size field of the next one: 1
  // + 4 + 2 = 7. The first size field still belongs to the base header, which therefore ends at
  // byte 35 and gives e[0] = 33.
  add16(e, 7);  // 0x02: directory with 0xFF separators
  e.push_back(0x02);
  adds(e, "dir\xFF");
  add16(e, 6);  // 0x00: header CRC and the time-zone byte
  e.push_back(0x00);
  add16(e, 0);
  e.push_back(0x40);
  add16(e, 0);
  // The checksum has to be in place before the CRC is sealed, because the CRC covers byte 1 as
  // well. The sum itself stops at the base header, so filling in the CRC at 43 does not disturb
  // it.
  e[1] = byte_sum(e, 2, 33);
  seal_crc(e, 43);
  EXPECT_EQ(make(h), e);
  EXPECT_EQ(h.dwHeaderCrcPos, 43u);
  EXPECT_EQ(h.wInfo, 0x40);
}

TEST(HeaderWrite, GoldenLevel2) {
  LzhHeader h = member(2);
  Bytes e = common(2, 0x1234, kUnixT);
  // Level 2 stores the total size in the first two bytes, so there is no checksum here and byte 1
  // is simply the high byte of 84. The chain starts at 24 and adds 7 + 11 + 7 + 27 + 6 bytes, then
  // the closing two-byte zero.
  e[0] = 84;
  add16(e, 0xBEEF);
  e.push_back('M');
  add16(e, 7);
  e.push_back(0x46);
  add32(e, 1252);
  add16(e, 11);
  e.push_back(0x01);
  adds(e, "file.txt");
  add16(e, 7);
  e.push_back(0x02);
  adds(e, "dir\xFF");
  add16(e, 27);
  e.push_back(0x41);
  add64(e, kFt);
  add64(e, kFt);
  add64(e, kFt);
  add16(e, 6);
  e.push_back(0x00);
  add16(e, 0);
  e.push_back(16);  // UTC: hour 0 + 16
  add16(e, 0);
  ASSERT_EQ(e.size(), 84u);
  seal_crc(e, 79);
  EXPECT_EQ(make(h), e);
}

// Walks a written chain and returns the types in order.
std::vector<uint8_t> ext_types(const Bytes& img, size_t firstSizeAt, unsigned width) {
  std::vector<uint8_t> types;
  size_t at = firstSizeAt;
  for (;;) {
    const uint32_t n = width == 4 ? get32(img, at) : get16(img, at);
    if (n == 0) break;
    types.push_back(img[at + width]);
    at += n;
  }
  return types;
}

TEST(HeaderWrite, Level3Layout) {
  LzhHeader h = member(3);
  h.dwAttribute = 0x21;
  const Bytes img = make(h);
  EXPECT_EQ(get16(img, 0), 4u);
  EXPECT_EQ(get32(img, 24), img.size());
  EXPECT_EQ(img[20], 3);
  EXPECT_EQ(img[23], 'M');
  EXPECT_EQ(get32(img, 28), 9u);  // 0x46 with a 4-byte size field
  EXPECT_EQ(ext_types(img, 28, 4), (std::vector<uint8_t>{0x46, 0x01, 0x02, 0x40, 0xFF, 0x41, 0x00}));
  // The Unix attribute: a read-only file is r--r--r--.
  size_t at = 28;
  while (img[at + 4] != 0xFF) at += get32(img, at);
  // The data starts after a 4-byte size and a 1-byte type, so the mode is at offset 5. The time
  // checked next lies 12 bytes further on.
  EXPECT_EQ(get32(img, at + 5), 0100444u);
  EXPECT_EQ(get32(img, at + 17), kUnixT);
  EXPECT_EQ(h.wExtSizeLen, 4);

  LzhHeader d = member(3, u"sub/");
  d.dwAttribute = 0x10;
  set_method(d, "-lhd-");
  const Bytes dimg = make(d);
  at = 28;
  while (dimg[at + 4] != 0xFF) at += get32(dimg, at);
  EXPECT_EQ(get32(dimg, at + 5), 040755u);
}

// What a reader gets back must be what was written.
void expect_same(const LzhHeader& w, const LzhHeader& r, bool exactTimes) {
  EXPECT_EQ(r.wszPath, w.wszPath);
  EXPECT_EQ(r.wDirLen, w.wDirLen);
  EXPECT_EQ(r.method(), w.method());
  EXPECT_EQ(r.qwPackedSize, w.qwPackedSize);
  EXPECT_EQ(r.qwOriginalSize, w.qwOriginalSize);
  EXPECT_EQ(r.wCrc, w.wCrc);
  EXPECT_EQ(r.dwAttribute, w.dwAttribute);
  EXPECT_EQ(r.sLevel, w.sLevel);
  EXPECT_EQ(r.wszComment, w.wszComment);
  EXPECT_EQ(r.wInfo, w.wInfo);
  EXPECT_EQ(r.dwHeaderSize, w.dwHeaderSize);
  if (exactTimes) {
    EXPECT_EQ(r.ftCreate, w.ftCreate);
    EXPECT_EQ(r.ftWrite, w.ftWrite);
    EXPECT_EQ(r.ftAccess, w.ftAccess);
  }
}

// Parses with fresh reader state and also requires that no warnings were raised, so a header that
// is merely tolerated by the reader fails the test too.
LzhHeader read_back(const Bytes& img, uint32_t expectRc = 0, const HeaderReadOptions& o = ropt()) {
  HeaderReadState st;
  LzhHeader r;
  HeaderReadResult res;
  EXPECT_EQ(gethdr(img, 0, o, st, r, res), expectRc);
  EXPECT_TRUE(res.warnings.empty());
  return r;
}

TEST(HeaderWrite, RoundTripsThroughReader) {
  struct Case {
    const char* what;
    int level;
    u16string path;
    uint32_t attr;
    u16string comment;
  };
  const Case cases[] = {
      {"plain file", 2, u"file.txt", 0x20, u""},
      {"nested", 2, u"a/b/c/file.txt", 0x21, u"a comment"},
      {"directory entry", 2, u"a/b/", 0x10, u""},
      {"level 1", 1, u"x/y/name.bin", 0x23, u"note"},
      {"level 1 no dir", 1, u"name.bin", 0x20, u""},
      {"level 0", 0, u"x/y/name.bin", 0x01, u""},
      {"level 3", 3, u"a/b/file.txt", 0x21, u"a comment"},
      {"level 3 directory entry", 3, u"a/b/", 0x10, u""},
  };
  for (const auto& c : cases) {
    LzhHeader w = member(c.level, c.path);
    w.dwAttribute = c.attr;
    w.wszComment = c.comment;
    // Three different times, so that a mix-up of creation, write and access time shows in the
    // comparison.
    w.ftCreate = kFt - 10000000 * 3600ull;
    w.ftAccess = kFt + 10000000 * 60ull;
    if (c.attr == 0x10) set_method(w, "-lhd-");
    const Bytes img = make(w);
    SCOPED_TRACE(c.what);
    LzhHeader r = read_back(img);
    expect_same(w, r, c.level >= 2);
    if (c.level < 2) EXPECT_EQ(r.ftWrite, kFt);  // an even second survives the DOS form
  }
}

TEST(HeaderWrite, UnicodeNames) {
  LzhHeader w = member(2, u"\u4E2D/x\u00E9\u4E2D.txt");
  const Bytes img = make(w);
  EXPECT_EQ(ext_types(img, 24, 2), (std::vector<uint8_t>{0x46, 0x01, 0x02, 0x44, 0x45, 0x41, 0x00}));
  EXPECT_EQ(read_back(img).wszPath, w.wszPath);
  HeaderReadOptions noUnicode = ropt();
  noUnicode.nUseUnicode = 0;
  EXPECT_EQ(read_back(img, 0, noUnicode).wszPath, u"_/x\u00E9_.txt");

  HeaderWriteOptions never = wopt();
  never.nUseUnicode = 0;
  EXPECT_EQ(ext_types(make(w, never), 24, 2), (std::vector<uint8_t>{0x46, 0x01, 0x02, 0x41, 0x00}));
  HeaderWriteOptions always = wopt();
  always.nUseUnicode = 2;
  LzhHeader plain = member(2, u"d/plain.txt");
  EXPECT_EQ(ext_types(make(plain, always), 24, 2), (std::vector<uint8_t>{0x46, 0x01, 0x02, 0x44, 0x45, 0x41, 0x00}));
  // A directory whose bytes hold 0xFF (a separator of ext 0x02) gets its UTF-16 copy.
  LzhHeader ff = member(2, u"caf\u00FF/x");
  const Bytes iff = make(ff);
  EXPECT_EQ(ext_types(iff, 24, 2), (std::vector<uint8_t>{0x46, 0x01, 0x02, 0x45, 0x41, 0x00}));
  EXPECT_EQ(read_back(iff).wszPath, ff.wszPath);
  // Level 1 has no UTF-16 names.
  LzhHeader l1 = member(1, u"x\u4E2D");
  EXPECT_EQ(ext_types(make(l1, always), 22 + 2 + 3, 2), (std::vector<uint8_t>{0x00}));  // after "x_", CRC, OS id
  EXPECT_EQ(read_back(make(l1)).wszPath, u"x_");
}

TEST(HeaderWrite, TimeZoneByte) {
  TimeZoneHooks india;
  // The bias is UTC minus local time in minutes. -330 / 60 truncates to -5, so the hour byte alone
  // would lose 30 minutes; ext 0x43 appears for this zone and the reader returns the exact -330.
  // The -540 of the next zone is a whole number of hours, gives -9 + 16 = 7 and needs no 0x43.
  india.fixedBiasMinutes = -330;
  LzhHeader w = member(2, u"f");
  const Bytes img = make(w, wopt(&india));
  EXPECT_EQ(w.wInfo, 11);  // -5 hours + 16
  EXPECT_EQ(ext_types(img, 24, 2), (std::vector<uint8_t>{0x46, 0x01, 0x43, 0x41, 0x00}));
  LzhHeader r = read_back(img, 0, ropt(&india));
  EXPECT_EQ(r.sTzBias, -330);
  EXPECT_EQ(r.wInfo, 11);
  TimeZoneHooks jst;
  jst.fixedBiasMinutes = -540;
  LzhHeader j = member(2, u"f");
  EXPECT_EQ(ext_types(make(j, wopt(&jst)), 24, 2), (std::vector<uint8_t>{0x46, 0x01, 0x41, 0x00}));
  EXPECT_EQ(j.wInfo, 7);
  // Levels 0 and 1 keep DOS local time.
  LzhHeader l1 = member(1, u"f");
  const Bytes i1 = make(l1, wopt(&jst));
  EXPECT_EQ(get32(i1, 15), 0x526470C4u);  // 14:06:08 local
  EXPECT_EQ(read_back(i1, 0, ropt(&jst)).ftWrite, kFt);
}

TEST(HeaderWrite, OutOfRangeTimesAreClampedAndReported) {
  LzhHeader w = member(2, u"f");
  // One second more than a signed 32-bit time can hold. The field is clamped to 0x7FFFFFFF and the
  // flag set, while bUse2106 lets the same value through unchanged.
  w.ftWrite = (0x80000000ull + 11644473600ull) * 10000000ull;  // past 2038
  bool invalid = false;
  Bytes img(kHeaderImageCapacity);
  ASSERT_EQ(MakeHeaderImage(w, wopt(), img, &invalid), 0u);
  EXPECT_TRUE(invalid);
  EXPECT_EQ(get32(img, 15), 0x7FFFFFFFu);
  HeaderWriteOptions y2106 = wopt();
  y2106.time.bUse2106 = true;
  invalid = false;
  ASSERT_EQ(MakeHeaderImage(w, y2106, img, &invalid), 0u);
  EXPECT_FALSE(invalid);
  EXPECT_EQ(get32(img, 15), 0x80000000u);
  LzhHeader old = member(0, u"f");
  old.ftWrite = 0;
  ASSERT_EQ(MakeHeaderImage(old, wopt(), img, &invalid), 0u);
  EXPECT_TRUE(invalid);
  EXPECT_EQ(get32(img, 15), 0x00210000u);  // 1980-01-01 00:00:00
}

TEST(HeaderWrite, LengthLimits) {
  // A level-2 header of 256 bytes would start with 0: one zero byte more.
  LzhHeader w = member(2, u16string(187, u'n'));
  const Bytes img = make(w);
  ASSERT_EQ(img.size(), 257u);
  EXPECT_EQ(get16(img, 0), 257u);
  EXPECT_EQ(img[256], 0);
  EXPECT_EQ(read_back(img).wszPath, w.wszPath);
  LzhHeader w2 = member(2, u16string(186, u'n'));
  EXPECT_EQ(make(w2).size(), 255u);

  uint32_t rc = 0;
  LzhHeader l1 = member(1, u16string(129, u'n'));
  make(l1, wopt(), &rc);
  EXPECT_EQ(rc, ERR_PATH_TOO_LONG);
  LzhHeader l1ok = member(1, u16string(128, u'n'));
  EXPECT_EQ(read_back(make(l1ok)).wszPath, l1ok.wszPath);

  // The level 0 size byte is 22 plus the name length and cannot exceed 255, so at most 233 name
  // bytes fit. The 300-byte path is cut rather than refused, and the reader sees 233 - 2 = 231
  // bytes of file name after "d\".
  LzhHeader l0 = member(0, u"d/" + u16string(298, u'n'));
  const Bytes i0 = make(l0);
  EXPECT_EQ(i0[21], 233);
  EXPECT_EQ(i0[0], 22 + 233);
  EXPECT_EQ(std::string(i0.begin() + 22, i0.begin() + 25), "d\\n");
  EXPECT_EQ(read_back(i0).wNameLen, 231);

  // The cut keeps a double-byte character whole.
  HeaderWriteOptions sjis = wopt();
  sjis.archiveCodePage = sjis.systemCodePage = 932;
  // Puts the saved hooks back when the test body is left, also on an early return from a failed
  // assertion. The fake conversion therefore stays active for the remaining checks in this test,
  // whose names are plain ASCII.
  struct Restore {
    SystemHooks saved = system_hooks();
    ~Restore() { install_system_hooks(saved); }
  } restore;
  SystemHooks fake = restore.saved;
  fake.from_utf16 = [](unsigned, std::u16string_view in, std::string& out, bool* lossy) {
    out.clear();
    for (char16_t c : in) out += c == u'\u4E2D' ? std::string("\x92\x86") : std::string(1, static_cast<char>(c));
    if (lossy) *lossy = false;
    return true;
  };
  install_system_hooks(fake);
  LzhHeader dbcs = member(0, u"ab" + u16string(150, u'\u4E2D'));
  const Bytes id = make(dbcs, sjis);
  // "ab" plus 115 two-byte characters is 232. Byte 233 would be the first half of the next
  // character, so it is dropped.
  EXPECT_EQ(id[21], 232);

  // Names the reader would refuse are not written.
  LzhHeader longName = member(2, u16string(514, u'n'));
  make(longName, wopt(), &rc);
  EXPECT_EQ(rc, ERR_PATH_TOO_LONG);
  LzhHeader longDir = member(2, u16string(513, u'd') + u"/f");
  make(longDir, wopt(), &rc);
  EXPECT_EQ(rc, ERR_PATH_TOO_LONG);
  LzhHeader bigComment = member(2, u"f");
  bigComment.wszComment = u16string(2049, u'c');
  bigComment.wszComment += bigComment.wszComment;
  make(bigComment, wopt(), &rc);
  EXPECT_EQ(rc, ERR_PATH_TOO_LONG);
  LzhHeader level3Comment = member(3, u"f");
  level3Comment.wszComment = bigComment.wszComment;
  make(level3Comment, wopt(), &rc);
  EXPECT_EQ(rc, 0u);

  Bytes tiny(30);
  LzhHeader t = member(2, u"file");
  // The image for "file" needs 73 bytes, so a buffer of 30 is reported with the same code as an
  // overlong path. An unknown level is reported as a parameter error even with this small buffer.
  EXPECT_EQ(MakeHeaderImage(t, wopt(), tiny), ERR_PATH_TOO_LONG);
  LzhHeader bad = member(4, u"f");
  EXPECT_EQ(MakeHeaderImage(bad, wopt(), tiny), ERR_INVALID_PARAMS);
}

TEST(HeaderWrite, SizesOf4GiBAndMore) {
  for (int level : {1, 2, 3}) {
    LzhHeader w = member(level, u"huge.bin");
    w.qwOriginalSize = 0x140000000ull;  // 5 GiB
    w.qwPackedSize = 0x120000010ull;
    const Bytes img = make(w);
    ASSERT_NE(w.dwSize64Pos, 0u) << level;
    // The 32-bit fields keep the low halves, 0x40000000 of 0x140000000 and 0x20000010 of
    // 0x120000010. The full values come from the 64-bit sizes, whose position must be non-zero
    // here.
    EXPECT_EQ(get32(img, 11), 0x40000000u);
    if (level == 3) {
      EXPECT_EQ(get32(img, 7), 0x20000010u);
    } else if (level == 2) {
      EXPECT_EQ(get32(img, 7), 0x20000010u);
      expect_same(w, read_back(img), true);
    } else {
      // The base header is img[0] + 2 bytes long, so what remains of the header is the extended
      // part that level 1 adds to its packed size field.
      const uint32_t extLen = w.dwHeaderSize - (img[0] + 2u);
      EXPECT_EQ(get32(img, 7), 0x20000010u + extLen);
      expect_same(w, read_back(img), false);
    }
  }
  // Level 1 whose 32-bit packed field (data + extended headers) wraps to less
  // than the extended headers themselves: ext 0x42 comes late in the chain.
  LzhHeader wrap = member(1, u"d/huge.bin");
  // The low half is 0xFFFFFFFD. Adding n bytes of extended headers wraps it to n - 3, so the
  // reader cannot use this field to bound the chain before it has reached ext 0x42.
  wrap.qwOriginalSize = wrap.qwPackedSize = 0x200000000ull - 3;
  const Bytes iw = make(wrap);
  EXPECT_LT(get32(iw, 7), iw.size());
  expect_same(wrap, read_back(iw), false);

  LzhHeader l0 = member(0, u"huge.bin");
  l0.qwOriginalSize = 0x100000000ull;
  uint32_t rc = 0;
  make(l0, wopt(), &rc);
  EXPECT_EQ(rc, ERR_TOO_BIG);
}

// An in-memory file with a single position for reading and writing it back. Writes overwrite
// existing bytes and grow the buffer only past its end, which is what a header rewrite in front of
// the data needs. Seeking beyond the end fails, and each flag forces one operation to fail.
class MemSink final : public SeekableSink {
 public:
  bool write(const uint8_t* p, size_t n) override {
    if (failWrite) return false;
    if (pos + n > bytes.size()) bytes.resize(pos + n);
    std::memcpy(bytes.data() + pos, p, n);
    pos += n;
    return true;
  }
  bool tell(uint64_t& p) override {
    p = pos;
    return !failTell;
  }
  bool seek(uint64_t p) override {
    if (failSeek || p > bytes.size()) return false;
    pos = p;
    return true;
  }
  Bytes bytes;
  size_t pos = 0;
  bool failWrite = false, failTell = false, failSeek = false;
};

TEST(HeaderWrite, FixUpAfterTheData) {
  for (int level : {0, 1, 2, 3}) {
    SCOPED_TRACE(level);
    MemSink out;
    // A start at 10 instead of 0 shows that the rewrite seeks to the recorded header position and
    // not to the start of the output.
    const Bytes prefix(10, 0xEE);
    out.write(prefix.data(), prefix.size());
    LzhHeader h = member(level, u"d/f.bin");
    h.qwPackedSize = 0;
    h.wCrc = 0;
    // The final packed size is unknown when the header is made, so the large original size is what
    // brings in the 64-bit field. Its place must exist from the start, because the rewrite may not
    // change the header's length.
    if (level >= 1) h.qwOriginalSize = 0x100000005ull;  // ext 0x42 is written
    Bytes img(kHeaderImageCapacity);
    ASSERT_EQ(MakeHeaderImage(h, wopt(), img), 0u);
    ASSERT_EQ(WriteHeaderImage(out, h, img), 0u);
    EXPECT_EQ(h.qwHeaderPos, 10u);
    const Bytes data(20, 'z');
    out.write(data.data(), data.size());
    h.qwPackedSize = 20;
    h.wCrc = 0x1357;
    set_method(h, "-lh0-");
    ASSERT_EQ(RewriteHeader(out, h, img), 0u);
    EXPECT_EQ(out.pos, out.bytes.size());  // back at the end
    ASSERT_EQ(out.bytes.size(), 10 + h.dwHeaderSize + 20u);
    EXPECT_TRUE(std::equal(img.begin(), img.begin() + h.dwHeaderSize, out.bytes.begin() + 10));
    if (level == 3) continue;
    HeaderReadState st;
    LzhHeader r;
    HeaderReadResult res;
    ASSERT_EQ(gethdr(std::span<const uint8_t>(out.bytes).subspan(10), 10, ropt(), st, r, res), 0u);
    EXPECT_EQ(r.qwPackedSize, 20u);
    EXPECT_EQ(r.wCrc, 0x1357);
    EXPECT_EQ(r.method(), "-lh0-");
    // The header was parsed as lying at offset 10, so the next position is 10 + header + 20 data
    // bytes, the end of the output.
    EXPECT_EQ(res.qwNextPos, out.bytes.size());
  }
  // A packed size that outgrows a header without 64-bit sizes is refused, not cut.
  LzhHeader h = member(2, u"f");
  Bytes img(kHeaderImageCapacity);
  ASSERT_EQ(MakeHeaderImage(h, wopt(), img), 0u);
  h.qwPackedSize = 0x100000000ull;
  EXPECT_EQ(FixHeaderImage(h, img), ERR_TOO_BIG);
}

TEST(HeaderWrite, OutputFailures) {
  LzhHeader h = member(2, u"f");
  Bytes img(kHeaderImageCapacity);
  ASSERT_EQ(MakeHeaderImage(h, wopt(), img), 0u);
  MemSink tell;
  tell.failTell = true;
  EXPECT_EQ(WriteHeaderImage(tell, h, img), ERR_GET_POINTER);
  EXPECT_EQ(RewriteHeader(tell, h, img), ERR_GET_POINTER);
  MemSink write;
  write.failWrite = true;
  EXPECT_EQ(WriteHeaderImage(write, h, img), ERR_WRITE);
  MemSink seek;
  // The first write has to succeed so that the header has a recorded position; only then does the
  // rewrite fail at the seek itself.
  ASSERT_EQ(WriteHeaderImage(seek, h, img), 0u);
  seek.failSeek = true;
  EXPECT_EQ(RewriteHeader(seek, h, img), ERR_SET_POINTER);
}

// --- Archives checked by independent LZH readers ------------------------------

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A file that cannot be opened gives an empty vector, so a member that was not extracted shows up
// as a content mismatch.
Bytes slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An archive of stored members, written header, data, fix-up, as the packer does.
Bytes stored_archive(int level) {
  MemSink out;
  const std::pair<u16string, std::string> files[] = {
      {u"a.txt", "first member\n"}, {u"dir/sub/b.txt", std::string(700, 'b')}, {u"dir/", ""}};
  for (const auto& [path, content] : files) {
    LzhHeader h = member(level, path);
    const bool isDir = path.back() == u'/';
    // Files start as -lh5- and become -lh0- only in the fix-up, like a packer that falls back to
    // storing. The directory entry keeps -lhd- and has no data.
    set_method(h, isDir ? "-lhd-" : "-lh5-");
    h.dwAttribute = isDir ? 0x10 : 0x20;
    h.qwOriginalSize = content.size();
    h.qwPackedSize = 0;
    Bytes img(kHeaderImageCapacity);
    EXPECT_EQ(MakeHeaderImage(h, wopt(), img), 0u);
    EXPECT_EQ(WriteHeaderImage(out, h, img), 0u);
    out.write(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    h.qwPackedSize = content.size();
    h.wCrc = crc16_update(0, reinterpret_cast<const uint8_t*>(content.data()), content.size());
    if (!isDir) set_method(h, "-lh0-");
    EXPECT_EQ(RewriteHeader(out, h, img), 0u);
  }
  // A zero where the next header's first byte would be marks the end of the archive.
  const uint8_t end = 0;
  out.write(&end, 1);
  return out.bytes;
}

TEST(HeaderWrite, ArchivesReadByIndependentReaders) {
  struct Tool {
    const char* name;
    const char* extract;  // run in the output directory with the archive path appended
    int maxLevel;
  };
  const Tool tools[] = {{"lhasa", "lhasa xq ", 3}, {"bsdtar", "bsdtar -xf ", 3}, {"7z", "7z x -y -bd >/dev/null ", 2}};
  // The process id keeps test runs going on at the same time out of each other's directories.
  const auto root = std::filesystem::temp_directory_path() / ("ovhdrw_" + std::to_string(getpid()));
  int ran = 0;
  for (int level = 0; level <= 3; ++level) {
    const auto arc = root / ("l" + std::to_string(level) + ".lzh");
    std::filesystem::create_directories(root);
    const Bytes a = stored_archive(level);
    std::ofstream(arc, std::ios::binary).write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
    for (const Tool& t : tools) {
      if (level > t.maxLevel || !have(t.name)) continue;
      SCOPED_TRACE(std::string(t.name) + " level " + std::to_string(level));
      const auto dir = root / (std::string(t.name) + std::to_string(level));
      std::filesystem::create_directories(dir);
      // TZ=UTC matters for levels 0 and 1, whose DOS time is local and would otherwise give a
      // different mtime on hosts in other zones. Each tool extracts into its own directory, so
      // files left by one cannot satisfy the checks for another.
      const std::string cmd = "cd " + dir.string() + " && TZ=UTC " + t.extract + arc.string() + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      const Bytes first = slurp(dir / "a.txt");
      EXPECT_EQ(std::string(first.begin(), first.end()), "first member\n");
      EXPECT_EQ(slurp(dir / "dir" / "sub" / "b.txt"), Bytes(700, 'b'));
      EXPECT_TRUE(std::filesystem::is_directory(dir / "dir"));
      struct stat st {};
      ASSERT_EQ(::stat((dir / "a.txt").c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, static_cast<time_t>(kUnixT));
      ++ran;
    }
  }
  std::filesystem::remove_all(root);
  // Skipped rather than passed when no tool ran, so the report does not suggest a check that never
  // took place.
  if (ran == 0) GTEST_SKIP() << "no LZH reader installed";
}

}  // namespace
}  // namespace ov
