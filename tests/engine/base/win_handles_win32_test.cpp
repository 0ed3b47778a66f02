// The scoped owners of both deliverables: what they close, and that the two
// empty values of handles are never closed.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/base/win_handles_win32.h"
#include "frontend/base/win_handles.h"

namespace ovtest {
namespace {

bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

template <typename Handles>
class ScopedHandles : public ::testing::Test {};

struct EngineHandles {
  using Handle = ov::UniqueHandle;
  using Find = ov::UniqueFindHandle;
};
struct ProgramHandles {
  using Handle = orvel::UniqueHandle;
  using Find = orvel::UniqueFindHandle;
};
using Both = ::testing::Types<EngineHandles, ProgramHandles>;
TYPED_TEST_SUITE(ScopedHandles, Both);

TYPED_TEST(ScopedHandles, CloseWhatTheyOwnOnceAndNeverTheEmptyValues) {
  using Handle = typename TypeParam::Handle;
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(raw);
  {
    Handle h(raw);
    EXPECT_TRUE(static_cast<bool>(h));
    Handle moved(std::move(h));
    EXPECT_FALSE(static_cast<bool>(h));
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  // Both failure values of the system's handle functions count as empty.
  for (HANDLE empty : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SCOPED_TRACE(empty == nullptr ? "null" : "INVALID_HANDLE_VALUE");
    Handle h(empty);
    EXPECT_FALSE(static_cast<bool>(h));
  }

  // release gives the handle up unclosed; put closes the one held before.
  HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE replaced = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    Handle h(kept);
    EXPECT_EQ(h.release(), kept);
    Handle p(replaced);
    *p.put() = nullptr;
    EXPECT_FALSE(IsOpen(replaced));
  }
  EXPECT_TRUE(IsOpen(kept));
  CloseHandle(kept);
}

TYPED_TEST(ScopedHandles, FindHandlesStartAsTheFailedSearch) {
  using Find = typename TypeParam::Find;
  Find none;
  EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(static_cast<bool>(none));
  wchar_t dir[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(dir, MAX_PATH), 0u);
  WIN32_FIND_DATAW found;
  Find search(FindFirstFileW((std::wstring(dir) + L"\\*").c_str(), &found));
  EXPECT_TRUE(static_cast<bool>(search));
  EXPECT_TRUE(FindNextFileW(search, &found));
  search.reset();
  EXPECT_EQ(search.get(), INVALID_HANDLE_VALUE);
}

}  // namespace
}  // namespace ovtest
