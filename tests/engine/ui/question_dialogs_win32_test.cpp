// The engine's question dialogs, driven for real: a second thread finds each
// dialog, reads its caption, text and choices, keeps a picture of it, picks a
// choice and presses OK or Cancel; the test then checks what the engine did.
#include <gtest/gtest.h>

#include "support/engine_dll.h"

#ifdef OV_ENGINE_LINKED

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/format/header_write.h"

namespace {

using ov::u16string;

// 2020-06-01 12:00:00 UTC.
constexpr uint64_t kMemberTime = (1591012800ULL + 11644473600ULL) * 10000000ULL;

std::string StoredMember(const u16string& path, const std::string& data) {
  ov::LzhHeader h;
  h.wszPath = path;
  const size_t slash = path.find_last_of(u'/');
  h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : slash + 1);
  h.sLevel = 2;
  ov::set_method(h, "-lh0-");
  h.qwOriginalSize = h.qwPackedSize = data.size();
  h.ftWrite = h.ftCreate = h.ftAccess = kMemberTime;
  h.dwAttribute = 0x20;
  h.wCrc = ov::crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  h.wOsId = 'M';
  std::vector<uint8_t> image(ov::kHeaderImageCapacity);
  ov::HeaderWriteOptions opt;
  EXPECT_EQ(ov::MakeHeaderImage(h, opt, image), 0u);
  return std::string(reinterpret_cast<const char*>(image.data()), h.dwHeaderSize) + data;
}

std::string Archive(const std::vector<std::pair<u16string, std::string>>& members) {
  std::string bytes;
  for (const auto& m : members) bytes += StoredMember(m.first, m.second);
  return bytes + '\0';
}

void MakeOld(const std::wstring& p) {
  HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  const uint64_t ft = kMemberTime - 86400ULL * 10000000ULL;
  FILETIME t{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

std::wstring Text(HWND w) {
  wchar_t buf[1024] = {};
  GetWindowTextW(w, buf, 1024);
  return buf;
}

// What one shown dialog looked like.
struct Seen {
  std::wstring caption, text;
  std::wstring labels[4];
  bool enabled[4] = {}, visible[4] = {}, checked[4] = {};
  int width = 0, textWidth = 0;
};

// Keeps a picture of a window as a BMP file in the test's folder.
void Picture(HWND w, const std::wstring& name) {
  // On top of the other windows on the screen, drawn, then copied.
  SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(200);
  RECT r{};
  GetWindowRect(w, &r);
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  if (cx <= 0 || cy <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = (cx * 3 + 3) & ~3u, size = stride * cy;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
  fh.bfSize = fh.bfOffBits + size;
  if (FILE* f = _wfopen(name.c_str(), L"wb")) {
    fwrite(&fh, sizeof(fh), 1, f);
    fwrite(&bi.bmiHeader, sizeof(bi.bmiHeader), 1, f);
    fwrite(bits, 1, size, f);
    fclose(f);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

struct FindDialog {
  const std::vector<HWND>* skip;
  HWND found = nullptr;
};

BOOL CALLBACK FindProc(HWND w, LPARAM p) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  auto* fd = reinterpret_cast<FindDialog*>(p);
  if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::wstring(cls) == L"#32770" &&
      std::find(fd->skip->begin(), fd->skip->end(), w) == fd->skip->end()) {
    fd->found = w;
    return FALSE;
  }
  return TRUE;
}

// Answers the engine's dialogs from a second thread: the n-th dialog gets
// picks[n] (0..3, then OK; -1: Cancel); dialogs beyond the list are cancelled.
class Driver {
 public:
  Driver(std::vector<int> picks, std::wstring pictureName)
      : picks_(std::move(picks)), picture_(std::move(pictureName)), thread_([this] { run(); }) {}
  ~Driver() { finish(); }
  // Stops answering; seen is complete afterwards.
  void finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Seen> seen;

 private:
  void run() {
    while (!done_) {
      FindDialog fd{&handled_};
      EnumWindows(FindProc, reinterpret_cast<LPARAM>(&fd));
      if (!fd.found) {
        Sleep(20);
        continue;
      }
      HWND d = fd.found;
      Sleep(100);  // let it finish its layout
      // A window of the previous command may still be on its way out.
      if (!IsWindow(d) || !IsWindowVisible(d) || Text(d).empty()) continue;
      handled_.push_back(d);
      Seen s;
      s.caption = Text(d);
      s.text = Text(GetDlgItem(d, 11));
      RECT wr{}, tr{};
      GetWindowRect(d, &wr);
      GetWindowRect(GetDlgItem(d, 11), &tr);
      s.width = wr.right - wr.left;
      s.textWidth = tr.right - tr.left;
      for (int i = 0; i < 4; ++i) {
        HWND b = GetDlgItem(d, 21 + i);
        s.labels[i] = Text(b);
        s.enabled[i] = IsWindowEnabled(b) != 0;
        s.visible[i] = IsWindowVisible(b) != 0;
        s.checked[i] = SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
      }
      const size_t n = seen.size();
      if (!picture_.empty() && n == 0) Picture(d, picture_);
      seen.push_back(s);
      const int pick = n < picks_.size() ? picks_[n] : -1;
      if (pick >= 0) {
        for (int i = 0; i < 4; ++i) SendDlgItemMessageW(d, 21 + i, BM_SETCHECK, i == pick ? BST_CHECKED : 0, 0);
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      } else {
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      for (int i = 0; i < 100 && IsWindow(d) && IsWindowVisible(d); ++i) Sleep(10);
    }
  }
  std::vector<int> picks_;
  std::vector<HWND> handled_;
  std::wstring picture_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void ExpectLabels(const Seen& s, std::vector<std::wstring> labels) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.labels[i], labels[i]) << i;
}

class QuestionDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll_.loaded()); }
  std::wstring Picture(const char* name) {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir = dir.substr(0, dir.find_last_of(L'\\')) + L"\\dialog-pictures";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + std::wstring(name, name + strlen(name)) + L".bmp";
  }
  int Run(const std::wstring& switches, std::vector<int> picks, std::vector<Seen>* seen, const char* picture) {
    Driver driver(std::move(picks), picture ? Picture(picture) : std::wstring());
    std::wstring log;
    const int r = dll_.RunW(switches + L" -gm0 " + dir_.file(L"a.lzh") + L" " + dir_.path() + L"\\out\\", &log);
    driver.finish();
    *seen = driver.seen;
    return r;
  }
  ovtest::EngineDll dll_;
  ovtest::TempDir dir_;
};

