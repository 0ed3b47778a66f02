/*
 * Builds LZH headers of levels 0 to 3 byte by byte and checks what gethdr makes of them: return
 * code, decoded fields, warnings, next position and bytes taken. The builders share the common
 * first bytes, append the rest and then patch sizes, byte sum and header CRC, in that order,
 * because each later value covers the earlier ones. Many tests damage one field of a good header
 * and read it with strict checks on and off. Two tests also need the programs lhasa and lha and
 * are skipped without them.
 */
#include "engine/format/header_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/codec/crc16.h"
#include "engine/base/error_codes.h"
#include "engine/format/path_check.h"

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;

// Default hooks make local DOS times count as UTC, which the expected file times below rely on.
// The object is global because options() hands out its address, which has to outlive that call.
const TimeZoneHooks kUtc{};

// 1252 is the code page reported when no header entry changes it, so the code page tests can tell
// an ignored entry from an accepted one.
HeaderReadOptions options(bool strict = true) {
  HeaderReadOptions o;
  o.bStrictHeader = strict;
  o.archiveCodePage = 1252;
  o.tz = &kUtc;
  return o;
}

struct Read {
  uint32_t rc = 0;
  LzhHeader h;
  HeaderReadResult res;
  size_t consumed = 0;
};

// The header is read as if it stood at archive position 1000, so that a next position counted from
// the header itself would show up as wrong. Unless a state is passed in, each call gets a fresh
// one and no accepted code page carries over from an earlier read.
Read read(const Bytes& b, const HeaderReadOptions& o = options(), HeaderReadState* st = nullptr) {
  Read r;
  HeaderReadState local;
  MemorySource src(b);
  r.rc = gethdr(src, 1000, o, st ? *st : local, r.h, r.res);
  r.consumed = src.position();
  return r;
}

std::string utf8(u16view s) { return u16_to_utf8(s); }

// Overwrites two bytes in place, low byte first. The field must already exist, since nothing is
// checked or grown, and bits above the sixteenth are dropped.
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void add16(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); }
// Relies on add16 dropping the high bits, so the low half goes out first: 0x60406ABF becomes BF 6A
// 40 60.
void add32(Bytes& b, uint32_t v) { add16(b, v); add16(b, v >> 16); }
void add64(Bytes& b, uint64_t v) { add32(b, static_cast<uint32_t>(v)); add32(b, static_cast<uint32_t>(v >> 32)); }
Bytes str(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The common first 21 bytes.
Bytes common(int level, uint32_t packed, uint32_t original, uint32_t time, uint8_t attr = 0x20,
             std::string_view method = "-lh5-") {
  // The two leading bytes are filled in later, since their meaning depends on the level. The
  // method must have five characters, or the fixed offsets used throughout shift: packed size at
  // 7, original size at 11, time at 15, attribute at 19, level at 20.
  Bytes b(2, 0);
  b.insert(b.end(), method.begin(), method.end());
  add32(b, packed);
  add32(b, original);
  add32(b, time);
  b.push_back(attr);
  b.push_back(static_cast<uint8_t>(level));
  return b;
}

// The checksum of levels 0 and 1 is the sum modulo 256, taken from offset 2 because the size and
// the sum itself are left out.
uint8_t byte_sum(const Bytes& b, size_t from, size_t n) {
  unsigned s = 0;
  for (size_t i = from; i < from + n; ++i) s += b[i];
  return static_cast<uint8_t>(s);
}

struct Ext {
  uint8_t type;
  Bytes data;
};

// Appends the chain: each extended header is its type, data and the size of
// the next; `sizeAt` is where the size of the first one goes. Returns where
// the CRC field of a 0x00 entry lies (0: none).
size_t chain(Bytes& b, size_t sizeAt, const std::vector<Ext>& exts) {
  size_t crcAt = 0;
  for (const Ext& e : exts) {
    // The size counts the type byte, the data and the two-byte size that follows: a.txt gives 5 +
    // 3 = 8. It is written into the field the previous entry left behind.
    put16(b, sizeAt, static_cast<uint32_t>(e.data.size() + 3));
    // Taken before the type byte is appended, so the field starts one byte further on. An entry
    // with less than two bytes of data reports no position, and seal() then leaves the header
    // alone.
    if (e.type == 0x00 && e.data.size() >= 2) crcAt = b.size() + 1;
    b.push_back(e.type);
    b.insert(b.end(), e.data.begin(), e.data.end());
    sizeAt = b.size();
    // This zero ends the chain unless the next round overwrites it.
    add16(b, 0);
  }
  return crcAt;
}

// Stores the header CRC (the right one unless `value` is given).
void seal(Bytes& b, size_t crcAt, int value) {
  if (!crcAt) return;
  // The CRC runs over the whole header with its own field set to zero, so the field is cleared
  // first. Since the sum and the sizes are covered as well, sealing has to be the last change; a
  // test that edits a sealed header must seal it again if the CRC is to match.
  put16(b, crcAt, 0);
  put16(b, crcAt, value >= 0 ? static_cast<uint32_t>(value) : crc16_update(0, b.data(), b.size()));
}

// The high word 0x5264 holds year 1980 + 41, month 3, day 4; the low word 0x28C3 holds 5 hours, 6
// minutes and 3 units of two seconds.
constexpr uint32_t kDos20210304 = 0x526428C3;  // 2021-03-04 05:06:06
constexpr uint32_t kUnix20210304 = 0x60406ABF; // 2021-03-04 05:06:07 UTC
// File times count units of 100 ns from 1601, which is 11644473600 seconds before the Unix epoch;
// 10000000 units are one second.
constexpr uint64_t kFt20210304 = (0x60406ABFull + 11644473600ull) * 10000000ull;

Bytes level0(std::string_view path, uint32_t packed = 0, int extra = 0, uint8_t attr = 0x20) {
  Bytes b = common(0, packed, 7, kDos20210304, attr);
  b.push_back(static_cast<uint8_t>(path.size()));
  b.insert(b.end(), path.begin(), path.end());
  add16(b, 0xBEEF);
  b.insert(b.end(), static_cast<size_t>(extra), 'U');
  // The size byte leaves out itself and the sum: a four-letter path gives 21 + 1 + 4 + 2 = 28
  // bytes and the value 26. It is set before the sum, which uses it as its length. One byte limits
  // the header to 257 bytes.
  b[0] = static_cast<uint8_t>(b.size() - 2);
  b[1] = byte_sum(b, 2, b[0]);
  return b;
}

// Level 1 with `data` bytes of packed data after the extended headers.
Bytes level1(std::string_view name, const std::vector<Ext>& exts, uint32_t data = 100, int crc = -1,
             std::string_view method = "-lh5-") {
  Bytes b = common(1, 0, 7, kDos20210304, 0x20, method);
  b.push_back(static_cast<uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  add16(b, 0xBEEF);
  b.push_back('M');
  // The base header ends with the two-byte size of the first extended header, still to come here.
  // As the size byte leaves out the first two bytes, the offset of that field is also the value to
  // store.
  const size_t base = b.size();
  add16(b, 0);
  b[0] = static_cast<uint8_t>(base);
  const size_t crcAt = chain(b, base, exts);
  // Level 1 counts the extended headers as packed data, so the field can be filled in only after
  // the chain is built. With a 5-byte CRC entry and 25 bytes of data it holds 30. It lies inside
  // the summed range, which is why the sum comes next.
  put16(b, 7, static_cast<uint32_t>(b.size() - base - 2 + data));
  b[1] = byte_sum(b, 2, b[0]);
  seal(b, crcAt, crc);
  return b;
}

Bytes level2(const std::vector<Ext>& exts, uint8_t os = 'M', size_t pad = 0, int crc = -1) {
  Bytes b = common(2, 100, 7, kUnix20210304);
  add16(b, 0xBEEF);
  b.push_back(os);
  add16(b, 0);
  // The fixed part is 26 bytes long and its last two, at 24, take the size of the first entry.
  const size_t crcAt = chain(b, 24, exts);
  b.insert(b.end(), pad, 0);
  // Level 2 stores the size of the whole header, padding and these two bytes included. There is no
  // byte sum; damage is found by the header CRC alone.
  put16(b, 0, static_cast<uint32_t>(b.size()));
  seal(b, crcAt, crc);
  return b;
}

Ext crc_ext() { return {0x00, {0, 0}}; }
Ext name_ext(std::string_view n) { return {0x01, str(n)}; }
// Characters are stored low byte first and without a terminator, so the entry's size alone tells
// the length.
Ext u16_ext(uint8_t type, std::u16string_view s) {
  Ext e{type, {}};
  for (char16_t c : s) add16(e.data, c);
  return e;
}

// --- The real headers of an independent writer ------------------------------

TEST(HeaderRead, IndependentWriterLevel0) {
  const Bytes b = {0x1B, 0x6B, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x19, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00,
                   0xC3, 0x28, 0x64, 0x52, 0x20, 0x00, 0x05, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x96, 0x86, 0x00};
  Read r = read(b);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "a.txt");
  EXPECT_EQ(r.h.method(), "-lh5-");
  EXPECT_EQ(r.h.sLevel, 0);
  EXPECT_EQ(r.h.qwPackedSize, 25u);
  EXPECT_EQ(r.h.qwOriginalSize, 30u);
  EXPECT_EQ(r.h.wCrc, 0x8696);
  EXPECT_EQ(r.h.wOsId, 0);
  EXPECT_EQ(r.h.dwAttribute, 0x20u);
  EXPECT_EQ(r.h.ftWrite, kFt20210304 - 10000000);  // DOS keeps even seconds
  EXPECT_EQ(r.h.ftCreate, r.h.ftWrite);
  EXPECT_EQ(r.h.dwHeaderSize, 29u);
  // The size byte 0x1B is 27, so the header takes 29 bytes and the next one starts at 1000 + 29 +
  // 25 = 1054.
  EXPECT_EQ(r.res.qwNextPos, 1000u + 29 + 25);
  EXPECT_EQ(r.consumed, 29u);  // nothing of the data is taken
  EXPECT_EQ(r.h.dwFlags, kHdrHasName);
  EXPECT_TRUE(r.res.warnings.empty());
}

TEST(HeaderRead, IndependentWriterLevel1) {
  const Bytes b = {0x1E, 0x76, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x1E, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xC3,
                   0x28, 0x64, 0x52, 0x20, 0x01, 0x05, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x96, 0x86, 0x00, 0x05, 0x00,
                   0x00, 0xC1, 0xE9, 0x00, 0x00, 0x00, 0x0E};
  Read r = read(b);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "a.txt");
  EXPECT_EQ(r.h.qwPackedSizeWork, 30u);
  // The stored 30 less the 5-byte CRC entry leaves 25. Both sums lead to the same next position:
  // 32 + 30 and 37 + 25 are 62.
  EXPECT_EQ(r.h.qwPackedSize, 25u);  // the extended header is not data
  EXPECT_EQ(r.h.dwHeaderSize, 37u);
  EXPECT_EQ(r.res.qwNextPos, 1000u + 32 + 30);
  EXPECT_EQ(r.consumed, 37u);
  EXPECT_EQ(r.h.wHeaderCrc, 0xE9C1);
  // The base header takes 32 bytes and the entry's type byte one more, so the CRC starts at 33.
  EXPECT_EQ(r.h.dwHeaderCrcPos, 33u);
  EXPECT_EQ(r.h.wExtSizeLen, 2);
  EXPECT_EQ(r.h.dwFlags, kHdrHasName | kHdrHasExtHeader);
}

