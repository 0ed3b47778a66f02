// Pointers and handles from a client are untrusted: null, too small and
// unwritable ones get 0x804C (or the documented result), never a crash.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/query_archive.h"
#include "engine/api/query_client.h"
#include "support/engine_dll.h"

namespace ovtest {
namespace {

// A read-only page, and a writable page whose last bytes run into a page
// that may not be touched.
class GuardedPages {
 public:
  // One allocation keeps the three pages adjacent: read-only, writable, no access. VirtualProtect
  // works on whole pages, so kPage must match the system's page size or the protections would
  // overlap.
  GuardedPages() {
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 3 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base_, kPage, PAGE_READONLY, &old);
    VirtualProtect(base_ + 2 * kPage, kPage, PAGE_NOACCESS, &old);
  }
  // MEM_RELEASE needs the address VirtualAlloc returned and a size of 0.
  ~GuardedPages() { VirtualFree(base_, 0, MEM_RELEASE); }
  void* read_only() const { return base_; }
  // `bytes` writable bytes right before the page that may not be touched.
  void* before_guard(size_t bytes) const { return base_ + 2 * kPage - bytes; }
  void* no_access() const { return base_ + 2 * kPage; }

 private:
  static constexpr size_t kPage = 4096;
  uint8_t* base_ = nullptr;
};

class QueryPointers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll.loaded());
    ASSERT_EQ(api.missing, 0);
    std::vector<TestMember> m(2);
    // The members differ in length, 3 and 2 bytes, so a size tells which one is current.
    m[0].path = u"docs/a.txt", m[0].data = "aaa";
    m[1].path = u"b.txt", m[1].data = "bb";
    dir.write(L"a.lzh", ArchiveBytes(m));
    archive = dir.file(L"a.lzh");
  }
  void TearDown() override {
    if (h) api.CloseArchive(h);
  }
  // An empty wildcard with a null record still moves to the first member, docs/a.txt, so the
  // getters have something to answer for.
  void OpenWithMember() {
    h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(api.FindFirstW(h, L"", nullptr), 0);
  }
  // Returns the engine's error code and checks on the way that 0x804C comes with system code 87,
  // ERROR_INVALID_PARAMETER.
  int Last() {
    DWORD sys = 0;
    int e = api.Last(&sys);
    EXPECT_TRUE(e != 0x804C || sys == 87) << sys;
    return e;
  }

  EngineDll dll;
  QueryApi api{dll};
  TempDir dir;
  std::wstring archive;
  HARC h = nullptr;
  GuardedPages pages;
};

TEST_F(QueryPointers, MemberRecords) {
  h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  auto* ro = static_cast<ClientInfo*>(pages.read_only());
  EXPECT_EQ(api.FindFirst(h, "", ro), 0x804C);
  EXPECT_EQ(Last(), 0x804C);
  // 557 writable bytes are one too few for the narrow record, 1089 for the wide one.
  EXPECT_EQ(api.FindFirst(h, "", static_cast<ClientInfo*>(pages.before_guard(557))), 0x804C);
  EXPECT_EQ(api.FindFirstW(h, L"", static_cast<ClientInfoW*>(pages.before_guard(1089))), 0x804C);
  // With exactly 558 bytes the call succeeds, so the check asks for the record's size and no more.
  // It also makes docs/a.txt the current member.
  EXPECT_EQ(api.FindFirst(h, "", static_cast<ClientInfo*>(pages.before_guard(558))), 0);
  // This failure must not use up a member: the archive has only two, and the next call still has
  // to find b.txt. It also shows that a narrow FindFirst can be followed by a wide FindNext.
  EXPECT_EQ(api.FindNextW(h, static_cast<ClientInfoW*>(pages.before_guard(1089))), 0x804C);
  EXPECT_EQ(api.FindNextW(h, static_cast<ClientInfoW*>(pages.before_guard(1090))), 0);
  // An unreadable wildcard list.
  EXPECT_EQ(api.FindFirstW(h, static_cast<LPCWSTR>(pages.no_access()), nullptr), 0x804C);
  // Address 16 lies in the lowest part of the address space, which Windows keeps unmapped. The
  // null record is allowed, so the error comes from the wildcard pointer.
  EXPECT_EQ(api.FindFirst(h, reinterpret_cast<LPCSTR>(16), nullptr), 0x804C);
}

