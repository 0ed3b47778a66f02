// The engine's progress dialog, driven for real through the library's exports:
// a window of the test owns the command; its messages, handled inside the
// engine's yield, look at the dialog while the command runs, keep a picture
// of it and press Cancel.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/engine_dll.h"
#include "engine/ui/progress_value.h"
#include "support/gui.h"

namespace ovtest {
namespace {

constexpr UINT kLook = WM_APP + 1;
// Looks at the dialog while a phase that draws no bar runs.
constexpr UINT_PTR kLookTimer = 2;

// The dialog as it looked.
struct Look {
  bool found = false;
  std::wstring caption, label1, label2, label3, label4, archive, member, text, bytes, counter;
  bool ownerEnabled = true;
  bool cancelEnabled = false;
  bool textVisible = false;
  int barPos = -1;
  int label2Width = 0, label2TextWidth = 0;  // the label and the text it holds
};

std::wstring Text(HWND w) {
  wchar_t buf[1024] = {};
  if (w) GetWindowTextW(w, buf, 1024);
  return buf;
}

BOOL CALLBACK FindProgress(HWND w, LPARAM p) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (std::wstring(cls) == L"#32770" && IsWindowVisible(w) && GetDlgItem(w, 608)) {
    *reinterpret_cast<HWND*>(p) = w;
    return FALSE;
  }
  return TRUE;
}

// The progress dialog of this thread (the engine runs on it), or null.
HWND ProgressDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindProgress, reinterpret_cast<LPARAM>(&found));
  return found;
}


// One draw of the bar the engine asked for, with the texts shown with it.
struct Draw {
  int value = 0;
  std::wstring counter;
  uint64_t bytes = 0;
};

// What the owner window and the hooks on the dialog do while the engine works.
struct Watch {
  HWND owner = nullptr;
  Look first;                  // at the first look message
  std::vector<Look> looks;     // every look taken
  std::vector<Draw> draws;     // every draw of the bar
  std::wstring picture;        // keep a picture of the dialog under this name
  bool cancel = false;         // press Cancel ...
  std::wstring cancelAtCounter;  // ... when the counter shows this, or (when empty)
  std::wstring cancelWhenFile;  // at the first draw of the bar with this file begun
  bool pressed = false;
  Look atCancel;
  // The counter of the member whose first update let the bar interval pass.
  std::wstring waitedFor;
};
Watch* g_watch = nullptr;
WNDPROC g_barProc = nullptr, g_bytesProc = nullptr, g_counterProc = nullptr;

Look TakeLook(HWND owner) {
  Look l;
  HWND d = ProgressDialog();
  l.ownerEnabled = IsWindowEnabled(owner) != FALSE;
  if (!d) return l;
  l.found = true;
  l.caption = Text(d);
  l.label1 = Text(GetDlgItem(d, 601));
  l.label2 = Text(GetDlgItem(d, 602));
  l.label3 = Text(GetDlgItem(d, 609));
  l.label4 = Text(GetDlgItem(d, 605));
  l.archive = Text(GetDlgItem(d, 603));
  l.member = Text(GetDlgItem(d, 604));
  l.text = Text(GetDlgItem(d, 610));
  l.bytes = Text(GetDlgItem(d, 606));
  l.counter = Text(GetDlgItem(d, 611));
  l.cancelEnabled = IsWindowEnabled(GetDlgItem(d, 1)) != FALSE;
  l.textVisible = IsWindowVisible(GetDlgItem(d, 610)) != FALSE;
  l.barPos = static_cast<int>(SendMessageW(GetDlgItem(d, 608), PBM_GETPOS, 0, 0));
  HWND label2 = GetDlgItem(d, 602);
  RECT r{};
  GetClientRect(label2, &r);
  l.label2Width = r.right - r.left;
  HDC dc = GetDC(label2);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(d, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, l.label2.c_str(), static_cast<int>(l.label2.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(label2, dc);
  l.label2TextWidth = size.cx;
  return l;
}

uint64_t Digits(const std::wstring& text) {
  uint64_t n = 0;
  for (wchar_t c : text)
    if (c >= L'0' && c <= L'9') n = n * 10 + (c - L'0');
  return n;
}

// The engine draws the bar at most once per interval (it is drawn only when
// the interval has passed): after the dialog's first look and at the first
// update of each member the interval is let pass, so that the next update
// draws whatever the speed of the machine.
void LetTheBarIntervalPass() { Sleep(ov::kBarIntervalMs + 20); }

// Presses Cancel at once: the engine stops at its next yield.
void PressCancel(Watch* watch, HWND d) {
  watch->atCancel = TakeLook(watch->owner);
  if (!watch->picture.empty()) {
    EXPECT_TRUE(KeepWindowPicture(d, watch->picture));
  }
  watch->pressed = true;
  SendMessageW(d, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 1)));
}

