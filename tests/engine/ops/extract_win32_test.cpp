// Extraction of single members through the engine's own sources: archives
// are built with the header writer, read back with gethdr and handed to
// extract one member at a time, as the command driver does.
#include <gtest/gtest.h>

#include "support/engine_dll.h"
#include "support/lzh_fixtures.h"
#include "support/gui.h"

#ifdef OV_ENGINE_LINKED
#include <windows.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/command/settings_win32.h"
#include "engine/format/header_read.h"
#include "engine/format/header_write.h"
#include "engine/format/member_walk.h"
#include "engine/ops/extract_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ops/memory_sink_win32.h"
#include "engine/ops/output_path_win32.h"
#include "engine/ui/questions.h"

namespace {

using ov::u16string;

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The copy goes through a
// null-terminated pointer, so text after an embedded null is dropped; W has the same limit in the
// other direction.
u16string U(const std::wstring& w) { return u16string(reinterpret_cast<const char16_t*>(w.c_str())); }
std::wstring W(const u16string& s) { return std::wstring(reinterpret_cast<const wchar_t*>(s.c_str())); }
std::string Show(const u16string& s) { return ov::u16_to_utf8(s); }

// 2020-06-01 12:00:00 UTC.
constexpr uint64_t kMemberTime = (1591012800ULL + 11644473600ULL) * 10000000ULL;

// With the defaults this is an undamaged stored file with attribute 0x20. For any method other
// than "-lh0-" the caller supplies the packed bytes too, because MemberBytes does not compress: it
// takes size and CRC from data and the archive content from packed.
struct Member {
  Member(u16string p, std::string d, const char* m = "-lh0-", uint32_t a = 0x20, std::string pk = {}, bool bad = false)
      : path(std::move(p)), data(std::move(d)), method(m), attr(a), packed(std::move(pk)), badCrc(bad) {}
  u16string path;
  std::string data;
  // The pointer is kept without copying the text, so it has to outlive the Member. The string
  // literals the tests pass do.
  const char* method;
  uint32_t attr;
  std::string packed;  // packed bytes of a member that is not stored
  bool badCrc;
};

// Builds the header from the member's plain data, then appends the packed bytes straight after it.
// dwHeaderSize is read after MakeHeaderImage has run, since nothing here sets it beforehand.
std::string MemberBytes(const Member& m) {
  ov::LzhHeader h;
  h.wszPath = m.path;
  size_t slash = m.path.find_last_of(u'/');
  // The directory length includes the slash: "dir/a.txt" has its last slash at index 3 and gives
  // 4, "d1/" gives 3 (the whole path, with no file name), and "a.txt" gives 0.
  h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : slash + 1);
  h.sLevel = 2;
  ov::set_method(h, m.method);
  // Wrapping the method in std::string compares the characters; two const char* operands would
  // compare addresses.
  const bool stored = std::string(m.method) == "-lh0-";
  const std::string& packed = stored ? m.data : m.packed;
  h.qwOriginalSize = m.data.size();
  h.qwPackedSize = packed.size();
  h.ftWrite = h.ftCreate = h.ftAccess = kMemberTime;
  h.dwAttribute = m.attr;
  // Flipping the lowest bit gives a value that differs from the true CRC by exactly one bit, so
  // the mismatch is certain while size and content stay right. A true CRC of 0x1234 would be
  // stored as 0x1235.
  h.wCrc = ov::crc16_update(0, reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size()) ^ (m.badCrc ? 1 : 0);
  h.wOsId = 'M';
  std::vector<uint8_t> image(ov::kHeaderImageCapacity);
  ov::HeaderWriteOptions opt;
  EXPECT_EQ(ov::MakeHeaderImage(h, opt, image), 0u) << Show(m.path);
  // The image buffer has the full header capacity, so only the part the header really occupies
  // goes into the archive.
  return std::string(reinterpret_cast<const char*>(image.data()), h.dwHeaderSize) + packed;
}