TEST(HeaderRead, IndependentWriterLevel2) {
  const Bytes b = {0x27, 0x00, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x19, 0x00, 0x00, 0x00, 0x1E, 0x00,
                   0x00, 0x00, 0xBF, 0x6A, 0x40, 0x60, 0x20, 0x02, 0x96, 0x86, 0x00, 0x05, 0x00,
                   0x00, 0x2C, 0x3B, 0x08, 0x00, 0x01, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x00};
  Read r = read(b);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "a.txt");
  EXPECT_EQ(r.h.ftWrite, kFt20210304);
  EXPECT_EQ(r.h.qwPackedSize, 25u);
  EXPECT_EQ(r.h.dwHeaderSize, 39u);
  EXPECT_EQ(r.res.qwNextPos, 1000u + 39 + 25);
  EXPECT_EQ(r.h.wDirLen, 0);
  EXPECT_EQ(r.h.wNameLen, 5);
  // One flipped byte anywhere in it breaks the header CRC.
  Bytes bad = b;
  // Byte 32 is the "a" of a.txt. Sizes and chain stay intact, so only the CRC can notice the
  // change.
  bad[32] ^= 1;
  EXPECT_EQ(read(bad).rc, ERR_HEADER_CRC);
}

// --- End of the archive -------------------------------------------------------

TEST(HeaderRead, EndMarkAndShortFiles) {
  struct Case {
    Bytes b;
    uint32_t rc;
    bool endMark;
  };
  // The end mark is a normal result with code 0. A single byte other than zero is a bad end mark,
  // a longer piece is a header cut off; 20 bytes are one short of the common part.
  const Case cases[] = {
      {{}, ERR_NO_END_MARK, false},
      {{0x00}, 0, true},
      {{0x00, 0x55, 0x66}, 0, true},  // bytes after the end mark are not looked at
      {{0x07}, ERR_BAD_END_MARK, false},
      {{0x16, 1, 2}, ERR_UNEXPECTED_EOF, false},
      {Bytes(20, 0x16), ERR_UNEXPECTED_EOF, false},
  };
  for (const auto& c : cases) {
    Read r = read(c.b);
    EXPECT_EQ(r.rc, c.rc) << c.b.size();
    EXPECT_EQ(r.h.is_end_mark(), c.endMark) << c.b.size();
  }
  // The buffer is long enough and its first byte is not zero, so neither a short read nor an end
  // mark can hide the level error.
  Bytes l4 = common(4, 0, 0, 0);
  l4[0] = 4;
  l4.resize(40);
  EXPECT_EQ(read(l4).rc, ERR_HEADER_LEVEL);
  Bytes l7 = level0("x");
  l7[20] = 7;
  EXPECT_EQ(read(l7).rc, ERR_HEADER_LEVEL);
}

