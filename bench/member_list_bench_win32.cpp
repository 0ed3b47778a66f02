// Speed of the member list under Wine, in two figures:
//  - from the start of orvel.exe on an archive of MEMBERS stored members to
//    its first page of lines in the list box (the best of three starts);
//  - the sort of MEMBERS lines by every key, with the locale's comparison.
//
//   member_list_bench_win32.exe [MEMBERS]      (default 100000)
//
// Run from the folder of orvel.exe (bench/member_list_bench.sh does this).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/window/locale_text.h"
#include "frontend/window/member_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bitwise CRC-16 with the reflected polynomial 0xA001 and a start value of 0, so empty data gives
// 0. Archive stores it in each header, and every fifth member is such an empty one.
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// Stored members with level-0 headers in a few folders, varied sizes and times.
std::string Archive(int members) {
  std::string arc;
  for (int i = 0; i < members; ++i) {
    char name[64];
    // The prime 7919 scatters the file numbers so that archive order is not name order. With
    // 100000 members i = 1 gives 7919 and i = 13 gives 2947, and no number repeats because 7919
    // and 100000 share no factor. main builds its names by the same formula.
    std::snprintf(name, sizeof name, "dir%02d\\file%06d.%s", i % 37, (i * 7919) % members, i % 3 ? "txt" : "dat");
    std::string data(static_cast<size_t>(i % 5), 'x');
    std::string h = "-lh0-";
    auto put = [&](uint32_t v, int n) {
      // Appends the low n bytes of v, lowest first, the byte order of LZH header fields.
      for (int k = 0; k < n; ++k) h += static_cast<char>(v >> (8 * k));
    };
    // Packed and original size are equal because -lh0- data is stored as it is.
    put(static_cast<uint32_t>(data.size()), 4);
    put(static_cast<uint32_t>(data.size()), 4);
    // MS-DOS time: hour from bit 11, minute from bit 5, seconds left at 0. For i = 25 this is
    // 01:25, or 0x0B20.
    put(static_cast<uint32_t>(((i % 24) << 11) | ((i % 60) << 5)), 2);
    // MS-DOS date with the year counted from 1980, so i = 0 gives 0x2821, which is 2000-01-01. The
    // day stops at 28 to be valid in every month.
    put(static_cast<uint32_t>(((20 + i % 30) << 9) | ((1 + i % 12) << 5) | (1 + i % 28)), 2);
    h += '\x20';
    h += '\0';
    h += static_cast<char>(std::strlen(name));
    h += name;
    put(Crc16(data), 2);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    // The size byte leaves out itself and the checksum byte, so both go in front of the finished
    // h. A 20-character name gives 22 + 20 = 42. The checksum is the low byte of the sum over h
    // and does not cover the data.
    arc += static_cast<char>(h.size());
    arc += static_cast<char>(sum);
    arc += h + data;
  }
  // A header size of zero is the end mark of the archive.
  return arc + '\0';
}

struct Found {
  DWORD pid;
  HWND window;
};

// Returning FALSE stops EnumWindows at the first match. Both process id and class must agree, so a
// window of another running instance is not taken.
BOOL CALLBACK FindMain(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<Found*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[32];
  if (pid == f->pid && GetClassNameW(w, cls, 32) && std::wstring(cls) == L"OrvelWind") {
    f->window = w;
    return FALSE;
  }
  return TRUE;
}

// Seconds from CreateProcess to a first page of `expected` lines.
double StartToFirstPage(const std::wstring& archive, LRESULT expected) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it needs this modifiable string and not a
  // literal. The quotes keep a temp path with blanks in one argument.
  std::wstring line = L"orvel.exe \"" + archive + L"\"";
  auto t0 = Clock::now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  double seconds = -1;
  while (std::chrono::duration<double>(Clock::now() - t0).count() < 60) {
    Found f{pi.dwProcessId, nullptr};
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&f));
    // The list box is a child of a child: 510 is looked up in the main window, then 512 inside it.
    // Until they exist GetDlgItem gives null and the loop polls again.
    HWND box = f.window ? GetDlgItem(GetDlgItem(f.window, 510), 512) : nullptr;
    if (box && SendMessageW(box, LB_GETCOUNT, 0, 0) == expected && IsWindowEnabled(f.window)) {
      seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      // Posted and not sent, so the benchmark does not wait inside the other program's close
      // handling.
      PostMessageW(f.window, WM_CLOSE, 0, 0);
      break;
    }
    Sleep(1);
  }
  // Waits for the exit, up to 20 seconds, so that the next start does not compete with this one.
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int members = argc > 1 ? std::atoi(argv[1]) : 100000;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring archive = std::wstring(temp) + L"ov-member-list-bench.lzh";
  std::string bytes = Archive(members);
  HANDLE f = CreateFileW(archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // The file was created with share mode 0, so it must be closed before orvel.exe can open it.
  CloseHandle(f);

  double best = -1;
  for (int run = 0; run < 3; ++run) {
    // An archive shorter than a page can only show its own member count, hence the smaller of the
    // two.
    double s = StartToFirstPage(archive, std::min<LRESULT>(members, orvel::kPageSize));
    // Failed starts return -1 and are left out of the best time; -1 is printed only if all three
    // fail.
    if (s >= 0 && (best < 0 || s < best)) best = s;
  }
  std::printf("start to first page, %d members: %.3f s (best of 3)\n", members, best);

  // The lines as the listing builds them, in archive order.
  orvel::InstallLocaleTextServices();
  std::vector<orvel::Text> lines;
  for (int i = 0; i < members; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "dir%02d\\file%06d.%s", i % 37, (i * 7919) % members, i % 3 ? "txt" : "dat");
    orvel::Text wname(name, name + std::strlen(name));
    orvel::MemberFields m{};
    // The sizes run past 32 bits: i = 45000 gives 4712805000. The ull factor keeps the product in
    // 64 bits.
    m.size = static_cast<uint64_t>((i * 104729ull) % 5000000000ull);
    m.hasTime = true;
    m.time = {static_cast<uint16_t>(2000 + i % 30), static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28),
              static_cast<uint16_t>(i % 24), static_cast<uint16_t>(i % 60), static_cast<uint16_t>(i % 60)};
    m.showRatio = true;
    m.perMille = static_cast<uint32_t>(i % 1000);
    m.method = u"-lh5-";
    m.sequence = static_cast<uint32_t>(i + 1);
    m.attributes = u"a--w-";
    m.name = wname;
    lines.push_back(orvel::BuildMemberLine(m));
  }
  const struct {
    const char* name;
    orvel::SortOrder order;
  } keys[] = {{"name", {orvel::kSortName, false, false}},       {"extension", {orvel::kSortExtension, false, false}},
              {"time stamp", {orvel::kSortTimeStamp, false, false}}, {"size", {orvel::kSortSize, false, false}},
              {"none (archive order)", {orvel::kSortNone, false, false}},
              {"name, reverse, ignoring paths", {orvel::kSortName, true, true}}};
  for (const auto& k : keys) {
    // Each key gets a new chain in archive order, so no sort profits from the order left by the
    // one before. Filling it stays outside the timed part.
    orvel::MemberChain chain;
    for (const orvel::Text& l : lines) chain.Append(l);
    auto t0 = Clock::now();
    chain.Sort(k.order);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("sort of %d lines by %s: %.1f ms\n", members, k.name, ms);
  }
  DeleteFileW(archive.c_str());
  return 0;
}