// Every file below dir, as paths relative to it.
void ListFiles(const std::wstring& dir, const std::wstring& prefix, std::vector<std::wstring>& out) {
  // Adds files to out and walks into subdirectories, but does not list the directories themselves.
  // An empty directory left behind by an extraction is therefore invisible to tests that compare
  // file lists.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    // Without this test the recursion would enter "." again and again and climb out of the tree
    // through "..".
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A directory behind a link is not entered, so files that lie elsewhere are not reported as
      // if they were below dir.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ListFiles(dir + L"\\" + name, prefix + name + L"\\", out);
    } else {
      out.push_back(prefix + name);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// The order is whatever the file system returns, so callers that compare whole lists sort them
// first.
std::vector<std::wstring> Files(const std::wstring& dir) {
  std::vector<std::wstring> out;
  ListFiles(dir, L"", out);
  return out;
}

// True for directories as well as files; some tests use it to check that a directory was not made.
bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Takes a count of 100-nanosecond units since 1601 and splits it into the two 32-bit halves of a
// FILETIME. One day is 10000000 * 86400 units, the step the tests use for "older" and "newer". The
// null arguments leave creation and access time alone.
void SetWriteTime(const std::wstring& p, uint64_t ft) {
  HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME t{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

// A question double: each question is recorded and takes the next scripted
// answer; an unscripted question fails the test.
class Script final : public ov::Questions {
 public:
  // asked and texts grow together, one entry each per question, so texts[i] is the wording of
  // asked[i]. A test that reuses the script within one run of the fixture clears them itself or
  // calls Clean.
  std::vector<std::string> asked;
  std::vector<u16string> texts;
  // Answers are plain integers so that one queue can serve questions with different enum types.
  // Their order must match the order in which the engine asks, across all kinds of question.
  std::deque<int> answers;
  // Unlike answers, this is not used up: once set, it serves every later file-name question of the
  // test.
  std::wstring chosenName;

  ov::OverwriteChoice overwrite(ov::u16view t) override { return next("overwrite", t, ov::OverwriteChoice::Cancel); }
  ov::OverwriteChoice read_only(ov::u16view d, uint32_t) override {
    return next("read_only", d, ov::OverwriteChoice::Cancel);
  }
  ov::InvalidPathChoice invalid_path(ov::u16view t) override {
    return next("invalid_path", t, ov::InvalidPathChoice::Cancel);
  }
  ov::AbsolutePathChoice absolute_path(ov::u16view t) override {
    return next("absolute_path", t, ov::AbsolutePathChoice::Cancel);
  }
  ov::TooBigChoice too_big(ov::u16view d) override { return next("too_big", d, ov::TooBigChoice::Cancel); }
  ov::ExecutableChoice executable(ov::u16view t) override {
    return next("executable", t, ov::ExecutableChoice::Cancel);
  }
  ov::MakeDirChoice make_directory(ov::u16view t) override {
    return next("make_directory", t, ov::MakeDirChoice::Cancel);
  }
  ov::DiskSpaceChoice disk_space(ov::u16view t) override { return next("disk_space", t, ov::DiskSpaceChoice::Cancel); }
  // The fallback 0 makes the template type int, so a scripted 1 turns into true and 0 into false.
  // The CRC questions that return bool work the same way.
  bool offer_rename() override { return next("offer_rename", u"", 0); }
  // Takes nothing from the answer queue. An empty chosenName plays the user who closes the dialog:
  // the result is false and chosen is left untouched.
  bool choose_file_name(ov::u16view initial, u16string& chosen) override {
    asked.push_back("choose_file_name");
    texts.emplace_back(initial);
    if (chosenName.empty()) return false;
    chosen = U(chosenName);
    return true;
  }
  bool delete_after_crc_error(ov::u16view t) override { return next("delete_after_crc_error", t, 0); }
  bool continue_after_crc_error() override { return next("continue_after_crc_error", u"", 0); }
  void damaged_member(ov::u16view t) override {
    asked.push_back("damaged_member");
    texts.emplace_back(t);
  }

 private:
  // The type of fallback decides what the integer is turned into, and nothing checks that the
  // scripted value was meant for this question. If no answer is left, the test is marked as failed
  // and, for the enum questions, Cancel is returned; execution then continues, as ADD_FAILURE does
  // not leave the function.
  template <typename E>
  E next(const char* what, ov::u16view text, E fallback) {
    asked.push_back(what);
    texts.emplace_back(text);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question " << what << ": " << Show(u16string(text));
      return fallback;
    }
    int a = answers.front();
    answers.pop_front();
    return static_cast<E>(a);
  }
};

// Turns an enum choice into the integer form that Script::answers holds; Script::next casts it
// back.
template <typename E>
int A(E e) {
  return static_cast<int>(e);
}

struct RunResult {
  uint32_t rc = 0;
  u16string log;
  // One entry for each extract call that returned. A member whose extraction ended in an
  // EngineExit has none, because the exception skips the push.
  std::vector<ov::ExtractOutcome> outcomes;
  uint32_t errors = 0;
  ov::MemoryMember memory;  // command I: the last member put into memory
};

// Each test gets a fresh directory with an empty "out" below it, and installs a scripted question
// object. A test may call Run several times; files, path-check level and remaining answers carry
// over from one run to the next.
class Extract : public ::testing::Test {
 protected:
  void SetUp() override {
    ov::load_engine_settings();
    // The level is engine state that lives outside Run, and tests change it, so it is saved here
    // and put back in TearDown. Setting it to 1 gives every test the same start.
    savedBits_ = ov::path_check_state().nBadPathLevel;
    ov::path_check_state().nBadPathLevel = 1;
    // out_ ends in a backslash, so Out can append a relative name directly and the expected log
    // texts can join it with a file name.
    out_ = dir_.path() + L"\\out\\";
    CreateDirectoryW(out_.c_str(), nullptr);
    ov::install_questions(&script_);
  }
  void TearDown() override {
    // The engine holds a pointer to script_, a member of the fixture, so it is withdrawn before
    // the fixture is destroyed.
    ov::install_questions(nullptr);
    ov::path_check_state().nBadPathLevel = savedBits_;
    ov::engine_settings().SpecialDirectory = 0;
    // A leftover answer means that the engine asked fewer questions than the test scripted.
    // Together with the failure in Script::next this pins the number of answers from both sides.
    EXPECT_TRUE(script_.answers.empty()) << "answers left: " << script_.answers.size();
  }

  // Runs command `cmd` over the members with message boxes off, the options
  // of the command as the command line would set them, then `setup`.
  RunResult Run(char16_t cmd, const std::vector<Member>& members,
                const std::function<void(ov::EngineOptions&)>& setup = {}, bool recordOnly = false,
                const std::function<void(ov::LzhHeader&)>& tweak = {}) {
    std::string arc;
    for (const Member& m : members) arc += MemberBytes(m);
    // A zero byte where the next header would start marks the end of an LZH archive.
    arc += '\0';
    dir_.write(L"a.lzh", arc);

    RunResult r;
    ov::Init();
    ov::CallState& cs = ov::call_state();
    cs.command = cmd;
    cs.opt.bMessageBox = false;
    // These presets apply to X but not to E, which is why tests of the directory question have to
    // switch bNoAskMkdir off again in their setup.
    if (cmd == u'X') {
      cs.opt.bUseDirNames = true;
      cs.opt.bNoAskOverwrite = true;
      cs.opt.bNoAskMkdir = true;
    }
    // Runs after the presets, so a test can override any of them, including bMessageBox.
    if (setup) setup(cs.opt);
    // The vector starts out filled with zeros, so reading it back as a null-terminated string
    // gives an empty log if nothing was written. It must stay alive until the log has been copied
    // below.
    std::vector<char16_t> logBuf(65536);
    cs.log.attach(logBuf.data(), logBuf.size(), true, 1252, false);
    ov::BaseDir base = std::make_shared<const u16string>(U(out_));
    // The headers are walked over the copy in memory, while the member data is read from the file
    // through this separate handle. The two positions are independent and have to be brought
    // together for each member.
    ov::FileObject* f = ov::FileOpenRead(U(dir_.file(L"a.lzh")));
    EXPECT_NE(f, nullptr);
    ov::extract_command_begin();
    try {
      const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(arc.data()), arc.size());
      ov::MemorySeekSource src(bytes);
      ov::LzhHeader h;
      // The probe is tied to h, so each step of the walk leaves the current member's header there.
      // That is why tweak is called inside the loop: a change made once would be lost with the
      // next header.
      ov::GethdrProbe probe(ov::header_read_options(cs.opt, 1252), h);
      ov::MemberWalk walk(src, bytes.size(), probe, ov::WalkPolicy{});
      for (bool have = walk.start_at(0); have; have = walk.advance()) {
        if (tweak) tweak(h);
        // Puts the file at the first packed byte, just after the header. A member at offset 100
        // with a header of 50 bytes has its data at 150.
        ov::FileSeek(f, static_cast<int64_t>(walk.pos() + h.dwHeaderSize), ov::SeekStart);
        ov::ExtractRequest req;
        req.header = &h;
        req.archive = f;
        req.archivePath = U(dir_.file(L"a.lzh"));
        req.baseDir = base;
        req.bRecordOnly = recordOnly;
        req.lastInMemory = &r.memory;
        ov::ExtractOutcome o;
        r.rc = ov::extract(req, o);
        r.outcomes.push_back(o);
        // The outcome is stored before this test, so the member that stopped the command is still
        // in outcomes. Later members are not reached, which the cancel tests rely on.
        if (r.rc) break;
      }
    } catch (const ov::EngineExit& e) {
      r.rc = e.code;
      // Cleans up what the interrupted extraction left before the error itself is closed, and only
      // then does the normal end of the command below run. The exit code takes the place of the
      // return value, so tests check rc alike for both ways out.
      ov::CleanupAfterFatal();
      ov::end_fatal_error(e);
    }
    // The count is fetched while the command is still open, before extract_command_end.
    r.errors = ov::extract_error_count();
    ov::extract_command_end();
    // Closes the archive handle too, which has no close of its own here. An open handle could keep
    // the next run or the cleanup from replacing or deleting the file.
    ov::CloseAllFiles();
    r.log = u16string(logBuf.data());
    ov::EndCall();
    return r;
  }

  // Empties the destination and forgets the questions asked so far.
  void Clean() {
    // Looks through the whole test directory and not just "out", because some cases place files
    // beside it on purpose. Directories and scripted answers stay as they are.
    for (const std::wstring& f : Files(dir_.path())) {
      if (f == L"a.lzh") continue;
      // DeleteFileW refuses read-only files, so the attributes are reset first.
      SetFileAttributesW(dir_.file(f).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(dir_.file(f).c_str());
    }
    script_.asked.clear();
    script_.texts.clear();
  }

  // Message boxes on for the run.
  static void Boxes(ov::EngineOptions& o) { o.bMessageBox = true; }

  std::wstring Out(const std::wstring& rel) const { return out_ + rel; }

  // The absolute form of a file directly in the test directory, as stored
  // without its drive ("/users/.../ovtN/name").
  u16string StoredAbsolute(const std::wstring& name) const {
    // Dropping two characters removes the drive: "C:\t\ovt1" and "abs.txt" give "/t/ovt1/abs.txt".
    // If the engine kept the root, the file would land in the test directory, where Files finds
    // it; made relative, it lands below "out".
    u16string p = U(dir_.path().substr(2) + L"\\" + name);
    for (char16_t& c : p)
      if (c == u'\\') c = u'/';
    return p;
  }

  ovtest::TempDir dir_;
  std::wstring out_;
  Script script_;
  int savedBits_ = 1;
};

bool Contains(const u16string& log, const u16string& part) { return log.find(part) != u16string::npos; }

// Runs one archive with a single member per case and compares the complete list of files in the
// test directory. A file that escaped from "out" by one level would show up in that list, so a
// wrong place is noticed as well as a missing file.
TEST_F(Extract, StoredPathsStayBelowTheBaseDirectory) {
  struct Case {
    u16string stored;
    int rootMode;
    // The path-check level for the case. The two entries with U+202E show the effect of a bit: at
    // 1 the name is accepted, at 17 (1 + 16) it is refused. At 0 even "../up.txt" is extracted.
    int bits;
    std::wstring lands;  // below the test directory; empty: refused
  };
  const u16string abs = StoredAbsolute(L"abs.txt");
  // abs begins with a slash, so "out" needs no separator of its own. The slashes are then turned
  // into backslashes because that is the form Files reports.
  const std::wstring absBelow = L"out" + W(abs);
  std::wstring absBelowWin = absBelow;
  for (auto& c : absBelowWin)
    if (c == L'/') c = L'\\';
  const Case cases[] = {
      {u"dir/a.txt", 1, 1, L"out\\dir\\a.txt"},
      {u"a/./b/../c.txt", 1, 1, L"out\\a\\c.txt"},
      {u"a/../b.txt", 1, 1, L"out\\b.txt"},
      {u"a/../../b.txt", 1, 1, L""},
      {u"../up.txt", 1, 5, L""},
      {abs, 1, 1, L""},          // absolute, nobody to ask
      {abs, 0, 1, absBelowWin},  // mode 0 strips the root
      {u"C:" + abs, 1, 1, L""},  // the drive goes, the root stays
      {u"C:" + abs, 2, 1, L""},  // kept as it is: refused
      {u"//server/share/x.txt", 1, 1, L""},
      {u"//server/share/x.txt", 0, 1, L"out\\x.txt"},
      {u"x.txt:stream", 1, 1, L""},
      {u"d/x.txt::$DATA", 1, 1, L""},
      {u"nul.txt", 1, 1, L""},
      {u"CON", 1, 1, L""},
      {u"COM1.tar", 1, 1, L""},
      {u"aux/x.txt", 1, 1, L""},
      {u"d/LpT9 .log", 1, 1, L""},
      {u"console.txt", 1, 1, L"out\\console.txt"},
      {u"a/.../b.txt", 1, 1, L""},
      {u"a/b|c/x.txt", 1, 1, L""},
      {u"sp        x/a.txt", 1, 1, L""},  // eight spaces
      {u"%WinDir%/x.txt", 1, 1, L"out\\%WinDir%\\x.txt"},
      {u"%SystemDir%/../x.txt", 1, 1, L"out\\x.txt"},
      {u"d\u202Etxt.exe", 1, 1, L"out\\d\u202Etxt.exe"},
      {u"d\u202Etxt.exe", 1, 17, L""},
      {u"../up.txt", 1, 0, L"up.txt"},  // every check switched off by the user
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.stored) + " mode " + std::to_string(c.rootMode) + " bits " + std::to_string(c.bits));
    ov::path_check_state().nBadPathLevel = c.bits;
    RunResult r = Run(u'X', {Member{c.stored, "data"}}, [&](ov::EngineOptions& o) { o.nRootMode = c.rootMode; });
    // A refused path is skipped and counted as an error, but does not make the command fail.
    EXPECT_EQ(r.rc, 0u);
    std::vector<std::wstring> files = Files(dir_.path());
    std::vector<std::wstring> expected = {L"a.lzh"};
    if (!c.lands.empty()) expected.push_back(c.lands);
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << Show(r.log);
    if (c.lands.empty()) {
      EXPECT_TRUE(Contains(r.log, u"Skipped  ")) << Show(r.log);
      EXPECT_TRUE(Contains(r.log, u" : invalid path.")) << Show(r.log);
      EXPECT_EQ(r.errors, 1u);
    } else {
      EXPECT_EQ(dir_.read(c.lands), "data");
      EXPECT_EQ(r.errors, 0u);
    }
    // Leave the directory as it was for the next case.
    for (const std::wstring& f : files)
      if (f != L"a.lzh") DeleteFileW((dir_.path() + L"\\" + f).c_str());
  }
}

