// A stand-in for a text editor, never shipped: "test_editor <file> change"
// (or just "test_editor <file>") appends a line and saves the file as if some
// seconds had passed since it was opened; "test_editor <file> keep" closes it
// untouched. OV_TEST_EDITOR_DELAY_MS keeps it open that long first, as a
// user would.
#include <windows.h>

#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  wchar_t delay[16];
  const DWORD n = GetEnvironmentVariableW(L"OV_TEST_EDITOR_DELAY_MS", delay, 16);
  if (n > 0 && n < 16) Sleep(static_cast<DWORD>(std::wcstoul(delay, nullptr, 10)));
  if (argc == 3 && std::wcscmp(argv[2], L"keep") == 0) return 0;
  HANDLE h = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  SetFilePointer(h, 0, nullptr, FILE_END);
  const char line[] = "edited\r\n";
  DWORD written = 0;
  WriteFile(h, line, sizeof line - 1, &written, nullptr);
  // A save four seconds after the start: the packed DOS time counts in two-second steps.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart += 40000000ull;
  const FILETIME later{t.LowPart, t.HighPart};
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  return written == sizeof line - 1 ? 0 : 4;
}
