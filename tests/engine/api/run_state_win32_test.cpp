// Run state: the mode exports, priority table, running query with CauseLoop,
// sub-version, the engine's cursor and the yield routine.
#include <gtest/gtest.h>

#include "engine/api/query_archive.h"
#include "engine/api/query_client.h"
#include "support/engine_dll.h"

#ifdef OV_ENGINE_LINKED
#include "engine/base/run_state.h"
#include "engine/base/yield.h"
#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#endif

namespace ovtest {
namespace {

// Holds raw pointers into the loaded module, so the EngineDll is declared before it and destroyed
// after it.
struct RunApi {
  WORD(WINAPI* GetSubVersion)();
  WORD(WINAPI* GetVersion)();
  BOOL(WINAPI* GetRunning)();
  BOOL(WINAPI* GetBackGroundMode)();
  BOOL(WINAPI* SetBackGroundMode)(BOOL);
  BOOL(WINAPI* GetCursorMode)();
  BOOL(WINAPI* SetCursorMode)(BOOL);
  WORD(WINAPI* GetCursorInterval)();
  BOOL(WINAPI* SetCursorInterval)(WORD);
  BOOL(WINAPI* SetPriority)(int);
  HANDLE(WINAPI* OpenArchiveW)(HWND, LPCWSTR, DWORD);
  int(WINAPI* CloseArchive)(HANDLE);