// Command E drops the stored directory and uses the last part of the path. That part is still
// checked: a stream suffix, a device name or a name made of dots is refused even though the
// directory no longer matters.
TEST_F(Extract, FileNamesAloneWithoutStoredPaths) {
  const struct {
    u16string stored;
    const wchar_t* lands;
  } cases[] = {
      {u"dir/a.txt", L"a.txt"}, {u"d/x.txt:s", nullptr}, {u"d/nul", nullptr}, {u"d/..", nullptr}, {u"d/...", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.stored));
    RunResult r = Run(u'E', {Member{c.stored, "e"}});
    EXPECT_EQ(r.rc, 0u);
    std::vector<std::wstring> files = Files(dir_.path());
    if (c.lands) {
      EXPECT_EQ(dir_.read(std::wstring(L"out\\") + c.lands), "e");
      // The two files are the archive and the extracted member, so nothing was created in a second
      // place.
      EXPECT_EQ(files.size(), 2u);
      EXPECT_FALSE(Contains(r.log, u"mkdir"));
      DeleteFileW(Out(c.lands).c_str());
    } else {
      EXPECT_EQ(files.size(), 1u) << Show(r.log);
      EXPECT_TRUE(Contains(r.log, u" : invalid path.")) << Show(r.log);
    }
  }
}

TEST_F(Extract, LogLinesOfStoredPaths) {
  RunResult r = Run(u'X', {Member{u"dir/sub/a.txt", "hello"}, Member{u"dir/sub/b.txt", "x"}});
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(dir_.read(L"out\\dir\\sub\\a.txt"), "hello");
  // Two levels are created, "dir" and "sub", but the log has a single line naming the deepest one.
  // The second member finds the directory present and adds no line.
  const u16string mkdir = u"mkdir  " + U(out_) + u"dir\\sub\r\n";
  EXPECT_TRUE(Contains(r.log, mkdir)) << Show(r.log);
  EXPECT_EQ(r.log.find(u"mkdir"), r.log.rfind(u"mkdir")) << "one mkdir line";
  EXPECT_TRUE(Contains(r.log, u"Melted   " + ov::pad_name_25(u"a.txt") + u"  \r\n")) << Show(r.log);
  // An assertion that leaves the test, because the next lines index into the vector.
  ASSERT_EQ(r.outcomes.size(), 2u);
  EXPECT_TRUE(r.outcomes[0].processed);
  EXPECT_EQ(r.outcomes[0].bytes, 5u);
}

// U+202E reverses the display direction of the text after it. The file on disk keeps the
// character, while the log shows the name without it, both for an extracted and for a refused
// member.
TEST_F(Extract, InvisibleCharactersLeaveTheLog) {
  RunResult r = Run(u'E', {Member{u"ab\u202Ecd.txt", "z"}});
  EXPECT_TRUE(Exists(Out(L"ab\u202Ecd.txt")));
  EXPECT_TRUE(Contains(r.log, u"Melted   abcd.txt ")) << Show(r.log);
  ov::path_check_state().nBadPathLevel = 17;
  r = Run(u'E', {Member{u"ef\u202Egh.txt", "z"}});
  EXPECT_FALSE(Exists(Out(L"ef\u202Egh.txt")));
  EXPECT_TRUE(Contains(r.log, u"Skipped  efgh.txt ")) << Show(r.log);
}