// --- Level 0 -----------------------------------------------------------------

TEST(HeaderRead, Level0Checks) {
  Read ok = read(level0("dir\\sub/name.txt", 5));
  ASSERT_EQ(ok.rc, 0u);
  EXPECT_EQ(utf8(ok.h.path()), "dir/sub/name.txt");
  // The directory length counts the closing separator: dir/sub/ is 8. path() has unified
  // separators, whereas szDir keeps the stored bytes.
  EXPECT_EQ(ok.h.wDirLen, 8);
  EXPECT_EQ(utf8(ok.h.name()), "name.txt");
  EXPECT_EQ(ok.h.szDir, "dir\\sub/");
  EXPECT_EQ(ok.h.wCrc, 0xBEEF);

  Read os = read(level0("a", 0, 1));  // one byte more than name and CRC: the OS id
  ASSERT_EQ(os.rc, 0u);
  EXPECT_EQ(os.h.wOsId, 'U');

  // The sum is not redone after these edits, yet the name error is what gets reported: the length
  // is judged before the checksum.
  Bytes noName = level0("a");
  noName[21] = 0;
  EXPECT_EQ(read(noName).rc, ERR_EXPLOIT_HEADER);
  Bytes longName = level0("abc");
  longName[21] = 4;  // the name would run into the CRC
  EXPECT_EQ(read(longName).rc, ERR_EXPLOIT_HEADER);
  Bytes tiny = level0("a");
  // The smallest entry that is read at all, a directory without a name, has 22 here.
  tiny[0] = 21;
  EXPECT_EQ(read(tiny).rc, ERR_HEADER_SIZE);
  Bytes cut = level0("abc");
  cut.pop_back();
  EXPECT_EQ(read(cut).rc, ERR_UNEXPECTED_EOF);

  // A wrong checksum is tolerated only in a header of 26 + 2 bytes.
  Bytes s26 = level0("abcd");
  ASSERT_EQ(s26[0], 26);
  s26[1] ^= 0x55;
  EXPECT_EQ(read(s26).rc, 0u);
  Bytes s27 = level0("abcde");
  s27[1] ^= 0x55;
  EXPECT_EQ(read(s27).rc, ERR_HEADER_CRC);
}

TEST(HeaderRead, Level0SplitIsDoubleByteAware) {
  // 0x95 0x5C is one Shift_JIS character whose trail byte looks like '\\'.
  const std::string path = std::string("d\\\x95\x5C") + "x";
  HeaderReadOptions o = options();
  o.archiveCodePage = 932;
  Read r = read(level0(path), o);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(r.h.szDir, "d\\");
  EXPECT_EQ(r.h.szName, "\x95\x5Cx");
  // In code page 1252 the same 0x5C is a separator of its own, so the split moves one character on
  // and only "x" is left as the name.
  o.archiveCodePage = 1252;
  r = read(level0(path), o);
  EXPECT_EQ(r.h.szDir, "d\\\x95\x5C");
}

// --- Level 1 -----------------------------------------------------------------

TEST(HeaderRead, Level1Basics) {
  // The folder entry uses 0xFF between folders and goes in front of the base name. The entries
  // take 7 + 5 + 5 = 17 bytes, so the stored packed size is 67 and must come back as 50.
  Read r = read(level1("a\\b", {{0x02, str("x\xFFy\xFF")}, {0x40, {0x21, 0}}, crc_ext()}, 50));
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "x/y/a/b");  // a '\\' in the base name separates folders
  EXPECT_EQ(r.h.dwAttribute, 0x21u);
  EXPECT_EQ(r.h.qwPackedSize, 50u);
  EXPECT_EQ(r.h.wOsId, 'M');

  Bytes bad = level1("abc", {crc_ext()});
  bad[1] ^= 1;
  EXPECT_EQ(read(bad).rc, ERR_HEADER_CRC);
  // Here the byte sum is right, as it ends before the extended headers, and only the CRC differs;
  // both faults share one error code.
  Bytes wrongCrc = level1("abc", {crc_ext()}, 10, 0x1234);
  EXPECT_EQ(read(wrongCrc).rc, ERR_HEADER_CRC);
  Bytes over = level1("abc", {});
  over[21] = 10;  // name longer than the base header holds
  // The sum is made right again so that the name length is the only thing left to refuse.
  over[1] = byte_sum(over, 2, over[0]);
  EXPECT_EQ(read(over).rc, ERR_EXPLOIT_HEADER);

  // A directory entry needs no name of its own.
  Read d = read(level1("", {{0x02, str("d\xFF")}}, 0, -1, "-lhd-"));
  ASSERT_EQ(d.rc, 0u);
  ASSERT_EQ(d.res.warnings.size(), 1u);
  EXPECT_EQ(d.res.warnings[0].code, ERR_NO_HEADER_CRC);
  EXPECT_EQ(utf8(d.res.warnings[0].path), "d/");
  // The same header with a method for files still reads with code 0, but earns a second warning
  // for the missing name.
  Read f = read(level1("", {{0x02, str("d\xFF")}}, 0));
  ASSERT_EQ(f.rc, 0u);
  ASSERT_EQ(f.res.warnings.size(), 2u);
  EXPECT_EQ(f.res.warnings[1].code, ERR_MEMBER_NOT_FOUND);
}

TEST(HeaderRead, Level1ExtendedHeadersMustFitThePackedSize) {
  Bytes b = level1("abc", {{0x7E, Bytes(20, 1)}, crc_ext()}, 0);
  EXPECT_EQ(read(b).rc, 0u);
  // The entries take 23 + 5 = 28 bytes, which was the exact packed size before. With 10 the data
  // would start before its own header ends. The header CRC is stale now as well, but the size
  // error comes first.
  put16(b, 7, 10);  // packed size smaller than the extended headers
  b[1] = byte_sum(b, 2, b[0]);
  Read strict = read(b);
  EXPECT_EQ(strict.rc, ERR_EXPLOIT_HEADER);
  EXPECT_TRUE(strict.res.bFatal);
  Read lax = read(b, options(false));
  EXPECT_EQ(lax.rc, ERR_HEADER_SIZE);
  EXPECT_FALSE(lax.res.bFatal);
}

// --- Level 2 -----------------------------------------------------------------