  // decltype takes the pointer type from the member, so a signature is written once and cannot
  // differ between declaration and lookup.
  explicit RunApi(const EngineDll& dll) {
    GetSubVersion = dll.fn<decltype(GetSubVersion)>("OvLzhGetSubVersion");
    GetVersion = dll.fn<decltype(GetVersion)>("OvLzhGetVersion");
    GetRunning = dll.fn<decltype(GetRunning)>("OvLzhGetRunning");
    GetBackGroundMode = dll.fn<decltype(GetBackGroundMode)>("OvLzhGetBackGroundMode");
    SetBackGroundMode = dll.fn<decltype(SetBackGroundMode)>("OvLzhSetBackGroundMode");
    GetCursorMode = dll.fn<decltype(GetCursorMode)>("OvLzhGetCursorMode");
    SetCursorMode = dll.fn<decltype(SetCursorMode)>("OvLzhSetCursorMode");
    GetCursorInterval = dll.fn<decltype(GetCursorInterval)>("OvLzhGetCursorInterval");
    SetCursorInterval = dll.fn<decltype(SetCursorInterval)>("OvLzhSetCursorInterval");
    SetPriority = dll.fn<decltype(SetPriority)>("OvLzhSetPriority");
    OpenArchiveW = dll.fn<decltype(OpenArchiveW)>("OvLzhOpenArchiveW");
    CloseArchive = dll.fn<decltype(CloseArchive)>("OvLzhCloseArchive");
  }
};

TEST(QueryRunState, ModesAndVersions) {
  EngineDll dll;
  RunApi api(dll);
  // Fatal, because a call through a null pointer below would crash the test program instead of
  // failing one test.
  ASSERT_TRUE(api.GetSubVersion && api.SetPriority && api.CloseArchive);
  EXPECT_EQ(api.GetSubVersion(), 102);
  EXPECT_EQ(api.GetVersion(), 267);
  // The defaults are read before the setters below replace them.
  EXPECT_EQ(api.GetBackGroundMode(), 0);
  EXPECT_EQ(api.GetCursorMode(), 1);
  EXPECT_EQ(api.GetCursorInterval(), 80);
  EXPECT_FALSE(api.GetRunning());
  // The mode is kept as given: 5 reads back as 5, not as 1.
  EXPECT_TRUE(api.SetBackGroundMode(5));
  EXPECT_EQ(api.GetBackGroundMode(), 5);
  EXPECT_TRUE(api.SetCursorMode(0));
  EXPECT_EQ(api.GetCursorMode(), 0);
  EXPECT_TRUE(api.SetCursorInterval(300));
  EXPECT_EQ(api.GetCursorInterval(), 300);

  // While a handle is open the Set exports change nothing; a priority may still be set.
  TempDir dir;
  TestMember m;
  m.path = u"a.txt", m.data = "a";
  dir.write(L"a.lzh", ArchiveBytes({m}));
  HANDLE h = api.OpenArchiveW(nullptr, dir.file(L"a.lzh").c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  // The refused values differ from the current ones (0 against 5, 1 against 0, 80 against 300), so
  // a set that slipped through would show in the reads below.
  EXPECT_FALSE(api.SetBackGroundMode(0));
  EXPECT_FALSE(api.SetCursorMode(1));
  EXPECT_FALSE(api.SetCursorInterval(80));
  EXPECT_TRUE(api.SetPriority(0));
  EXPECT_EQ(api.GetBackGroundMode(), 5);
  EXPECT_EQ(api.GetCursorMode(), 0);
  EXPECT_EQ(api.GetCursorInterval(), 300);
  EXPECT_EQ(api.CloseArchive(h), 0);
  // A priority far from the small numbers used elsewhere still reports success. With the handle
  // closed, the two Set calls that follow work again.
  EXPECT_TRUE(api.SetPriority(12345));
  EXPECT_TRUE(api.SetBackGroundMode(0));
  EXPECT_TRUE(api.SetCursorMode(1));
}

TEST(QueryRunState, EngineCursorResource) {
  EngineDll dll;
  // The cursor is looked up by name in the DLL's own module, so it must be linked in as a resource
  // there.
  EXPECT_NE(LoadCursorW(dll.module(), L"OvLzhCSR"), nullptr);
}

// The window's user data holds the address of the test's counter. It is touched for WM_APP alone,
// because messages sent during CreateWindowW arrive before that address is stored.
LRESULT CALLBACK CountingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return DefWindowProcW(w, msg, wp, lp);
}

// Messages are posted, not sent, so the count moves just when something on this thread pumps the
// queue. The test has no message loop of its own, which leaves the engine's exports to do it.
TEST(QueryRunState, CauseLoopHandlesPendingMessages) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OvQueryCauseLoop";
  RegisterClassW(&wc);
  // HWND_MESSAGE makes a message-only window: nothing appears on screen and broadcasts do not
  // reach it.
  HWND w = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  int count = 0;
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
  {
    EngineDll dll;
    RunApi api(dll);
    PostMessageW(w, WM_APP, 0, 0);
    EXPECT_FALSE(api.GetRunning());
    EXPECT_EQ(count, 0);  // CauseLoop off: the message waits
  }
  // The setting is changed between two EngineDll lifetimes, so the test does not depend on a
  // loaded engine noticing the change.
  SetEngineDword(L"OVLZH32", L"CauseLoop", 1);
  {
    EngineDll dll;
    RunApi api(dll);
    EXPECT_FALSE(api.GetRunning());
    // This is the message posted in the block above, still in the queue until now.
    EXPECT_EQ(count, 1);
    PostMessageW(w, WM_APP, 0, 0);
    // SetPriority handles pending messages too, not just GetRunning.
    EXPECT_TRUE(api.SetPriority(0));
    EXPECT_EQ(count, 2);
  }
  SetEngineDword(L"OVLZH32", L"CauseLoop", 0);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(w);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

#ifdef OV_ENGINE_LINKED

// Arguments outside the table, here 5 and -3, give kNoPriority with factor 8, the same factor as
// argument 0.
TEST(QueryRunState, PriorityTable) {
  struct Case {
    int argument, priority, factor;
  } cases[] = {{-15, -15, 24}, {-2, -2, 16}, {-1, -1, 14}, {0, 0, 8},      {1, 1, 4},
               {2, 2, 4},      {5, ov::kNoPriority, 8},    {-3, ov::kNoPriority, 8}};
  for (const Case& c : cases) {
    ov::PriorityChoice p = ov::priority_choice(c.argument);
    EXPECT_EQ(p.priority, c.priority) << c.argument;
    EXPECT_EQ(p.yieldFactor, c.factor) << c.argument;
  }
}

// The pauses listed equal factor / 8 in whole numbers: 24 gives 3, 14 gives 1, 4 gives 0. The
// exception is background 0 with factor 8 or 4, which gives -1, a result distinct from a pause of
// 0.
TEST(QueryRunState, YieldPause) {
  struct Case {
    int background, factor, pause;
  } cases[] = {{0, 8, -1}, {0, 4, -1}, {1, 8, 1}, {1, 4, 0}, {0, 24, 3}, {0, 16, 2}, {3, 14, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(ov::yield_pause_ms(c.background, c.factor), c.pause) << c.background << " " << c.factor;
}

TEST(QueryRunState, YieldEndsTheCommandOnCancel) {
  auto& cs = ov::call_state();
  // Keeps an error box from holding up the test until someone closes it.
  cs.opt.bMessageBox = false;
  ov::run_state().cancel = true;
  // Starts at 0, so the check below also fails if engine_yield returns without throwing.
  uint32_t code = 0;
  try {
    ov::engine_yield();
  } catch (const ov::EngineExit& exit) {
    code = exit.code;
    ov::end_fatal_error(exit);
  }
  EXPECT_EQ(code, ov::ERR_USER_CANCEL);
  // The flag must be down again by now, or the next engine_yield would end in another exception,
  // outside the try block.
  EXPECT_FALSE(ov::run_state().cancel);
  // Without cancel it only handles the pending messages.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  ov::engine_yield();
  // A null window also covers thread messages such as the WM_NULL posted above, so an empty queue
  // means the yield took it out.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

#endif

}  // namespace
}  // namespace ovtest
