// Memory of the engine while it adds one large file: the process's peak
// working set and peak pagefile usage before and after `a -gm1 -n` of a
// generated file (1 GB by default), and the packing speed in MB/s; then the
// same for `t` over the new archive. The file and the archive are deleted
// afterwards.
//
//   add_memory_bench_win32.exe [MEGABYTES] [FOLDER] [SWITCHES]
//
// FOLDER defaults to the system temporary folder; SWITCHES (e.g. -jm0) go
// before the archive name. Run it under Wine from the build's bin folder.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

typedef int(WINAPI* CommandW)(HWND, LPCWSTR, LPWSTR, DWORD);

struct Memory {
  double peak_ws_mb, peak_pagefile_mb, ws_mb;
};

Memory memory_now() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  const double mb = 1024.0 * 1024.0;
  return {pmc.PeakWorkingSetSize / mb, pmc.PeakPagefileUsage / mb, pmc.WorkingSetSize / mb};
}

void print_memory(const char* when, const Memory& m) {
  std::printf("%-22s peak working set %8.1f MB   peak pagefile %8.1f MB   working set %8.1f MB\n", when, m.peak_ws_mb,
              m.peak_pagefile_mb, m.ws_mb);
}

double seconds_now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Text-like records with counters and some noise: packs to roughly a third,
// with matches at every distance the dictionary offers.
bool make_file(const std::wstring& path, uint64_t bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::vector<char> chunk(1 << 20);
  uint32_t state = 12345, line = 0;
  bool ok = true;
  for (uint64_t done = 0; ok && done < bytes;) {
    size_t n = 0;
    while (n < chunk.size()) {
      char rec[96];
      state = state * 1103515245u + 12345u;
      const int len = std::snprintf(rec, sizeof rec, "%08u record %u value %u flags %c%c%c\r\n", ++line,
                                    (state >> 8) % 50000, (state >> 3) % 977, 'a' + (state >> 27) % 26,
                                    'a' + (state >> 22) % 26, 'a' + (state >> 17) % 26);
      for (int i = 0; i < len && n < chunk.size(); ++i) chunk[n++] = rec[i];
    }
    const DWORD part = static_cast<DWORD>(bytes - done < chunk.size() ? bytes - done : chunk.size());
    DWORD written = 0;
    ok = WriteFile(h, chunk.data(), part, &written, nullptr) && written == part;
    done += part;
  }
  CloseHandle(h);
  return ok;
}

uint64_t file_size(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const uint64_t megabytes = argc > 1 ? _wcstoui64(argv[1], nullptr, 10) : 1024;
  std::wstring folder;
  if (argc > 2) {
    folder = argv[2];
  } else {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    folder = tmp;
  }
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  const std::wstring switches = argc > 3 ? std::wstring(argv[3]) + L" " : L"";
  const std::wstring source = folder + L"\\ov_add_memory.dat";
  const std::wstring archive = folder + L"\\ov_add_memory.lzh";
  const uint64_t bytes = megabytes * 1000 * 1000;

  HMODULE dll = LoadLibraryW(L"ovlzh32.dll");
  auto command = dll ? reinterpret_cast<CommandW>(reinterpret_cast<void*>(GetProcAddress(dll, "OvLzhW"))) : nullptr;
  if (!command) {
    std::fprintf(stderr, "cannot load ovlzh32.dll\n");
    return 2;
  }
  std::printf("source: %llu bytes\n", static_cast<unsigned long long>(bytes));
  const double g0 = seconds_now();
  if (!make_file(source, bytes)) {
    std::fprintf(stderr, "cannot write the source file\n");
    DeleteFileW(source.c_str());
    return 2;
  }
  std::printf("generated in %.1f s\n", seconds_now() - g0);
  DeleteFileW(archive.c_str());
  print_memory("before add:", memory_now());

  std::vector<wchar_t> log(65536);
  const std::wstring add = L"a -gm1 -n " + switches + L"\"" + archive + L"\" \"" + source + L"\"";
  const double t0 = seconds_now();
  const int rc = command(nullptr, add.c_str(), log.data(), static_cast<DWORD>(log.size()));
  const double t1 = seconds_now();
  print_memory("after add:", memory_now());
  const uint64_t packed = file_size(archive);
  std::printf("add: result %d, %.1f s, %.1f MB/s, archive %llu bytes (%.1f %%)\n", rc, t1 - t0,
              bytes / 1e6 / (t1 - t0), static_cast<unsigned long long>(packed), 100.0 * packed / bytes);

  const std::wstring test = L"t -gm1 -n \"" + archive + L"\"";
  const double t2 = seconds_now();
  const int rt = command(nullptr, test.c_str(), log.data(), static_cast<DWORD>(log.size()));
  const double t3 = seconds_now();
  print_memory("after test:", memory_now());
  std::printf("test: result %d, %.1f s, %.1f MB/s\n", rt, t3 - t2, bytes / 1e6 / (t3 - t2));

  DeleteFileW(source.c_str());
  DeleteFileW(archive.c_str());
  FreeLibrary(dll);
  return rc == 0 && rt == 0 ? 0 : 1;
}
