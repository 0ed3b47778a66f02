// Main of the Win32 test program: a throwaway HKEY_CURRENT_USER per process and
// a watchdog that fails a test whose windows nobody answers.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/engine_dll.h"

#ifdef OV_ENGINE_LINKED
#include "engine/command/settings_win32.h"
#endif

namespace {

DWORD g_watchdogSeconds = 90;

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  wchar_t caption[256] = L"", cls[128] = L"";
  GetWindowTextW(window, caption, 256);
  GetClassNameW(window, cls, 128);
  std::fwprintf(stderr, L"watchdog: open window class '%ls' caption '%ls'\n", cls, caption);
  return TRUE;
}

DWORD WINAPI Watchdog(LPVOID) {
  Sleep(g_watchdogSeconds * 1000);
  std::fprintf(stderr, "watchdog: test still running after %lu s; windows of this process:\n",
               static_cast<unsigned long>(g_watchdogSeconds));
  EnumWindows(PrintWindow, 0);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 86);
  return 0;
}

// Child modes, for tests that need the engine loaded by a program of another name.
int RunChildMode(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--engine-version") {
    ovtest::EngineDll dll;
    auto getVersion = dll.fn<WORD(WINAPI*)()>("OvLzhGetVersion");
    std::printf("%u\n", getVersion ? getVersion() : 0u);
    return 0;
  }
  const bool renaming = argc >= 3 && std::string(argv[1]) == "--engine-run-renaming";
  if (argc >= 3 && (std::string(argv[1]) == "--engine-run" || renaming)) {
    // Runs one command line and prints its log with CR and LF made visible;
    // the renaming form answers command N through PrefixingRenamer. With a
    // fault asked for (OV_FAULT), the test copy of the library runs it.
    ovtest::EngineDll dll(GetEnvironmentVariableW(L"OV_FAULT", nullptr, 0) ? ovtest::FaultHookEnginePath()
                                                                           : std::wstring(L"ovlzh32.dll"));
    if (renaming) {
      auto set = dll.fn<BOOL(WINAPI*)(void*)>("OvLzhSetEnumMembersProcW");
      if (!set || !set(reinterpret_cast<void*>(ovtest::PrefixingRenamer))) return 3;
    }
    std::string log;
    int rc = dll.RunA(argv[2], &log);
    std::string shown;
    for (char c : log) shown += c == '\r' ? std::string("<CR>") : c == '\n' ? std::string("<LF>") : std::string(1, c);
    std::printf("%d %s\n", rc, shown.c_str());
    return 0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]).rfind("--engine-", 0) == 0) {
    if (!ovtest::IsolateCurrentUserHive()) return 2;
    int rc = RunChildMode(argc, argv);
    std::fflush(stdout);
    return rc;
  }
  testing::InitGoogleTest(&argc, argv);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (const char* s = std::getenv("OV_TEST_WATCHDOG")) g_watchdogSeconds = static_cast<DWORD>(std::atoi(s));
  if (!ovtest::IsolateCurrentUserHive()) {
    std::fprintf(stderr, "cannot isolate HKEY_CURRENT_USER\n");
    return 2;
  }
#ifdef OV_ENGINE_LINKED
  // White-box tests see the engine's settings and system hooks as the DLL does.
  ov::load_engine_settings();
#endif
  HANDLE dog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  if (dog) CloseHandle(dog);
  int rc = RUN_ALL_TESTS();
  ovtest::DropIsolatedHive();
  std::fflush(stdout);
  return rc;
}