TEST(HeaderRead, Level2SizeLimits) {
  // 4097 bytes: refused by default, read with the strict checks off.
  Bytes big = level2({name_ext("n"), {0x7E, Bytes(4097 - 26 - 4 - 5 - 3, 'x')}, crc_ext()});
  ASSERT_EQ(big.size(), 4097u);
  Read strict = read(big);
  EXPECT_EQ(strict.rc, ERR_EXPLOIT_HEADER);
  EXPECT_FALSE(strict.res.bFatal);  // refused by its size, before any extended header
  Read lax = read(big, options(false));
  EXPECT_EQ(lax.rc, 0u);
  EXPECT_EQ(lax.h.dwHeaderSize, 4097u);

  Bytes small = level2({});
  // The fixed part alone takes 26 bytes, so no level-2 header can be smaller.
  put16(small, 0, 25);
  EXPECT_EQ(read(small).rc, ERR_HEADER_SIZE);

  // Bytes after the chain are part of the header (and of its CRC).
  Read padded = read(level2({name_ext("p"), crc_ext()}, 'M', 9));
  ASSERT_EQ(padded.rc, 0u);
  EXPECT_EQ(padded.h.dwHeaderSize, 26u + 4 + 5 + 9);
  EXPECT_EQ(padded.consumed, padded.h.dwHeaderSize);
  // The size field still claims 44 bytes while 43 are there. The chain itself is complete, so the
  // end is missed only on reading the padding.
  Bytes shortPad = level2({name_ext("p"), crc_ext()}, 'M', 9);
  shortPad.pop_back();
  EXPECT_EQ(read(shortPad).rc, ERR_UNEXPECTED_EOF);
}

TEST(HeaderRead, BrokenChains) {
  struct Case {
    const char* what;
    Bytes b;
    // Damage to the chain itself fails either way, since the next entry can't be found. A value of
    // the wrong length can be stepped over by its size, so it fails only under the strict checks
    // and is ignored without them.
    uint32_t strict, lax;
  };
  Bytes tinyExt = level2({name_ext("a")});
  put16(tinyExt, 24, 2);
  Bytes beyond = level2({name_ext("a")});
  put16(beyond, 24, 200);
  Bytes truncated = level2({name_ext("abc"), crc_ext()});
  put16(truncated, 0, 200);  // claims more than the file holds
  // The lengths sit one step outside what is accepted: 514 bytes for a name, 23 for three 8-byte
  // times, 15 for two 8-byte sizes. 1028 bytes of UTF-16 are 514 characters.
  const Case cases[] = {
      {"size below 3", tinyExt, ERR_EXPLOIT_HEADER, ERR_HEADER_SIZE},
      {"past the header size", beyond, ERR_EXPLOIT_HEADER, ERR_HEADER_SIZE},
      {"file ends inside", truncated, ERR_UNEXPECTED_EOF, ERR_UNEXPECTED_EOF},
      {"name over 513 bytes", level2({{0x01, Bytes(514, 'n')}, crc_ext()}), ERR_EXPLOIT_HEADER, 0},
      {"directory over 513 bytes", level2({name_ext("a"), {0x02, Bytes(514, 'd')}}), ERR_EXPLOIT_HEADER, 0},
      {"header CRC field cut", level2({name_ext("a"), {0x00, {0x12}}}), ERR_EXPLOIT_HEADER, 0},
      {"attribute without data", level2({name_ext("a"), {0x40, {}}}), ERR_EXPLOIT_HEADER, 0},
      {"short time stamps", level2({name_ext("a"), {0x41, Bytes(23, 0)}}), ERR_EXPLOIT_HEADER, 0},
      {"short sizes", level2({name_ext("a"), {0x42, Bytes(15, 0)}}), ERR_EXPLOIT_HEADER, 0},
      {"short code page", level2({name_ext("a"), {0x46, Bytes(3, 0)}}), ERR_EXPLOIT_HEADER, 0},
      {"short unix attribute", level2({name_ext("a"), {0xFF, Bytes(19, 0)}}), ERR_EXPLOIT_HEADER, 0},
      {"UTF-16 name over 513", level2({name_ext("a"), {0x44, Bytes(1028, 'u')}}), ERR_EXPLOIT_HEADER, 0},
  };
  for (const auto& c : cases) {
    Read s = read(c.b);
    EXPECT_EQ(s.rc, c.strict) << c.what;
    EXPECT_EQ(s.res.bFatal, c.strict == ERR_EXPLOIT_HEADER) << c.what;
    Read l = read(c.b, options(false));
    EXPECT_EQ(l.rc, c.lax) << c.what;
    EXPECT_FALSE(l.res.bFatal) << c.what;
  }
  // With the strict checks off a bad value is ignored, the rest of the header is kept.
  Read l = read(level2({{0x01, Bytes(514, 'n')}, {0x02, str("d\xFF")}, crc_ext()}), options(false));
  ASSERT_EQ(l.rc, 0u);
  EXPECT_EQ(utf8(l.h.path()), "d/");
}

TEST(HeaderRead, StrictLimitAppliesToLevel1Chains) {
  // A level-1 chain reaching past 4096 bytes from the header start.
  Bytes b = level1("abc", {{0x7E, Bytes(5000, 1)}, crc_ext()}, 0);
  Read s = read(b);
  EXPECT_EQ(s.rc, ERR_EXPLOIT_HEADER);
  // Fatal, unlike the oversized level-2 header: level 1 has no total size up front, so the limit
  // is hit only while the chain is being followed.
  EXPECT_TRUE(s.res.bFatal);
  Read l = read(b, options(false));
  EXPECT_EQ(l.rc, 0u);
  EXPECT_EQ(l.h.dwHeaderSize, b.size());
}

TEST(HeaderRead, ExtendedHeaderValues) {
  Bytes times, sizes, unixAttr, os2;
  add64(times, 111);
  add64(times, 222);
  add64(times, 333);
  add64(sizes, 0x123456789ull);
  add64(sizes, 0x987654321ull);
  // The 8-byte sizes replace the 100 and 7 of the common part, and the next position has to follow
  // them beyond 32 bits. The two bytes of entry 0x43 are 0xFEB6, which is -330 as a signed number.
  Read r = read(level2({name_ext("f"), {0x41, times}, {0x42, sizes}, {0x43, {0xB6, 0xFE}}, {0x3F, str("note\0junk")},
                        {0x7E, str("skipped")}, crc_ext()}));
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(r.h.ftCreate, 111u);
  EXPECT_EQ(r.h.ftWrite, 222u);
  EXPECT_EQ(r.h.ftAccess, 333u);
  EXPECT_EQ(r.h.qwPackedSize, 0x123456789ull);
  EXPECT_EQ(r.h.qwOriginalSize, 0x987654321ull);
  EXPECT_EQ(r.res.qwNextPos, 1000u + r.h.dwHeaderSize + 0x123456789ull);
  EXPECT_EQ(r.h.sTzBias, -330);
  EXPECT_EQ(utf8(r.h.wszComment), "note");
  EXPECT_EQ(r.h.wCommentLen, 4);

  // Info byte of ext 0x00.
  Read info = read(level2({name_ext("f"), {0x00, {0, 0, 0x17}}}));
  ASSERT_EQ(info.rc, 0u);
  EXPECT_EQ(info.h.wInfo, 0x17);

  // Unix attributes: write bit clear -> read-only, 0x4000 -> directory.
  Read u = read(level2({name_ext("f"), {0x50, {0x24, 0x41}}, {0x54, {0x00, 0x00, 0x00, 0x40}}}, 'U'));
  ASSERT_EQ(u.rc, 0u);
  EXPECT_EQ(u.h.wUnixMode, 0x4124);
  EXPECT_EQ(u.h.dwAttribute, 0x20u | kAttrReadOnly | kAttrDirectory);
  EXPECT_EQ(u.h.ftWrite, (0x40000000ull + 11644473600ull) * 10000000ull);
  EXPECT_EQ(u.h.ftCreate, u.h.ftWrite);

  add16(os2, 0x02);     // hidden
  add16(os2, 0x81A4);   // rw-r--r--
  add32(os2, 0);
  add32(os2, 10);       // creation
  add32(os2, 20);       // access
  // The mode has the owner's write bit, so only hidden is added to 0x20. Creation and access times
  // come from the entry, while the write time stays that of the common part.
  Read o = read(level2({name_ext("f"), {0x7F, os2}}, '2'));
  ASSERT_EQ(o.rc, 0u);
  EXPECT_EQ(o.h.dwAttribute, 0x22u);
  EXPECT_EQ(o.h.ftCreate, (10 + 11644473600ull) * 10000000ull);
  EXPECT_EQ(o.h.ftAccess, (20 + 11644473600ull) * 10000000ull);
  EXPECT_EQ(o.h.ftWrite, kFt20210304);

  add32(unixAttr, 0x816D);  // r-x: no owner write
  unixAttr.resize(20, 0);
  Read f = read(level2({name_ext("f"), {0xFF, unixAttr}}, 0));
  ASSERT_EQ(f.rc, 0u);
  EXPECT_EQ(f.h.dwAttribute, 0x21u);
}