LRESULT CALLBACK BytesProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Watch* watch = g_watch;
  if (m == WM_SETTEXT && watch) {
    const std::wstring counter = Text(GetDlgItem(GetParent(w), 611));
    if (counter != watch->waitedFor) {
      watch->waitedFor = counter;
      LetTheBarIntervalPass();
    }
  }
  return CallWindowProcW(g_bytesProc, w, m, wp, lp);
}

LRESULT CALLBACK CounterProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Watch* watch = g_watch;
  const LRESULT r = CallWindowProcW(g_counterProc, w, m, wp, lp);
  if (m == WM_SETTEXT && watch && watch->cancel && !watch->pressed && !watch->cancelAtCounter.empty() &&
      Text(w) == watch->cancelAtCounter)
    PressCancel(watch, GetParent(w));
  return r;
}

LRESULT CALLBACK BarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Watch* watch = g_watch;
  const LRESULT r = CallWindowProcW(g_barProc, w, m, wp, lp);
  if (m != PBM_SETPOS || !watch) return r;
  HWND d = GetParent(w);
  Draw draw;
  draw.value = static_cast<int>(wp);
  draw.counter = Text(GetDlgItem(d, 611));
  draw.bytes = Digits(Text(GetDlgItem(d, 606)));
  watch->draws.push_back(draw);
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  if (watch->cancel && !watch->pressed && watch->cancelAtCounter.empty() && draw.value > 0 &&
      GetFileAttributesExW(watch->cancelWhenFile.c_str(), GetFileExInfoStandard, &fa) && fa.nFileSizeLow > 0)
    PressCancel(watch, d);
  return r;
}

// Hooks the bar and the byte count of each progress dialog this thread makes.
class DialogHooks {
 public:
  DialogHooks() : hook_(SetWindowsHookExW(WH_CBT, Cbt, nullptr, GetCurrentThreadId())) {}
  ~DialogHooks() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }

 private:
  static LRESULT CALLBACK Cbt(int code, WPARAM wp, LPARAM lp) {
    Watch* watch = g_watch;
    if (code == HCBT_CREATEWND && watch) {
      HWND w = reinterpret_cast<HWND>(wp);
      const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs;
      const INT_PTR id = reinterpret_cast<INT_PTR>(cs->hMenu);
      if ((cs->style & WS_CHILD) && id == 608)
        g_barProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BarProc)));
      if ((cs->style & WS_CHILD) && id == 606)
        g_bytesProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BytesProc)));
      if ((cs->style & WS_CHILD) && id == 611)
        g_counterProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CounterProc)));
    }
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  HHOOK hook_;
};

LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Watch* watch = g_watch;
  if (m == kLook && watch) {
    Look l = TakeLook(w);
    if (watch->looks.empty()) {
      watch->first = l;
      if (l.found && !watch->picture.empty()) {
        EXPECT_TRUE(KeepWindowPicture(ProgressDialog(), watch->picture));
      }
      if (watch->cancel) LetTheBarIntervalPass();
    }
    watch->looks.push_back(l);
    return 0;
  }
  if (m == WM_TIMER && wp == kLookTimer && watch) {
    watch->looks.push_back(TakeLook(w));
    return 0;
  }
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeOwner() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"OvProgressTestOwner";
    registered = RegisterClassW(&wc) != 0;
  }
  HWND w = CreateWindowExW(0, L"OvProgressTestOwner", L"progress test owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                           480, 320, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return w;
}

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// The level-0 header of a stored member; its data (zeros, CRC 0) follow it.
std::string StoredHeader(const std::string& name, uint32_t size, uint16_t crc) {
  std::string h;
  h += '\0';  // header size, below
  h += '\0';  // header sum, below
  h += "-lh0-";
  Put32(h, size);
  Put32(h, size);
  Put16(h, 12u << 11);                           // 12:00:00
  Put16(h, (2020u - 1980u) << 9 | 6u << 5 | 1u);  // 2020-06-01
  h += '\x20';
  h += '\0';  // level 0
  h += static_cast<char>(name.size());
  h += name;
  Put16(h, crc);
  h[0] = static_cast<char>(h.size() - 2);
  unsigned sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(sum & 0xFF);
  return h;
}

uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// An archive of stored members.
std::string SmallArchive(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string a;
  for (const auto& m : members) a += StoredHeader(m.first, static_cast<uint32_t>(m.second.size()), Crc16(m.second)) + m.second;
  return a + '\0';
}

// An archive of big stored members of zero bytes, written in pieces.
bool WriteBigArchive(const std::wstring& path, const std::vector<std::pair<std::string, uint32_t>>& members) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = true;
  std::vector<char> zeros(1 << 20, 0);
  for (const auto& m : members) {
    const std::string head = StoredHeader(m.first, m.second, 0);  // the CRC-16 of zeros is 0
    ok = ok && WriteFile(h, head.data(), static_cast<DWORD>(head.size()), &n, nullptr);
    for (uint32_t left = m.second; ok && left;) {
      const DWORD piece = left < zeros.size() ? left : static_cast<DWORD>(zeros.size());
      ok = WriteFile(h, zeros.data(), piece, &n, nullptr) && n == piece;
      left -= piece;
    }
  }
  const char end = 0;
  ok = ok && WriteFile(h, &end, 1, &n, nullptr);
  CloseHandle(h);
  return ok;
}

// Extracts an archive of big stored members with `owner` as the client's
// window and presses Cancel at a draw of the bar once `cancelWhen` (in out\)
// is being written.
int CancelLongExtraction(EngineDll& dll, const TempDir& dir, HWND owner, Watch& watch,
                         const std::vector<std::pair<std::string, uint32_t>>& members, const std::wstring& cancelWhen,
                         const std::wstring& picture, std::wstring* log) {
  const std::wstring arc = dir.file(L"big.lzh");
  if (!WriteBigArchive(arc, members)) return -1;
  CreateDirectoryW(dir.file(L"out").c_str(), nullptr);
  watch.cancelWhenFile = dir.file(L"out\\" + cancelWhen);
  watch.picture = picture;
  watch.cancel = true;
  DialogHooks hooks;
  PostMessageW(owner, kLook, 0, 0);
  return dll.RunW(L"e -gm1 " + arc + L" " + dir.file(L"out") + L"\\", log, 65536, owner);
}

// Deleting a small member in front of a big one: the unchanged big member is
// copied with its progress shown and Cancel pressed during the copy works.
TEST(ProgressWindowCopy, CopyOfUnchangedMembersShowsProgressAndTakesCancel) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  TempDir dir;
  const std::wstring arc = dir.file(L"big.lzh");
  ASSERT_TRUE(WriteBigArchive(arc, {{"small.txt", 16}, {"big.bin", 96u << 20}}));
  HWND owner = MakeOwner();
  Watch watch;
  watch.owner = owner;
  watch.cancel = true;
  watch.cancelWhenFile = arc;  // the archive exists: the first draw of a moved bar
  g_watch = &watch;
  std::wstring log;
  int r;
  {
    DialogHooks hooks;
    r = dll.RunW(L"d -gm1 " + arc + L" small.txt", &log, 65536, owner);
  }
  g_watch = nullptr;
  DestroyWindow(owner);
  ASSERT_TRUE(watch.pressed) << Utf8(log);
  EXPECT_EQ(r, 0x8020) << Utf8(log);
  EXPECT_EQ(watch.atCancel.member, L"big.bin");
  EXPECT_GT(watch.atCancel.barPos, 0);
  EXPECT_LT(watch.atCancel.barPos, 1000);  // pressed during the copy, not after it
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  ASSERT_TRUE(GetFileAttributesExW(arc.c_str(), GetFileExInfoStandard, &fa));
  EXPECT_GT(fa.nFileSizeLow, 96u << 20);  // the archive as it was
  EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::wstring>{L"big.lzh"});
}

