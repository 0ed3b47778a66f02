// The engine's question dialogs and message boxes, driven for real: a second
// thread finds each dialog, reads its caption, text and controls, keeps a
// picture of it, answers it (a choice and OK, a button, a typed name, or
// Cancel); the test then checks what the engine did.
#include <gtest/gtest.h>

#include "support/engine_dll.h"
#include "support/lzh_fixtures.h"
#include "support/gui.h"

#ifdef OV_ENGINE_LINKED

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/base/message_table.h"
#include "engine/command/settings_win32.h"
#include "engine/format/header_write.h"
#include "engine/ops/extract_win32.h"
#include "engine/ui/question_dialogs_win32.h"

namespace ov {
extern HMODULE g_engineModule;
}

// The command export of the engine's sources linked into this program.
extern "C" int __stdcall OvLzhW(HWND, LPCWSTR, LPWSTR, DWORD);

namespace {

using ov::u16string;

// 2020-06-01 12:00:00 UTC.
constexpr uint64_t kMemberTime = (1591012800ULL + 11644473600ULL) * 10000000ULL;

// One member of a test archive: stored unless `packed` holds the data of
// another method; `claimed` overrides the original size in the header.
struct Member {
  Member(u16string p, std::string d, const char* m = "-lh0-", std::string pk = {}, bool bad = false,
         uint64_t size = 0)
      : path(std::move(p)), data(std::move(d)), method(m), packed(std::move(pk)), badCrc(bad), claimed(size) {}
  u16string path;
  std::string data;
  const char* method;
  std::string packed;
  bool badCrc;
  uint64_t claimed;
};

std::string MemberBytes(const Member& m) {
  ov::LzhHeader h;
  h.wszPath = m.path;
  const size_t slash = m.path.find_last_of(u'/');
  h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : slash + 1);
  h.sLevel = 2;
  ov::set_method(h, m.method);
  const std::string& packed = std::string(m.method) == "-lh0-" ? m.data : m.packed;
  h.qwOriginalSize = m.claimed ? m.claimed : m.data.size();
  h.qwPackedSize = packed.size();
  h.ftWrite = h.ftCreate = h.ftAccess = kMemberTime;
  h.dwAttribute = 0x20;
  h.wCrc = ov::crc16_update(0, reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size()) ^ (m.badCrc ? 1 : 0);
  h.wOsId = 'M';
  std::vector<uint8_t> image(ov::kHeaderImageCapacity);
  ov::HeaderWriteOptions opt;
  EXPECT_EQ(ov::MakeHeaderImage(h, opt, image), 0u);
  return std::string(reinterpret_cast<const char*>(image.data()), h.dwHeaderSize) + packed;
}

std::string Archive(const std::vector<Member>& members) {
  std::string bytes;
  for (const auto& m : members) bytes += MemberBytes(m);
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
  if (w) GetWindowTextW(w, buf, 1024);
  return buf;
}

std::wstring W(const char16_t* s) { return std::wstring(reinterpret_cast<const wchar_t*>(s)); }

// The built-in text of a message in one language.
std::wstring Builtin(uint32_t number, bool japanese) {
  for (const ov::MessageText& m : ov::message_table())
    if (m.number == number) return W(japanese ? m.japanese : m.english);
  return L"?";
}

bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// How the driver answers one dialog.
struct Answer {
  enum Kind { Choice, Cancel, Button, Name } kind = Cancel;
  int value = 0;       // Choice: 0..3; Button: the button's id
  std::wstring name;   // Name: typed into the name field, then OK
  std::string picture;  // kept as <bin>/dialog-pictures/<picture>.bmp
};
Answer Pick(int choice, const char* picture = "") { return {Answer::Choice, choice, L"", picture}; }
Answer Cancel(const char* picture = "") { return {Answer::Cancel, 0, L"", picture}; }
Answer Press(int button, const char* picture = "") { return {Answer::Button, button, L"", picture}; }
Answer Type(const std::wstring& name, const char* picture = "") { return {Answer::Name, 0, name, picture}; }

// What one shown dialog looked like.
struct Seen {
  std::wstring caption, text;
  std::wstring labels[4];
  bool enabled[4] = {}, visible[4] = {}, checked[4] = {};
  int width = 0, textWidth = 0;
  std::wstring name;   // the name field (file-name dialog, save-file dialog)
  std::wstring path;   // the file-name dialog's path line
  std::wstring label;  // the file-name dialog's label
  bool button[8] = {};  // which of the ids 1..7 (OK, Cancel, ..., Yes, No) it has
  int nameLimit = 0;
  RECT rect{};
};

// Keeps a picture of a dialog, drawn from the dialog itself.
void Picture(HWND w, const std::string& name) {
  EXPECT_TRUE(ovtest::KeepWindowPicture(w, std::wstring(name.begin(), name.end()))) << name;
}

// The longest text of a child that is no button: a message box's message.
BOOL CALLBACK LongestStatic(HWND child, LPARAM p) {
  wchar_t cls[64] = {};
  GetClassNameW(child, cls, 64);
  if (lstrcmpiW(cls, L"Button") == 0) return TRUE;
  std::wstring t = Text(child);
  auto* best = reinterpret_cast<std::wstring*>(p);
  if (t.size() > best->size()) *best = t;
  return TRUE;
}

// The name field of the file-name dialog or of the system's save-file dialog.
HWND NameField(HWND d) {
  for (int id : {101, 0x480, 0x47C})
    if (HWND f = GetDlgItem(d, id)) return f;
  return nullptr;
}

