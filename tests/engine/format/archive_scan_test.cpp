/*
 * Runs the archive scanner over small byte images built in memory and compares its answers with
 * fixed tables and offsets. Front images feed the style check. find_first() searches a whole image
 * for its first header, and check() walks all the way through one with getstyle(). ZIP, CAB and
 * ARJ builders wrap LZH data to show when a find counts as contained in another archive.
 * FailingSeek and FakeProbe replace the source and the header reader for failures that real bytes
 * do not easily produce. The tests share only constants, so they can run in any order.
 */
#include "engine/format/archive_scan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/base/engine_options.h"
#include "engine/base/error_codes.h"
#include "support/member_builders.h"

namespace ov {
namespace {

using namespace ovtest::members;

// read_options() hands out the address of this object, so it must outlive the readers built from
// those options. Namespace scope gives it that lifetime.
const TimeZoneHooks kUtc{};

HeaderReadOptions read_options() {
  HeaderReadOptions o;
  o.tz = &kUtc;
  return o;
}

// Outcome of one search. An rc of 0 means a header was found, and only then do the tests look at
// first.start and h. After ERR_INVOLVED they read first.involved instead, which names the kind of
// the surrounding archive.
struct Scan {
  uint32_t rc = 0;
  FirstHeader first;
  LzhHeader h;
};

// The probe is bound to s.h, so the accepted header ends up in the returned result. The file size
// passed on is the true buffer size; tests that need a false size call the scanner directly.
Scan find_first(const Bytes& file, FirstHeaderOptions opt = {}) {
  Scan s;
  MemorySeekSource src(file);
  GethdrProbe probe(read_options(), s.h);
  s.rc = find_first_header(src, file.size(), opt, probe, s.first);
  return s;
}

// ---------------------------------------------------------------------------
// Archive style of the front part

// A front part of 4096 bytes; fields are set in place.
struct Front {
  // Zero filled, so a field that a case does not set reads as 0. The e=510 and e=4C0 cases, for
  // example, leave the word at 512 at 0.
  Bytes b = Bytes(4096, 0);
  Front& mz() { return text(0, "MZ"); }
  Front& lha() { return text(0x24, "LHA's SFX"); }
  // Setters return the object itself so that a case can be written as one chain. They act in call
  // order, which matters once an offset depends on the value stored at 0x3C.
  Front& text(size_t at, std::string_view s) {
    put_text(b, at, s);
    return *this;
  }
  // The offset indexes the buffer directly and must be below 4096.
  Front& byte(size_t at, uint8_t v) {
    b[at] = v;
    return *this;
  }
  // Header size in the MZ header, counted in units of 16 bytes: 2 means 32 bytes (0x20) and 0x20
  // means 512 bytes. With 2, a text at 0x26 therefore lies 6 bytes behind the header, the same
  // distance as the text at 6 in the case without "MZ".
  Front& paragraphs(uint8_t p) { return byte(8, p); }
  // Sets the file offset of the new header. Call it before pe() and n16(), which read this value
  // back to find their place; changing it afterwards would leave their bytes at the old offset.
  Front& e(uint16_t v) {
    put16(b, 0x3C, v);
    return *this;
  }
  // Writes at the stored offset, so that offset must leave room inside the 4096 bytes. This is why
  // the case with e=FFF0 sets the offset but never calls pe().
  Front& pe() { return text(get_e(), "PE"); }
  // The offset counts from the new header, not from the file start: with e=0x500, n16(8, v) writes
  // at 0x508.
  Front& n16(size_t off, uint16_t v) {
    put16(b, get_e() + off, v);
    return *this;
  }
  // Sets the word at 512, which is the first word behind the MZ header when that header has 0x20
  // paragraphs.
  Front& x16(uint16_t v) {
    put16(b, 512, v);
    return *this;
  }
  // Reads the low byte first, matching put16: 0x3C0 is stored as C0 03 and comes back as 0xC0 |
  // (0x03 << 8) = 0x3C0.
  size_t get_e() const { return b[0x3C] | (b[0x3D] << 8); }
};

// One expected classification. make builds a fresh image at each call, so no case can see bytes
// set by another, and what labels the failing row in the test output.
struct StyleCase {
  const char* what;
  std::function<Front()> make;
  int style;
  int kind;
};

// Common base of the Win32 cases. Calls chained onto the result may add fields relative to the new
// header, because e() has already run.
Front win32_lha(uint16_t e) { return Front().mz().lha().paragraphs(0x20).e(e).pe(); }

// Many rows come in pairs on both sides of a limit. Version 2.49 gives style 1 and 2.50 gives 2;
// an L after the number adds 50, also behind a space, so "2.55 L" gives 52 while "2.67 x" stays 3.
// In the same way e=3AF, 3B0 and 3C0 give 2101, 2102 and 2103, and the word at 512 changes the
// style from 2002 to 2003 between 57FF and 5800. Moving a limit in the scanner should break
// exactly the rows next to it.
const StyleCase kStyleCases[] = {
    // No "MZ".
    {"LHarc's SFX at 6", [] { return Front().text(6, "LHarc's SFX"); }, 301, kSfxKindDos},
    {"Self-extract of LHarc at 8", [] { return Front().text(8, "Self-extract of LHarc"); }, 301, kSfxKindDos},
    {"SFX by LARC at 526", [] { return Front().text(526, "SFX by LARC"); }, 201, kSfxKindDos},
    {"no marks", [] { return Front().text(6, "LHarc's SF"); }, 0, kSfxKindDos},
    // "MZ", "LHA's SFX", 2 paragraphs: version code.
    {"v2.13", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.13"); }, 1, kSfxKindDos},
    {"v2.49", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.49"); }, 1, kSfxKindDos},
    {"v2.50", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.50"); }, 2, kSfxKindDos},
    {"v2.60", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.60"); }, 3, kSfxKindDos},
    {"v2.13L", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.13L"); }, 51, kSfxKindDos},
    {"v2.55 L", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.55 L"); }, 52, kSfxKindDos},
    {"v2.67L", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.67L"); }, 53, kSfxKindDos},
    {"v2.67 x", [] { return Front().mz().lha().paragraphs(2).text(0x2E, "2.67 x"); }, 3, kSfxKindDos},
    // Win32 program.
    {"byte4=2 e=3C0", [] { return win32_lha(0x3C0).byte(4, 2); }, 2103, kSfxKindWin32},
    {"byte4=2 e=3B0", [] { return win32_lha(0x3B0).byte(4, 2); }, 2102, kSfxKindWin32},
    {"byte4=2 e=3AF", [] { return win32_lha(0x3AF).byte(4, 2); }, 2101, kSfxKindWin32},
    {"e=510", [] { return win32_lha(0x510); }, 2052, kSfxKindWin32},
    {"e=520", [] { return win32_lha(0x520); }, 2052, kSfxKindWin32},
    {"e=500 t8=225C", [] { return win32_lha(0x500).n16(8, 0x225C); }, 2012, kSfxKindWin32},
    {"e=500 t8=225B", [] { return win32_lha(0x500).n16(8, 0x225B); }, 2011, kSfxKindWin32},
    {"e=4C0", [] { return win32_lha(0x4C0); }, 2051, kSfxKindWin32},
    {"t10=3015", [] { return win32_lha(0x600).n16(10, 0x3015); }, 2001, kSfxKindWin32},
    {"X=57FF", [] { return win32_lha(0x600).x16(0x57FF); }, 2002, kSfxKindWin32},
    {"X=5800", [] { return win32_lha(0x600).x16(0x5800); }, 2003, kSfxKindWin32},
    {"X=6600", [] { return win32_lha(0x600).x16(0x6600); }, 2012, kSfxKindWin32},
    {"X=A000", [] { return win32_lha(0x600).x16(0xA000); }, 2021, kSfxKindWin32},
    // Other program with "LHA's SFX".
    {"byte2=BE", [] { return Front().mz().lha().paragraphs(0x20).byte(2, 0xBE); }, 1001, kSfxKindOther},
    {"e=390 w58=386", [] { return Front().mz().lha().paragraphs(0x20).e(0x390).n16(58, 0x386); }, 1011,
     kSfxKindOther},
    {"e=390 w58=341", [] { return Front().mz().lha().paragraphs(0x20).e(0x390).n16(58, 0x341); }, 1021,
     kSfxKindOther},
    {"e=390 w58=340", [] { return Front().mz().lha().paragraphs(0x20).e(0x390).n16(58, 0x340); }, 1003,
     kSfxKindOther},
    {"e=400", [] { return Front().mz().lha().paragraphs(0x20).e(0x400); }, 1002, kSfxKindOther},
    // "PE" beyond the end of the file is not read: not a Win32 program.
    {"PE past the end", [] { return Front().mz().lha().paragraphs(0x20).e(0xFFF0); }, 1002, kSfxKindOther},
    {"LHA's SFX, 4 paragraphs", [] { return Front().mz().lha().paragraphs(4); }, 0, kSfxKindOther},
    // "MZ" without "LHA's SFX".
    {"DOS LHarc's SFX at 26", [] { return Front().mz().paragraphs(2).text(0x26, "LHarc's SFX"); }, 301,
     kSfxKindDos},
    {"DOS Self-extract at 28", [] { return Front().mz().paragraphs(2).text(0x28, "Self-extract of LHarc"); }, 301,
     kSfxKindDos},
    {"DOS LHarc's SFX at 25", [] { return Front().mz().paragraphs(2).text(0x25, "LHarc's SFX"); }, 351,
     kSfxKindDos},
    {"DOS LHARC SFX at 25", [] { return Front().mz().paragraphs(2).text(0x25, "LHARC SFX"); }, 351, kSfxKindDos},
    {"DOS SFX by LARC at 20", [] { return Front().mz().paragraphs(2).text(0x20, "SFX by LARC"); }, 202,
     kSfxKindDos},
    {"DOS unknown", [] { return Front().mz().paragraphs(2); }, 9901, kSfxKindDos},
    {"jr", [] { return Front().mz().paragraphs(0x20).e(0x300).pe().text(0x20, "jr").byte(4, 2); }, 3001,
     kSfxKindWin32},
    {"jr, e=310", [] { return Front().mz().paragraphs(0x20).e(0x310).pe().text(0x20, "jr").byte(4, 2); }, 9921,
     kSfxKindWin32},
    {"Win32 unknown", [] { return Front().mz().paragraphs(0x20).e(0x300).pe(); }, 9921, kSfxKindWin32},
    {"4 paragraphs e=100", [] { return Front().mz().byte(2, 0x50).paragraphs(4).e(0x100).pe(); }, 3001,
     kSfxKindWin32},
    {"4 paragraphs e=200", [] { return Front().mz().byte(2, 0x50).paragraphs(4).e(0x200).pe(); }, 9911,
     kSfxKindOther},
    {"32 paragraphs, no PE", [] { return Front().mz().paragraphs(0x20).e(0x300); }, 9911, kSfxKindOther},
};

// Non-fatal expectations let the loop go on after a mismatch, so one run lists every wrong row. t
// is created anew for each row and cannot carry a style over from the row before.
TEST(ArchiveScanStyle, EveryStyleRule) {
  for (const StyleCase& c : kStyleCases) {
    const Bytes file = c.make().b;
    MemorySeekSource src(file);
    SfxType t;
    EXPECT_EQ(CheckSFXType(src, file.size(), t), 0u) << c.what;
    EXPECT_EQ(t.style, c.style) << c.what;
    EXPECT_EQ(t.kind, c.kind) << c.what;
  }
}

// The same bytes are checked at two sizes, so only the length can explain the change: 593 bytes
// are examined and give 301, while 592 bytes give 0. t still holds 301 before the second call,
// which also shows that the call overwrites an old result.
TEST(ArchiveScanStyle, SmallFilesArePlainWithoutReading) {
  Bytes file = Front().text(6, "LHarc's SFX").b;
  file.resize(593);
  SfxType t;
  MemorySeekSource big(file);
  ASSERT_EQ(CheckSFXType(big, file.size(), t), 0u);
  EXPECT_EQ(t.style, 301);
  file.resize(592);
  MemorySeekSource small(file);
  ASSERT_EQ(CheckSFXType(small, file.size(), t), 0u);
  EXPECT_EQ(t.style, 0);
}

// A source on which every seek fails and every read returns no bytes. It separates a failed seek,
// reported as ERR_SET_POINTER, from a short read, reported as ERR_READ.
class FailingSeek final : public SeekableSource {
 public:
  size_t read(uint8_t*, size_t) override { return 0; }
  bool seek(uint64_t) override { return false; }
};

TEST(ArchiveScanStyle, ShortReadsAndFailedSeeks) {
  SfxType t;
  // The file claims more bytes than it has: the block at 512 is short.
  Bytes file(520, 0);
  // Of the 1000 bytes claimed, 520 exist, so a read at 512 can deliver only 8.
  MemorySeekSource a(file);
  EXPECT_EQ(CheckSFXType(a, 1000, t), uint32_t{ERR_READ});
  // The new header lies inside the claimed size but past the real data.
  Bytes mz = Front().mz().paragraphs(0x20).e(0x700).b;
  // Cutting the data at 0x700 puts the new header exactly at the end of the real bytes, while the
  // claimed size of 0x1000 still covers it. The size check therefore passes and the read itself
  // has to fail.
  mz.resize(0x700);
  MemorySeekSource b(mz);
  EXPECT_EQ(CheckSFXType(b, 0x1000, t), uint32_t{ERR_READ});
  FailingSeek c;
  EXPECT_EQ(CheckSFXType(c, 1000, t), uint32_t{ERR_SET_POINTER});
}

// ---------------------------------------------------------------------------
// Restrictions for new members

struct RestrictionCase {
  int style;
  int level;
  bool noLh7, noLh6, forceLh1, noDirNames, noDirEntries, refuse;
};

// The columns follow the field order of RestrictionCase. Level -1 for style 0 stands for no forced
// level, and the last column is set only for 201 and 3001, the two styles here to which nothing
// may be added. Style 201 is refused although 202 has otherwise identical restrictions, so the
// refusal has to be tested separately from the other flags.
const RestrictionCase kRestrictions[] = {
    {0, -1, false, false, false, false, false, false},
    {1, 0, true, true, false, true, true, false},
    {2, 0, true, false, false, true, true, false},
    {3, 0, false, false, false, true, true, false},
    {51, 0, true, true, false, false, true, false},
    {52, 0, true, false, false, false, true, false},
    {53, 0, false, false, false, false, true, false},
    {201, 0, true, true, false, true, true, true},
    {202, 0, true, true, false, true, true, false},
    {301, 0, true, true, true, true, true, false},
    {351, 0, true, true, true, false, true, false},
    {1001, 0, true, true, false, false, true, false},
    {1002, 0, true, false, false, false, true, false},
    {1003, 0, false, false, false, false, false, false},
    {1011, 0, true, false, false, false, false, false},
    {1021, 0, false, false, false, false, false, false},
    {2001, 2, true, false, false, false, true, false},
    {2002, 2, false, false, false, false, false, false},
    {2003, 2, false, false, false, false, true, false},
    {2011, 2, false, false, false, false, true, false},
    {2012, 2, false, false, false, false, false, false},
    {2021, 2, false, false, false, false, false, false},
    {2051, 2, true, false, false, false, false, false},
    {2052, 2, false, false, false, false, false, false},
    {2101, 2, true, false, false, false, true, false},
    {2102, 2, true, false, false, false, false, false},
    {2103, 2, false, false, false, false, false, false},
    {3001, 1, true, true, false, false, true, true},
    {9901, 1, true, true, false, false, true, false},
    {9921, 1, true, true, false, false, true, false},
};

// The refusal comes from CheckLARCAdd() and the other columns from style_restrictions(). One table
// checks both, so the two functions cannot drift apart for the styles listed.
TEST(ArchiveScanRestrictions, Table) {
  for (const RestrictionCase& c : kRestrictions) {
    const StyleRestrictions r = style_restrictions(c.style);
    EXPECT_EQ(r.headerLevel, c.level) << c.style;
    EXPECT_EQ(r.bNoLh7, c.noLh7) << c.style;
    EXPECT_EQ(r.bNoLh6, c.noLh6) << c.style;
    EXPECT_EQ(r.bForceLh1, c.forceLh1) << c.style;
    EXPECT_EQ(r.bNoDirNames, c.noDirNames) << c.style;
    EXPECT_EQ(r.bNoDirEntries, c.noDirEntries) << c.style;
    EXPECT_EQ(CheckLARCAdd(c.style), c.refuse ? uint32_t{ERR_SFX_ADD} : 0u) << c.style;
  }
}

// A method that the style forbids drops to the next one allowed. Lh7 becomes Lh6 under style 2,
// which forbids only Lh7, but Lh5 under style 1, which forbids both. Lh0 and Auto are left alone
// even where Lh1 is forced.
TEST(ArchiveScanRestrictions, AppliedToOptions) {
  struct Case {
    int style;
    PackMethod asked, expected;
    bool allow6, allow7, forceLh1;
  };
  const Case cases[] = {
      {0, PackMethod::Lh7, PackMethod::Lh7, true, true, false},
      {3, PackMethod::Lh7, PackMethod::Lh7, true, true, false},
      {2, PackMethod::Lh7, PackMethod::Lh6, true, false, false},
      {1, PackMethod::Lh7, PackMethod::Lh5, false, false, false},
      {1, PackMethod::Lh6, PackMethod::Lh5, false, false, false},
      {301, PackMethod::Lh7, PackMethod::Lh1, false, false, true},
      {301, PackMethod::Lh0, PackMethod::Lh0, false, false, true},    // storing is readable everywhere
      {301, PackMethod::Auto, PackMethod::Auto, false, false, true},  // the store rules stay in force
      {2101, PackMethod::Auto, PackMethod::Auto, true, false, false},
  };
  for (const Case& c : cases) {
    EngineOptions opt;
    opt.nHeaderLevel = 2;
    opt.nMethod = c.asked;
    opt.bUseDirNames = true;
    const PackPermissions p = apply_style_restrictions(c.style, opt);
    EXPECT_EQ(opt.nMethod, c.expected) << c.style;
    EXPECT_EQ(p.bAllowLh6, c.allow6) << c.style;
    EXPECT_EQ(p.bAllowLh7, c.allow7) << c.style;
    EXPECT_EQ(p.bForceLh1, c.forceLh1) << c.style;
    // Pinning goes together with forcing Lh1. In the 301 rows it is set even when the method stays
    // Lh0 or Auto, so code that picks a method later has to look at the permissions and not only
    // at nMethod.
    EXPECT_EQ(p.bPinMethod, c.forceLh1) << c.style;
  }
  // A style-301 archive takes new members as -lh1- with level 0 and no paths.
  EngineOptions opt;
  // Set to true first so that the later check for false proves the call cleared it. nMethod is
  // left at its default, which the call turns into Lh1.
  opt.bUseDirNames = true;
  const PackPermissions p = apply_style_restrictions(301, opt);
  EXPECT_EQ(opt.nHeaderLevel, 0);
  EXPECT_EQ(opt.nMethod, PackMethod::Lh1);
  EXPECT_FALSE(opt.bUseDirNames);
  EXPECT_FALSE(p.bMakeDirEntries);
  // Style 0 leaves everything as asked.
  EngineOptions plain;
  plain.nHeaderLevel = 1;
  plain.bUseDirNames = true;
  EXPECT_TRUE(apply_style_restrictions(0, plain).bMakeDirEntries);
  EXPECT_EQ(plain.nHeaderLevel, 1);
  EXPECT_TRUE(plain.bUseDirNames);
}

// ---------------------------------------------------------------------------
// First header

TEST(ArchiveScanFirst, PlainLevel2AtOffsetZero) {
  // With two members present, nextPos must be the size of the first one alone: it points at the
  // following header and not at the end of the archive.
  const Scan s = find_first(archive({level2("a.txt", "hello"), level2("b.txt", "world")}));
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, 0u);
  EXPECT_EQ(u16_to_utf8(s.h.path()), "a.txt");
  EXPECT_EQ(s.first.hit.nextPos, level2("a.txt", "hello").size());
}

// start and nextPos both count from the beginning of the file. The 100 bytes in front are
// therefore part of nextPos and must not be subtracted by a caller.
TEST(ArchiveScanFirst, Level3BehindOtherBytes) {
  Bytes file = filler(100);
  add(file, archive({level3("a.txt", "hello"), level2("b.txt", "world")}));
  const Scan s = find_first(file);
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, 100u);
  EXPECT_EQ(u16_to_utf8(s.h.path()), "a.txt");
  EXPECT_EQ(s.first.hit.nextPos, 100 + level3("a.txt", "hello").size());
}

TEST(ArchiveScanFirst, BehindAnExtractorProgram) {
  // The front part is a complete style-1 image, so the search has to get through 4096 bytes of
  // program before it meets the decoys.
  Bytes file = Front().mz().lha().paragraphs(2).text(0x2E, "2.13").b;
  // An extractor carries method names and near-misses; none of them reads.
  add(file, "  -lh5- -lh0- --- ----- ");
  add(file, filler(32));
  // This header has the right shape and fails only by its checksum. A search that went by shape
  // alone would stop here instead of at start.
  add(file, level0("bad", "xy", /*badSum=*/true));
  const size_t start = file.size();
  add(file, archive({level0("DIR\\member.txt", "data")}));
  const Scan s = find_first(file);
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, start);
  EXPECT_EQ(u16_to_utf8(s.h.path()), "DIR/member.txt");
}

// The method names in the text have the right form, but the bytes around them do not make a
// header. The empty and the three-byte input are too short to hold even a method name and must end
// in the same code.
TEST(ArchiveScanFirst, TextWithMethodNameIsNoArchive) {
  Bytes text;
  add(text, "Packed with -lh5- as usual; see -lh5- and -lhd-.\r\n");
  EXPECT_EQ(find_first(text).rc, uint32_t{ERR_NOT_ARCHIVE});
  EXPECT_EQ(find_first(Bytes{}).rc, uint32_t{ERR_NOT_ARCHIVE});
  EXPECT_EQ(find_first(Bytes{'-', '-', '-'}).rc, uint32_t{ERR_NOT_ARCHIVE});
}

TEST(ArchiveScanFirst, AZeroSizeByteIsNotTakenForAnEndMark) {
  // 0x00 before "-lh0-" would read as an end mark: that is no first header.
  Bytes file{0x00, 0x00, '-', 'l', 'h', '0', '-'};
  add(file, filler(30));
  EXPECT_EQ(find_first(file).rc, uint32_t{ERR_NOT_ARCHIVE});
  // Here the false candidate at 0 is followed by a real header at 7 + 30 = 37. Rejecting the first
  // must not end the search.
  const size_t start = file.size();
  add(file, archive({level0("a", "b")}));
  const Scan s = find_first(file);
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, start);
}

// This code is the exception among rejected candidates: the search ends with it although a
// readable header follows directly. Treating it like a bad checksum would return the later header
// and hide the finding.
TEST(ArchiveScanFirst, ExploitHeaderStopsTheSearch) {
  Bytes file = filler(10);
  add(file, level0("x", "y", false, /*nameLen0=*/true));
  add(file, archive({level0("a", "b")}));
  EXPECT_EQ(find_first(file).rc, uint32_t{ERR_EXPLOIT_HEADER});
}

// The limit applies to the place of the first '-', which is two bytes behind the header start, and
// it is exclusive. With the header at 200, a limit of 202 misses it and 203 finds it. A limit of 0
// does not mean an empty range, since the header is found with it as well.
TEST(ArchiveScanFirst, SearchLimit) {
  Bytes file = filler(200);
  add(file, archive({level0("a.txt", "abc")}));
  // The candidate's first '-' is at 202.
  const struct {
    uint64_t limit;
    uint32_t rc;
  } cases[] = {{0, 0}, {100, ERR_NOT_ARCHIVE}, {202, ERR_NOT_ARCHIVE}, {203, 0}, {131072, 0}};
  for (const auto& c : cases) {
    FirstHeaderOptions opt;
    opt.qwSearchLimit = c.limit;
    const Scan s = find_first(file, opt);
    EXPECT_EQ(s.rc, c.rc) << c.limit;
    if (s.rc == 0) EXPECT_EQ(s.first.start, 200u);
  }
}

// The offsets lie around 65536 and 131072. For a header at 65530 the five bytes of the method name
// occupy 65532 to 65536 and so straddle the boundary; at 65534 the name starts exactly on it, as
// it does on 131072 for 131070. A search that kept no overlap between blocks would lose the first
// kind. The filler is '.', so no stray '-' offers another candidate.
TEST(ArchiveScanFirst, HeadersAcrossWindowBoundaries) {
  for (size_t at : {65530u, 65533u, 65534u, 65535u, 65536u, 65540u, 131070u}) {
    Bytes file = filler(at, '.');
    add(file, archive({level0("w.bin", "payload")}));
    const Scan s = find_first(file);
    ASSERT_EQ(s.rc, 0u) << at;
    EXPECT_EQ(s.first.start, at);
  }
}

// ---------------------------------------------------------------------------
// LZH data inside other archives

// A ZIP local header storing `data` under `name`, with the sizes given.
Bytes zip_local(std::string_view name, const Bytes& data, uint32_t packedField) {
  Bytes b;
  add32(b, 0x04034B50);
  add16(b, 10);  // version
  add16(b, 0);   // flags
  add16(b, 0);   // stored
  add32(b, 0);   // time, date
  add32(b, crc32(data, 0, data.size()));
  add32(b, packedField);
  add32(b, packedField);
  add16(b, static_cast<uint32_t>(name.size()));
  add16(b, 0);
  add(b, name);
  add(b, data);
  return b;
}

// A whole ZIP archive storing one file.
Bytes zip_archive(std::string_view name, const Bytes& data) {
  Bytes b = zip_local(name, data, static_cast<uint32_t>(data.size()));
  const uint32_t central = static_cast<uint32_t>(b.size());
  add32(b, 0x02014B50);
  add16(b, 20);
  add16(b, 10);
  add16(b, 0);
  add16(b, 0);
  add32(b, 0);
  add32(b, crc32(data, 0, data.size()));
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, static_cast<uint32_t>(data.size()));
  add16(b, static_cast<uint32_t>(name.size()));
  add16(b, 0);
  add16(b, 0);
  add16(b, 0);
  add16(b, 0);
  add32(b, 0);
  add32(b, 0);  // local header offset
  add(b, name);
  const uint32_t centralSize = static_cast<uint32_t>(b.size()) - central;
  add32(b, 0x06054B50);
  add16(b, 0);
  add16(b, 0);
  add16(b, 1);
  add16(b, 1);
  add32(b, centralSize);
  add32(b, central);
  add16(b, 0);
  return b;
}

// Builds 66 bytes: a 36-byte header, an 8-byte folder entry, a 16-byte file entry and 6 bytes for
// the name. The file entry offset of 44 is 36 + 8. cabSize is the total the cabinet claims and
// decides whether data added behind these bytes count as inside it.
Bytes cabinet_front(uint32_t cabSize) {
  Bytes b(36, 0);
  put_text(b, 0, "MSCF");
  put32(b, 8, cabSize);
  put32(b, 16, 44);  // first file entry after one folder entry
  b[24] = 3;
  b[25] = 1;
  put16(b, 26, 1);
  put16(b, 28, 1);
  b.resize(44 + 16 + 6, 0);  // folder entry, file entry, name
  return b;
}

// An ARJ file header whose member data are `packed` bytes; CRC-32 checked.
Bytes arj_header(uint32_t packed, bool goodCrc = true) {
  Bytes basic(30, 0);
  basic[0] = 30;  // first header size
  basic[1] = 6;
  basic[2] = 1;
  basic[6] = 0;   // binary file
  put32(basic, 12, packed);
  put32(basic, 16, packed);
  add(basic, "a.lzh");
  basic.push_back(0);
  basic.push_back(0);  // empty comment
  Bytes b{0x60, 0xEA};
  add16(b, static_cast<uint32_t>(basic.size()));
  add(b, basic);
  add32(b, crc32(basic, 0, basic.size()) ^ (goodCrc ? 0 : 1));
  add16(b, 0);  // no extended header
  return b;
}

TEST(ArchiveScanInvolved, LzhStoredInsideZip) {
  const Bytes lzh = archive({level0("a.txt", "hello")});
  const Bytes zip = zip_archive("inner.lzh", lzh);
  // 30 bytes of fixed local header plus the 9 characters of "inner.lzh".
  const size_t start = 30 + 9;
  Scan s = find_first(zip);
  EXPECT_EQ(s.rc, uint32_t{ERR_INVOLVED});
  EXPECT_EQ(s.first.involved, kInvolvedZip);
  // NoEndExData = 0: the check is off and the LZH data are found.
  FirstHeaderOptions off;
  off.bInvolvedCheck = false;
  s = find_first(zip, off);
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, start);
}

// Three sizes lead to three decisions: data that cover the LZH header mean contained, data that
// end before it mean preceded, and a claim reaching past the end of the file is ignored, so the
// LZH data are found.
TEST(ArchiveScanInvolved, LocalHeaderAloneDecidesByItsData) {
  const Bytes lzh = archive({level0("a.txt", "hello")});
  // Only the local header and its data (no central directory): contained.
  EXPECT_EQ(find_first(zip_local("inner.lzh", lzh, static_cast<uint32_t>(lzh.size()))).rc,
            uint32_t{ERR_INVOLVED});
  // A lone local header whose data end before the LZH data: merely preceded.
  Bytes file = zip_local("note.txt", Bytes(10, 'n'), 10);
  const size_t start = file.size();
  add(file, lzh);
  Scan s = find_first(file);
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, start);
  // A local header claiming more data than the file has is not believed.
  Bytes broken = zip_local("inner.lzh", lzh, 0x7FFFFFFF);
  EXPECT_EQ(find_first(broken).rc, 0u);
}

TEST(ArchiveScanInvolved, ZipEndRecordWithCentralDirectoryAfterTheData) {
  // A ZIP whose local header is unreadable but whose end record is intact.
  const Bytes lzh = archive({level0("a.txt", "hello")});
  Bytes zip = zip_archive("inner.lzh", lzh);
  // Destroys only the signature of the local header, so the verdict must now come from the records
  // at the end.
  zip[0] = 'Q';
  EXPECT_EQ(find_first(zip).rc, uint32_t{ERR_INVOLVED});
  // An end record pointing at a central directory before the LZH data: the
  // LZH data follow the ZIP archive instead of lying inside it.
  Bytes zipThenLzh = zip_archive("x.txt", Bytes(4, 'x'));
  // The end record is its last 22 bytes. Taking it off and adding it again behind the LZH data
  // leaves its stored offset pointing at the central directory, which now lies before the LZH
  // data. start is thus the first byte behind that directory.
  Bytes tail(zipThenLzh.end() - 22, zipThenLzh.end());
  zipThenLzh.resize(zipThenLzh.size() - 22);
  const size_t start = zipThenLzh.size();
  add(zipThenLzh, lzh);
  add(zipThenLzh, tail);
  const Scan s = find_first(zipThenLzh);
  ASSERT_EQ(s.rc, 0u);
  EXPECT_EQ(s.first.start, start);
}

TEST(ArchiveScanInvolved, Cabinet) {
  const Bytes lzh = archive({level0("a.txt", "hello")});
  Bytes cab = cabinet_front(0);
  const size_t start = cab.size();
  // The size can be filled in only now because it includes the LZH data. It makes the cabinet end
  // exactly where the file does.
  put32(cab, 8, static_cast<uint32_t>(start + lzh.size()));
  add(cab, lzh);
  Scan s = find_first(cab);
  EXPECT_EQ(s.rc, uint32_t{ERR_INVOLVED});
  EXPECT_EQ(s.first.involved, kInvolvedCab);
  // A cabinet that ends before the LZH data.
  Bytes before = cabinet_front(0);
  // The claimed end, 66, equals the position of the LZH header. A cabinet ending exactly there
  // does not contain it.
  put32(before, 8, static_cast<uint32_t>(before.size()));
  add(before, lzh);
  EXPECT_EQ(find_first(before).rc, 0u);
}

TEST(ArchiveScanInvolved, Arj) {
  const Bytes lzh = archive({level0("a.txt", "hello")});
  Bytes arj = arj_header(static_cast<uint32_t>(lzh.size()));
  add(arj, lzh);
  Scan s = find_first(arj);
  EXPECT_EQ(s.rc, uint32_t{ERR_INVOLVED});
  EXPECT_EQ(s.first.involved, kInvolvedArj);
  // A damaged ARJ header is not believed.
  Bytes bad = arj_header(static_cast<uint32_t>(lzh.size()), /*goodCrc=*/false);
  add(bad, lzh);
  EXPECT_EQ(find_first(bad).rc, 0u);
  // An ARJ member that ends before the LZH data.
  Bytes before = arj_header(4);
  add(before, "data");
  add(before, lzh);
  EXPECT_EQ(find_first(before).rc, 0u);
}

// The check moves the source while it looks for other archive types, and it must leave it at
// position 0. The 40 'P' bytes share their first letter with the ZIP signatures without completing
// one.
TEST(ArchiveScanInvolved, ReturnsToTheStart) {
  const Bytes lzh = archive({level0("a.txt", "hello")});
  Bytes file = filler(40, 'P');
  add(file, lzh);
  MemorySeekSource src(file);
  EXPECT_EQ(involved_check(src, file.size(), 40), kNotInvolved);
  EXPECT_EQ(src.position(), 0u);
}

// ---------------------------------------------------------------------------
// Resynchronisation

TEST(ArchiveScanResync, Actions) {
  for (uint32_t c : {ERR_HEADER_CRC, ERR_HEADER_SIZE, ERR_HEADER_LEVEL, ERR_PACKED_BROKEN})
    EXPECT_EQ(resync_action(c), ResyncAction::Search) << c;
  for (uint32_t c : {ERR_SET_POINTER, ERR_INVOLVED}) EXPECT_EQ(resync_action(c), ResyncAction::Keep) << c;
  for (uint32_t c : {ERR_NO_END_MARK, ERR_BAD_END_MARK, ERR_UNEXPECTED_EOF, ERR_EXPLOIT_HEADER, ERR_PATH_HEADER})
    EXPECT_EQ(resync_action(c), ResyncAction::EndWalk) << c;
}

TEST(ArchiveScanResync, SearchesPastDamageWithoutTheLimit) {
  // A damaged second header, then garbage, then a readable one far behind.
  const Bytes a = level0("a", "1");
  Bytes file = archive({a, level0("b", "2", /*badSum=*/true)}, /*endMark=*/false);
  add(file, filler(300));
  const size_t next = file.size();
  add(file, archive({level0("c", "3")}));
  LzhHeader h;
  GethdrProbe probe(read_options(), h);
  MemorySeekSource src(file);
  uint64_t pos = 0;
  HeaderHit hit;
  // The search starts at a.size(), the place of the damaged header, and has to cross the rest of
  // it and 300 filler bytes. Position and header come back separately: pos is where the header
  // starts and hit.nextPos where it leads, here to the one-byte end mark that closes the file.
  ASSERT_EQ(search_next_header(src, file.size(), a.size(), probe, pos, hit), 0u);
  EXPECT_EQ(pos, next);
  EXPECT_EQ(u16_to_utf8(h.path()), "c");
  EXPECT_EQ(hit.nextPos, file.size() - 1);
}

// The starting position itself is excluded; otherwise a walk resuming after failed member data
// would find the same member again and never advance. From b only the end mark is left, and that
// does not count as a header.
TEST(ArchiveScanResync, FindsTheNextHeaderNotTheSameOne) {
  const Bytes a = level0("a", "1"), b = level0("b", "2");
  const Bytes file = archive({a, b});
  LzhHeader h;
  GethdrProbe probe(read_options(), h);
  MemorySeekSource src(file);
  uint64_t pos = 0;
  HeaderHit hit;
  // From a readable header (a member whose data failed): the next one.
  ASSERT_EQ(search_next_header(src, file.size(), 0, probe, pos, hit), 0u);
  EXPECT_EQ(pos, a.size());
  EXPECT_EQ(search_next_header(src, file.size(), a.size(), probe, pos, hit), uint32_t{ERR_NOT_ARCHIVE});
}

// ---------------------------------------------------------------------------
// Archive check

struct CountingHooks final : GetStyleHooks {
  std::vector<uint64_t> seen;
  uint32_t failAt = 0;  // member number whose data test fails (0: none)
  uint32_t test_member(SeekableSource&, uint64_t, const HeaderHit&) override {
    return seen.size() == failAt ? uint32_t{ERR_PACKED_BROKEN} : 0u;
  }
  void on_member(uint32_t, uint64_t pos) override { seen.push_back(pos); }
};

// The low bits of mode select the depth, and flags such as kCheckRecovery are or-ed in. Without
// hooks there is no data test to fail, so the result depends on the headers alone.
GetStyleResult check(const Bytes& file, unsigned mode, GetStyleHooks* hooks = nullptr) {
  LzhHeader h;
  GethdrProbe probe(read_options(), h);
  MemorySeekSource src(file);
  return getstyle(src, file.size(), mode, FirstHeaderOptions{}, probe, hooks);
}

// Five members, the fourth header damaged (wrong checksum).
Bytes fourth_damaged() {
  return archive({level0("m1", "one"), level0("m2", "two"), level0("m3", "three"),
                  level0("m4", "four", /*badSum=*/true), level0("m5", "five")});
}

TEST(ArchiveScanGetStyle, DepthAndRecovery) {
  const Bytes file = fourth_damaged();
  struct Case {
    unsigned mode;
    uint32_t result;
    uint32_t members;
  };
  // Both full checks stop at the damaged header and count the three before it. Recovery goes on to
  // the fifth, giving 3 + 1 = 4, and the skipped member is not counted. The style flag changes
  // neither result nor count.
  const Case cases[] = {
      {0, 0, 3},                   // quick: three headers
      {1, ERR_HEADER_CRC, 3},      // every header
      {3, ERR_HEADER_CRC, 3},
      {1 | kCheckRecovery, 0, 4},  // the damaged header is skipped, the fifth found
      {0 | kCheckReportStyle, 0, 3},
  };
  for (const Case& c : cases) {
    const GetStyleResult r = check(file, c.mode);
    EXPECT_EQ(r.result, c.result) << c.mode;
    EXPECT_FALSE(r.bFatal) << c.mode;
    EXPECT_EQ(r.members, c.members) << c.mode;
  }
}

TEST(ArchiveScanGetStyle, EndsOfArchive) {
  // No end mark: a normal end.
  GetStyleResult r = check(archive({level0("a", "1"), level0("b", "2")}, /*endMark=*/false), 1);
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.members, 2u);
  // A truncated header: an error, unless damaged headers are skipped.
  Bytes cut = archive({level0("a", "1"), level0("b", "2")}, false);
  cut.resize(cut.size() - 8);
  EXPECT_EQ(check(cut, 1).result, uint32_t{ERR_UNEXPECTED_EOF});
  EXPECT_EQ(check(cut, 1 | kCheckRecovery).result, 0u);
  // The last member's data cut short: the archive is not valid.
  Bytes cutData = archive({level0("a", "1"), level0("b", "22")}, false);
  // The last header stays whole and promises 2 bytes, of which 1 is left. The error must therefore
  // come from comparing the member's end with the file size, not from reading the header.
  cutData.pop_back();
  EXPECT_EQ(check(cutData, 1).result, uint32_t{ERR_UNEXPECTED_EOF});
  // A damaged last header with nothing behind it is skipped in recovery.
  const Bytes lastBad = archive({level0("a", "1"), level0("b", "2", true)});
  EXPECT_EQ(check(lastBad, 1).result, uint32_t{ERR_HEADER_CRC});
  r = check(lastBad, 1 | kCheckRecovery);
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.members, 1u);
}