// The closing phase of a command that copies its temporary archive back from
// another drive: whole labels, and no size left over from the members.
TEST(ProgressWindowCopy, ClosingPhaseShowsTheCopy) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  TempDir dir;
  const std::wstring work = OtherDriveDir(dir.path());
  if (work.empty()) GTEST_SKIP() << "no second drive";
  const std::wstring arc = dir.file(L"big.lzh");
  ASSERT_TRUE(WriteBigArchive(arc, {{"small.txt", 16}, {"big.bin", 64u << 20}}));
  HWND owner = MakeOwner();
  Watch watch;
  watch.owner = owner;
  g_watch = &watch;
  SetTimer(owner, kLookTimer, 10, nullptr);
  std::wstring log;
  const int r = dll.RunW(L"d -gm1 -w" + work + L"\\ " + arc + L" small.txt", &log, 65536, owner);
  KillTimer(owner, kLookTimer);
  g_watch = nullptr;
  DestroyWindow(owner);
  EXPECT_EQ(r, 0) << Utf8(log);
  bool closing = false;
  for (const Look& l : watch.looks) {
    if (!l.found || l.label3 != L"Copying...") continue;
    closing = true;
    EXPECT_EQ(l.label2, L"Temporary file :");
    EXPECT_GE(l.label2Width, l.label2TextWidth);
    EXPECT_NE(l.bytes, L"1");
  }
  EXPECT_TRUE(closing) << "no look at the closing phase";
}

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll_.loaded());
    owner_ = MakeOwner();
    ASSERT_NE(owner_, nullptr);
    watch_.owner = owner_;
    g_watch = &watch_;
  }
  void TearDown() override {
    g_watch = nullptr;
    if (owner_) DestroyWindow(owner_);
    Language(false);
  }
  // Runs a command owned by the test's window; the first message the engine
  // handles takes a look at the dialog.
  int Run(const std::wstring& line, std::wstring* log = nullptr) {
    PostMessageW(owner_, kLook, 0, 0);
    const int r = dll_.RunW(line, log, 65536, owner_);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return r;
  }
  // Extracts one big stored member and presses Cancel midway.
  int CancelLongExtraction(const std::wstring& picture, std::wstring* log) {
    return ovtest::CancelLongExtraction(dll_, dir_, owner_, watch_, {{"big.bin", 96u << 20}}, L"big.bin", picture,
                                        log);
  }
  void Language(bool japanese) {
    auto f = dll_.fn<BOOL(WINAPI*)()>(japanese ? "OvLzhSetLangueJapanese" : "OvLzhSetLangueEnglish");
    if (f) f();
  }
  EngineDll dll_;
  TempDir dir_;
  HWND owner_ = nullptr;
  Watch watch_;
};

TEST_F(ProgressWindow, CancelEndsALongExtractionAndRemovesThePartlyWrittenFile) {
  std::wstring log;
  const int r = CancelLongExtraction(L"progress-en", &log);
  ASSERT_TRUE(watch_.pressed) << "the extraction ended before Cancel could be pressed";
  EXPECT_EQ(r, 0x8020) << Utf8(log);
  const std::wstring target = dir_.file(L"out\\big.bin");
  DWORD sys = 0;
  EXPECT_EQ(dll_.LastError(&sys), 0x8020);
  EXPECT_EQ(sys, 1223u);
  EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "the partly written file stays";
  // While it ran: the owner was disabled, the dialog showed the member and
  // where it goes; afterwards the owner is enabled again and the dialog gone.
  const Look& l = watch_.atCancel;
  EXPECT_FALSE(l.ownerEnabled);
  EXPECT_EQ(l.caption, L"Melting...");
  EXPECT_EQ(l.member, L"big.bin");
  EXPECT_NE(l.text.find(L"big.bin"), std::wstring::npos) << Utf8(l.text);
  EXPECT_NE(l.archive.find(L"big.lzh"), std::wstring::npos) << Utf8(l.archive);
  EXPECT_EQ(l.counter, L"[1/-]");
  EXPECT_TRUE(l.cancelEnabled);
  EXPECT_GT(l.barPos, 0);
  EXPECT_LT(l.barPos, 1000);
  EXPECT_FALSE(l.bytes.empty());
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(ProgressDialog(), nullptr);
}