// Answers the engine's dialogs from a second thread: the n-th dialog that
// the engine's thread (the one that made the driver) shows gets answers[n].
// Dialogs beyond the list are closed (Cancel, else No, else OK), so that no
// command can be left waiting.
class Driver {
 public:
  explicit Driver(std::vector<Answer> answers)
      : answers_(std::move(answers)), engineThread_(GetCurrentThreadId()), thread_([this] { run(); }) {}
  ~Driver() { finish(); }
  // Stops answering; seen is complete afterwards.
  void finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Seen> seen;

 private:
  static bool Closes(HWND d) { return ovtest::WaitUntilGone(d, 10000); }
  static void Command(HWND d, int id) {
    PostMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  void run() {
    while (!done_) {
      HWND d = ovtest::WaitForThreadWindow(engineThread_, L"#32770", L"", 50, &handled_);
      // Answered once it has finished its set-up; a window of the previous
      // command may still be on its way out.
      if (!d || !ovtest::WaitUntilIdle(d) || !IsWindowVisible(d) || Text(d).empty()) continue;
      handled_.push_back(d);
      seen.push_back(Look(d));
      const size_t n = seen.size() - 1;
      if (n >= answers_.size()) {
        for (int id : {IDCANCEL, IDNO, IDOK}) {
          Command(d, id);
          if (Closes(d)) break;
        }
        continue;
      }
      const Answer& a = answers_[n];
      if (!a.picture.empty()) Picture(d, a.picture);
      switch (a.kind) {
        case Answer::Choice:
          for (int i = 0; i < 4; ++i) SendDlgItemMessageW(d, 21 + i, BM_SETCHECK, i == a.value ? BST_CHECKED : 0, 0);
          Command(d, IDOK);
          break;
        case Answer::Cancel:
          Command(d, IDCANCEL);
          break;
        case Answer::Button:
          Command(d, a.value);
          break;
        case Answer::Name:
          SetWindowTextW(NameField(d), a.name.c_str());
          Command(d, IDOK);
          break;
      }
      if (!Closes(d)) {
        ADD_FAILURE() << "dialog " << ovtest::Utf8(seen.back().caption) << " stays open; closed by force";
        for (int id : {IDCANCEL, IDNO, IDOK}) {
          Command(d, id);
          if (Closes(d)) break;
        }
      }
    }
  }
  static Seen Look(HWND d) {
    Seen s;
    s.caption = Text(d);
    if (HWND t = GetDlgItem(d, 11)) {
      s.text = Text(t);
    } else {
      EnumChildWindows(d, LongestStatic, reinterpret_cast<LPARAM>(&s.text));
    }
    RECT wr{}, tr{};
    GetWindowRect(d, &wr);
    GetWindowRect(GetDlgItem(d, 11), &tr);
    s.width = wr.right - wr.left;
    s.textWidth = tr.right - tr.left;
    for (int i = 0; i < 4; ++i) {
      HWND b = GetDlgItem(d, 21 + i);
      s.labels[i] = Text(b);
      s.enabled[i] = b && IsWindowEnabled(b);
      s.visible[i] = b && IsWindowVisible(b);
      s.checked[i] = b && SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    s.name = Text(NameField(d));
    s.path = Text(GetDlgItem(d, 102));
    s.label = Text(GetDlgItem(d, 103));
    for (int id = 1; id <= 7; ++id) s.button[id] = GetDlgItem(d, id) != nullptr;
    s.nameLimit = static_cast<int>(SendDlgItemMessageW(d, 101, EM_GETLIMITTEXT, 0, 0));
    s.rect = wr;
    return s;
  }

  std::vector<Answer> answers_;
  const DWORD engineThread_;
  std::vector<HWND> handled_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void ExpectLabels(const Seen& s, std::vector<std::wstring> labels) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.labels[i], labels[i]) << i;
}

// How often a text appears in a log.
size_t Count(const std::wstring& log, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = log.find(part); at != std::wstring::npos; at = log.find(part, at + 1)) ++n;
  return n;
}

// The engine's sources linked into the test program, set up as the library
// sets itself up, with the library's dialog templates and the dialogs in
// force. For what only a white-box seam can bring about.
class LinkedEngine {
 public:
  explicit LinkedEngine(HMODULE library) : saved_(ov::g_engineModule) {
    ov::g_engineModule = library;
    ov::load_engine_settings();
    ov::init_dialog_font();
    ov::install_questions(&ov::dialog_questions());
  }
  ~LinkedEngine() {
    ov::install_questions(nullptr);
    ov::size_limit_hook = nullptr;
    ov::set_language_builtins(false);
    ov::g_engineModule = saved_;
  }
  int RunW(const std::wstring& line, std::wstring* log) {
    std::vector<wchar_t> buf(65537, 0);
    const int r = OvLzhW(nullptr, line.c_str(), buf.data(), 65536);
    log->assign(buf.data());
    return r;
  }

 private:
  HMODULE saved_;
};

class QuestionDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll_.loaded()); }
  void TearDown() override { Language(false); }

  // Runs the engine on a command line with message boxes on and the progress
  // window off, answering its dialogs.
  int RunLine(const std::wstring& line, std::vector<Answer> answers, std::vector<Seen>* seen,
              std::wstring* log = nullptr, LinkedEngine* linked = nullptr, HWND owner = nullptr) {
    Driver driver(std::move(answers));
    std::wstring text;
    const std::wstring full = line.substr(0, line.find(L' ')) + L" -gm0 -n" + line.substr(line.find(L' '));
    const int r = linked ? linked->RunW(full, &text) : dll_.RunW(full, &text, 65536, owner);
    driver.finish();
    *seen = driver.seen;
    if (log) *log = text;
    return r;
  }
  // Command `cmd` (with its switches) on a.lzh into the folder `out`.
  int Run(const std::wstring& cmd, std::vector<Answer> answers, std::vector<Seen>* seen, std::wstring* log = nullptr,
          const std::wstring& out = L"out") {
    CreateDirectoryW(dir_.file(out).c_str(), nullptr);
    return RunLine(cmd + L" " + dir_.file(L"a.lzh") + L" " + dir_.file(out) + L"\\", std::move(answers), seen, log);
  }
  void Language(bool japanese) {
    auto f = dll_.fn<BOOL(WINAPI*)()>(japanese ? "OvLzhSetLangueJapanese" : "OvLzhSetLangueEnglish");
    if (f) f();
  }
  void Existing(const std::wstring& name, const std::string& bytes) {
    CreateDirectoryW(dir_.file(L"out").c_str(), nullptr);
    dir_.write(L"out\\" + name, bytes);
    MakeOld(dir_.file(L"out\\" + name));
  }
  void EveryVariant(bool japanese);
  ovtest::EngineDll dll_;
  ovtest::TempDir dir_;
};