// Follows each answer to the absolute-path question through a separate run. Blocks start with
// Clean because files and recorded questions would otherwise carry over.
TEST_F(Extract, AbsolutePathQuestion) {
  const u16string abs = StoredAbsolute(L"abs.txt"), abs2 = StoredAbsolute(L"abs2.txt");
  auto win = [](std::wstring p) {
    for (auto& c : p)
      if (c == L'/') c = L'\\';
    return p;
  };
  {
    SCOPED_TRACE("relative, asked once");
    // One answer for two members: the choice holds for the rest of the run, and a second question
    // would fail the test in Script::next.
    script_.answers = {A(ov::AbsolutePathChoice::Relative)};
    RunResult r = Run(u'X', {Member{abs, "1"}, Member{abs2, "2"}}, Boxes);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"absolute_path"}));
    EXPECT_EQ(script_.texts[0],
              u"The Member(s) that has absolute path iscontained the archive.\r\nConvert relative path?");
    EXPECT_EQ(dir_.read(win(L"out" + W(abs))), "1");
    EXPECT_EQ(dir_.read(win(L"out" + W(abs2))), "2");
  }
  {
    SCOPED_TRACE("absolute: the user agreed");
    Clean();
    script_.answers = {A(ov::AbsolutePathChoice::Absolute)};
    RunResult r = Run(u'X', {Member{abs, "a"}}, Boxes);
    EXPECT_EQ(r.rc, 0u);
    // The file is in the test directory itself, outside "out", because here the stored root was
    // followed.
    EXPECT_EQ(dir_.read(L"abs.txt"), "a");
  }
  {
    SCOPED_TRACE("invalid: refused now and for later paths with a root");
    Clean();
    // The first member uses two answers, the absolute-path question and then the invalid-path one.
    // The second goes straight to the invalid-path question, and its SkipAll covers the third,
    // which is refused silently. Three members thus give three questions and three errors.
    script_.answers = {A(ov::AbsolutePathChoice::Invalid), A(ov::InvalidPathChoice::Skip),
                       A(ov::InvalidPathChoice::SkipAll)};
    RunResult r = Run(u'X', {Member{abs, "a"}, Member{abs2, "b"}, Member{u"/x/abs3.txt", "c"}}, Boxes);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"absolute_path", "invalid_path", "invalid_path"}));
    EXPECT_EQ(script_.texts[1], u"[" + ov::shown_path(abs) + u"]\r\nInvalid path.  Change it?");
    // The Invalid answer raised the level from 1 to 3, and the change outlasts the run. The next
    // block therefore has to set it back to 1 before it can see the absolute-path question again.
    EXPECT_EQ(ov::path_check_state().nBadPathLevel, 3);
    EXPECT_EQ(r.errors, 3u);
    EXPECT_EQ(Files(dir_.path()).size(), 1u);
  }
  {
    SCOPED_TRACE("cancel ends the command");
    ov::path_check_state().nBadPathLevel = 1;
    Clean();
    script_.answers = {A(ov::AbsolutePathChoice::Cancel)};
    RunResult r = Run(u'X', {Member{abs, "a"}, Member{u"next.txt", "n"}}, Boxes);
    EXPECT_EQ(r.rc, ov::ERR_INVALID_PATH);
    EXPECT_TRUE(Contains(r.log, u" : invalid path.")) << Show(r.log);
    EXPECT_TRUE(Contains(r.log, u"Invalid path. (on extractsub)")) << Show(r.log);
    EXPECT_FALSE(Exists(Out(L"next.txt")));
  }
  {
    SCOPED_TRACE("mode 0: no question");
    Clean();
    RunResult r = Run(u'X', {Member{abs, "m"}}, [](ov::EngineOptions& o) {
      o.bMessageBox = true;
      // With mode 0 the root is stripped before the question would arise, so the same path that
      // asked above is simply extracted below "out".
      o.nRootMode = 0;
    });
    EXPECT_TRUE(script_.asked.empty());
    EXPECT_EQ(dir_.read(win(L"out" + W(abs))), "m");
  }
}

// The name picked by the user replaces the refused path completely. It is a full path outside
// "out", and it is taken without a further question.
TEST_F(Extract, InvalidPathChangeTakesTheChosenName) {
  script_.answers = {A(ov::InvalidPathChoice::Change)};
  script_.chosenName = dir_.file(L"chosen.txt");
  RunResult r = Run(u'X', {Member{u"a/../../b.txt", "c"}}, Boxes);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(dir_.read(L"chosen.txt"), "c");
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"invalid_path", "choose_file_name"}));
}

// A link made the way the system under the test knows: a Unix symbolic link
// when running under Wine, otherwise the system's own.
bool MakeLink(const std::wstring& link, const std::wstring& target, bool directory) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // kernel32 exports this function under Wine; on Windows the lookup gives null and the code falls
  // through to CreateSymbolicLinkW.
  auto unixName = reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
  if (unixName) {
    char* t = unixName(target.c_str());
    std::wstring dirOfLink = link.substr(0, link.find_last_of(L'\\'));
    char* d = unixName(dirOfLink.c_str());
    if (!t || !d) return false;
    // Only the link's directory is translated to its Unix form; the link's own name is appended
    // afterwards, as the link does not exist yet. In ln -s the target comes first.
    std::string cmd =
        std::string("ln -s '") + t + "' '" + d + "/" + ovtest::Narrow(link.substr(link.find_last_of(L'\\') + 1)) + "'";
    HeapFree(GetProcessHeap(), 0, t);
    HeapFree(GetProcessHeap(), 0, d);
    // CreateProcessW may write to its command-line buffer, so the line is a modifiable string
    // passed through data().
    std::wstring line = L"Z:\\bin\\sh -c \"" + ovtest::Widen(cmd) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The shell runs on its own and is not waited for. The loop looks for the link up to 100
    // times, 50 ms apart, so it gives up after about five seconds.
    for (int i = 0; i < 100 && !Exists(link); ++i) Sleep(50);
    return Exists(link);
  }
  // Windows distinguishes links to directories from links to files, so the flag has to match the
  // target. The call can fail for lack of privilege, in which case the test is skipped.
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) != 0;
}