TEST_F(ProgressWindow, CaptionAndLabelsFollowTheCommandGroup) {
  dir_.write(L"a.lzh", SmallArchive({{"one.txt", "first member"}, {"two.txt", "second member"}}));
  dir_.write(L"new.txt", "a file to add");
  const std::wstring arc = dir_.file(L"a.lzh");
  struct Case {
    std::wstring line, caption, label3;
  } cases[] = {
      {L"t -gm1 " + arc, L"Melting...", L"Restore dir. :"},
      {L"a -gm1 " + arc + L" " + dir_.file(L"new.txt"), L"Compressing...", L"Compressing file :"},
      {L"d -gm1 " + arc + L" one.txt", L"Proccessing...", L"Current file :"},
  };
  for (const Case& c : cases) {
    watch_.looks.clear();
    std::wstring log;
    EXPECT_EQ(Run(c.line, &log), 0) << Utf8(c.line) << "\n" << Utf8(log);
    const Look& l = watch_.first;
    ASSERT_TRUE(l.found) << Utf8(c.line);
    EXPECT_EQ(l.caption, c.caption) << Utf8(c.line);
    EXPECT_EQ(l.label1, L"Archive :");
    EXPECT_EQ(l.label2, L"Stored file :");
    EXPECT_EQ(l.label3, c.label3) << Utf8(c.line);
    EXPECT_EQ(l.label4, L"Size :");
    EXPECT_FALSE(l.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(ProgressDialog(), nullptr);
  }
}

TEST_F(ProgressWindow, NoDialogForListingOrWithSwitchN) {
  dir_.write(L"a.lzh", SmallArchive({{"one.txt", "first member"}}));
  const std::wstring arc = dir_.file(L"a.lzh");
  const std::wstring out = dir_.file(L"out") + L"\\";
  CreateDirectoryW(out.c_str(), nullptr);
  std::wstring log;
  EXPECT_EQ(Run(L"l -gm1 " + arc, &log), 0) << Utf8(log);
  EXPECT_FALSE(watch_.first.found);
  EXPECT_TRUE(watch_.first.ownerEnabled);  // L leaves the owner alone

  watch_.looks.clear();
  EXPECT_EQ(Run(L"e -gm1 -n1 " + arc + L" " + out, &log), 0) << Utf8(log);
  EXPECT_FALSE(watch_.first.found);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

// The compact style asks for a template that the library does not have.
TEST(ProgressWindowStyle, CompactStyleShowsNoDialog) {
  SetEngineDword(L"OVLZH32", L"FVMode", 1);
  EngineDll fresh;  // settings are read when the library is loaded
  ASSERT_TRUE(fresh.loaded());
  TempDir dir;
  HWND owner = MakeOwner();
  Watch watch;
  watch.owner = owner;
  g_watch = &watch;
  dir.write(L"a.lzh", SmallArchive({{"one.txt", "first member"}}));
  const std::wstring out = dir.file(L"out") + L"\\";
  CreateDirectoryW(out.c_str(), nullptr);
  PostMessageW(owner, kLook, 0, 0);
  std::wstring log;
  EXPECT_EQ(fresh.RunW(L"e -gm1 " + dir.file(L"a.lzh") + L" " + out, &log, 65536, owner), 0) << Utf8(log);
  ASSERT_FALSE(watch.looks.empty());
  EXPECT_FALSE(watch.first.found);
  EXPECT_EQ(dir.read(L"out\\one.txt"), "first member");
  EXPECT_TRUE(IsWindowEnabled(owner));
  g_watch = nullptr;
  DestroyWindow(owner);
  SetEngineDword(L"OVLZH32", L"FVMode", 0);
}

TEST_F(ProgressWindow, JapaneseTexts) {
  Language(true);
  std::wstring log;
  EXPECT_EQ(CancelLongExtraction(L"progress-ja", &log), 0x8020) << Utf8(log);
  const Look& l = watch_.atCancel;
  ASSERT_TRUE(watch_.pressed);
  EXPECT_EQ(l.caption, L"\u89e3\u51cd\u4e2d...");  // "Melting..."
  EXPECT_NE(l.label1, L"Archive :");
  EXPECT_EQ(l.member, L"big.bin");
}

TEST_F(ProgressWindow, TheLibrarysOwnBarDrawsItsValue) {
  HWND bar = CreateWindowExW(0, L"BarWindow", L"", WS_POPUP | WS_VISIBLE | WS_BORDER, 60, 60, 200, 20, nullptr,
                             nullptr, dll_.module(), nullptr);
  ASSERT_NE(bar, nullptr) << GetLastError();
  EXPECT_EQ(SendMessageW(bar, 0x402, 453, 0), 0);  // returns the old value
  EXPECT_EQ(SendMessageW(bar, 0x402, 600, 0), 453);
  EXPECT_EQ(SendMessageW(bar, 0x402, 453, 0), 600);
  EXPECT_TRUE(KeepWindowPicture(bar, L"engine-bar"));
  // Drawn into a bitmap of its own, out of reach of other windows.
  RECT rc{};
  GetClientRect(bar, &rc);
  const int w = rc.right, h = rc.bottom;
  ASSERT_GT(w, 100);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  const int split = w * 453 / 1000;
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 0, 128));              // the done part: navy
  EXPECT_EQ(GetPixel(mem, split - 2, h - 2), RGB(0, 0, 128));
  EXPECT_EQ(GetPixel(mem, split + 2, 1), RGB(255, 255, 255));  // the rest: white
  EXPECT_EQ(GetPixel(mem, w - 2, h - 2), RGB(255, 255, 255));
  // The text "45.3%" (or with the locale's separator) is drawn across both
  // parts: yellow on the navy part, black on the white part.
  bool yellow = false, black = false;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const COLORREF c = GetPixel(mem, x, y);
      if (x < split && c == RGB(255, 255, 0)) yellow = true;
      if (x >= split && c == RGB(0, 0, 0)) black = true;
    }
  EXPECT_TRUE(yellow);
  EXPECT_TRUE(black);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  DestroyWindow(bar);
}