TEST_F(QuestionDialogs, OverwriteAllSkipKeepsEveryExistingFile) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}, {u"b.txt", "new b"}}));
  Existing(L"a.txt", "old a");
  Existing(L"b.txt", "old b");
  std::vector<Seen> seen;
  Run(L"e", {Pick(3)}, &seen);
  ASSERT_EQ(seen.size(), 1u);  // "All s&Kip" answers the second file too
  EXPECT_EQ(seen[0].caption, L"Overwrite");
  EXPECT_TRUE(Has(seen[0].text, L"a.txt is same or newer, Overwrite?"));
  EXPECT_EQ(seen[0].text.find(L"LZH : "), 0u);
  ExpectLabels(seen[0], {L"Over&Write", L"&Skip", L"All Overwrite", L"All s&Kip"});
  EXPECT_TRUE(seen[0].checked[0]);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen[0].enabled[i] && seen[0].visible[i]);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "old b");

  // "All Overwrite" replaces both with one question.
  Run(L"e", {Pick(2)}, &seen);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "new b");
}

// "&Skip" with the rename offer on (-jyn0): "Enter new filename?" and the
// save-file dialog; the chosen name gets the member.
TEST_F(QuestionDialogs, OverwriteSkipOffersANewName) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}}));
  Existing(L"a.txt", "old a");
  std::vector<Seen> seen;
  Run(L"e -jyn0", {Pick(1), Press(IDYES, "rename-offer-en"), Type(dir_.file(L"renamed.txt"))}, &seen);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].caption, L"Change file name");
  EXPECT_EQ(seen[1].text, L"Enter new filename?");
  EXPECT_TRUE(seen[1].button[IDYES] && seen[1].button[IDNO]);
  EXPECT_EQ(seen[2].name, L"a.txt");
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
  EXPECT_EQ(dir_.read(L"renamed.txt"), "new a");

  // No: the member is skipped.
  Run(L"e -jyn0", {Pick(1), Press(IDNO)}, &seen);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
}

// A line far wider than the text field widens the dialog so that it wraps
// onto two lines; a short one leaves the template's size.
TEST_F(QuestionDialogs, LongLinesWidenTheDialog) {
  const u16string longName = u16string(120, u'n') + u".txt";
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}, {longName, "new n"}}));
  const std::wstring longFile(longName.begin(), longName.end());
  Existing(L"a.txt", "old a");
  Existing(longFile, "old n");
  std::vector<Seen> seen;
  Run(L"e", {Pick(1), Pick(1, "overwrite-long-en")}, &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_GT(seen[1].width, seen[0].width);
  EXPECT_EQ(seen[1].width - seen[0].width, seen[1].textWidth - seen[0].textWidth);
  EXPECT_GT(seen[1].textWidth * 2, 600);
  EXPECT_EQ(dir_.read(L"out\\" + longFile), "old n");
}

TEST_F(QuestionDialogs, OverwriteCancelEndsTheCommand) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}}));
  Existing(L"a.txt", "old a");
  std::vector<Seen> seen;
  EXPECT_EQ(Run(L"e", {Cancel()}, &seen), 0x8020);
  ASSERT_GE(seen.size(), 1u);  // then the error report
  EXPECT_EQ(seen[0].caption, L"Overwrite");
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
}

