// Damaged archives: every cut and many flipped bits of small real archives
// end with a result, never a crash or a hang, never a file outside the
// destination and never a cut-short file left behind.
#include <gtest/gtest.h>

#include <functional>

#include "engine/command/jlha_archives.h"
#include "support/engine_dll.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

// Every file below dir (relative names), folders left out.
void ListFiles(const std::wstring& dir, const std::wstring& prefix, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(dir + L"\\" + name, prefix + name + L"\\", out);
    else
      out.push_back(prefix + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

struct Outcome {
  int rc;
  std::vector<std::wstring> files;  // relative to the test folder
};

Outcome Extract(EngineDll& dll, const TempDir& dir, const std::string& bytes, int serial) {
  std::wstring arc = L"arc" + std::to_wstring(serial) + L".lzh";
  std::wstring out = L"out" + std::to_wstring(serial);
  dir.write(arc, bytes);
  CreateDirectoryW(dir.file(out).c_str(), nullptr);
  Outcome o;
  o.rc = dll.RunW(L"-gm1 -n1 x " + dir.file(arc) + L" " + dir.file(out) + L"\\");
  ListFiles(dir.path(), L"", o.files);
  return o;
}

// Files outside out<serial>\ other than the archives themselves.
bool OnlyInside(const Outcome& o, int serial) {
  std::wstring out = L"out" + std::to_wstring(serial) + L"\\";
  for (const auto& f : o.files)
    if (f.rfind(L"arc", 0) != 0 && f.rfind(L"out", 0) != 0) return false;
  for (const auto& f : o.files)
    if (f.rfind(L"out", 0) == 0 && f.rfind(out, 0) != 0 && f.find(L"\\") == std::wstring::npos) return false;
  return true;
}

TEST(DamagedArchives, EveryCutEndsCleanly) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  int serial = 0;
  for (const std::string* arc : {&jlha::kL0, &jlha::kL1, &jlha::kL2}) {
    for (size_t cut = 0; cut < arc->size(); ++cut) {
      TempDir dir;
      Outcome o = Extract(dll, dir, arc->substr(0, cut), ++serial);
      SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(arc->size()));
      EXPECT_TRUE(o.rc == 0 || o.rc >= 0x8000) << o.rc;
      EXPECT_TRUE(OnlyInside(o, serial));
      // A member that was written is whole: a cut never leaves a short file.
      std::wstring out = L"out" + std::to_wstring(serial) + L"\\";
      if (dir.exists(out + L"a.txt")) {
        EXPECT_EQ(dir.read(out + L"a.txt"), jlha::kAText);
      }
      if (dir.exists(out + L"sub\\b.txt")) {
        EXPECT_EQ(dir.read(out + L"sub\\b.txt"), jlha::BText());
      }
      if (cut + 1 == arc->size()) {  // only the end mark is missing: everything is there
        EXPECT_EQ(o.rc, 0);
        EXPECT_TRUE(dir.exists(out + L"a.txt") && dir.exists(out + L"sub\\b.txt"));
      }
    }
  }
}

TEST(DamagedArchives, FlippedBitsEndWithAResult) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  int serial = 0;
  for (const std::string* arc : {&jlha::kL0, &jlha::kL1, &jlha::kL2}) {
    for (size_t i = 0; i < arc->size(); ++i) {
      for (unsigned char mask : {0x01, 0x80}) {
        std::string bytes = *arc;
        bytes[i] = static_cast<char>(bytes[i] ^ mask);
        TempDir dir;
        Outcome o = Extract(dll, dir, bytes, ++serial);
        SCOPED_TRACE("byte " + std::to_string(i) + " mask " + std::to_string(mask));
        EXPECT_TRUE(o.rc == 0 || o.rc >= 0x8000) << o.rc;
        EXPECT_TRUE(OnlyInside(o, serial));
      }
    }
  }
}

// A genuine -lh5- member whose stored original size was raised to 4 GiB: the
// decoder stops once its packed data are used up instead of decoding filler
// bits to the claimed end, and memory extraction stops when the buffer is full.
TEST(DamagedArchives, RaisedOriginalSizeEndsAtThePackedData) {
  std::string bytes = jlha::kL0;
  const size_t h = 0x2D;  // the second member's header (sub\b.txt, -lh5-)
  ASSERT_EQ(bytes.substr(h + 2, 5), "-lh5-");
  for (int i = 0; i < 4; ++i) bytes[h + 11 + i] = '\xFF';
  unsigned sum = 0;
  for (size_t i = h + 2; i < h + 2 + static_cast<unsigned char>(bytes[h]); ++i) sum += static_cast<unsigned char>(bytes[i]);
  bytes[h + 1] = static_cast<char>(sum);
  TempDir dir;
  dir.write(L"big.lzh", bytes);
  const std::wstring arc = dir.file(L"big.lzh");
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"t -gm1 " + arc, &log), 0x8014) << ovtest::Utf8(log);
  EXPECT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.file(L"out\\"), &log), 0x8014) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\a.txt"), jlha::kAText);
  EXPECT_FALSE(dir.exists(L"out\\sub\\b.txt"));  // no partly written file
  auto check = dll.fn<BOOL(WINAPI*)(LPCWSTR, int)>("OvLzhCheckArchiveW");
  EXPECT_FALSE(check(arc.c_str(), 2));
  auto mem = dll.fn<int(WINAPI*)(HWND, LPCWSTR, LPBYTE, DWORD, DWORD*, WORD*, DWORD*)>("OvLzhExtractMemW");
  BYTE buf[100];
  DWORD written = 0;
  EXPECT_EQ(mem(nullptr, (L"-gm1 " + arc + L" sub\\b.txt").c_str(), buf, sizeof buf, nullptr, nullptr, &written), 0);
  ASSERT_EQ(written, 100u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 100), jlha::BText().substr(0, 100));
}

}  // namespace
