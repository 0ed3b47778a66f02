// Listing speed of the query interface: OvLzhOpenArchive + FindFirst /
// FindNext over every member of a large archive, in members per second.
//
//   listing_bench_win32.exe ARCHIVE [MEMBERS]
//
// When ARCHIVE does not exist it is made first with MEMBERS (default
// 100000) small stored members by the engine's header writer. The figure
// is the best of five runs. bench/listing_compare.sh runs this under Wine
// and times `7z l` and `lhasa l` on the same archive.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/format/header_write.h"
#include "engine/format/lzh_header.h"

namespace {

#pragma pack(push, 1)
// The library fills this structure, so order, widths and packing must match its own layout. The
// fields add up to 558 bytes, with szFileName at offset 26; default alignment would round the size
// up to 560.
struct Info {
  DWORD dwOriginalSize, dwCompressedSize, dwCRC;
  UINT uFlag, uOSType;
  WORD wRatio, wDate, wTime;
  char szFileName[513];
  char dummy1[3];
  char szAttribute[8];
  char szMode[8];
};
#pragma pack(pop)

// These types must repeat the calling convention and parameters of the exports exactly, since the
// casts in bind() switch off the compiler's checking.
typedef HANDLE(WINAPI* OpenFn)(HWND, LPCSTR, DWORD);
typedef int(WINAPI* CloseFn)(HANDLE);
typedef int(WINAPI* FindFirstFn)(HANDLE, LPCSTR, Info*);
typedef int(WINAPI* FindNextFn)(HANDLE, Info*);

template <typename F>
F bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Writes header and data of each member in turn, then the end mark. One image buffer serves all
// members; only its first dwHeaderSize bytes belong to the current one.
bool make_archive(const char* path, unsigned members) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::vector<uint8_t> image(ov::kHeaderImageCapacity);
  const ov::HeaderWriteOptions opt = ov::header_write_options(1252);
  for (unsigned i = 0; i < members; ++i) {
    char name[64];
    // A thousand files share a folder: i = 12345 gives dir012/file012345.txt.
    std::snprintf(name, sizeof name, "dir%03u/file%06u.txt", i / 1000, i);
    std::string data = std::string("member ") + name + "\n";
    ov::LzhHeader h;
    h.sLevel = 2;
    h.wszPath = ov::ascii_to_u16(name);
    // Length of the folder part with its slash, as in "dir012/". It holds while i / 1000 has at
    // most three digits, so for up to 1000000 members.
    h.wDirLen = 7;
    ov::set_method(h, "-lh0-");
    h.qwPackedSize = h.qwOriginalSize = data.size();
    // Converts Unix seconds to a FILETIME: add the seconds between 1601 and 1970, then multiply by
    // 10^7 for units of 100 ns.
    h.ftCreate = h.ftAccess = h.ftWrite = (1614834368ull + 11644473600ull) * 10000000ull;
    h.dwAttribute = 0x20;
    h.wCrc = ov::crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (ov::MakeHeaderImage(h, opt, image) != 0) return false;
    // dwHeaderSize is not set in this function, so it can be used only after MakeHeaderImage has
    // succeeded.
    std::fwrite(image.data(), 1, h.dwHeaderSize, f);
    std::fwrite(data.data(), 1, data.size(), f);
  }
  // A zero byte where the next header would begin marks the end of an LZH archive.
  std::fputc(0, f);
  // fclose writes out what is still buffered, so a failure at that point also makes the result
  // false.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE [MEMBERS]\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  const unsigned members = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 100000;
  // An archive that already exists is used as it is, and MEMBERS then has no effect.
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    if (!make_archive(path, members)) {
      std::fprintf(stderr, "cannot make %s\n", path);
      return 1;
    }
  }
  HMODULE dll = LoadLibraryW(L"ovlzh32.dll");
  auto open = bind<OpenFn>(dll, "OvLzhOpenArchive");
  auto close = bind<CloseFn>(dll, "OvLzhCloseArchive");
  auto first = bind<FindFirstFn>(dll, "OvLzhFindFirst");
  auto next = bind<FindNextFn>(dll, "OvLzhFindNext");
  if (!open || !close || !first || !next) {
    std::fprintf(stderr, "ovlzh32.dll not usable\n");
    return 1;
  }
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  double best = 1e30;
  unsigned listed = 0;
  for (int run = 0; run < 5; ++run) {
    LARGE_INTEGER t0, t1;
    // Opening and closing the archive lie inside the timed span, along with the walk over its
    // members.
    QueryPerformanceCounter(&t0);
    HANDLE h = open(nullptr, path, 0x800000);
    if (!h) {
      std::fprintf(stderr, "open failed\n");
      return 1;
    }
    Info info;
    // Reset for each run, so the printed count is that of one pass and not the sum of five.
    listed = 0;
    // A result of 0 means a member was delivered; any other value ends the walk.
    for (int rc = first(h, "", &info); rc == 0; rc = next(h, &info)) ++listed;
    close(h);
    QueryPerformanceCounter(&t1);
    const double s = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
    if (s < best) best = s;
  }
  // The count comes from the last run and the time from the fastest; 100000 members in 0.25 s
  // would print as 400000 members/s.
  std::printf("ovlzh32 FindFirst/FindNext: %u members in %.3f s = %.0f members/s\n", listed, best,
              best > 0 ? listed / best : 0.0);
  return 0;
}
