// Test fixture: records that it was started by writing its command line into
// the file named by its first argument.
#include <windows.h>

#include <cwchar>
#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  FILE* f = _wfopen(argv[1], L"w");
  if (!f) return 1;
  fputws(GetCommandLineW(), f);
  std::fclose(f);
  return 0;
}