// With TotalBar the bar and the counter cover the whole command: every draw
// of the bar stands for the finished members plus the bytes shown (without it,
// for the member alone). Cancel once the counter reaches the second member
// keeps the first and writes no second.
TEST(ProgressWindowStyle, TotalBarCoversTheWholeCommand) {
  SetEngineDword(L"OVLZH32", L"TotalBar", 1);
  {
    EngineDll fresh;
    ASSERT_TRUE(fresh.loaded());
    TempDir dir;
    HWND owner = MakeOwner();
    Watch watch;
    watch.owner = owner;
    watch.cancelAtCounter = L"[2/2]";
    g_watch = &watch;
    constexpr uint32_t kMember = 16u << 20;
    std::wstring log;
    const int r = CancelLongExtraction(fresh, dir, owner, watch, {{"first.bin", kMember}, {"second.bin", kMember}},
                                       L"second.bin", L"", &log);
    g_watch = nullptr;
    DestroyWindow(owner);
    ASSERT_TRUE(watch.pressed) << "the extraction ended before Cancel could be pressed";
    EXPECT_EQ(r, 0x8020) << Utf8(log);
    EXPECT_EQ(watch.atCancel.counter, L"[2/2]");
    bool inFirst = false;
    for (const Draw& d : watch.draws) {
      const uint64_t finished = d.counter == L"[2/2]" ? kMember : 0;
      EXPECT_EQ(d.value, ov::progress_value(2ull * kMember, finished + d.bytes)) << Utf8(d.counter) << " " << d.bytes;
      if (d.counter == L"[1/2]") {
        inFirst = true;
        EXPECT_LE(d.value, 500);
      }
    }
    EXPECT_TRUE(inFirst) << "no draw of the bar in the first member";
    EXPECT_TRUE(dir.exists(L"out\\first.bin"));
    EXPECT_FALSE(dir.exists(L"out\\second.bin"));
  }
  SetEngineDword(L"OVLZH32", L"TotalBar", 0);
}

}  // namespace
}  // namespace ovtest