TEST_F(Extract, NoWritingThroughLinks) {
  const std::wstring elsewhere = dir_.file(L"elsewhere");
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  dir_.write(L"target.txt", "keep");
  // The target is made one day older than the member and the time check is off below, so neither
  // can be the reason why the content survives. What remains is the refusal to write through the
  // link.
  SetWriteTime(dir_.file(L"target.txt"), kMemberTime - 10000000ULL * 86400);
  if (!MakeLink(Out(L"dlink"), elsewhere, true) || !MakeLink(Out(L"flink"), dir_.file(L"target.txt"), false))
    GTEST_SKIP() << "links cannot be made here";
  // If the link were not visible as a reparse point, the expectations below would say nothing
  // about links.
  ASSERT_TRUE(GetFileAttributesW(Out(L"dlink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  // Wine shows links to files as plain files; the system marks them.
  const bool fileLinksMarked = (GetFileAttributesW(Out(L"flink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  std::vector<Member> members = {Member{u"dlink/x.txt", "x"}, Member{u"dlink/sub/y.txt", "y"},
                                 Member{u"real/z.txt", "z"}};
  if (fileLinksMarked) members.push_back(Member{u"flink", "f"});
  RunResult r = Run(u'X', members, [](ov::EngineOptions& o) { o.bTimeCheck = false; });
  EXPECT_EQ(r.rc, 0u);
  EXPECT_TRUE(Files(elsewhere).empty());
  EXPECT_EQ(dir_.read(L"target.txt"), "keep");
  EXPECT_EQ(dir_.read(L"out\\real\\z.txt"), "z");
  // Both paths through "dlink" are refused, plus "flink" where file links can be recognised.
  // "real/z.txt" shows that the command carries on after the refusals.
  EXPECT_EQ(r.errors, fileLinksMarked ? 3u : 2u) << Show(r.log);
  // With message boxes the invalid-path question comes instead.
  script_.answers = {A(ov::InvalidPathChoice::Skip), A(ov::InvalidPathChoice::Skip)};
  r = Run(u'X', {Member{u"dlink/x.txt", "x"}, Member{u"dlink/sub/y.txt", "y"}}, Boxes);
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"invalid_path", "invalid_path"}));
  EXPECT_TRUE(Files(elsewhere).empty());
  // With the checks switched off the user has allowed it.
  ov::path_check_state().nBadPathLevel = 0;
  r = Run(u'X', {Member{u"dlink/x.txt", "x"}});
  EXPECT_EQ(dir_.read(L"elsewhere\\x.txt"), "x");
  DeleteFileW(dir_.file(L"elsewhere\\x.txt").c_str());
  // RemoveDirectoryW removes a directory link itself and not its target. The DeleteFileW call
  // after it covers a link that has to be removed as a file; whichever does not apply just fails.
  RemoveDirectoryW(Out(L"dlink").c_str());
  DeleteFileW(Out(L"dlink").c_str());
  DeleteFileW(Out(L"flink").c_str());
}

// With message boxes off the engine decides by itself. A file on disk with the same time as the
// member counts as a reason to skip, just like a newer one, unless the time check is off.
TEST_F(Extract, ExistingFilesWithoutQuestions) {
  const uint64_t older = kMemberTime - 10000000ULL * 86400, newer = kMemberTime + 10000000ULL * 86400;
  const struct {
    const char* what;
    uint64_t diskTime;
    DWORD diskAttrs;
    std::function<void(ov::EngineOptions&)> setup;
    const char16_t* reason;  // null: overwritten
  } cases[] = {
      {"newer on disk", newer, 0, {}, u"  : newer or same file exists."},
      {"same time", kMemberTime, 0, {}, u"  : newer or same file exists."},
      {"newer, -c", newer, 0, [](ov::EngineOptions& o) { o.bTimeCheck = false; }, nullptr},
      {"older", older, 0, {}, nullptr},
      {"never overwrite", older, 0, [](ov::EngineOptions& o) { o.bSkipExisting = true; }, u"  : already exists."},
      {"read-only", older, FILE_ATTRIBUTE_READONLY, {}, u"  : read only file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write(L"out\\a.txt", "old");
    SetWriteTime(Out(L"a.txt"), c.diskTime);
    // Set last, since a read-only file could not be written by the lines above.
    if (c.diskAttrs) SetFileAttributesW(Out(L"a.txt").c_str(), c.diskAttrs);
    RunResult r = Run(u'E', {Member{u"a.txt", "new"}}, c.setup);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(dir_.read(L"out\\a.txt"), c.reason ? "old" : "new") << Show(r.log);
    if (c.reason) {
      EXPECT_TRUE(Contains(r.log, u"Skipped  " + ov::pad_name_25(u"a.txt") + u16string(c.reason) + u"\r\n"))
          << Show(r.log);
    }
    // The read-only case would otherwise leave a file that cannot be deleted, and the cases share
    // one file name.
    SetFileAttributesW(Out(L"a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(Out(L"a.txt").c_str());
  }
}

// The files on disk are older than the members, so the time check alone would let them be
// replaced. The question comes up because command E, unlike X, is run without bNoAskOverwrite.
TEST_F(Extract, OverwriteQuestion) {
  const uint64_t older = kMemberTime - 10000000ULL * 86400;
  auto prepare = [&](const std::wstring& name) {
    dir_.write(L"out\\" + name, "old");
    SetWriteTime(Out(name), older);
  };
  prepare(L"a.txt");
  prepare(L"b.txt");
  prepare(L"c.txt");
  // Skip covers "a.txt" alone, so "b.txt" asks again. OverwriteAll then answers for "c.txt", which
  // gives two questions for three members.
  script_.answers = {A(ov::OverwriteChoice::Skip), A(ov::OverwriteChoice::OverwriteAll)};
  RunResult r = Run(u'E', {Member{u"a.txt", "A"}, Member{u"b.txt", "B"}, Member{u"c.txt", "C"}}, Boxes);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"overwrite", "overwrite"}));
  EXPECT_TRUE(Contains(script_.texts[0], u"LZH : ")) << Show(script_.texts[0]);
  EXPECT_TRUE(Contains(script_.texts[0], u", DISK : "));
  EXPECT_TRUE(Contains(script_.texts[0], u"\r\n" + U(out_) + u"a.txt is same or newer, Overwrite?"));
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old");
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "B");
  EXPECT_EQ(dir_.read(L"out\\c.txt"), "C");
  EXPECT_TRUE(Contains(r.log, u"  : same file exists. \r\n"));

  prepare(L"a.txt");
  prepare(L"b.txt");
  script_.asked.clear();
  script_.answers = {A(ov::OverwriteChoice::SkipAll)};
  r = Run(u'E', {Member{u"a.txt", "A"}, Member{u"b.txt", "B"}}, Boxes);
  EXPECT_EQ(script_.asked.size(), 1u);
  // Both files count as errors although a single question was asked, because SkipAll applies to
  // "b.txt" as well.
  EXPECT_EQ(r.errors, 2u);
  EXPECT_EQ(dir_.read(L"out\\b.txt"), "old");

  script_.asked.clear();
  script_.answers = {A(ov::OverwriteChoice::Cancel)};
  r = Run(u'E', {Member{u"a.txt", "A"}}, Boxes);
  EXPECT_EQ(r.rc, ov::ERR_USER_CANCEL);
  // 1223 is the Win32 code ERROR_CANCELLED. It can still be read here, after Run has ended the
  // call.
  EXPECT_EQ(ov::last_error().system, 1223u);
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old");

  // The rename offer after a declined overwrite.
  script_.asked.clear();
  // The 1 is not an overwrite choice: it is the "yes" to offer_rename. The name then comes from
  // chosenName and needs no entry in the queue.
  script_.answers = {A(ov::OverwriteChoice::Skip), 1};
  script_.chosenName = Out(L"renamed.txt");
  r = Run(u'E', {Member{u"a.txt", "A"}}, [](ov::EngineOptions& o) {
    o.bMessageBox = true;
    o.bNoAskRename = false;
  });
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"overwrite", "offer_rename", "choose_file_name"}));
  EXPECT_EQ(dir_.read(L"out\\renamed.txt"), "A");
  EXPECT_EQ(dir_.read(L"out\\a.txt"), "old");
}

TEST_F(Extract, ReadOnlyAndProtectedMembers) {
  const uint64_t older = kMemberTime - 10000000ULL * 86400;
  dir_.write(L"out\\r1.txt", "old");
  dir_.write(L"out\\r2.txt", "old");
  for (const wchar_t* n : {L"r1.txt", L"r2.txt"}) {
    SetWriteTime(Out(n), older);
    SetFileAttributesW(Out(n).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  }
  // One member can raise two questions in a row: first whether to overwrite, then whether to do so
  // despite the read-only attribute. Agreeing to the first does not settle the second.
  script_.answers = {A(ov::OverwriteChoice::Overwrite), A(ov::OverwriteChoice::Skip)};
  RunResult r = Run(u'E', {Member{u"r1.txt", "1"}}, Boxes);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"overwrite", "read_only"}));
  EXPECT_EQ(script_.texts[1], U(out_) + u"r1.txt");
  EXPECT_EQ(dir_.read(L"out\\r1.txt"), "old");
  EXPECT_TRUE(Contains(r.log, u"Skipped  " + ov::pad_name_25(u"r1.txt") + u"  : read only file.\r\n")) << Show(r.log);

  // "All Overwrite" in the read-only question answers the later ones.
  script_.asked.clear();
  script_.answers = {A(ov::OverwriteChoice::OverwriteAll)};
  r = Run(u'E', {Member{u"r1.txt", "1"}, Member{u"r2.txt", "2"}}, [](ov::EngineOptions& o) {
    o.bMessageBox = true;
    // Removes the overwrite question, so the single scripted answer goes to the read-only question
    // and, being an "all" answer, also covers "r2.txt".
    o.bNoAskOverwrite = true;
  });
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"read_only"}));
  EXPECT_EQ(dir_.read(L"out\\r1.txt"), "1");
  EXPECT_EQ(dir_.read(L"out\\r2.txt"), "2");

  // A hidden member is not made as a new file with attributes off, but
  // replaces an existing one.
  dir_.write(L"out\\h2.txt", "old");
  SetWriteTime(Out(L"h2.txt"), older);
  // 0x22 is hidden (0x02) plus archive (0x20). "h1.txt" is new and is refused; "h2.txt" exists and
  // is replaced.
  r = Run(u'E', {Member{u"h1.txt", "h", "-lh0-", 0x22}, Member{u"h2.txt", "h", "-lh0-", 0x22}});
  EXPECT_FALSE(Exists(Out(L"h1.txt")));
  EXPECT_TRUE(Contains(r.log, u"Skipped  " + ov::pad_name_25(u"h1.txt") + u"  : protected file.\r\n")) << Show(r.log);
  EXPECT_EQ(dir_.read(L"out\\h2.txt"), "h");
  // The hidden bit of the member is not carried over while nAttrMode is off, so just the archive
  // bit is left. In the next run 0x23 adds read-only (0x01), and all three bits arrive on disk.
  EXPECT_EQ(GetFileAttributesW(Out(L"h2.txt").c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
  // With attributes on, the stored ones are restored.
  r = Run(u'E', {Member{u"h3.txt", "h", "-lh0-", 0x23}}, [](ov::EngineOptions& o) { o.nAttrMode = 1; });
  EXPECT_EQ(GetFileAttributesW(Out(L"h3.txt").c_str()), DWORD{0x23});
  SetFileAttributesW(Out(L"h3.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(Out(L"r2.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Extract, TimesAreRestored) {
  RunResult r = Run(u'E', {Member{u"t.txt", "t"}});
  WIN32_FILE_ATTRIBUTE_DATA fa;
  ASSERT_TRUE(GetFileAttributesExW(Out(L"t.txt").c_str(), GetFileExInfoStandard, &fa));
  // Joins the two halves of the FILETIME again. An exact comparison is possible because
  // kMemberTime is a whole number of seconds, so nothing is lost if the header keeps time in
  // seconds.
  EXPECT_EQ((uint64_t{fa.ftLastWriteTime.dwHighDateTime} << 32) | fa.ftLastWriteTime.dwLowDateTime, kMemberTime);
}

TEST_F(Extract, CrcErrors) {
  {
    SCOPED_TRACE("no boxes: the file is deleted");
    RunResult r = Run(u'X', {Member{u"bad.txt", "data", "-lh0-", 0x20, "", true}, Member{u"good.txt", "g"}});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_FALSE(Exists(Out(L"bad.txt")));
    EXPECT_EQ(dir_.read(L"out\\good.txt"), "g");
    EXPECT_TRUE(Contains(r.log, u"Melted   " + ov::pad_name_25(u"bad.txt") + u"  CRC error!\r\n")) << Show(r.log);
    ASSERT_EQ(r.outcomes.size(), 2u);
    // A member with a wrong CRC was still unpacked to the end, so it counts as processed and as an
    // error at the same time.
    EXPECT_TRUE(r.outcomes[0].processed);
    EXPECT_TRUE(r.outcomes[0].error);
    EXPECT_EQ(r.errors, 1u);
  }
  {
    SCOPED_TRACE("test: no file at all");
    Clean();
    RunResult r = Run(u'T', {Member{u"d/tbad.txt", "data", "-lh0-", 0x20, "", true}, Member{u"d/tgood.txt", "g"}});
    EXPECT_EQ(r.rc, 0u);
    EXPECT_TRUE(Contains(r.log, u"Tested   " + ov::pad_name_25(u"tbad.txt") + u"  CRC error!\r\n")) << Show(r.log);
    EXPECT_TRUE(Contains(r.log, u"Tested   " + ov::pad_name_25(u"tgood.txt") + u"  \r\n")) << Show(r.log);
    EXPECT_EQ(Files(dir_.path()).size(), 1u);
  }
  {
    SCOPED_TRACE("boxes: keep the file, then stop");
    Clean();
    // Read in pairs of delete and continue: "b1.txt" is kept (0) and the run goes on (1); "b2.txt"
    // is deleted (1) and the run stops (0). "b3.txt" is therefore not reached, and the result is
    // ERR_CRC.
    script_.answers = {0, 1, 1, 0};
    RunResult r = Run(u'X',
                      {Member{u"b1.txt", "1", "-lh0-", 0x20, "", true}, Member{u"b2.txt", "2", "-lh0-", 0x20, "", true},
                       Member{u"b3.txt", "3"}},
                      Boxes);
    EXPECT_EQ(r.rc, ov::ERR_CRC);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"delete_after_crc_error", "continue_after_crc_error",
                                                       "delete_after_crc_error", "continue_after_crc_error"}));
    EXPECT_EQ(script_.texts[0], u"CRC Error!\r\nDelete " + U(out_) + u"b1.txt?");
    EXPECT_TRUE(Exists(Out(L"b1.txt")));
    EXPECT_FALSE(Exists(Out(L"b2.txt")));
    EXPECT_FALSE(Exists(Out(L"b3.txt")));
  }
  {
    SCOPED_TRACE("a header without a data CRC");
    RunResult r = Run(u'E', {Member{u"nocrc.txt", "x", "-lh0-", 0x20, "", true}}, {}, false,
                      [](ov::LzhHeader& h) { h.sLevel = -1; });
    EXPECT_EQ(dir_.read(L"out\\nocrc.txt"), "x");
    EXPECT_EQ(r.errors, 0u);
  }
}