TEST_F(QuestionDialogs, OverwriteAllSkipKeepsEveryExistingFile) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}, {u"b.txt", "new b"}}));
  CreateDirectoryW((dir_.path() + L"\\out").c_str(), nullptr);
  dir_.write(L"out\\a.txt", "old a");
  dir_.write(L"out\\b.txt", "old b");
  MakeOld(dir_.file(L"out\\a.txt"));
  MakeOld(dir_.file(L"out\\b.txt"));
  std::vector<Seen> seen;
  Run(L"e", {3}, &seen, "overwrite-en");
  ASSERT_EQ(seen.size(), 1u);  // "All s&Kip" answers the second file too
  EXPECT_EQ(seen[0].caption, L"Overwrite");
  EXPECT_NE(seen[0].text.find(L"a.txt is same or newer, Overwrite?"), std::wstring::npos);
  EXPECT_EQ(seen[0].text.find(L"LZH : "), 0u);
  ExpectLabels(seen[0], {L"Over&Write", L"&Skip", L"All Overwrite", L"All s&Kip"});
  EXPECT_TRUE(seen[0].checked[0]);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen[0].enabled[i] && seen[0].visible[i]);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "old b");

  // "All Overwrite" replaces both with one question.
  Run(L"e", {2}, &seen, nullptr);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "new b");
}

// A line far wider than the text field widens the dialog so that it wraps
// onto two lines; a short one leaves the template's size.
TEST_F(QuestionDialogs, LongLinesWidenTheDialog) {
  const u16string longName = u16string(120, u'n') + u".txt";
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}, {longName, "new n"}}));
  CreateDirectoryW((dir_.path() + L"\\out").c_str(), nullptr);
  const std::wstring longFile = L"out\\" + std::wstring(longName.begin(), longName.end());
  dir_.write(L"out\\a.txt", "old a");
  dir_.write(longFile, "old n");
  MakeOld(dir_.file(L"out\\a.txt"));
  MakeOld(dir_.file(longFile));
  std::vector<Seen> seen;
  Run(L"e", {1, 1}, &seen, "overwrite-long-en");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_GT(seen[1].width, seen[0].width);
  EXPECT_EQ(seen[1].width - seen[0].width, seen[1].textWidth - seen[0].textWidth);
  EXPECT_GT(seen[1].textWidth * 2, 600);
  EXPECT_EQ(dir_.read(longFile), "old n");
}

TEST_F(QuestionDialogs, OverwriteCancelEndsTheCommand) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}}));
  CreateDirectoryW((dir_.path() + L"\\out").c_str(), nullptr);
  dir_.write(L"out\\a.txt", "old a");
  MakeOld(dir_.file(L"out\\a.txt"));
  std::vector<Seen> seen;
  EXPECT_EQ(Run(L"e", {-1}, &seen, nullptr), 0x8020);
  ASSERT_GE(seen.size(), 1u);  // then the error report
  EXPECT_EQ(seen[0].caption, L"Overwrite");
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
}

