// Archives as other systems' archivers write them (Amiga, MorphOS, OS/2,
// OS-9, Unix, MS-DOS-era tools, the older LArc methods), built byte by byte,
// extracted through the library: each member lands where other readers put
// it, nothing lands outside the destination, and what is left out is logged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_dll.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

uint16_t Crc16(const std::string& s) {
  uint16_t c = 0;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
  }
  return c;
}

void Add16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v));
  b.push_back(static_cast<char>(v >> 8));
}
void Add32(std::string& b, uint32_t v) {
  Add16(b, v);
  Add16(b, v >> 16);
}
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
uint8_t Sum(const std::string& b, size_t from, size_t n) {
  unsigned s = 0;
  for (size_t i = from; i < from + n; ++i) s += static_cast<unsigned char>(b[i]);
  return static_cast<uint8_t>(s);
}

struct Member {
  std::string method = "-lh0-";
  std::string name;
  std::string data;         // original bytes
  std::string packed;       // when not stored
  uint8_t attr = 0x20;
  uint8_t os = 'M';
  std::string extension;    // level 0: bytes after the data CRC (the OS id first)
  std::vector<std::pair<uint8_t, std::string>> ext;  // levels 1, 2: extended headers
  const std::string& stream() const { return method == "-lh0-" || method == "-lz4-" ? data : packed; }
};

std::string Common(const Member& m, int level, uint32_t packed) {
  std::string b(2, '\0');
  b += m.method;
  Add32(b, packed);
  Add32(b, static_cast<uint32_t>(m.data.size()));
  Add32(b, level == 2 ? 0x60406ABFu : 0x526428C3u);
  b.push_back(static_cast<char>(m.attr));
  b.push_back(static_cast<char>(level));
  return b;
}

std::string Level0(const Member& m) {
  std::string b = Common(m, 0, static_cast<uint32_t>(m.stream().size()));
  b.push_back(static_cast<char>(m.name.size()));
  b += m.name;
  Add16(b, Crc16(m.data));
  b += m.extension;
  b[0] = static_cast<char>(b.size() - 2);
  b[1] = static_cast<char>(Sum(b, 2, b.size() - 2));
  return b + m.stream();
}

// The chain of extended headers, each followed by the 16-bit size of the next.
void Chain(std::string& b, const Member& m) {
  size_t sizeAt = b.size() - 2;
  for (const auto& [type, data] : m.ext) {
    Put16(b, sizeAt, static_cast<uint32_t>(data.size() + 3));
    b.push_back(static_cast<char>(type));
    b += data;
    sizeAt = b.size();
    Add16(b, 0);
  }
}

std::string Level1(const Member& m) {
  std::string b = Common(m, 1, 0);
  b.push_back(static_cast<char>(m.name.size()));
  b += m.name;
  Add16(b, Crc16(m.data));
  b.push_back(static_cast<char>(m.os));
  Add16(b, 0);
  const size_t base = b.size();
  b[0] = static_cast<char>(base - 2);
  Chain(b, m);
  Put16(b, 7, static_cast<uint32_t>(b.size() - base + m.stream().size()));
  b[1] = static_cast<char>(Sum(b, 2, base - 2));
  return b + m.stream();
}

// Level 2 as the OS-9/68k archiver writes it: the size 2 bytes short, the
// header CRC over everything.
std::string Level2TwoShort(const Member& m) {
  std::string b = Common(m, 2, static_cast<uint32_t>(m.stream().size()));
  Add16(b, Crc16(m.data));
  b.push_back('K');
  Add16(b, 0);
  Member c = m;
  c.ext.push_back({0x01, m.name});
  c.ext.push_back({0x00, std::string(2, '\0')});
  Chain(b, c);
  Put16(b, 0, static_cast<uint32_t>(b.size() - 2));
  Put16(b, b.size() - 4, Crc16(b));
  return b + m.stream();
}

// The Unix extension of level 0: 'U', minor version, time, mode, uid, gid.
std::string UnixExtension(uint16_t mode) {
  std::string e = "U";
  e.push_back('\0');
  Add32(e, 0x60406ABF);
  Add16(e, mode);
  Add16(e, 1000);
  Add16(e, 1000);
  return e;
}

struct Outcome {
  int rc;
  std::wstring log;
};

Outcome Extract(EngineDll& dll, const TempDir& dir, const std::string& archive, const wchar_t* command = L"x") {
  dir.write(L"a.lzh", archive + std::string(1, '\0'));
  CreateDirectoryW(dir.file(L"out").c_str(), nullptr);
  Outcome r;
  r.rc = dll.RunW(std::wstring(command) + L" -gm1 " + dir.file(L"a.lzh") + L" " + dir.file(L"out") + L"\\", &r.log);
  return r;
}

bool Has(const Outcome& r, const std::wstring& text) { return r.log.find(text) != std::wstring::npos; }

TEST(ForeignArchives, ProtectionBitsOfOtherSystemsAreNoAttributes) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  TempDir dir;
  Member amiga;
  amiga.name = "amiga.txt";
  amiga.data = "protection bit 1: not executable";
  amiga.attr = 0x02;
  amiga.os = 'A';
  Member dos = amiga;
  dos.name = "hidden.txt";
  dos.os = 'M';
  const Outcome r = Extract(dll, dir, Level1(amiga) + Level1(dos));
  EXPECT_EQ(dir.read(L"out\\amiga.txt"), amiga.data) << ovtest::Utf8(r.log);
  // An MS-DOS hidden file is still left out under the default attribute mode.
  EXPECT_FALSE(dir.exists(L"out\\hidden.txt"));
  EXPECT_TRUE(Has(r, L"hidden.txt") && Has(r, L"protected file.")) << ovtest::Utf8(r.log);
}

