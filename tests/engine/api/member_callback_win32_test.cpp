// Memory extraction and the member callback, through the exports only: the
// four record layouts at their byte offsets, the event codes, vetoes and
// names the client changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/query_archive.h"
#include "engine/api/query_client.h"
#include "support/engine_dll.h"

namespace ovtest {
namespace {

// Builds the value byte by byte, low byte first, so an unaligned record offset such as 30 or 38
// can be read. The top byte is widened to unsigned before the shift, because as an int a value of
// 0x80 or more would reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One call of the callback as the client saw it.
struct Seen {
  std::vector<uint8_t> record;  // the record's bytes at the call
};

// What the next callback run should do and what it saw. The callback gets nothing but the record,
// so tests and callback meet in one global object. Assigning a fresh Script drops old calls and
// orders but leaves the callback registered.
struct Script {
  std::vector<Seen> calls;
  std::wstring vetoMember;   // return FALSE for this member path (wide layouts) ...
  std::string vetoMemberA;   // ... or this one (narrow layouts)
  std::wstring renameTo;     // a new file name for the first member
  std::string renameToA;
  std::wstring memberTo;     // a new member name for every member (wide layouts) ...
  std::string memberToA;     // ... or narrow
};
Script g_script;

// Field offsets of one layout.
struct Layout {
  DWORD size;
  bool wide;
  bool wideSizes;
  size_t attributes, crc, os, ratio, ftCreate, ftAccess, ftWrite, member, file;
};
// Each name field takes 516 characters: narrow 54 + 516 = 570 and 570 + 516 = 1086, wide 54 + 1032
// = 1086 and 1086 + 1032 = 2118. Layouts with 64-bit sizes widen two fields by four bytes each, so
// every later offset and the record size grow by 8.
constexpr Layout kLayouts[] = {
    {1086, false, false, 16, 20, 24, 28, 30, 38, 46, 54, 570},
    {1094, false, true, 24, 28, 32, 36, 38, 46, 54, 62, 578},
    {2118, true, false, 16, 20, 24, 28, 30, 38, 46, 54, 1086},
    {2126, true, true, 24, 28, 32, 36, 38, 46, 54, 62, 1094},
};

// Stops at the zero or after 516 units, so a name that fills its field is not read into the next
// one.
std::wstring WideField(const uint8_t* p) {
  std::wstring s;
  for (size_t i = 0; i < 516 && U16(p + 2 * i); ++i) s += static_cast<wchar_t>(U16(p + 2 * i));
  return s;
}
std::string NarrowField(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 516)); }

// Tells the layout from the size in the record's first four bytes. The order matters: copy the
// record, change the member name, test the veto against the name as it now stands, then change the
// file name. A vetoed member therefore never gets a new file name.
BOOL CALLBACK Recorder(void* record) {
  auto* r = static_cast<uint8_t*>(record);
  const DWORD size = U32(r);
  // Copied before any edit, so the tests compare what the engine sent and not what the callback
  // wrote.
  g_script.calls.push_back({std::vector<uint8_t>(r, r + size)});
  const bool wide = size >= 2118;
  const size_t memberAt = size == 1086 || size == 2118 ? 54 : 62;
  const size_t fileAt = size == 1086 ? 570 : size == 1094 ? 578 : size == 2118 ? 1086 : 1094;
  if (!g_script.memberTo.empty() && wide) {
    // Clearing the whole field removes the tail of a longer old name and supplies the terminator,
    // since the copy below leaves it out.
    std::memset(r + memberAt, 0, 1032);
    std::memcpy(r + memberAt, g_script.memberTo.c_str(), g_script.memberTo.size() * 2);
  }
  if (!g_script.memberToA.empty() && !wide) {
    std::memset(r + memberAt, 0, 516);
    std::memcpy(r + memberAt, g_script.memberToA.c_str(), g_script.memberToA.size());
  }
  if (wide) {
    if (WideField(r + memberAt) == g_script.vetoMember) return FALSE;
    // The current call is already in the list, so a size of 1 means the first member.
    if (!g_script.renameTo.empty() && g_script.calls.size() == 1) {
      std::memset(r + fileAt, 0, 1032);
      std::memcpy(r + fileAt, g_script.renameTo.c_str(), g_script.renameTo.size() * 2);
    }
  } else {
    if (NarrowField(r + memberAt) == g_script.vetoMemberA) return FALSE;
    if (!g_script.renameToA.empty() && g_script.calls.size() == 1) {
      std::memset(r + fileAt, 0, 516);
      std::memcpy(r + fileAt, g_script.renameToA.c_str(), g_script.renameToA.size());
    }
  }
  return TRUE;
}

// A callback declared without the system's calling convention.
int CdeclCounter(void*) {
  g_script.calls.push_back({});
  return 1;
}

