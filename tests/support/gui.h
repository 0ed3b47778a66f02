// Helpers for tests that drive real windows.
#pragma once
#include <windows.h>

#include <string>

namespace ovtest {

// Waits up to timeoutMs for a visible top-level window of process pid whose
// caption equals caption (any caption when empty). Returns null on time-out.
HWND WaitForWindow(DWORD pid, const std::wstring& caption, DWORD timeoutMs);
std::wstring WindowText(HWND window);
std::wstring WindowClass(HWND window);

// Starts a program from the test's folder; the process handle and id come back.
bool StartProgram(const std::wstring& commandLine, PROCESS_INFORMATION* pi);

}  // namespace ovtest