TEST_F(Extract, DamagedMembers) {
  Member broken{u"broken.txt", std::string(100, 'b'), "-lh5-"};
  // The header promises 100 bytes and carries their correct CRC, so the failure comes from the
  // packed bytes themselves.
  broken.packed = ovtest::BrokenLh5();
  RunResult r = Run(u'X', {broken, Member{u"after.txt", "a"}}, [](ov::EngineOptions& o) { o.bSkipBadHeader = true; });
  EXPECT_EQ(r.rc, 0u);
  EXPECT_FALSE(Exists(Out(L"broken.txt")));
  EXPECT_EQ(dir_.read(L"out\\after.txt"), "a");
  EXPECT_TRUE(Contains(r.log, u"Bad huffman code.")) << Show(r.log);
  EXPECT_EQ(r.errors, 1u);

  // Without bSkipBadHeader the first damaged member ends the whole command. Nothing of it stays on
  // disk, and the member after it is not extracted.
  r = Run(u'X', {broken, Member{u"after2.txt", "a"}});
  EXPECT_EQ(r.rc, ov::ERR_HUFFMAN_CODE);
  EXPECT_FALSE(Exists(Out(L"broken.txt")));
  EXPECT_FALSE(Exists(Out(L"after2.txt")));
}

TEST_F(Extract, Executables) {
  // The level stays at 9 for all three runs of this test, so the question in the second run comes
  // from the same check that skips "run.exe" silently in the first.
  ov::path_check_state().nBadPathLevel = 9;
  RunResult r = Run(u'E', {Member{u"run.exe", "x"}, Member{u"doc.txt", "d"}});
  EXPECT_FALSE(Exists(Out(L"run.exe")));
  EXPECT_TRUE(Contains(r.log, u"Skipped  " + ov::pad_name_25(u"run.exe") + u" : executable file.\r\n")) << Show(r.log);
  EXPECT_EQ(dir_.read(L"out\\doc.txt"), "d");

  script_.answers = {A(ov::ExecutableChoice::Extract), A(ov::ExecutableChoice::SkipAll)};
  // The mixed-case "b.BaT" shows that the extension is compared without regard to case. SkipAll,
  // given for it, also covers "c.vbs".
  r = Run(u'E', {Member{u"a.exe", "a"}, Member{u"b.BaT", "b"}, Member{u"c.vbs", "c"}}, Boxes);
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"executable", "executable"}));
  EXPECT_EQ(script_.texts[0], u"[" + U(out_) + u"a.exe]\r\nThe Member is a executable file.  Proceed?");
  EXPECT_TRUE(Exists(Out(L"a.exe")));
  EXPECT_FALSE(Exists(Out(L"b.BaT")));
  EXPECT_FALSE(Exists(Out(L"c.vbs")));

  // The test command writes nothing and asks nothing.
  script_.asked.clear();
  r = Run(u'T', {Member{u"t.exe", "t"}}, Boxes);
  EXPECT_TRUE(script_.asked.empty());
  EXPECT_TRUE(Contains(r.log, u"Tested   t.exe")) << Show(r.log);
}

TEST_F(Extract, MakeDirectoryQuestion) {
  // NotCreate skips the member whose directory is missing and leaves the run going; CreateAll
  // makes "d2" and then "d3" without asking again.
  script_.answers = {A(ov::MakeDirChoice::NotCreate), A(ov::MakeDirChoice::CreateAll)};
  RunResult r = Run(u'X', {Member{u"d1/a.txt", "1"}, Member{u"d2/b.txt", "2"}, Member{u"d3/c.txt", "3"}},
                    [](ov::EngineOptions& o) {
                      o.bMessageBox = true;
                      o.bNoAskMkdir = false;
                    });
  EXPECT_EQ(script_.asked, (std::vector<std::string>{"make_directory", "make_directory"}));
  EXPECT_EQ(script_.texts[0], U(out_) + u"d1, Create this directory?");
  EXPECT_TRUE(Contains(r.log, u"Skipped  " + ov::pad_name_25(u"a.txt") + u"  : skipped by user.\r\n")) << Show(r.log);
  EXPECT_FALSE(Exists(Out(L"d1")));
  EXPECT_EQ(dir_.read(L"out\\d2\\b.txt"), "2");
  EXPECT_EQ(dir_.read(L"out\\d3\\c.txt"), "3");

  script_.asked.clear();
  script_.answers = {A(ov::MakeDirChoice::Cancel)};
  r = Run(u'X', {Member{u"d4/a.txt", "1"}}, [](ov::EngineOptions& o) {
    o.bMessageBox = true;
    o.bNoAskMkdir = false;
  });
  EXPECT_EQ(r.rc, ov::ERR_USER_CANCEL);
}