// Gives each test a two-member archive, an output folder and a bound engine. The api member is
// built from dll, so dll has to be declared before it.
class QueryCallback : public ::testing::Test {
 protected:
  // Also called in the middle of a test to restore the archive and clear the script. On that
  // second call the output folder exists already, and the ignored result of CreateDirectoryW lets
  // this pass.
  void SetUp() override {
    ASSERT_TRUE(dll.loaded());
    ASSERT_EQ(api.missing, 0);
    g_script = Script{};
    std::vector<TestMember> m(2);
    m[0].path = u"docs/a.txt", m[0].data = "alpha text", m[0].attributes = 0x21, m[0].osId = 'W';
    m[1].path = u"b.txt", m[1].data = "bravo";
    dir.write(L"cb.lzh", ArchiveBytes(m));
    archive = dir.file(L"cb.lzh");
    out = dir.file(L"out") + L"\\";
    CreateDirectoryW(dir.file(L"out").c_str(), nullptr);
  }
  // Runs even when an ASSERT ends the test early, so no callback stays registered for the next
  // test.
  void TearDown() override { api.ClearEnumMembersProc(); }

  EngineDll dll;
  QueryApi api{dll};
  TempDir dir;
  std::wstring archive, out;
};

TEST_F(QueryCallback, ExtractMemFillsTheBuffer) {
  BYTE buf[64];
  // The fill value shows whether the engine writes past the ten data bytes, for example a
  // terminating zero at buf[10].
  std::memset(buf, 0xCC, sizeof buf);
  DWORD time = 0, written = 0;
  WORD attributes = 0;
  ASSERT_EQ(api.ExtractMemW(nullptr, (L"-gm1 \"" + archive + L"\" docs/a.txt").c_str(), buf, sizeof buf, &time,
                            &attributes, &written),
            0);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 10), "alpha text");
  EXPECT_EQ(buf[10], 0xCC);  // nothing but the data
  // Seconds since 1970, the same instant as kTestFileTime without its 11644473600 second offset to
  // 1601.
  EXPECT_EQ(time, 1614834368u);
  EXPECT_EQ(attributes, 0x21);

  // A buffer smaller than the member keeps what fits.
  BYTE small[4];
  ASSERT_EQ(api.ExtractMem(nullptr, ("-gm1 " + Narrow(archive) + " b.txt").c_str(), small, sizeof small, nullptr,
                           nullptr, &written),
            0);
  // The member has five bytes and the buffer four: the call still returns 0 and reports the bytes
  // stored, not the member's size.
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 4), "brav");
  EXPECT_FALSE(api.GetRunning());
}

TEST_F(QueryCallback, FourLayoutsAtTheirOffsets) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.size);
    g_script = Script{};
    // The record size given here is what selects the layout.
    ASSERT_TRUE(api.SetEnumMembersProc64(reinterpret_cast<void*>(Recorder), l.size));
    ASSERT_EQ(dll.RunW(L"E -gm1 \"" + archive + L"\" \"" + out + L"\" docs/a.txt"), 0);
    ASSERT_EQ(g_script.calls.size(), 1u);
    const uint8_t* r = g_script.calls[0].record.data();
    EXPECT_EQ(U32(r + 0), l.size);
    EXPECT_EQ(U32(r + 4), 5u);  // extraction
    // With 64-bit sizes the two fields lie at 8 and 16, otherwise at 8 and 12. The member is
    // stored, so both hold 10 and the ratio below is 10 * 1000 / 10 = 1000.
    EXPECT_EQ(l.wideSizes ? U64(r + 8) : U32(r + 8), 10u);
    EXPECT_EQ(l.wideSizes ? U64(r + 16) : U32(r + 12), 10u);
    EXPECT_EQ(U32(r + l.attributes), 0x21u);
    EXPECT_EQ(U32(r + l.crc), ov::crc16_update(0, reinterpret_cast<const uint8_t*>("alpha text"), 10));
    EXPECT_EQ(U32(r + l.os), 18u);
    EXPECT_EQ(U16(r + l.ratio), 1000);
    EXPECT_EQ(U64(r + l.ftWrite), kTestFileTime);
    EXPECT_EQ(U64(r + l.ftCreate), kTestFileTime);
    EXPECT_EQ(U64(r + l.ftAccess), kTestFileTime);
    if (l.wide) {
      EXPECT_EQ(WideField(r + l.member), L"docs/a.txt");
      // Command E drops the docs/ folder, so the target lies directly in the output folder. Letter
      // case is ignored in the comparison.
      EXPECT_EQ(lstrcmpiW(WideField(r + l.file).c_str(), (out + L"a.txt").c_str()), 0) << Utf8(WideField(r + l.file));
    } else {
      EXPECT_EQ(NarrowField(r + l.member), "docs/a.txt");
      EXPECT_EQ(lstrcmpiA(NarrowField(r + l.file).c_str(), Narrow(out + L"a.txt").c_str()), 0)
          << NarrowField(r + l.file);
    }
  }
}