TEST(ArchiveScanGetStyle, DataTest) {
  const Bytes file = archive({level0("a", "1"), level0("b", "2"), level0("c", "3")});
  CountingHooks hooks;
  hooks.failAt = 2;
  GetStyleResult r = check(file, 2, &hooks);
  // The failing member is included in the count: its header was read, and only the data test
  // failed. Without recovery the third member is never reached.
  EXPECT_EQ(r.result, uint32_t{ERR_PACKED_BROKEN});
  EXPECT_EQ(r.members, 2u);
  // With recovery the broken member is passed over and the walk goes on.
  CountingHooks again;
  again.failAt = 2;
  r = check(file, 2 | kCheckRecovery, &again);
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.members, 3u);
  ASSERT_EQ(again.seen.size(), 3u);
  // Positions are file offsets. The three members have names and data of equal length and so equal
  // sizes, which puts the third at twice the size of one.
  EXPECT_EQ(again.seen[2], 2 * level0("a", "1").size());
  // Depth 3 reads every header but tests no data.
  CountingHooks none;
  none.failAt = 1;
  EXPECT_EQ(check(file, 3, &none).result, 0u);
}

TEST(ArchiveScanGetStyle, StyleAndFailures) {
  // Version 2.60 gives style 3. The front part is 4096 bytes long, so archiveStart must be 4096
  // too.
  Bytes sfx = Front().mz().lha().paragraphs(2).text(0x2E, "2.60").b;
  const size_t start = sfx.size();
  add(sfx, archive({level2("a", "1")}));
  GetStyleResult r = check(sfx, 1);
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.sfx.style, 3);
  EXPECT_EQ(r.archiveStart, start);
  // No header: fatal 0x801B from "getstyle", the style still known.
  Bytes text = Front().text(6, "LHarc's SFX").b;
  r = check(text, 0);
  EXPECT_EQ(r.result, uint32_t{ERR_NOT_ARCHIVE});
  EXPECT_TRUE(r.bFatal);
  EXPECT_STREQ(r.routine, "getstyle");
  EXPECT_EQ(r.sfx.style, 301);
  EXPECT_EQ(r.members, 0u);
  // LZH data inside a ZIP archive are no archive either.
  r = check(zip_archive("in.lzh", archive({level0("a", "1")})), 0);
  EXPECT_EQ(r.result, uint32_t{ERR_NOT_ARCHIVE});
  EXPECT_TRUE(r.bFatal);
  // The front part cannot be read: fatal in "CheckSFXType".
  FailingSeek bad;
  LzhHeader h;
  GethdrProbe probe(read_options(), h);
  // The style check runs before the header search, so a source that cannot seek fails there, and
  // routine names that step rather than "getstyle".
  r = getstyle(bad, 4096, 0, FirstHeaderOptions{}, probe);
  EXPECT_EQ(r.result, uint32_t{ERR_SET_POINTER});
  EXPECT_STREQ(r.routine, "CheckSFXType");
}