TEST(ForeignArchives, NamesAndEntriesOfOtherSystems) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  TempDir dir;
  std::string arc;
  Member nameless;  // a folder entry of Unix and OS-9 archivers
  nameless.method = "-lhd-";
  nameless.attr = 0x10;
  arc += Level0(nameless) + Level0(nameless);
  Member m;
  m.name = "d0\xFF" "f0.txt";  // the Unix archiver's folder separator
  m.data = "level 0 in a folder";
  arc += Level0(m);
  m.name = std::string("note.txt\0an Amiga comment", 25);
  m.data = "behind the NUL a comment";
  arc += Level0(m);
  m.name = "d1\\f1.txt";  // an MS-DOS-era level-1 folder
  m.data = "level 1 in a folder";
  arc += Level1(m);
  m.name = "..\\..\\up.txt";
  m.data = "must stay inside";
  arc += Level1(m);
  m.name = "k.txt";
  m.data = "OS-9/68k header";
  arc += Level2TwoShort(m);
  Member lz5;
  lz5.method = "-lz5-";
  lz5.name = "lz5.txt";
  lz5.data = "AB";
  lz5.packed = "\x03" "AB";
  Member lzs = lz5;
  lzs.method = "-lzs-";
  lzs.name = "lzs.txt";
  lzs.data = "QQQQ";
  lzs.packed = "\xA8\xBF\x78\x80";
  Member lz4 = lz5;
  lz4.method = "-lz4-";
  lz4.name = "lz4.txt";
  lz4.data = "stored";
  arc += Level0(lz5) + Level0(lzs) + Level0(lz4);

  const Outcome t = Extract(dll, dir, arc, L"t");
  EXPECT_TRUE(Has(t, L"lz5.txt") && Has(t, L"lzs.txt")) << ovtest::Utf8(t.log);
  const Outcome r = Extract(dll, dir, arc);
  const std::string log = ovtest::Utf8(r.log);
  EXPECT_EQ(dir.read(L"out\\d0\\f0.txt"), "level 0 in a folder") << log;
  EXPECT_EQ(dir.read(L"out\\note.txt"), "behind the NUL a comment") << log;
  EXPECT_EQ(dir.read(L"out\\d1\\f1.txt"), "level 1 in a folder") << log;
  EXPECT_EQ(dir.read(L"out\\k.txt"), "OS-9/68k header") << log;
  EXPECT_EQ(dir.read(L"out\\lz5.txt"), "AB") << log;
  EXPECT_EQ(dir.read(L"out\\lzs.txt"), "QQQQ") << log;
  EXPECT_EQ(dir.read(L"out\\lz4.txt"), "stored") << log;
  // The folders of a stored name are checked like any stored path.
  EXPECT_FALSE(dir.exists(L"up.txt"));
  EXPECT_FALSE(dir.exists(L"..\\up.txt"));
  EXPECT_FALSE(dir.exists(L"out\\up.txt"));
  EXPECT_TRUE(Has(r, L"invalid path.")) << log;
}

// An OS/2 archiver keeps a folder's extended attributes as a member named
// like the folder: the file it makes blocks the folder of the next member.
TEST(ForeignArchives, FolderBlockedByAFileSkipsOnlyThatMember) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  TempDir dir;
  Member ea;
  ea.os = '2';
  ea.name = "folder";
  ea.data = "extended attributes";
  Member inner = ea;
  inner.name = "folder\\inner.txt";
  inner.data = "inner";
  Member after = ea;
  after.name = "after.txt";
  after.data = "after";
  const Outcome r = Extract(dll, dir, Level1(ea) + Level1(inner) + Level1(after));
  const std::string log = ovtest::Utf8(r.log);
  EXPECT_EQ(dir.read(L"out\\folder"), "extended attributes") << log;
  EXPECT_EQ(dir.read(L"out\\after.txt"), "after") << log;
  EXPECT_TRUE(Has(r, L"inner.txt") && Has(r, L"can't make directory.")) << log;
  EXPECT_TRUE(Has(r, L"Found     1 error(s)!")) << log;

  // A destination that is a file still ends the command.
  TempDir other;
  other.write(L"a.lzh", Level1(after) + std::string(1, '\0'));
  other.write(L"out", "a file");
  EXPECT_EQ(dll.RunW(L"x -gm1 " + other.file(L"a.lzh") + L" " + other.file(L"out\\deeper") + L"\\"), 0x8012);
}

TEST(ForeignArchives, LinksAreLoggedAndCountedNotMade) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  TempDir dir;
  Member target;
  target.name = "target.txt";
  target.data = "the file linked to";
  Member link1;
  link1.method = "-lhd-";
  link1.os = 'U';
  link1.name = "ln1|target.txt";
  link1.ext.push_back({0x50, std::string("\xFF\xA1", 2)});  // mode 0120777
  Member link0;
  link0.method = "-lhd-";
  link0.name = "ln0|target.txt";
  link0.extension = UnixExtension(0120777);
  const Outcome r = Extract(dll, dir, Level0(target) + Level1(link1) + Level0(link0));
  const std::string log = ovtest::Utf8(r.log);
  EXPECT_EQ(dir.read(L"out\\target.txt"), "the file linked to") << log;
  EXPECT_TRUE(Has(r, L"Skipped  ln1|target.txt") && Has(r, L"Skipped  ln0|target.txt")) << log;
  EXPECT_TRUE(Has(r, L"Found     2 error(s)!")) << log;
  const std::vector<std::wstring> names = ovtest::DirectoryNames(dir.file(L"out"));
  EXPECT_EQ(names, std::vector<std::wstring>{L"target.txt"});
}

}  // namespace