TEST_F(QueryCallback, VetoAndRename) {
  g_script.vetoMember = L"b.txt";
  g_script.renameTo = out + L"renamed.txt";
  ASSERT_TRUE(api.SetEnumMembersProcW(reinterpret_cast<void*>(Recorder)));
  ASSERT_EQ(dll.RunW(L"E -gm1 \"" + archive + L"\" \"" + out + L"\""), 0);
  // A vetoed member is still reported, so both members count, while the command itself returns 0.
  EXPECT_EQ(g_script.calls.size(), 2u);
  EXPECT_EQ(dir.read(L"out\\renamed.txt"), "alpha text");
  EXPECT_FALSE(dir.exists(L"out\\a.txt"));
  EXPECT_FALSE(dir.exists(L"out\\b.txt"));

  // The narrow layout reads its names back through the ANSI code page.
  g_script = Script{};
  g_script.vetoMemberA = "docs/a.txt";
  ASSERT_TRUE(api.SetEnumMembersProc(reinterpret_cast<void*>(Recorder)));
  ASSERT_EQ(dll.RunW(L"E -gm1 \"" + archive + L"\" \"" + out + L"\""), 0);
  // The first run vetoed b.txt, so its presence now can only come from this second run.
  EXPECT_EQ(dir.read(L"out\\b.txt"), "bravo");
  EXPECT_FALSE(dir.exists(L"out\\a.txt"));
}

// Command N takes the new name the client writes into the member name.
TEST_F(QueryCallback, RenameThroughTheMemberName) {
  struct Case {
    bool wide;
    const wchar_t* newName;
  } cases[] = {{true, L"docs/wide.txt"}, {false, L"docs/narrow.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wide);
    SetUp();  // the archive as it was
    if (c.wide) {
      g_script.memberTo = c.newName;
      ASSERT_TRUE(api.SetEnumMembersProcW(reinterpret_cast<void*>(Recorder)));
    } else {
      g_script.memberToA = Narrow(c.newName);
      ASSERT_TRUE(api.SetEnumMembersProc(reinterpret_cast<void*>(Recorder)));
    }
    std::wstring log;
    ASSERT_EQ(dll.RunW(L"N -gm1 \"" + archive + L"\" b.txt", &log), 0) << Utf8(log);
    EXPECT_NE(log.find(L"Renamed  b.txt"), std::wstring::npos) << Utf8(log);
    // Recorder would go on changing member names during the extraction, so it is removed before
    // the result is checked.
    api.ClearEnumMembersProc();
    ASSERT_EQ(dll.RunW(L"X -gm1 \"" + archive + L"\" \"" + out + L"\""), 0);
    // Index 4 is the slash after "docs", which turns docs/wide.txt into docs\wide.txt for the file
    // system. Command X keeps the folder that E drops.
    EXPECT_EQ(dir.read(L"out\\" + std::wstring(c.newName).replace(4, 1, L"\\")), "bravo");
  }
}

TEST_F(QueryCallback, EventCodesPerCommand) {
  ASSERT_TRUE(api.SetEnumMembersProc64(reinterpret_cast<void*>(Recorder), 2126));
  struct Case {
    std::wstring line;
    DWORD event;
  } cases[] = {
      {L"T -gm1 \"" + archive + L"\" b.txt", 7},
      {L"P -gm1 \"" + archive + L"\" b.txt", 6},
      {L"X -gm1 \"" + archive + L"\" \"" + out + L"\" b.txt", 5},
  };
  for (const Case& c : cases) {
    g_script = Script{};
    EXPECT_EQ(dll.RunW(c.line), 0) << Utf8(c.line);
    ASSERT_EQ(g_script.calls.size(), 1u) << Utf8(c.line);
    EXPECT_EQ(U32(g_script.calls[0].record.data() + 4), c.event) << Utf8(c.line);
  }
  // Memory extraction is command I: the test event; a veto leaves the buffer empty.
  g_script = Script{};
  g_script.vetoMember = L"b.txt";
  BYTE buf[16];
  // Starts at a value no result here can have, so the 0 below proves that the engine stored it.
  DWORD written = 99;
  EXPECT_EQ(api.ExtractMemW(nullptr, (L"-gm1 \"" + archive + L"\" b.txt").c_str(), buf, sizeof buf, nullptr, nullptr,
                            &written),
            0);
  ASSERT_EQ(g_script.calls.size(), 1u);
  EXPECT_EQ(U32(g_script.calls[0].record.data() + 4), 7u);
  EXPECT_EQ(written, 0u);

  // Cleared: nothing is called any more.
  EXPECT_TRUE(api.ClearEnumMembersProc64());
  g_script = Script{};
  EXPECT_EQ(dll.RunW(L"T -gm1 \"" + archive + L"\""), 0);
  EXPECT_TRUE(g_script.calls.empty());
}

// On 32-bit Windows a stdcall function removes its own argument from the stack and a cdecl
// function leaves that to the caller. The engine has to get through both calls, one for each
// member, whichever kind it was given.
TEST_F(QueryCallback, CallbackOfAnyCallingConvention) {
  ASSERT_TRUE(api.SetEnumMembersProc(reinterpret_cast<void*>(CdeclCounter)));
  EXPECT_EQ(dll.RunW(L"T -gm1 \"" + archive + L"\""), 0);
  EXPECT_EQ(g_script.calls.size(), 2u);
}

}  // namespace
}  // namespace ovtest