TEST(HeaderRead, OsRulesLimitExtendedHeaders) {
  Bytes times(24, 0);
  // Byte 8 is the low byte of the second time, the write time, so a write time of 9 shows that the
  // entry was used.
  times[8] = 9;
  for (uint8_t os : {'M', 'W', 'w', '2', 'U', '\0'}) {
    Read r = read(level2({name_ext("f"), {0x40, {0x03, 0}}, {0x41, times}, {0x50, {0x00, 0x40}}}, os));
    ASSERT_EQ(r.rc, 0u);
    const bool dosAttr = os == 'M' || os == 'W' || os == 'w' || os == '2';
    const bool winTimes = os == 'M' || os == 'W' || os == 'w';
    // The same entries are sent for each system and only the matching ones may act. For 'U' the
    // mode 0x4000 counts and the 0x03 of entry 0x40 must not show; without a known system the 0x20
    // of the common part stays.
    EXPECT_EQ(r.h.dwAttribute, os == 'U' ? 0x20u | kAttrReadOnly | kAttrDirectory : dosAttr ? 0x03u : 0x20u) << os;
    EXPECT_EQ(r.h.ftWrite == 9, winTimes) << os;
  }
}

// --- Names -------------------------------------------------------------------

TEST(HeaderRead, NameCleanUp) {
  // The literal is split because the "e" would otherwise belong to the hex escape. In a file name
  // "/" becomes "-" and other unfit characters "_", whereas in the folder entry the backslash and
  // 0xFF separate, and a missing closing separator is added: x/y/z/ is 6 long.
  Read r = read(level2({{0x01, str("a/b*c?d\x01" "e\\f")}, {0x02, str("x\\y\xFFz")}}));
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "x/y/z/a-b_c_d_e_f");
  EXPECT_EQ(r.h.wDirLen, 6);
  EXPECT_EQ(r.h.wNameLen, 11);
  HeaderReadOptions keep = options();
  keep.bKeepQuestionMark = true;
  EXPECT_EQ(utf8(read(level2({name_ext("a?b")}), keep).h.path()), "a?b");
}

TEST(HeaderRead, UnicodeNames) {
  // Both byte names and UTF-16 names are present and the UTF-16 ones win. In the folder entry
  // 0xFFFF plays the part of 0xFF, and a backslash separates too. The byte name stays readable in
  // szName.
  const std::vector<Ext> exts = {name_ext("x_y"), {0x02, str("d_\xFF")}, u16_ext(0x44, u"x\u00E9\u4E2D"),
                                 u16_ext(0x45, u"\u00C4\uFFFFsub\\"), crc_ext()};
  Read r = read(level2(exts));
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(r.h.wszPath, u"\u00C4/sub/x\u00E9\u4E2D");
  EXPECT_EQ(r.h.wDirLen, 6);
  EXPECT_EQ(r.h.szName, "x_y");
  HeaderReadOptions off = options();
  // With the option at 0 the UTF-16 entries are passed over as if absent, and the path comes from
  // the byte names.
  off.nUseUnicode = 0;
  Read a = read(level2(exts), off);
  ASSERT_EQ(a.rc, 0u);
  EXPECT_EQ(utf8(a.h.path()), "d_/x_y");
  EXPECT_TRUE(a.h.wszUnicodeName.empty());
  // A 0xFFFF inside the file name would split it: it is no separator there.
  EXPECT_EQ(read(level2({u16_ext(0x44, u"..\uFFFF..\uFFFFx")})).h.wszPath, u".._.._x");
}

TEST(HeaderRead, NameLengthChecks) {
  // A NUL inside the name shortens it: a little is a warning, more than half an error.
  Read warn = read(level2({{0x01, str(std::string("abcd\0e", 6))}, crc_ext()}));
  ASSERT_EQ(warn.rc, 0u);
  EXPECT_EQ(utf8(warn.h.path()), "abcd");
  ASSERT_EQ(warn.res.warnings.size(), 1u);
  EXPECT_EQ(warn.res.warnings[0].code, ERR_PATH_HEADER);
  EXPECT_EQ(utf8(warn.res.warnings[0].path), "abcd");
  EXPECT_EQ(read(level2({{0x01, str(std::string("ab\0defg", 7))}})).rc, ERR_PATH_HEADER);
  EXPECT_EQ(read(level2({name_ext("f"), {0x02, str(std::string("d\0\xFF\xFF", 4))}})).rc, ERR_PATH_HEADER);
  EXPECT_EQ(read(level0(std::string("\0", 1))).rc, ERR_PATH_HEADER);
  Bytes u16 = u16_ext(0x44, std::u16string(u"ab\0cdef", 7)).data;
  EXPECT_EQ(read(level2({{0x44, u16}})).rc, ERR_PATH_HEADER);
  // Shift_JIS takes two bytes per character: no mismatch for that.
  HeaderReadOptions sjis = options();
  sjis.archiveCodePage = 932;
  // Four bytes become two characters here. Comparing the character count with the byte count would
  // warn about any such name.
  EXPECT_TRUE(read(level2({{0x01, str("\x93\xFA\x96\x7B")}, crc_ext()}), sjis).res.warnings.empty());
}