TEST_F(QuestionDialogs, ReadOnlyQuestion) {
  dir_.write(L"a.lzh", Archive({{u"a.txt", "new a"}, {u"b.txt", "new b"}}));
  Existing(L"a.txt", "old a");
  Existing(L"b.txt", "old b");
  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesW(dir_.file(L"out\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  std::vector<Seen> seen;
  // "All s&Kip": no further question; both kept.
  Run(L"e -jyo", {Pick(3)}, &seen);  // -jyo: no overwrite question first
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Overwrite file");
  EXPECT_TRUE(Has(seen[0].text, L"a.txt' [a--r]  : Special attributes.\r\nOverwrite?")) << ovtest::Utf8(seen[0].text);
  ExpectLabels(seen[0], {L"Over&Write", L"&Skip", L"All Overwrite", L"All s&Kip"});
  EXPECT_TRUE(seen[0].checked[0]);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "old b");

  // "All Overwrite": one question; both replaced.
  std::wstring log;
  EXPECT_EQ(Run(L"e -jyo", {Pick(2)}, &seen, &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "new b");

  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesW(dir_.file(L"out\\b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  MakeOld(dir_.file(L"out\\a.txt"));
  MakeOld(dir_.file(L"out\\b.txt"));
  // Some file systems keep the archive bit whatever is asked.
  const bool archived = (GetFileAttributesW(dir_.file(L"out\\a.txt").c_str()) & FILE_ATTRIBUTE_ARCHIVE) != 0;
  EXPECT_EQ(Run(L"e -jyo", {Pick(0)}, &seen), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Has(seen[0].text, archived ? L"[ashw]" : L"[-shw]")) << ovtest::Utf8(seen[0].text);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");

  MakeOld(dir_.file(L"out\\a.txt"));
  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Run(L"e -jyo", {Cancel()}, &seen), 0x8020);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Overwrite file");
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "new a");
  SetFileAttributesW(dir_.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(QuestionDialogs, MakeDirectoryQuestion) {
  dir_.write(L"a.lzh", Archive({{u"d1/a.txt", "1"}, {u"d2/b.txt", "2"}, {u"d3/c.txt", "3"}}));
  std::vector<Seen> seen;
  std::wstring log;
  // Create d1, then "All &Skip" for d2 and d3.
  Run(L"e -x1", {Pick(0), Pick(3)}, &seen, &log);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, L"Create Directory");
  EXPECT_TRUE(Has(seen[0].text, L"out\\d1, Create this directory?")) << ovtest::Utf8(seen[0].text);
  ExpectLabels(seen[0], {L"&Create", L"&Not create", L"&All create", L"All &Skip"});
  EXPECT_TRUE(seen[0].checked[0]);
  EXPECT_EQ(dir_.read(L"out\\d1\\a.txt"), "1");
  EXPECT_FALSE(dir_.exists(L"out\\d2"));
  EXPECT_FALSE(dir_.exists(L"out\\d3"));
  EXPECT_EQ(Count(log, L"  : skipped by user."), 2u) << ovtest::Utf8(log);

  // The answer lasts for one command: the next asks again. "&Not create"
  // skips one member; "&All create" makes the rest without asking.
  Run(L"e -x1", {Pick(1), Pick(2)}, &seen, &log);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(Has(seen[0].text, L"out\\d2, Create")) << ovtest::Utf8(seen[0].text);
  EXPECT_FALSE(dir_.exists(L"out\\d2"));
  EXPECT_EQ(dir_.read(L"out\\d3\\c.txt"), "3");
  EXPECT_TRUE(Has(log, L"mkdir  ")) << ovtest::Utf8(log);

  // Cancel ends the command.
  EXPECT_EQ(Run(L"e -x1", {Cancel()}, &seen), 0x8020);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Create Directory");
  EXPECT_FALSE(dir_.exists(L"out\\d2"));
}

TEST_F(QuestionDialogs, AbsolutePathQuestion) {
  auto absolute = [&](const wchar_t* name) {
    u16string p = u16string(reinterpret_cast<const char16_t*>(dir_.path().substr(2).c_str())) + u"\\";
    for (const wchar_t* c = name; *c; ++c) p += static_cast<char16_t>(*c);
    for (char16_t& c : p)
      if (c == u'\\') c = u'/';
    return p;
  };
  dir_.write(L"a.lzh", Archive({{absolute(L"abs.txt"), "abs"}}));
  CreateDirectoryW(dir_.file(L"out").c_str(), nullptr);
  std::vector<Seen> seen;
  Run(L"x", {Pick(0)}, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Absolute path");
  EXPECT_EQ(seen[0].text,
            L"The Member(s) that has absolute path iscontained the archive.\r\nConvert relative path?");
  ExpectLabels(seen[0], {L"Assume &Relative path", L"Assume &Invalid path", L"Assume &Absolute path", L""});
  EXPECT_FALSE(seen[0].visible[3]);
  EXPECT_FALSE(seen[0].enabled[3]);
  EXPECT_TRUE(seen[0].checked[0]);
  const std::wstring below = L"out" + dir_.path().substr(2) + L"\\abs.txt";
  EXPECT_EQ(dir_.read(below), "abs");

  // "Assume &Absolute path" writes where the member says.
  Run(L"x", {Pick(2)}, &seen);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dir_.read(L"abs.txt"), "abs");

  // "Assume &Invalid path" leads to the invalid-path question; the refusal of
  // rooted paths then holds for the later calls of the process.
  std::wstring log;
  Run(L"x", {Pick(1), Pick(1)}, &seen, &log);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].caption, L"Invalid path");
  EXPECT_TRUE(Has(log, L" : invalid path.")) << ovtest::Utf8(log);
  dir_.write(L"a.lzh", Archive({{absolute(L"abs2.txt"), "abs2"}}));
  Run(L"x", {Pick(1)}, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Invalid path");
  EXPECT_FALSE(dir_.exists(L"abs2.txt"));
}

TEST_F(QuestionDialogs, InvalidPathQuestion) {
  const Member e1{u"a/../../e1.txt", "one"}, e2{u"a/../../e2.txt", "two"}, e3{u"a/../../e3.txt", "three"};
  dir_.write(L"a.lzh", Archive({e1, e2, e3, {u"ok.txt", "ok"}}));
  std::vector<Seen> seen;
  std::wstring log;
  // "&Skip" for the first; "All s&Kip" for the second answers the third too.
  EXPECT_EQ(Run(L"x", {Pick(1), Pick(3)}, &seen, &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, L"Invalid path");
  EXPECT_EQ(seen[0].text, L"[a\\..\\..\\e1.txt]\r\nInvalid path.  Change it?");
  ExpectLabels(seen[0], {L"&Change and extract", L"&Skip", L"Change &All", L"All s&Kip"});
  EXPECT_TRUE(seen[0].checked[0]);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen[0].visible[i]) << i;
  EXPECT_TRUE(seen[0].enabled[0] && seen[0].enabled[1] && seen[0].enabled[3]);
  EXPECT_FALSE(seen[0].enabled[2]);  // "Change &All" cannot be chosen
  EXPECT_EQ(Count(log, L" : invalid path."), 3u) << ovtest::Utf8(log);
  EXPECT_EQ(dir_.read(L"out\\ok.txt"), "ok");
  EXPECT_FALSE(dir_.exists(L"e1.txt"));
  EXPECT_FALSE(dir_.exists(L"out\\e1.txt"));

  // "&Change and extract" opens the save-file dialog in the base directory
  // (not where the refused path points) with the file name; the member goes
  // where the user says.
  dir_.write(L"a.lzh", Archive({e1, {u"ok2.txt", "ok2"}}));
  EXPECT_EQ(Run(L"x", {Pick(0), Type(L"picked.txt", "save-file-en")}, &seen, &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].name, L"e1.txt");
  EXPECT_EQ(dir_.read(L"out\\picked.txt"), "one");
  EXPECT_EQ(dir_.read(L"out\\ok2.txt"), "ok2");
  CreateDirectoryW(dir_.file(L"chosen").c_str(), nullptr);
  dir_.write(L"a.lzh", Archive({e1}));
  Run(L"x", {Pick(0), Type(dir_.file(L"chosen\\saved.txt"))}, &seen, &log);
  EXPECT_EQ(dir_.read(L"chosen\\saved.txt"), "one");
  dir_.write(L"a.lzh", Archive({e1, {u"ok2.txt", "ok2"}}));

  // Cancel in the save-file dialog skips the member.
  Run(L"x", {Pick(0), Cancel()}, &seen, &log);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(Count(log, L" : invalid path."), 1u) << ovtest::Utf8(log);

  // Cancel in the question skips the member and ends the command.
  DeleteFileW(dir_.file(L"out\\ok2.txt").c_str());
  EXPECT_EQ(Run(L"x", {Cancel()}, &seen, &log), 0x8049);
  EXPECT_TRUE(Has(log, L" : invalid path.")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"out\\ok2.txt"));
}

TEST_F(QuestionDialogs, ExecutableQuestion) {
  dir_.write(L"a.lzh", Archive({{u"a.exe", "a"}, {u"b.bat", "b"}, {u"c.txt", "c"}}));
  std::vector<Seen> seen;
  std::wstring log;
  // -jsp9: the base check and the executable check.
  Run(L"e -jsp9", {Pick(0), Pick(1)}, &seen, &log, L"o1");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, L"Executable file");
  EXPECT_TRUE(Has(seen[0].text, L"o1\\a.exe]\r\nThe Member is a executable file.  Proceed?"))
      << ovtest::Utf8(seen[0].text);
  EXPECT_EQ(seen[0].text[0], L'[');
  ExpectLabels(seen[0], {L"&Extract", L"&Skip", L"&All extract", L"All s&Kip"});
  EXPECT_TRUE(seen[0].checked[1]);  // "&Skip" is preselected
  EXPECT_FALSE(seen[0].checked[0]);
  EXPECT_EQ(dir_.read(L"o1\\a.exe"), "a");
  EXPECT_FALSE(dir_.exists(L"o1\\b.bat"));
  EXPECT_TRUE(Has(log, L" : executable file.")) << ovtest::Utf8(log);
  EXPECT_EQ(dir_.read(L"o1\\c.txt"), "c");

  // "&All extract" answers for the rest of the command.
  Run(L"e -jsp9", {Pick(2)}, &seen, &log, L"o2");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(dir_.read(L"o2\\a.exe"), "a");
  EXPECT_EQ(dir_.read(L"o2\\b.bat"), "b");

  // "All s&Kip" too, the other way.
  Run(L"e -jsp9", {Pick(3)}, &seen, &log, L"o3");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(dir_.exists(L"o3\\a.exe"));
  EXPECT_FALSE(dir_.exists(L"o3\\b.bat"));
  EXPECT_EQ(Count(log, L" : executable file."), 2u) << ovtest::Utf8(log);
  EXPECT_EQ(dir_.read(L"o3\\c.txt"), "c");

  // Cancel ends the command.
  EXPECT_EQ(Run(L"e -jsp9", {Cancel()}, &seen, &log, L"o4"), 0x804B);
  EXPECT_TRUE(Has(log, L" : executable file.")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"o4\\a.exe"));
  EXPECT_FALSE(dir_.exists(L"o4\\c.txt"));
}