// A header reader stand-in: headers at fixed places.
struct FakeProbe final : HeaderProbe {
  struct Entry {
    uint64_t pos;
    uint32_t code;
    uint64_t next;
    bool fatal;
  };
  std::vector<Entry> entries;
  int resets = 0;
  void reset() override { ++resets; }
  uint32_t read_header(SeekableSource&, uint64_t pos, HeaderHit& hit) override {
    hit = HeaderHit{};
    for (const Entry& e : entries) {
      if (e.pos != pos) continue;
      hit.nextPos = e.next;
      hit.fatal = e.fatal;
      hit.endMark = e.code == 0 && e.next == pos + 1;
      return e.code;
    }
    return ERR_HEADER_SIZE;
  }
};

TEST(ArchiveScanGetStyle, FatalExtendedHeaderEndsTheCheck) {
  Bytes file(64, 'x');
  put_text(file, 10, "-lh5-");
  put_text(file, 40, "-lh5-");
  // The method name at 10 puts the header at 8, and the level byte is 20 bytes into it, at 28. The
  // 'x' from the filler would not do as a level.
  file[28] = 1;  // a level byte the pre-check lets through
  FakeProbe probe;
  // The first header leads straight to 38, where the second ends the check with a fatal error.
  // Recovery is switched on in the call below, so this also shows that a fatal error is not
  // skipped.
  probe.entries = {{8, 0, 38, false}, {38, ERR_EXPLOIT_HEADER, 38, true}};
  MemorySeekSource src(file);
  const GetStyleResult r = getstyle(src, file.size(), 1 | kCheckRecovery, FirstHeaderOptions{}, probe);
  EXPECT_EQ(probe.resets, 1);
  EXPECT_EQ(r.result, uint32_t{ERR_EXPLOIT_HEADER});
  EXPECT_TRUE(r.bFatal);
  EXPECT_STREQ(r.routine, "ReadExHeaders");
  EXPECT_EQ(r.members, 1u);
}

TEST(ArchiveScanGetStyle, AHeaderThatDoesNotMoveForwardEndsTheWalk) {
  Bytes file(64, 'x');
  put_text(file, 10, "-lh5-");
  file[28] = 0;
  FakeProbe probe;
  // The header is readable but names its own position as the next one. Without a check for
  // progress the walk would read it again without end; the count of 1 shows that it was taken
  // once.
  probe.entries = {{8, 0, 8, false}};
  MemorySeekSource src(file);
  const GetStyleResult r = getstyle(src, file.size(), 1 | kCheckRecovery, FirstHeaderOptions{}, probe);
  EXPECT_EQ(r.members, 1u);
  EXPECT_FALSE(r.bFatal);
}

}  // namespace
}  // namespace ov