TEST_F(Extract, DirectoryEntriesAndUnknownMethods) {
  // The path ends in a slash, so MemberBytes counts all of it as directory and the file name is
  // empty.
  Member dirEntry{u"d1/", "", "-lhd-", 0x10};
  RunResult r = Run(u'X', {dirEntry});
  EXPECT_EQ(GetFileAttributesW(Out(L"d1").c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_TRUE(Contains(r.log, u"Melted   " + ov::pad_name_25(u"d1/") + u"\r\n")) << Show(r.log);
  // Removed so that the check after command E can tell that no directory was made. E ignores the
  // entry without even a log line.
  RemoveDirectoryW(Out(L"d1").c_str());
  r = Run(u'E', {dirEntry});
  EXPECT_FALSE(Exists(Out(L"d1")));
  EXPECT_TRUE(r.log.empty()) << Show(r.log);

  // The method is not "-lh0-", so the packed byte has to be given separately.
  r = Run(u'E', {Member{u"odd.txt", "x", "-lh9-", 0x20, "x"}});
  EXPECT_TRUE(Contains(r.log, u"odd.txt                   : unknown method '-lh9-'.\r\n")) << Show(r.log);
  EXPECT_FALSE(Exists(Out(L"odd.txt")));
}

// With bRecordOnly each member's result goes into its outcome as a code and the log stays empty.
// The refused path does not stop the run, so all three members have an entry.
TEST_F(Extract, LowerCaseFormsRecordCodes) {
  RunResult r =
      Run(u'X', {Member{u"../bad.txt", "b"}, Member{u"crc.txt", "c", "-lh0-", 0x20, "", true}, Member{u"ok.txt", "o"}},
          {}, true);
  EXPECT_TRUE(r.log.empty()) << Show(r.log);
  ASSERT_EQ(r.outcomes.size(), 3u);
  EXPECT_EQ(r.outcomes[0].code, ov::ERR_INVALID_PATH);
  EXPECT_EQ(r.outcomes[1].code, ov::ERR_CRC);
  EXPECT_EQ(r.outcomes[2].code, 0u);
  EXPECT_TRUE(r.outcomes[2].processed);
}

TEST_F(Extract, MemoryOutput) {
  // The filling of 0xEE makes bytes that the engine did not touch recognisable.
  std::vector<uint8_t> buf(64, 0xEE);
  ov::memory_output_begin(buf.data(), buf.size(), true);
  RunResult r = Run(u'P', {Member{u"p.txt", "hello"}, Member{u"q.txt", "world"}});
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data())), "hello\r\nworld\r\n");
  // Each member is 5 characters followed by CR and LF, so 2 * 7 = 14. The terminating null, which
  // the comparison above depends on, is not part of the count.
  EXPECT_EQ(ov::memory_output_written(), 14u);
  ov::memory_output_end();
  EXPECT_EQ(Files(dir_.path()).size(), 1u);

  std::vector<uint8_t> small(4, 0xEE);
  ov::memory_output_begin(small.data(), small.size(), true);
  Run(u'P', {Member{u"p.txt", "hello"}});
  // A buffer of 4 bytes holds 3 characters and the null: the text is cut, but still ends properly.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.data())), "hel");
  ov::memory_output_end();

  std::vector<uint8_t> data(8, 0xEE);
  ov::memory_output_begin(data.data(), data.size(), false);
  const RunResult mem = Run(u'I', {Member{u"i.txt", "abc", "-lh0-", 0x21}});
  EXPECT_EQ(ov::memory_output_written(), 3u);
  // With the last argument of memory_output_begin false the bytes are written as they are. The
  // fourth byte is still 0xEE, so neither a line end nor a null was added.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()), 4), "abc\xEE");
  EXPECT_TRUE(mem.memory.bFound);
  EXPECT_EQ(mem.memory.ftWrite, kMemberTime);
  EXPECT_EQ(mem.memory.dwAttributes, 0x21u);
  ov::memory_output_end();
}

// By default "%WORK%" is an ordinary directory name below "out". With the setting on, the name is
// recognised in either case and stands for the work directory, but ".." must not lead out of it
// again.
TEST_F(Extract, SpecialDirectoriesOnlyWhenAsked) {
  const std::wstring work = dir_.file(L"work") + L"\\";
  CreateDirectoryW(work.c_str(), nullptr);
  auto withWork = [&](ov::EngineOptions& o) { o.wszWorkDir = U(work); };
  RunResult r = Run(u'X', {Member{u"%WORK%/x.txt", "w"}}, withWork);
  EXPECT_EQ(dir_.read(L"out\\%WORK%\\x.txt"), "w");
  ov::engine_settings().SpecialDirectory = 1;
  r = Run(u'X', {Member{u"%work%/x.txt", "w"}, Member{u"%WORK%/../esc.txt", "e"}}, withWork);
  EXPECT_EQ(dir_.read(L"work\\x.txt"), "w");
  EXPECT_FALSE(Exists(dir_.file(L"esc.txt")));
  EXPECT_EQ(r.errors, 1u) << Show(r.log);

  // The registry value.
  ovtest::SetEngineDword(L"OVLZH32", L"SpecialDirectory", 1);
  ASSERT_TRUE(ov::load_engine_settings());
  EXPECT_EQ(ov::engine_settings().SpecialDirectory, 1);
  ovtest::SetEngineDword(L"OVLZH32", L"SpecialDirectory", 2);
  // Cleared by hand so that the result after loading is clear: had 2 been accepted, the value
  // would have changed. It is still 0, so 2 does not switch the feature on.
  ov::engine_settings().SpecialDirectory = 0;
  ASSERT_TRUE(ov::load_engine_settings());
  EXPECT_EQ(ov::engine_settings().SpecialDirectory, 0);
}

TEST_F(Extract, DiskSpace) {
  // Changes only the header that has been read, so a tiny archive claims 2^60 bytes, more than a
  // test machine has free.
  auto huge = [](ov::LzhHeader& h) { h.qwOriginalSize = 1ULL << 60; };
  RunResult r = Run(u'E', {Member{u"big.txt", "b"}}, {}, false, huge);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_TRUE(Contains(r.log, u"Skipped  " + ov::pad_name_25(u"big.txt") + u"  : disk full, \r\n")) << Show(r.log);
  EXPECT_FALSE(Exists(Out(L"big.txt")));

  script_.answers = {A(ov::DiskSpaceChoice::Skip), A(ov::DiskSpaceChoice::Cancel)};
  r = Run(u'E', {Member{u"d/big1.txt", "b"}, Member{u"d/big2.txt", "b"}}, Boxes, false, huge);
  EXPECT_EQ(r.rc, ov::ERR_DISK_FULL);
  // Here the question shows the member's path relative to the destination and with backslashes,
  // unlike the overwrite question, which shows the full path.
  EXPECT_EQ(script_.texts[0], u"Not enoough disk space for d\\big1.txt\r\nContinue?");
  EXPECT_EQ(Files(dir_.path()).size(), 1u);
}

// The member test of the archive check, over the member's bytes in memory.
uint32_t TestMember(const Member& m, bool skipDamaged, const std::function<void(ov::LzhHeader&)>& tweak = {}) {
  const std::string bytes = MemberBytes(m);
  ov::LzhHeader h;
  ov::HeaderReadState state;
  ov::HeaderReadResult res;
  ov::Init();
  ov::call_state().opt.bMessageBox = false;
  // Set after Init, in the same order as in Extract::Run.
  ov::call_state().opt.bSkipBadHeader = skipDamaged;
  const ov::HeaderReadOptions hopt = ov::header_read_options(ov::call_state().opt, 1252);
  std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(ov::gethdr(span, 0, hopt, state, h, res), 0u);
  if (tweak) tweak(h);
  // The source covers what follows the header, so a header that claims more data than that runs
  // into its end. The span points into bytes, which has to stay alive until member_test is done.
  ov::MemorySource data(span.subspan(h.dwHeaderSize));
  uint32_t rc;
  try {
    rc = ov::member_test(h, data);
  } catch (const ov::EngineExit& e) {
    // Lets one return value show the way out as well as the code: the same error returned normally
    // and thrown as a fatal exit differ in this bit.
    rc = e.code | 0x10000;  // marks the fatal exit
    ov::end_fatal_error(e);
  }
  ov::EndCall();
  return rc;
}