// A volume that takes no member above 4 bytes below out\ (a seam of the
// linked engine stands in for the file system's limit).
std::wstring g_smallVolume;
uint64_t SmallVolume(ov::u16view path) {
  std::wstring p(path.begin(), path.end());
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  return CompareStringOrdinal(p.c_str(), static_cast<int>(std::min(p.size(), g_smallVolume.size())),
                              g_smallVolume.c_str(), static_cast<int>(g_smallVolume.size()), TRUE) == CSTR_EQUAL
             ? 4
             : 0;
}

TEST_F(QuestionDialogs, TooBigQuestion) {
  dir_.write(L"a.lzh", Archive({{u"big.txt", "0123456789"}, {u"small.txt", "ab"}}));
  const std::wstring line = L"e " + dir_.file(L"a.lzh") + L" " + dir_.file(L"out") + L"\\";
  CreateDirectoryW(dir_.file(L"out").c_str(), nullptr);
  LinkedEngine engine(dll_.module());
  g_smallVolume = dir_.file(L"out\\");
  ov::size_limit_hook = SmallVolume;
  std::vector<Seen> seen;
  std::wstring log;
  EXPECT_EQ(RunLine(line, {Pick(1)}, &seen, &log, &engine), 0) << ovtest::Utf8(log);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Too big file");
  EXPECT_EQ(seen[0].text, dir_.file(L"out\\big.txt") + L" is too big.\r\nChange path?");
  ExpectLabels(seen[0], {L"&Change and extract", L"&Skip", L"", L""});
  EXPECT_TRUE(seen[0].checked[0]);
  EXPECT_FALSE(seen[0].visible[2] || seen[0].visible[3]);
  EXPECT_TRUE(Has(log, L"  : file is too big.")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"out\\big.txt"));
  EXPECT_EQ(dir_.read(L"out\\small.txt"), "ab");

  // "&Change and extract": a place on another volume.
  CreateDirectoryW(dir_.file(L"elsewhere").c_str(), nullptr);
  RunLine(line, {Pick(0), Type(dir_.file(L"elsewhere\\big.txt"))}, &seen, &log, &engine);
  ASSERT_EQ(seen.size(), 2u) << ovtest::Utf8(log);
  EXPECT_EQ(seen[1].name, L"big.txt");
  EXPECT_EQ(dir_.read(L"elsewhere\\big.txt"), "0123456789");

  // Cancel skips the member and ends the command.
  DeleteFileW(dir_.file(L"out\\small.txt").c_str());
  EXPECT_EQ(RunLine(line, {Cancel()}, &seen, &log, &engine), 0x804A) << ovtest::Utf8(log);
  EXPECT_TRUE(Has(log, L"  : file is too big.")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"out\\small.txt"));
}