TEST(HeaderRead, CodePageExtension) {
  const Bytes utf8Name = str("caf\xC3\xA9");
  Bytes cp;
  add32(cp, 65001);
  HeaderReadState st;
  // The entry with the code page comes before the name and governs it: read as UTF-8, the five
  // bytes give four characters. The accepted page is also noted in the state, which the caller
  // keeps for the whole archive.
  Read r = read(level2({{0x46, cp}, {0x01, utf8Name}}), options(), &st);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(r.h.dwCodePage, 65001u);
  EXPECT_EQ(r.h.wszPath, u"caf\u00E9");
  EXPECT_EQ(st.acceptedCodePage, 65001u);

  // An unsupported code page is ignored; the archive's stays.
  HeaderReadOptions o = options();
  o.codepage_supported = [](unsigned c) { return c == 65001; };
  Bytes other;
  add32(other, 949);
  HeaderReadState st2;
  Read n = read(level2({{0x46, other}, {0x01, utf8Name}}), o, &st2);
  EXPECT_EQ(n.h.dwCodePage, 1252u);
  EXPECT_EQ(st2.acceptedCodePage, 0u);
  // Once accepted in an archive it is taken again without asking.
  st2.acceptedCodePage = 949;
  // The hook would still say no to 949, so the page can only have come from the state.
  EXPECT_EQ(read(level2({{0x46, other}, {0x01, utf8Name}}), o, &st2).h.dwCodePage, 949u);
  Bytes zero(4, 0);
  EXPECT_EQ(read(level2({{0x46, zero}, name_ext("a")})).h.dwCodePage, 1252u);
}

// Defined near the end, but already needed by the lhasa test before that.
std::filesystem::path temp_dir(const char* tag);
Bytes slurp(const std::filesystem::path& p);

// --- Level 3 ----------------------------------------------------------------

// Level 3: 4-byte sizes, the total at 24, the first extended-header size at 28.
Bytes level3(const std::vector<Ext>& exts, size_t pad = 0, int crc = -1, uint8_t os = 'M') {
  Bytes b = common(3, 100, 7, kUnix20210304);
  // At this level the first two bytes give the width of the size fields, not a size.
  b[0] = 4;
  add16(b, 0xBEEF);
  b.push_back(os);
  add32(b, 0);
  add32(b, 0);
  size_t sizeAt = 28, crcAt = 0;
  for (const Ext& e : exts) {
    // One type byte plus a four-byte size make 5 where chain() has 3, so that helper can't be used
    // here. The fixed part is 32 bytes long.
    const uint32_t n = static_cast<uint32_t>(e.data.size() + 5);
    for (int i = 0; i < 4; ++i) b[sizeAt + i] = static_cast<uint8_t>(n >> (8 * i));
    if (e.type == 0x00 && e.data.size() >= 2) crcAt = b.size() + 1;
    b.push_back(e.type);
    b.insert(b.end(), e.data.begin(), e.data.end());
    sizeAt = b.size();
    add32(b, 0);
  }
  b.insert(b.end(), pad, 0);
  const uint32_t total = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[24 + i] = static_cast<uint8_t>(total >> (8 * i));
  seal(b, crcAt, crc);
  return b;
}

TEST(HeaderRead, Level3) {
  // Entry 0x46 holds 0x04E4, which is 1252, so the code page stays the default one. The CRC entry
  // is not the last on purpose: its position must be found wherever it stands.
  const std::vector<Ext> exts = {{0x46, {0xE4, 0x04, 0, 0}}, name_ext("f.txt"), {0x02, str("d\xFF")}, crc_ext(),
                                 {0x40, {0x21, 0}}};
  Read r = read(level3(exts, 3));
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "d/f.txt");
  EXPECT_EQ(r.h.sLevel, 3);
  EXPECT_EQ(r.h.wExtSizeLen, 4);
  EXPECT_EQ(r.h.dwAttribute, 0x21u);
  EXPECT_EQ(r.h.wCrc, 0xBEEF);
  EXPECT_EQ(r.h.wInfo, 0);  // a CRC entry of 2 bytes has no info byte, whatever follows it
  EXPECT_EQ(r.h.ftWrite, kFt20210304);
  EXPECT_EQ(r.h.dwHeaderSize, r.consumed);
  EXPECT_EQ(r.res.qwNextPos, 1000 + r.consumed + 100);
  EXPECT_TRUE(r.res.warnings.empty());

  // The checks of level 2, with 4-byte fields.
  EXPECT_EQ(read(level3(exts, 0, 0x1234)).rc, ERR_HEADER_CRC);
  Bytes width = level3(exts);
  width[0] = 2;  // not the width of a level-3 size field
  EXPECT_EQ(read(width).rc, ERR_HEADER_SIZE);
  Bytes tiny = level3({});
  // One less than the 32 bytes of the fixed part.
  tiny[24] = 31;
  EXPECT_EQ(read(tiny).rc, ERR_HEADER_SIZE);
  // The filler leaves room for 32 fixed bytes, 6 for the name entry, 7 for the CRC entry and 5 for
  // its own type and size.
  Bytes big = level3({name_ext("n"), {0x7E, Bytes(4097 - 32 - 6 - 5 - 7, 'x')}, crc_ext()});
  ASSERT_EQ(big.size(), 4097u);
  EXPECT_EQ(read(big).rc, ERR_EXPLOIT_HEADER);
  EXPECT_EQ(read(big, options(false)).rc, 0u);
  Bytes huge = level3({name_ext("n")});
  huge[27] = 0x10;  // a quarter of 4 GiB
  EXPECT_EQ(read(huge, options(false)).rc, ERR_HEADER_SIZE);
  Bytes past = level3({name_ext("n"), crc_ext()});
  past[28] = 200;  // the first entry would pass the header size
  Read fatal = read(past);
  EXPECT_EQ(fatal.rc, ERR_EXPLOIT_HEADER);
  EXPECT_TRUE(fatal.res.bFatal);
  EXPECT_EQ(read(past, options(false)).rc, ERR_HEADER_SIZE);
  Bytes small = level3({name_ext("n")});
  small[28] = 4;  // shorter than type and size field
  EXPECT_EQ(read(small, options(false)).rc, ERR_HEADER_SIZE);
  Bytes cut = level3(exts);
  cut.resize(cut.size() - 3);
  EXPECT_EQ(read(cut).rc, ERR_UNEXPECTED_EOF);
}

// --- Headers of other systems' archivers --------------------------------------

