// An allocation that fails anywhere inside an export ends the call with
// 0x801D and system error 8; no exception reaches the client and the engine
// takes the next call. The engine's sources are linked into this program,
// whose operator new fails once on request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "support/engine_dll.h"

#ifdef OV_ENGINE_LINKED
#include "engine/base/individual_info.h"

// The replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Allocations left before the one that fails; negative: none fails.
std::atomic<long> g_allocationsLeft{-1};
}  // namespace

void* operator new(size_t n) {
  long left = g_allocationsLeft.load();
  if (left == 0) {
    g_allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (left > 0) g_allocationsLeft = left - 1;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

extern "C" {
int WINAPI OvLzhW(HWND, LPCWSTR, LPWSTR, DWORD);
HANDLE WINAPI OvLzhOpenArchiveW(HWND, LPCWSTR, DWORD);
int WINAPI OvLzhFindFirstW(HANDLE, LPCWSTR, ov::INDIVIDUALINFOW*);
int WINAPI OvLzhCloseArchive(HANDLE);
int WINAPI OvLzhGetLastError(DWORD*);
}

namespace {

std::string StoredMember(const std::string& name, const std::string& data) {
  std::string h(1, static_cast<char>(22 + name.size()));
  h += '\0';
  h += "-lh0-";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h += static_cast<char>(v >> (8 * i));
  };
  put(static_cast<uint32_t>(data.size()), 4);
  put(static_cast<uint32_t>(data.size()), 4);
  put(0x5A6B3C21, 4);
  h += "\x20";
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  put(0, 2);  // the data CRC is not what the test is about
  unsigned sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(sum);
  return h + data;
}

TEST(ExportGuard, FailedAllocationsEndTheCallWithHeapOverflow) {
  ovtest::TempDir dir;
  dir.write(L"a.lzh", StoredMember("one.txt", "first") + StoredMember("two.txt", "second") + std::string(1, '\0'));
  const std::wstring arc = dir.file(L"a.lzh");
  const std::wstring lines[] = {L"-gm1 l " + arc, L"-gm1 x " + arc + L" " + dir.path() + L"\\out\\",
                                L"-gm1 a " + dir.file(L"new.lzh") + L" " + arc};
  int failures = 0;
  for (const std::wstring& line : lines) {
    for (long n = 0; n < 400; n += 3) {
      SCOPED_TRACE(ovtest::Utf8(line) + " allocation " + std::to_string(n));
      std::wstring log(8192, L'\0');
      g_allocationsLeft = n;
      int rc = 0;
      try {
        rc = OvLzhW(nullptr, line.c_str(), log.data(), static_cast<DWORD>(log.size()));
      } catch (...) {
        g_allocationsLeft = -1;
        ADD_FAILURE() << "an exception left the export";
        return;
      }
      const bool failed = g_allocationsLeft.load() == -1;
      g_allocationsLeft = -1;
      if (!failed) continue;  // the command needed fewer allocations
      if (rc == 0x801D) {
        ++failures;
        DWORD sys = 0;
        EXPECT_EQ(OvLzhGetLastError(&sys), 0x801D);
        EXPECT_EQ(sys, 8u) << ovtest::Utf8(log.c_str());
      }
      // The engine takes the next call.
      EXPECT_NE(OvLzhW(nullptr, L"-gm1", nullptr, 0), 0x801F);
    }
  }
  EXPECT_GT(failures, 0);
  // The handle functions too.
  for (long n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    g_allocationsLeft = n;
    HANDLE h = nullptr;
    int rc = 0;
    ov::INDIVIDUALINFOW info{};
    try {
      h = OvLzhOpenArchiveW(nullptr, arc.c_str(), 0x800000);
      if (h) rc = OvLzhFindFirstW(h, L"*", &info);
    } catch (...) {
      g_allocationsLeft = -1;
      ADD_FAILURE() << "an exception left the export";
      return;
    }
    g_allocationsLeft = -1;
    EXPECT_TRUE(rc == 0 || rc == -1 || rc == 0x801D) << rc;
    if (h) OvLzhCloseArchive(h);
  }
}

}  // namespace
#endif