TEST(ExtractMemberTest, PassOrFail) {
  ov::load_engine_settings();
  Member broken{u"broken.txt", std::string(100, 'b'), "-lh5-"};
  broken.packed = ovtest::BrokenLh5();
  EXPECT_EQ(TestMember(Member{u"ok.txt", "fine"}, false), 0u);
  // The member test reports a wrong CRC as ERR_PACKED_BROKEN, whereas extraction records ERR_CRC
  // for it. An unknown method gives the same code here.
  EXPECT_EQ(TestMember(Member{u"bad.txt", "fine", "-lh0-", 0x20, "", true}, false), ov::ERR_PACKED_BROKEN);
  EXPECT_EQ(
      TestMember(Member{u"bad.txt", "fine", "-lh0-", 0x20, "", true}, false, [](ov::LzhHeader& h) { h.sLevel = -1; }),
      0u);
  EXPECT_EQ(TestMember(Member{u"d/", "", "-lhd-", 0x10}, false), 0u);
  EXPECT_EQ(TestMember(Member{u"odd.txt", "x", "-lh9-", 0x20, "x"}, false), ov::ERR_PACKED_BROKEN);
  // With bSkipBadHeader set, a member with damaged packed data passes; without it, the same member
  // ends in a fatal exit with the Huffman error.
  EXPECT_EQ(TestMember(broken, true), 0u);
  EXPECT_EQ(TestMember(broken, false), ov::ERR_HUFFMAN_CODE | 0x10000u);
  EXPECT_EQ(TestMember(Member{u"short.txt", "fine"}, false,
                       [](ov::LzhHeader& h) {
                         // The header now claims 14 bytes although only 4 are there, so reading
                         // fails before a CRC could be compared.
                         h.qwPackedSize += 10;
                         h.qwOriginalSize += 10;
                       }),
            ov::ERR_READ);
}

TEST(ExtractNames, PaddingTo25Columns) {
  EXPECT_EQ(ov::pad_name_25(u"a.txt"), u"a.txt" + u16string(20, u' '));
  const u16string wide = u"\uFF21\uFF22\u6F22.txt";  // two full-width letters and an ideograph
  // Padding counts screen columns, and each wide character takes two. The name has 7 characters, 3
  // of them wide, so it fills 10 columns and gets 25 - 7 - 3 = 15 spaces. Names that already fill
  // 25 columns or more come back unchanged.
  EXPECT_EQ(ov::pad_name_25(wide), wide + u16string(25 - wide.size() - 3, u' '));
  const u16string longWide(30, u'\u6F22');
  EXPECT_EQ(ov::pad_name_25(longWide), longWide);
  EXPECT_EQ(ov::pad_name_25(u16string(40, u'x')), u16string(40, u'x'));
}

// ---------------------------------------------------------------------------
// Through the library, as a client calls it

struct Archive {
  std::string bytes;
  // Same layout as Extract::Run builds: the members one after another, then the closing zero byte.
  explicit Archive(const std::vector<Member>& members) {
    for (const Member& m : members) bytes += MemberBytes(m);
    bytes += '\0';
  }
};

TEST(ExtractCommand, UnsafeMemberPathsStayBelowTheDestination) {
  ovtest::TempDir dir;
  const std::wstring abs = dir.path().substr(2) + L"\\abs.txt";
  u16string absStored = U(abs);
  for (char16_t& c : absStored)
    if (c == u'\\') c = u'/';
  Archive arc({Member{u"ok/a.txt", "a"}, Member{u"../up.txt", "u"}, Member{absStored, "abs"}, Member{u"d/nul.txt", "n"},
               Member{u"COM1", "c"}, Member{u"x.txt:ads", "s"}, Member{u"C:/drive.txt", "d"},
               Member{u"//server/share/unc.txt", "unc"}});
  dir.write(L"a.lzh", arc.bytes);
  const std::wstring out = dir.path() + L"\\out\\";
  // The same archive is extracted twice, first without and then with message boxes. The difference
  // lies in the three names with a root: refused silently in the first pass, asked about and made
  // relative in the second.
  for (const wchar_t* boxes : {L"-gm1", L"-gm0"}) {
    SCOPED_TRACE(ovtest::Utf8(boxes));
    ovtest::EngineDll dll;
    ASSERT_TRUE(dll.loaded());
    ovtest::MessageBoxCatcher catcher;
    // The invalid-path question is answered "&Skip" (its second choice): the
    // preselected "&Change and extract" would open the save-file dialog.
    catcher.pick = [](HWND box, const ovtest::MessageBoxCatcher::Box& seen, void*) {
      if (seen.caption == L"Invalid path") SendDlgItemMessageW(box, 22, BM_CLICK, 0, 0);
      return 0;
    };
    std::wstring log;
    dll.RunW(std::wstring(L"x ") + boxes + L" " + dir.file(L"a.lzh") + L" " + out, &log);
    std::vector<std::wstring> files = Files(dir.path());
    std::sort(files.begin(), files.end());
    // With message boxes on the absolute-path question comes up once; its
    // preselected "Assume &Relative path" keeps those names below the destination.
    const bool asked = std::wstring(boxes) == L"-gm0";
    std::vector<std::wstring> expected = {L"a.lzh", L"out\\ok\\a.txt"};
    // abs begins with a backslash, so it can follow "out" directly. The drive and the server share
    // are dropped from the other two names.
    if (asked) expected.insert(expected.end(), {L"out" + abs, L"out\\drive.txt", L"out\\unc.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << ovtest::Utf8(log);
    // The refused names each bring up the invalid-path question; without a
    // new name chosen they are skipped.
    size_t absolute = 0, invalid = 0;
    for (const auto& b : catcher.boxes) {
      absolute += b.caption == L"Absolute path";
      invalid += b.caption == L"Invalid path";
    }
    EXPECT_EQ(absolute != 0, asked);
    EXPECT_EQ(invalid != 0, asked);
    // No box with any other caption may have appeared.
    EXPECT_EQ(catcher.boxes.size(), absolute + invalid);
    // Four names are refused in both passes: "../up.txt", "d/nul.txt", "COM1" and "x.txt:ads".
    // Without boxes the three names with a root are refused as well, which makes seven.
    EXPECT_NE(log.find(asked ? L"Found     4 error(s)!" : L"Found     7 error(s)!"), std::wstring::npos)
        << ovtest::Utf8(log);
    for (const std::wstring& f : expected)
      if (f != L"a.lzh") DeleteFileW((dir.path() + L"\\" + f).c_str());
  }
  // The mode that strips roots puts absolute names below the destination too.
  ovtest::EngineDll dll;
  std::wstring log;
  // The patterns restrict the command to the three names with a root, so the refused ones do not
  // play a part here.
  dll.RunW(L"x -gm1 -jf0 " + dir.file(L"a.lzh") + L" " + out + L" *abs.txt *drive.txt *unc.txt", &log);
  EXPECT_EQ(dir.read(L"out" + abs), "abs") << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\drive.txt"), "d");
  EXPECT_EQ(dir.read(L"out\\unc.txt"), "unc");
}

TEST(ExtractCommand, SpecialDirectoryValue) {
  ovtest::TempDir dir;
  Archive arc({Member{u"%WORK%/w.txt", "w"}});
  dir.write(L"a.lzh", arc.bytes);
  CreateDirectoryW(dir.file(L"work").c_str(), nullptr);
  const std::wstring line =
      L"x -gm1 -w" + dir.file(L"work") + L"\\ " + dir.file(L"a.lzh") + L" " + dir.path() + L"\\out\\";
  {
    // The library is loaded separately in each block, so the second load takes place after the
    // registry value has been changed.
    ovtest::EngineDll dll;
    dll.RunW(line);
    EXPECT_EQ(dir.read(L"out\\%WORK%\\w.txt"), "w");
  }
  ovtest::SetEngineDword(L"OVLZH32", L"SpecialDirectory", 1);
  {
    ovtest::EngineDll dll;
    std::wstring log;
    dll.RunW(line, &log);
    EXPECT_EQ(dir.read(L"work\\w.txt"), "w") << ovtest::Utf8(log);
  }
  // The registry value outlives this test, so it is set back to 0 for whatever runs afterwards.
  ovtest::SetEngineDword(L"OVLZH32", L"SpecialDirectory", 0);
}

}  // namespace
#endif
