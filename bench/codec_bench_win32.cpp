// Times command lines of the engine's command export, each run once in this
// process, the way a client calls OvLzhW: one line on stdout per command with
// its wall time in seconds and its result. bench/codec_compare.sh runs it in
// rounds beside the other LZH readers and writers; never a test.
//
//   codec_bench_win32.exe [-d ARCHIVE] COMMAND_LINE ...
//
// "-d ARCHIVE" deletes ARCHIVE before the next command (a fresh archive for
// every packing run). Relative names are taken from the current folder.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef int(WINAPI* CommandW)(HWND, LPCWSTR, LPWSTR, DWORD);

double seconds_now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HMODULE dll = LoadLibraryW(L"ovlzh32.dll");
  auto command = dll ? reinterpret_cast<CommandW>(reinterpret_cast<void*>(GetProcAddress(dll, "OvLzhW"))) : nullptr;
  if (!command) {
    std::fprintf(stderr, "cannot load ovlzh32.dll\n");
    return 2;
  }
  std::vector<wchar_t> log(1 << 16);
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"-d" && i + 1 < argc) {
      DeleteFileW(argv[++i]);
      continue;
    }
    const double t0 = seconds_now();
    const int rc = command(nullptr, argv[i], log.data(), static_cast<DWORD>(log.size()));
    const double t = seconds_now() - t0;
    std::printf("%.6f %d\n", t, rc);
    std::fflush(stdout);
    if (rc != 0) ++failures;
  }
  FreeLibrary(dll);
  return failures ? 1 : 0;
}
