/*
 * Starts the program as a separate process, waits for its empty main window, posts a close to it
 * and requires the process to end by itself with code 0.
 */
#include <gtest/gtest.h>

#include "support/gui.h"

namespace {

TEST(OrvelStartup, ShowsNoFileWindowAndExitsCleanlyOnClose) {
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(ovtest::StartProgram(L"orvel.exe", &pi));
  HWND main = ovtest::WaitForWindow(pi.dwProcessId, L"Orvel - No File", 20000);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ovtest::WindowClass(main), L"OrvelWind");
  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  // Starts nonzero, so a failed query cannot look like a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