TEST_F(QuestionDialogs, ReadOnlyQuestionShowsTheAttributeLetters) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}, {u"b.txt", "new b"}}));
  CreateDirectoryW((dir_.path() + L"\\out").c_str(), nullptr);
  dir_.write(L"out\\a.txt", "old a");
  dir_.write(L"out\\b.txt", "old b");
  MakeOld(dir_.file(L"out\\a.txt"));
  MakeOld(dir_.file(L"out\\b.txt"));
  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesW(dir_.file(L"out\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  std::vector<Seen> seen;
  Run(L"e -jyo", {3}, &seen, "read-only-en");  // no overwrite question first
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Overwrite file");
  EXPECT_NE(seen[0].text.find(L"a.txt' [a--r]  : Special attributes.\r\nOverwrite?"), std::wstring::npos)
      << ovtest::Utf8(seen[0].text);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "old b");

  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesW(dir_.file(L"out\\b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  // Some file systems keep the archive bit whatever is asked.
  const bool archived = (GetFileAttributesW(dir_.file(L"out\\a.txt").c_str()) & FILE_ATTRIBUTE_ARCHIVE) != 0;
  EXPECT_EQ(Run(L"e -jyo", {0}, &seen, nullptr), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].text.find(archived ? L"[ashw]" : L"[-shw]"), std::wstring::npos) << ovtest::Utf8(seen[0].text);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "new b");

  MakeOld(dir_.file(L"out\\a.txt"));
  MakeOld(dir_.file(L"out\\b.txt"));
  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Run(L"e -jyo", {-1}, &seen, nullptr), 0x8020);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Overwrite file");
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");
  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(QuestionDialogs, MakeDirectoryQuestion) {
  dir_.write(L"a.lzh", Archive({{u"d1/a.txt", "1"}, {u"d2/b.txt", "2"}, {u"d3/c.txt", "3"}}));
  std::vector<Seen> seen;
  // Create d1, then "All &Skip" for d2 and d3.
  Run(L"e -x1", {0, 3}, &seen, "make-directory-en");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, L"Create Directory");
  EXPECT_NE(seen[0].text.find(L", Create this directory?"), std::wstring::npos);
  ExpectLabels(seen[0], {L"&Create", L"&Not create", L"&All create", L"All &Skip"});
  EXPECT_TRUE(seen[0].checked[0]);
  EXPECT_EQ(dir_.read(L"out\\d1\\a.txt"), "1");
  EXPECT_FALSE(dir_.exists(L"out\\d2"));
  EXPECT_FALSE(dir_.exists(L"out\\d3"));

  // Cancel ends the command.
  EXPECT_EQ(Run(L"e -x1", {-1}, &seen, nullptr), 0x8020);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Create Directory");
  EXPECT_FALSE(dir_.exists(L"out\\d2"));
}

TEST_F(QuestionDialogs, AbsolutePathQuestion) {
  u16string abs = ov::u16string(reinterpret_cast<const char16_t*>(dir_.path().substr(2).c_str())) + u"\\abs.txt";
  for (char16_t& c : abs)
    if (c == u'\\') c = u'/';
  dir_.write(L"a.lzh", Archive({{abs, "abs"}}));
  CreateDirectoryW((dir_.path() + L"\\out").c_str(), nullptr);
  std::vector<Seen> seen;
  Run(L"x", {0}, &seen, "absolute-path-en");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Absolute path");
  ExpectLabels(seen[0], {L"Assume &Relative path", L"Assume &Invalid path", L"Assume &Absolute path", L""});
  EXPECT_FALSE(seen[0].visible[3]);
  EXPECT_FALSE(seen[0].enabled[3]);
  EXPECT_TRUE(seen[0].checked[0]);
}

TEST_F(QuestionDialogs, JapaneseTexts) {
  dir_.write(L"a.lzh", Archive({{u"d1/a.txt", "1"}}));
  auto japanese = dll_.fn<BOOL(WINAPI*)()>("OvLzhSetLangueJapanese");
  ASSERT_TRUE(japanese);
  japanese();
  std::vector<Seen> seen;
  Run(L"e -x1", {0, 0}, &seen, "make-directory-ja");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].caption, L"\u30c7\u30a3\u30ec\u30af\u30c8\u30ea\u306e\u4f5c\u6210");
  auto english = dll_.fn<BOOL(WINAPI*)()>("OvLzhSetLangueEnglish");
  if (english) english();
}

}  // namespace

#endif  // OV_ENGINE_LINKED