TEST_F(QuestionDialogs, CrcErrorBoxes) {
  dir_.write(L"a.lzh", Archive({{u"bad.txt", "bad data", "-lh0-", "", true}, {u"next.txt", "next"}}));
  std::vector<Seen> seen;
  std::wstring log;
  // Yes deletes the file, Yes goes on.
  Run(L"e", {Press(IDYES, "crc-delete-en"), Press(IDYES, "crc-continue-en")}, &seen, &log, L"o1");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, L"Delete File");
  EXPECT_EQ(seen[0].text, L"CRC Error!\r\nDelete " + dir_.file(L"o1\\bad.txt") + L"?");
  EXPECT_TRUE(seen[0].button[IDYES] && seen[0].button[IDNO]);
  EXPECT_EQ(seen[1].caption, L"Continue");
  EXPECT_EQ(seen[1].text, L"Continue Process?");
  EXPECT_TRUE(Has(log, L"CRC error!")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"o1\\bad.txt"));
  EXPECT_EQ(dir_.read(L"o1\\next.txt"), "next");

  // No keeps the file, No ends the command.
  EXPECT_EQ(Run(L"e", {Press(IDNO), Press(IDNO)}, &seen, &log, L"o2"), 0x800C) << ovtest::Utf8(log);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(dir_.read(L"o2\\bad.txt"), "bad data");
  EXPECT_FALSE(dir_.exists(L"o2\\next.txt"));
}

TEST_F(QuestionDialogs, DamagedMemberBox) {
  dir_.write(L"a.lzh",
             Archive({{u"broken.txt", std::string(100, 'b'), "-lh5-", ovtest::BrokenLh5()}, {u"after.txt", "after"}}));
  std::vector<Seen> seen;
  std::wstring log;
  // Left out, and the command says so at its end.
  EXPECT_EQ(Run(L"e -jc1", {Press(IDOK, "damaged-en")}, &seen, &log), 0x8014) << ovtest::Utf8(log);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Invalid Huffman CODE");
  EXPECT_TRUE(Has(seen[0].text, L"[broken.txt]\r\nThis Member is damaged\r\nSkip extracting this file."))
      << ovtest::Utf8(seen[0].text);
  EXPECT_FALSE(dir_.exists(L"out\\broken.txt"));
  EXPECT_EQ(dir_.read(L"out\\after.txt"), "after");
}

TEST_F(QuestionDialogs, DiskSpaceBox) {
  // A header that claims more than any volume holds.
  dir_.write(L"a.lzh", Archive({{u"big.bin", "b", "-lh0-", "", false, 1ULL << 60}, {u"next.txt", "next"}}));
  std::vector<Seen> seen;
  std::wstring log;
  // No skips the member.
  Run(L"e", {Press(IDNO, "disk-space-en")}, &seen, &log, L"o1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"OVLZH32 Warning report");
  EXPECT_EQ(seen[0].text, L"Not enoough disk space for big.bin\r\nContinue?");
  EXPECT_TRUE(seen[0].button[IDYES] && seen[0].button[IDNO] && seen[0].button[IDCANCEL]);
  EXPECT_TRUE(Has(log, L"  : disk full, ")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"o1\\big.bin"));
  EXPECT_EQ(dir_.read(L"o1\\next.txt"), "next");

  // Cancel ends the command.
  EXPECT_EQ(Run(L"e", {Press(IDCANCEL)}, &seen, &log, L"o2"), 0x8005);
  EXPECT_FALSE(dir_.exists(L"o2\\next.txt"));

  // Yes goes on and writes (here the data then run short).
  Run(L"e", {Press(IDYES)}, &seen, &log, L"o3");
  EXPECT_FALSE(Has(log, L"disk full")) << ovtest::Utf8(log);
  EXPECT_FALSE(dir_.exists(L"o3\\big.bin"));
}

