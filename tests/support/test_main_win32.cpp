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

[[noreturn]] void EndNow(int code);

DWORD WINAPI Watchdog(LPVOID) {
  Sleep(g_watchdogSeconds * 1000);
  std::fprintf(stderr, "watchdog: test still running after %lu s; windows of this process:\n",
               static_cast<unsigned long>(g_watchdogSeconds));
  EnumWindows(PrintWindow, 0);
  EndNow(86);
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

// The desktop of the main thread, for every later thread: Wine puts a new
// thread on the default desktop, not on the one the process was started on.
HDESK g_desktop = nullptr;

void NTAPI JoinDesktop(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH && g_desktop) SetThreadDesktop(g_desktop);
}

// Ends the program that Wine started to own this process's desktop: it
// inherited the test's output, which stays open (and the test unfinished
// for CTest) as long as it runs.
void EndDesktopOwner() {
  if (!g_desktop) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(GetDesktopWindow(), &pid);
  if (!pid || pid == GetCurrentProcessId()) return;
  if (HANDLE owner = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
    TerminateProcess(owner, 0);
    CloseHandle(owner);
  }
}

// Ends the process at once, its output written and its desktop's owner
// ended, so that nothing left at exit keeps the test (and CTest) waiting.
[[noreturn]] void EndNow(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  EndDesktopOwner();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

// Runs this program again on a desktop of its own and returns its exit code
// (-1 when that cannot be done): test processes running side by side then
// share no active window, focus or window list, and the programs a test
// starts land on the same desktop.
int RunOnOwnDesktop() {
  wchar_t name[64];
  std::swprintf(name, 64, L"ovtest-%lu", static_cast<unsigned long>(GetCurrentProcessId()));
  HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!desktop) return -1;
  SetEnvironmentVariableW(L"OV_TEST_DESKTOP", name);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.lpDesktop = name;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring line = GetCommandLineW();
  DWORD code = static_cast<DWORD>(-1);
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    // The child's watchdog ends a test that hangs; this ends a child whose end hangs.
    if (WaitForSingleObject(pi.hProcess, (g_watchdogSeconds + 20) * 1000) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "test process did not end; ended by force\n");
      TerminateProcess(pi.hProcess, 87);
      WaitForSingleObject(pi.hProcess, 5000);
    }
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseDesktop(desktop);
  return static_cast<int>(code);
}

bool Listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

extern "C" {
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK ov_join_desktop = JoinDesktop;
}

int main(int argc, char** argv) {
  if (std::getenv("OV_TEST_DESKTOP")) g_desktop = GetThreadDesktop(GetCurrentThreadId());
  if (!std::getenv("OV_TEST_DESKTOP") && !Listing(argc, argv) &&
      !(argc >= 2 && std::string(argv[1]).rfind("--engine-", 0) == 0)) {
    if (const char* s = std::getenv("OV_TEST_WATCHDOG")) g_watchdogSeconds = static_cast<DWORD>(std::atoi(s));
    const int rc = RunOnOwnDesktop();
    if (rc != -1) EndNow(rc);
  }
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
  EndNow(rc);
}