TEST_F(QueryPointers, StringAndValueBuffers) {
  OpenWithMember();
  char* ro = static_cast<char*>(pages.read_only());
  // The calls run while the table is being filled, in order, and the loop below only compares the
  // stored results. In the "too small for its size" row, 8 wide characters need 16 bytes but only
  // 8 are writable.
  struct Case {
    const char* what;
    int rc;
  } cases[] = {
      {"null", api.GetFileName(h, nullptr, 100)},
      {"size 0", api.GetFileName(h, static_cast<char*>(pages.before_guard(8)), 0)},
      {"negative size", api.GetFileName(h, static_cast<char*>(pages.before_guard(8)), -5)},
      {"read-only", api.GetFileName(h, ro, 100)},
      {"too small for its size", api.GetMethodW(h, static_cast<LPWSTR>(pages.before_guard(8)), 8)},
      {"arc name read-only", api.GetArcFileNameW(h, reinterpret_cast<LPWSTR>(ro), 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, 0x804C) << c.what;

  // A buffer that is writable for its size gets as much as fits, terminated.
  char* small = static_cast<char*>(pages.before_guard(6));
  // Six bytes hold "docs/" and its terminator. Cutting docs/a.txt short still counts as success.
  EXPECT_EQ(api.GetFileName(h, small, 6), 0);
  EXPECT_STREQ(small, "docs/");
  // "-lh0-" and its terminator need exactly six wide characters, so nothing is cut here.
  wchar_t* wsmall = static_cast<wchar_t*>(pages.before_guard(6 * sizeof(wchar_t)));
  EXPECT_EQ(api.GetMethodW(h, wsmall, 6), 0);
  EXPECT_STREQ(wsmall, L"-lh0-");

  auto* ro64 = static_cast<ULONGLONG*>(pages.read_only());
  // These exports return only TRUE or FALSE, so the reason has to be read through Last.
  EXPECT_FALSE(api.GetOriginalSizeEx(h, nullptr));
  EXPECT_EQ(Last(), 0x804C);
  EXPECT_FALSE(api.GetCompressedSizeEx(h, ro64));
  // Four writable bytes are half of the 8 that a ULONGLONG needs.
  EXPECT_FALSE(api.GetArcFileSizeEx(h, static_cast<ULONGLONG*>(pages.before_guard(4))));
  EXPECT_FALSE(api.GetWriteTimeEx(h, static_cast<FILETIME*>(pages.no_access())));
  EXPECT_FALSE(api.GetArcWriteTimeEx(h, nullptr));
  EXPECT_EQ(Last(), 0x804C);
  // A system code pointer that cannot be written gives -1, while null is allowed and returns the
  // engine code alone.
  EXPECT_EQ(api.GetLastError(static_cast<DWORD*>(pages.read_only())), -1);
  EXPECT_EQ(api.GetLastError(nullptr), 0x804C);
}

TEST_F(QueryPointers, ForeignHandles) {
  OpenWithMember();
  // Values that are no handle of this engine, including a real memory block
  // of the right size made by someone else.
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
  // Null, two made-up addresses, an inaccessible page and a live global block cover different ways
  // for a handle check to go wrong.
  HARC foreign[] = {nullptr, reinterpret_cast<HARC>(1), reinterpret_cast<HARC>(0xFFFFFFF0), pages.no_access(),
                    other};
  for (HARC f : foreign) {
    // Each export reports a bad handle in its own return type: 0x8021 from those returning a code,
    // all bits set from the size and date getters.
    EXPECT_EQ(api.GetFileNameW(f, nullptr, 0), 0x8021);
    EXPECT_EQ(api.GetOriginalSize(f), 0xFFFFFFFFu);
    EXPECT_EQ(api.GetDate(f), 0xFFFF);
    EXPECT_EQ(api.FindNext(f, nullptr), 0x8021);
    EXPECT_EQ(api.CloseArchive(f), 0x8021);
  }
  // CloseArchive refused this block, so it still belongs to the test.
  GlobalFree(other);
  // The real handle must survive the refused calls: docs/a.txt is still current with its 3 bytes.
  EXPECT_EQ(api.GetOriginalSize(h), 3u);
}

TEST_F(QueryPointers, NamesOfTheNameTakingExports) {
  // One address is a committed page without access, the other is too low to be mapped at all.
  const void* bad[] = {pages.no_access(), reinterpret_cast<void*>(4)};
  for (const void* p : bad) {
    EXPECT_EQ(api.OpenArchive(nullptr, static_cast<LPCSTR>(p), kNoMessageBoxes), nullptr);
    EXPECT_EQ(Last(), 0x804C);
    EXPECT_EQ(api.CheckArchiveW(static_cast<LPCWSTR>(p), 0), FALSE);
    EXPECT_EQ(Last(), 0x804C);
    // GetFileCount returns a number, so it signals the bad name with -1 instead of the code.
    EXPECT_EQ(api.GetFileCount(static_cast<LPCSTR>(p)), -1);
    BYTE buf[8];
    EXPECT_EQ(api.ExtractMem(nullptr, static_cast<LPCSTR>(p), buf, sizeof buf, nullptr, nullptr, nullptr), 0x804C);
  }
  // A refused name must not leave the engine marked as running.
  EXPECT_FALSE(api.GetRunning());
}

TEST_F(QueryPointers, ExtractMemArguments) {
  // A valid command line, so that the 0x804C results below can only come from the buffer
  // arguments.
  const std::string line = Narrow(archive) + " b.txt";
  BYTE buf[16];
  // The 7 is a marker: it tells an out value that was set to 0 from one that was never written.
  DWORD time = 7, written = 7;
  WORD attributes = 7;
  EXPECT_EQ(api.ExtractMem(nullptr, "", buf, sizeof buf, &time, &attributes, &written), 0x802B);
  EXPECT_EQ(written, 0u);  // the out values are written after an error too
  // A null command line counts as an empty one and gives 0x802B, unlike an unreadable pointer,
  // which gives 0x804C.
  EXPECT_EQ(api.ExtractMem(nullptr, nullptr, buf, sizeof buf, nullptr, nullptr, nullptr), 0x802B);
  EXPECT_EQ(api.ExtractMem(nullptr, line.c_str(), buf, 0, nullptr, nullptr, nullptr), 0x804C);
  EXPECT_EQ(api.ExtractMem(nullptr, line.c_str(), nullptr, 16, nullptr, nullptr, nullptr), 0x804C);
  EXPECT_EQ(api.ExtractMem(nullptr, line.c_str(), static_cast<LPBYTE>(pages.read_only()), 16, nullptr, nullptr,
                           nullptr),
            0x804C);
  EXPECT_EQ(api.ExtractMemW(nullptr, L"", buf, sizeof buf, nullptr, nullptr, nullptr), 0x802B);
  // Unwritable out pointers are left alone.
  EXPECT_EQ(api.ExtractMem(nullptr, "", buf, sizeof buf, static_cast<DWORD*>(pages.read_only()),
                           static_cast<LPWORD>(pages.no_access()), static_cast<LPDWORD>(pages.read_only())),
            0x802B);
  EXPECT_FALSE(api.GetRunning());
}

TEST_F(QueryPointers, CallbackRegistration) {
  static char data[16];
  // Only these four record sizes are accepted. 1090 lies between two of them and is refused below,
  // so the check is for exact values and not for a range.
  const DWORD sizes[] = {1086, 1094, 2118, 2126};
  for (DWORD s : sizes) {
    // GetTickCount is used only as an address in executable memory. Its signature is not that of a
    // callback, so no command may run here while it is registered.
    EXPECT_TRUE(api.SetEnumMembersProc64(reinterpret_cast<void*>(&GetTickCount), s)) << s;
  }
  DWORD sys = 0;
  EXPECT_FALSE(api.SetEnumMembersProc64(reinterpret_cast<void*>(&GetTickCount), 1090));
  EXPECT_EQ(api.Last(&sys), 0x804C);
  EXPECT_EQ(sys, 87u);
  // Null is turned down with FALSE but sets no error, unlike a pointer that is not code.
  EXPECT_FALSE(api.SetEnumMembersProc(nullptr));
  EXPECT_EQ(api.Last(), 0);
  // Data is no code.
  EXPECT_FALSE(api.SetEnumMembersProcW(data));
  EXPECT_EQ(api.Last(&sys), 0x804C);
  EXPECT_EQ(sys, 87u);
  EXPECT_FALSE(api.SetEnumMembersProc(pages.no_access()));
  // Takes the registrations out again, so that GetTickCount is not left behind as a callback.
  EXPECT_TRUE(api.ClearEnumMembersProc());
  EXPECT_TRUE(api.ClearEnumMembersProc64());
}

}  // namespace
}  // namespace ovtest