// N asks for the new name in the file-name dialog.
TEST_F(QuestionDialogs, FileNameDialog) {
  dir_.write(L"a.lzh", Archive({{u"d/old.txt", "old"}, {u"other.txt", "other"}}));
  const std::wstring arc = dir_.file(L"a.lzh");
  std::vector<Seen> seen;
  std::wstring log;
  auto names = [&](const wchar_t* out) {
    std::wstring list;
    EXPECT_EQ(dll_.RunW(L"x -gm1 " + arc + L" " + dir_.file(out) + L"\\", &list), 0) << ovtest::Utf8(list);
    std::vector<std::wstring> found;
    for (const wchar_t* f : {L"d\\old.txt", L"d\\new.txt", L"other.txt"})
      if (dir_.exists(std::wstring(out) + L"\\" + f)) found.push_back(f);
    return found;
  };

  // Cancel and an empty name keep the member as it is.
  EXPECT_EQ(RunLine(L"n " + arc + L" old.txt", {Cancel()}, &seen, &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"Change file name");
  EXPECT_EQ(seen[0].label, L"Input file &Name");
  EXPECT_EQ(seen[0].path, L"d\\old.txt");
  EXPECT_EQ(seen[0].name, L"d/old.txt");
  EXPECT_TRUE(seen[0].button[IDOK] && seen[0].button[IDCANCEL]);
  EXPECT_EQ(seen[0].nameLimit, 512);
  EXPECT_EQ(RunLine(L"n " + arc + L" old.txt", {Type(L"")}, &seen, &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(names(L"o1"), (std::vector<std::wstring>{L"d\\old.txt", L"other.txt"}));

  // A typed name renames the member.
  EXPECT_EQ(RunLine(L"n " + arc + L" old.txt", {Type(L"d\\new.txt")}, &seen, &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Has(log, L"Renamed  d/old.txt")) << ovtest::Utf8(log);
  EXPECT_EQ(names(L"o2"), (std::vector<std::wstring>{L"d\\new.txt", L"other.txt"}));
  EXPECT_EQ(dir_.read(L"o2\\d\\new.txt"), "old");
}

// A path wider than its line is shortened inside, keeping the file name.
TEST_F(QuestionDialogs, FileNameDialogShortensALongPath) {
  u16string path;
  for (int i = 0; i < 12; ++i) path += u"directory" + u16string(1, static_cast<char16_t>(u'a' + i)) + u"/";
  path += u"name.txt";
  dir_.write(L"a.lzh", Archive({{path, "x"}}));
  std::vector<Seen> seen;
  RunLine(L"n " + dir_.file(L"a.lzh") + L" name.txt", {Cancel("file-name-long-en")}, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Has(seen[0].path, L"...")) << ovtest::Utf8(seen[0].path);
  EXPECT_EQ(seen[0].path.find(L"directorya\\"), 0u) << ovtest::Utf8(seen[0].path);
  EXPECT_TRUE(Has(seen[0].path, L"\\name.txt")) << ovtest::Utf8(seen[0].path);
  EXPECT_LT(seen[0].path.size(), path.size());
  EXPECT_EQ(seen[0].name, W(path.c_str()));
}

// Over the client's window when it is visible, else over the work area.
TEST_F(QuestionDialogs, DialogsAreCentred) {
  dir_.write(L"a.lzh", Archive({{u"d/a.txt", "x"}}));
  std::vector<Seen> seen;
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  Run(L"e -x1", {Cancel()}, &seen);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_LE(std::abs(centre(seen[0].rect).x - centre(work).x), 1);
  EXPECT_LE(std::abs(centre(seen[0].rect).y - centre(work).y), 1);

  HWND owner = CreateWindowExW(0, L"STATIC", L"question owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 60, 700, 500,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  CreateDirectoryW(dir_.file(L"out").c_str(), nullptr);
  RunLine(L"e -x1 " + dir_.file(L"a.lzh") + L" " + dir_.file(L"out") + L"\\", {Cancel()}, &seen, nullptr, nullptr,
          owner);
  RECT o{};
  GetWindowRect(owner, &o);
  DestroyWindow(owner);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_LE(std::abs(centre(seen[0].rect).x - centre(o).x), 1);
  EXPECT_LE(std::abs(centre(seen[0].rect).y - centre(o).y), 1);

  // An owner partly off the screen: the dialog stays inside the work area.
  for (const POINT at : {POINT{work.left - 600, work.top + 40}, POINT{work.right - 100, work.bottom - 60}}) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    owner = CreateWindowExW(0, L"STATIC", L"question owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at.x, at.y, 700, 200,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    RunLine(L"e -x1 " + dir_.file(L"a.lzh") + L" " + dir_.file(L"out") + L"\\", {Cancel()}, &seen, nullptr, nullptr,
            owner);
    DestroyWindow(owner);
    ASSERT_GE(seen.size(), 1u);
    EXPECT_GE(seen[0].rect.left, work.left);
    EXPECT_GE(seen[0].rect.top, work.top);
    EXPECT_LE(seen[0].rect.right, work.right);
    EXPECT_LE(seen[0].rect.bottom, work.bottom);
  }
}

// D asks "Delete %s?" when asking is turned on (-jyd0).
TEST_F(QuestionDialogs, DeleteBox) {
  dir_.write(L"a.lzh", Archive({{u"d/a.txt", "a"}, {u"b.txt", "b"}}));
  const std::wstring arc = dir_.file(L"a.lzh");
  std::vector<Seen> seen;
  std::wstring log;
  EXPECT_EQ(RunLine(L"d -jyd0 " + arc + L" *.txt", {Press(IDNO, "delete-en"), Press(IDYES)}, &seen, &log), 0)
      << ovtest::Utf8(log);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, L"Delete a file");
  EXPECT_EQ(seen[0].text, L"Delete a.txt?");
  EXPECT_TRUE(seen[0].button[IDYES] && seen[0].button[IDNO]);
  EXPECT_EQ(seen[1].text, L"Delete b.txt?");
  EXPECT_TRUE(Has(log, L"Deleted  b.txt")) << ovtest::Utf8(log);
  EXPECT_FALSE(Has(log, L"Deleted  a.txt")) << ovtest::Utf8(log);
  ASSERT_EQ(dll_.RunW(L"x -gm1 " + arc + L" " + dir_.file(L"out") + L"\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dir_.read(L"out\\d\\a.txt"), "a");
  EXPECT_FALSE(dir_.exists(L"out\\b.txt"));
}

// The message boxes take their captions and fixed texts in the language set.
TEST_F(QuestionDialogs, MessageBoxesInJapanese) {
  Language(true);
  std::vector<Seen> seen;
  std::wstring log;
  dir_.write(L"a.lzh", Archive({{u"bad.txt", "bad", "-lh0-", "", true},
                                {u"broken.txt", std::string(100, 'b'), "-lh5-", ovtest::BrokenLh5()},
                                {u"big.bin", "b", "-lh0-", "", false, 1ULL << 60}}));
  Run(L"e -jc1", {Press(IDYES, "crc-delete-ja"), Press(IDYES, "crc-continue-ja"), Press(IDOK, "damaged-ja"),
                  Press(IDNO, "disk-space-ja")},
      &seen, &log);
  ASSERT_EQ(seen.size(), 4u) << ovtest::Utf8(log);
  EXPECT_EQ(seen[0].caption, Builtin(2108, true));
  EXPECT_EQ(seen[1].caption, Builtin(2119, true));
  EXPECT_EQ(seen[1].text, Builtin(2120, true));
  EXPECT_EQ(seen[2].caption, Builtin(2112, true));
  EXPECT_EQ(seen[3].caption, Builtin(2001, true));

  dir_.write(L"a.lzh", Archive({{u"a.txt", "new"}}));
  Existing(L"a.txt", "old");
  Run(L"e -jyn0", {Pick(1), Press(IDNO, "rename-offer-ja")}, &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].caption, Builtin(2114, true));
  EXPECT_EQ(seen[1].text, Builtin(2115, true));

  RunLine(L"d -jyd0 " + dir_.file(L"a.lzh") + L" a.txt", {Press(IDNO, "delete-ja")}, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, Builtin(2101, true));
}

// Every variant in one language: caption, choices and a picture each. The
// texts come from the built-in message table.
void QuestionDialogs::EveryVariant(bool japanese) {
  struct Variant {
    const char* name;
    uint32_t caption;
    uint32_t labels[4];  // 0: none
  };
  const Variant kVariants[] = {
      {"overwrite", 1131, {1133, 1134, 1135, 1136}},     {"read-only", 2105, {1133, 1134, 1135, 1136}},
      {"invalid-path", 1211, {1212, 1213, 1214, 1136}},  {"absolute-path", 1221, {1222, 1224, 1223, 0}},
      {"too-big", 1225, {1212, 1213, 0, 0}},             {"executable", 1226, {1227, 1134, 1228, 1136}},
      {"make-directory", 1151, {1152, 1153, 1154, 1155}}, {"file-name", 1141, {0, 0, 0, 0}},
  };
  u16string rooted = u16string(reinterpret_cast<const char16_t*>(dir_.path().substr(2).c_str())) + u"\\r.txt";
  for (char16_t& c : rooted)
    if (c == u'\\') c = u'/';
  {
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(v.name) + (japanese ? " ja" : " en"));
      ovtest::TempDir dir;
      const std::wstring arc = dir.file(L"a.lzh"), out = dir.file(L"out") + L"\\";
      CreateDirectoryW(dir.file(L"out").c_str(), nullptr);
      const std::string picture = std::string(v.name) + (japanese ? "-ja" : "-en");
      std::wstring line = L"e " + arc + L" " + out;
      const std::string name(v.name);
      if (name == "overwrite" || name == "read-only") {
        dir.write(L"a.lzh", Archive({{u"a.txt", "new"}}));
        CreateDirectoryW(dir.file(L"out").c_str(), nullptr);
        dir.write(L"out\\a.txt", "old");
        MakeOld(dir.file(L"out\\a.txt"));
        if (name == "read-only") {
          SetFileAttributesW(dir.file(L"out\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
          line = L"e -jyo " + arc + L" " + out;
        }
      } else if (name == "invalid-path") {
        dir.write(L"a.lzh", Archive({{u"a/../../x.txt", "x"}}));
        line = L"x " + arc + L" " + out;
      } else if (name == "absolute-path") {
        dir.write(L"a.lzh", Archive({{rooted, "r"}}));
        line = L"x " + arc + L" " + out;
      } else if (name == "too-big") {
        dir.write(L"a.lzh", Archive({{u"big.txt", "0123456789"}}));
      } else if (name == "executable") {
        dir.write(L"a.lzh", Archive({{u"a.exe", "x"}}));
        line = L"e -jsp9 " + arc + L" " + out;
      } else if (name == "make-directory") {
        dir.write(L"a.lzh", Archive({{u"d/a.txt", "x"}}));
        line = L"e -x1 " + arc + L" " + out;
      } else {
        dir.write(L"a.lzh", Archive({{u"a.txt", "x"}}));
        line = L"n " + arc + L" a.txt";
      }
      std::vector<Seen> seen;
      std::wstring log;
      const Answer answer = name == "file-name" ? Cancel(picture.c_str()) : Pick(1, picture.c_str());
      if (name == "too-big") {
        LinkedEngine engine(dll_.module());
        ov::set_language_builtins(japanese);
        g_smallVolume = out;
        ov::size_limit_hook = SmallVolume;
        RunLine(line, {answer}, &seen, &log, &engine);
      } else {
        Language(japanese);
        RunLine(line, {answer}, &seen, &log);
      }
      ASSERT_GE(seen.size(), 1u) << ovtest::Utf8(log);
      EXPECT_EQ(seen[0].caption, Builtin(v.caption, japanese));
      for (int i = 0; i < 4 && v.labels[0]; ++i)
        EXPECT_EQ(seen[0].labels[i], v.labels[i] ? Builtin(v.labels[i], japanese) : L"") << i;
      if (name == "file-name") {
        EXPECT_EQ(seen[0].label, Builtin(1142, japanese));
      } else {
        EXPECT_FALSE(seen[0].text.empty());
      }
    }
  }
}

TEST_F(QuestionDialogs, EveryVariantInEnglish) { EveryVariant(false); }

// Named for the run with a Japanese dialog font.
TEST_F(QuestionDialogs, EveryVariantInJapanese) { EveryVariant(true); }

}  // namespace

#endif  // OV_ENGINE_LINKED