TEST(HeaderRead, AttributeByteIsMsDosOnlyForItsSystems) {
  struct Case {
    const char* what;
    Bytes header;
    uint32_t attribute;
  };
  Bytes amiga1 = level1("f", {});
  amiga1[19] = 0x02;  // protection bit "not executable"
  // The OS id follows 22 bytes, a one-letter name and the two-byte CRC, so it lies at 25. It and
  // the attribute at 19 are part of the byte sum, which has to be redone after each change.
  amiga1[22 + 1 + 2] = 'A';
  amiga1[1] = byte_sum(amiga1, 2, amiga1[0]);
  Bytes dos1 = amiga1;
  dos1[25] = 'M';
  dos1[1] = byte_sum(dos1, 2, dos1[0]);
  Bytes human1 = dos1;
  human1[25] = 'H';
  human1[1] = byte_sum(human1, 2, human1[0]);
  Bytes unix1 = level1("f", {{0x50, {0x24, 0x81}}});  // mode 0100444: read-only by its mode
  unix1[19] = 0x02;
  unix1[25] = 'U';
  unix1[1] = byte_sum(unix1, 2, unix1[0]);
  const Case cases[] = {
      {"level 1 Amiga", amiga1, 0},
      {"level 1 MS-DOS", dos1, 0x02},
      {"level 1 Human68k", human1, 0x02},
      {"level 1 Unix: the mode counts, not the byte", unix1, 0x01},
      {"level 0 without an OS id", level0("f", 0, 0, 0x02), 0x02},
      {"level 0 with an OS id 'U'", level0("f", 0, 1, 0x02), 0},
  };
  for (const Case& c : cases) {
    Read r = read(c.header);
    ASSERT_EQ(r.rc, 0u) << c.what;
    EXPECT_EQ(r.h.dwAttribute, c.attribute) << c.what;
  }
}

TEST(HeaderRead, Level2SizeTwoBytesShortIsTakenWithItsCrc) {
  // Lowers the size field by a few bytes while the data stay complete. The CRC covers that field,
  // so without sealing again it no longer matches. Its position is fixed: 26 bytes, the 4-byte
  // name entry and one type byte.
  auto two_short = [](std::vector<Ext> exts, int by, bool reseal = true, uint8_t os = 'K') {
    Bytes b = level2(exts, os);
    put16(b, 0, static_cast<uint32_t>(b.size() - by));
    if (reseal) seal(b, 26 + 4 + 1, -1);  // the CRC entry follows the name entry "n"
    return b;
  };
  const std::vector<Ext> exts = {name_ext("n"), crc_ext()};
  Read r = read(two_short(exts, 2));
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "n");
  // The size reported is the real one, 35 bytes, not the 33 in the field; the data are then looked
  // for at the right place.
  EXPECT_EQ(r.h.dwHeaderSize, r.consumed);
  EXPECT_EQ(r.consumed, 26u + 4 + 5);
  EXPECT_EQ(r.res.qwNextPos, 1000 + r.consumed + 100);

  // Near misses keep the error of a chain that runs past the header.
  struct Miss {
    const char* what;
    Bytes b;
  };
  Bytes noCrc = level2({name_ext("n"), {0x7E, {1, 2}}}, 'K');
  put16(noCrc, 0, static_cast<uint32_t>(noCrc.size() - 2));
  // Each row lacks one condition: the exact difference of two, a matching CRC, a CRC at all, or
  // the system id that goes with such headers.
  const Miss misses[] = {
      {"1 byte short", two_short(exts, 1)},
      {"3 bytes short", two_short(exts, 3)},
      {"stale CRC", two_short(exts, 2, false)},
      {"no header CRC", noCrc},
      {"another system's header", two_short(exts, 2, true, 'M')},
  };
  for (const Miss& m : misses) {
    Read strict = read(m.b);
    EXPECT_EQ(strict.rc, ERR_EXPLOIT_HEADER) << m.what;
    EXPECT_TRUE(strict.res.bFatal) << m.what;
    EXPECT_EQ(read(m.b, options(false)).rc, ERR_HEADER_SIZE) << m.what;
  }
  // The entry past the size must end the chain.
  Bytes more = level2({name_ext("n"), crc_ext(), {0x7E, {1}}}, 'K');
  // Four bytes for the added entry and two more: the CRC entry again passes the size by two, but
  // now its size field leads on to another entry.
  put16(more, 0, static_cast<uint32_t>(more.size() - 4 - 2));
  seal(more, 26 + 4 + 1, -1);
  EXPECT_EQ(read(more, options(false)).rc, ERR_HEADER_SIZE);
}

// lhasa takes the same fixture as a whole archive: the data follow the chain.
TEST(HeaderRead, Level2SizeTwoBytesShortAsLhasaReadsIt) {
  if (std::system("command -v lhasa >/dev/null 2>&1") != 0) GTEST_SKIP() << "lhasa not installed";
  const std::string data = "stored behind a short header\n";
  Bytes b = level2({name_ext("s.txt"), crc_ext()}, 'K');
  std::memcpy(&b[2], "-lh0-", 5);
  // The upper halves of both sizes are zero from the common part, so two bytes are enough to set
  // them.
  for (size_t at : {size_t{7}, size_t{11}}) put16(b, at, static_cast<uint32_t>(data.size()));
  put16(b, 21, crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  put16(b, 0, static_cast<uint32_t>(b.size() - 2));
  // Size and data CRC are final by now. The name entry takes 5 + 3 = 8 bytes, which moves the CRC
  // field to 35.
  seal(b, 26 + 8 + 1, -1);
  Read r = read(b);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(r.res.qwNextPos, 1000 + b.size() + data.size());
  b.insert(b.end(), data.begin(), data.end());
  b.push_back(0);
  const auto dir = temp_dir("short2");
  { std::ofstream(dir / "a.lzh", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size()); }
  // The stream above is gone by the end of its statement, so the archive is fully written before
  // lhasa opens it.
  ASSERT_EQ(std::system(("cd " + dir.string() + " && lhasa xq a.lzh >/dev/null 2>&1").c_str()), 0);
  const Bytes got = slurp(dir / "s.txt");
  EXPECT_EQ(std::string(got.begin(), got.end()), data);
  std::filesystem::remove_all(dir);
}

TEST(HeaderRead, CommentAfterNulInBaseName) {
  // The length of 19 takes in the NUL that closes the literal, which must not show in the comment.
  // In a base name the text after the first NUL is a comment, so the shorter name brings no
  // warning.
  Read r0 = read(level0(std::string("dir\\name\0a comment", 19)));
  ASSERT_EQ(r0.rc, 0u);
  EXPECT_EQ(utf8(r0.h.path()), "dir/name");
  EXPECT_EQ(r0.h.wszComment, u"a comment");
  EXPECT_TRUE(r0.res.warnings.empty());
  Read r1 = read(level1(std::string("f\0note", 6), {crc_ext()}));
  ASSERT_EQ(r1.rc, 0u);
  EXPECT_EQ(utf8(r1.h.path()), "f");
  EXPECT_EQ(r1.h.wszComment, u"note");
  EXPECT_TRUE(r1.res.warnings.empty());
  // Nothing before the NUL: no name, refused as before.
  EXPECT_EQ(read(level0(std::string("\0comment", 8))).rc, ERR_PATH_HEADER);
  // In an extended name a NUL still only shortens it.
  EXPECT_EQ(read(level2({{0x01, str(std::string("ab\0defg", 7))}})).rc, ERR_PATH_HEADER);
}

// A level-0 directory entry without a name, as some Unix and OS-9 archivers write.
Bytes nameless_dir(std::string_view method = "-lhd-", uint32_t packed = 0) {
  Bytes b = common(0, packed, 0, kDos20210304, 0x10, method);
  // The name length is zero, and with the empty CRC the entry is 24 bytes long. Method and packed
  // size can be varied to build entries that must not be passed over.
  b.push_back(0);
  add16(b, 0);
  b[0] = static_cast<uint8_t>(b.size() - 2);
  b[1] = byte_sum(b, 2, b[0]);
  return b;
}

TEST(HeaderRead, NamelessLevel0DirectoryEntriesAreReadOver) {
  const Bytes dir = nameless_dir();
  const Bytes file = level0("a.txt", 5);
  Bytes b = dir;
  b.insert(b.end(), dir.begin(), dir.end());
  b.insert(b.end(), file.begin(), file.end());
  Read r = read(b);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(utf8(r.h.path()), "a.txt");
  // Two entries of 24 bytes and a header of 29 count as one header of 77 bytes; the next position
  // is 1000 + 77 + 5 = 1082.
  EXPECT_EQ(r.h.dwHeaderSize, b.size());  // the member spans from the first entry
  EXPECT_EQ(r.consumed, b.size());
  EXPECT_EQ(r.res.qwNextPos, 1000 + b.size() + 5);
  Bytes end = dir;
  end.push_back(0);
  EXPECT_TRUE(read(end).h.is_end_mark());

  // A run of them is bounded like a header.
  Bytes many;
  while (many.size() + dir.size() <= 4096) many.insert(many.end(), dir.begin(), dir.end());
  Bytes within = many;
  within.insert(within.end(), file.begin(), file.end());
  EXPECT_EQ(read(within).rc, 0u);
  many.insert(many.end(), dir.begin(), dir.end());
  many.insert(many.end(), file.begin(), file.end());
  EXPECT_EQ(read(many).rc, ERR_EXPLOIT_HEADER);

  // Every other header without a name is still refused.
  Bytes badSum = dir;
  badSum[1] ^= 1;
  for (const Bytes& miss : {nameless_dir("-lh0-"), nameless_dir("-lhd-", 3), badSum})
    EXPECT_EQ(read(miss).rc, ERR_EXPLOIT_HEADER);
}

TEST(HeaderRead, FolderSeparatorsOfOtherSystems) {
  EXPECT_EQ(utf8(read(level0("a\xFF" "b\xFF" "c.txt")).h.path()), "a/b/c.txt");
  Read r1 = read(level1("x\\y\\f.txt", {crc_ext()}));
  ASSERT_EQ(r1.rc, 0u);
  EXPECT_EQ(utf8(r1.h.path()), "x/y/f.txt");
  EXPECT_EQ(r1.h.wDirLen, 4);
  // A '\\' in an extended name is no separator; nor is the trail byte of a
  // double-byte character.
  EXPECT_EQ(utf8(read(level1("", {name_ext("a\\b"), crc_ext()})).h.path()), "a_b");
  HeaderReadOptions sjis = options();
  sjis.archiveCodePage = 932;
  // The backslash is the second half of a character, so there is no folder at all.
  EXPECT_EQ(read(level1("\x95\x5Cx", {crc_ext()}), sjis).h.wDirLen, 0);
  // The folders are stored paths like any other: climbing out is refused.
  Read up = read(level1("..\\..\\evil", {crc_ext()}));
  ASSERT_EQ(up.rc, 0u);
  EXPECT_EQ(utf8(up.h.path()), "../../evil");
  u16string safe;
  EXPECT_FALSE(check_path(up.h.path(), PathForm::StoredPath, kPathCheckBase, safe));
  Read up0 = read(level0("..\xFF" "evil"));
  EXPECT_FALSE(check_path(up0.h.path(), PathForm::StoredPath, kPathCheckBase, safe));
}

// --- Files written by an independent LZH writer --------------------------------

std::filesystem::path temp_dir(const char* tag) {
  // The tag and the process id keep tests and parallel runs apart. Leftovers under the same name
  // are removed first, so no old output can pass for a new one.
  auto p = std::filesystem::temp_directory_path() / (std::string("ovhdr_") + tag + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

// A file that can't be opened gives an empty result and no error; the comparison in the caller is
// what fails then.
Bytes slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HeaderRead, ArchivesOfIndependentWriter) {
  if (std::system("command -v lha >/dev/null 2>&1") != 0) GTEST_SKIP() << "lha not installed";
  const auto dir = temp_dir("lha");
  std::filesystem::create_directories(dir / "sub");
  { std::ofstream(dir / "a.txt") << "hello world hello world hello\n"; }
  { std::ofstream(dir / "sub" / "b.dat") << std::string(3000, 'x'); }
  // Sets a known time with an odd second. The archiver then runs with TZ=UTC, because levels 0 and
  // 1 store local time.
  ASSERT_EQ(std::system(("cd " + dir.string() + " && touch -d '2021-03-04 05:06:07 UTC' a.txt sub/b.dat").c_str()), 0);
  for (int level = 0; level <= 2; ++level) {
    const std::string arc = "h" + std::to_string(level) + ".lzh";
    const std::string cmd = "cd " + dir.string() + " && TZ=UTC lha a" + std::to_string(level) + " " + arc +
                            " a.txt sub/b.dat >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Bytes b = slurp(dir / arc);
    HeaderReadState st;
    MemorySource src(b);
    LzhHeader h;
    HeaderReadResult res;
    ASSERT_EQ(gethdr(src, 0, options(), st, h, res), 0u) << level;
    EXPECT_EQ(utf8(h.path()), "a.txt");
    EXPECT_EQ(h.sLevel, level);
    EXPECT_EQ(h.qwOriginalSize, 30u);
    EXPECT_EQ(h.wCrc, crc16_update(0, reinterpret_cast<const uint8_t*>("hello world hello world hello\n"), 30));
    // The archive bit may or may not be set by the writer, so it is masked out; nothing else is
    // allowed.
    EXPECT_EQ(h.dwAttribute & ~0x20u, 0u);
    EXPECT_EQ(h.wOsId, 0);
    // Level 2 stores Unix seconds and keeps the 7; the DOS time of the lower levels rounds it down
    // to 6, one second less.
    const uint64_t expectTime = level == 2 ? kFt20210304 : kFt20210304 - 10000000;
    EXPECT_EQ(h.ftWrite, expectTime) << level;

    // Must hold before the subspan below, which has no meaning for an offset past the end.
    ASSERT_LT(res.qwNextPos, b.size());
    LzhHeader h2;
    // The span starts at the next member and the position is passed separately, so the new next
    // position again counts from the start of the archive. It replaces the one in res, from which
    // the end mark is then read.
    ASSERT_EQ(gethdr(std::span<const uint8_t>(b).subspan(res.qwNextPos), res.qwNextPos, options(), st, h2, res), 0u);
    EXPECT_EQ(utf8(h2.path()), "sub/b.dat") << level;
    EXPECT_EQ(h2.wDirLen, 4);
    EXPECT_EQ(h2.qwOriginalSize, 3000u);
    LzhHeader end;
    ASSERT_EQ(gethdr(std::span<const uint8_t>(b).subspan(res.qwNextPos), res.qwNextPos, options(), st, end, res), 0u);
    EXPECT_TRUE(end.is_end_mark()) << level;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ov
