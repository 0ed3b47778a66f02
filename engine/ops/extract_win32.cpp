// Extraction of one member: the destination, the questions about existing
// files and directories, the data through the decoder, times, attributes,
// the CRC check and the log lines.
#include "engine/ops/extract_win32.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/individual_info.h"
#include "engine/ops/member_callback.h"
#include "engine/base/yield.h"
#include "engine/codec/decoder.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/base/message_table.h"
#include "engine/format/path_check.h"
#include "engine/ops/memory_sink_win32.h"
#include "engine/ops/output_path_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/base/time_convert.h"
#include "engine/ops/volume_win32.h"
#include "engine/ui/questions.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {

// When set, this replaces the file-system lookup in size_limit_of; a result of 0 means no limit.
uint64_t (*size_limit_hook)(u16view path) = nullptr;

namespace {

constexpr uint32_t kSysCancelled = 1223;  // ERROR_CANCELLED
constexpr const char* kRoutine = "extractsub";
constexpr unsigned kUnixLinkType = 0xA;  // the file-type bits of a Unix mode for a symbolic link

// Message numbers of the texts used here.
enum : uint32_t {
  kMsgOverwrite = 2104,
  kMsgCrcDelete = 2109,
  kMsgDamaged = 2113,
  kMsgCreateDir = 2118,
  kMsgDiskSpace = 2125,
  kMsgInvalidPath = 2129,
  kMsgAbsolutePath = 2130,
  kMsgExecutable = 2132,
  kMsgCantOpen = 3001,
  kMsgCantMakeDir = 3002,
  kMsgOtherOs = 3003,
  kMsgAlreadyExists = 3004,
  kMsgNewerExists = 3005,
  kMsgSameExists = 3007,
  kMsgDiskFull = 3009,
  kMsgReadOnly = 3010,
  kMsgProtected = 3011,
  kMsgUserSkip = 3012,
  kMsgCantWrite = 3013,
  kMsgUnknownMethod = 3103,
  kMsgInvalidPathSkip = 3104,
  kMsgTooBig = 3105,
  kMsgExecutableSkip = 3106,
};

// The per-command answers and counters.
struct ExtractState {
  bool overwriteAll = false;     // "All Overwrite"
  bool keepAllExisting = false;  // "All s&Kip" in the overwrite question
  int readOnlyAnswer = 0;        // 0 ask; 1 yes, 2 no for every later read-only target
  bool invalidPathQuestionsOff = false;
  bool absoluteAnswered = false;
  bool executableAnswered = false;  // "&All extract" or "All s&Kip"
  bool executableCheckOff = false;  // "&All extract"
  bool createAllDirs = false;
  bool createNoDirs = false;
  // Set by the Cancel answers; from then on a refused path is skipped without its question.
  bool cancelPending = false;
  uint32_t errors = 0;
  uint32_t crcErrors = 0;  // members whose data failed their CRC
  uint32_t undecodable = 0;  // damaged members left out with -jc
  // check_directory compares a folder's creation time with this to tell folders made during the
  // command from older ones.
  uint64_t startTime = 0;  // FILETIME (UTC) of the command's start
  u16string destination;   // the destination of the last member
  // The last base directory put in the form destinations are compared in.
  u16string trustedKey, trustedForm;
};

// Shared by the members of one command, so an "All" answer given for one member holds for the
// next. extract_command_begin resets it.
ExtractState g_state;

uint64_t to_u64(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }
FILETIME to_filetime(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

uint64_t now_utc() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return to_u64(ft);
}

// A message pattern with "%s" and "%-Ns" filled in order; "%%" is one '%'.
// Patterns may come from registry overrides: nothing else is interpreted.
u16string fill(u16view pattern, std::initializer_list<u16view> args) {
  // "%-5s|" with "ab" gives "ab   |", and "%5s|" gives "   ab|". Text longer than the width is not
  // cut, a placeholder without an argument becomes empty text, and surplus arguments are ignored.
  u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    if (pattern[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool left = j < pattern.size() && pattern[j] == u'-';
    if (left) ++j;
    size_t width = 0;
    // The bound keeps the width from overflowing: digits stop being read once it reaches 1000, so
    // it is at most 9999. A longer number then fails the test for 's' and is copied as plain text.
    while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9' && width < 1000)
      width = width * 10 + (pattern[j++] - u'0');
    if (j < pattern.size() && pattern[j] == u's') {
      u16view a = arg != args.end() ? *arg++ : u16view();
      if (!left && a.size() < width) out.append(width - a.size(), u' ');
      out += a;
      if (left && a.size() < width) out.append(width - a.size(), u' ');
      i = j;
    } else {
      // An unsupported specifier uses up no argument. The '%' is copied here and the loop goes on
      // with the next character, so "%d" comes out as "%d".
      out += pattern[i];
    }
  }
  return out;
}

u16string narrow_to_u16(std::string_view s) {
  // Bytes are widened one by one without a code page; unsigned char keeps values from 0x80 up from
  // being sign-extended, and zero bytes are dropped.
  u16string r;
  for (unsigned char c : s)
    if (c) r.push_back(c);
  return r;
}

// Looks for '/' alone, so it expects a path that already uses forward slashes. "C:/out/a.txt"
// gives "C:/out"; a path without a slash gives an empty string.
u16string dir_of(u16view path) {
  size_t slash = path.find_last_of(u'/');
  return slash == u16view::npos ? u16string() : u16string(path.substr(0, slash));
}

// The slash after the prefix is required, so "C:/outer/x" is not inside "C:/out", and a directory
// is not inside itself. The comparison is ordinal and ignores case. It works on text alone: both
// paths must be normalised first, since ".." is not resolved here.
bool inside(u16view dir, u16view path) {
  while (!dir.empty() && dir.back() == u'/') dir.remove_suffix(1);
  if (dir.empty() || path.size() <= dir.size() || path[dir.size()] != u'/') return false;
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(dir.data()), static_cast<int>(dir.size()),
                              reinterpret_cast<const wchar_t*>(path.data()), static_cast<int>(dir.size()),
                              TRUE) == CSTR_EQUAL;
}

// The local time of a FILETIME as the overwrite question shows it.
u16string local_time_text(uint64_t utc) {
  FILETIME u = to_filetime(utc), local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&u, &local) || !FileTimeToSystemTime(&local, &st)) return u"?";
  wchar_t date[80] = L"", time[80] = L"";
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 80);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 80);
  return from_system(date, wcsnlen(date, 80)) + u" " + from_system(time, wcsnlen(time, 80));
}

// Whether the system shows a character in two columns.
bool wide_char(WORD type3) {
  // Half-width katakana carry the katakana flag too, so the half-width flag has to be tested as
  // well to count them as one column.
  if (type3 & C3_FULLWIDTH) return true;
  return (type3 & (C3_KATAKANA | C3_HIRAGANA | C3_IDEOGRAPH)) && !(type3 & C3_HALFWIDTH);
}

// A time for a file on this volume: raised to 1980-01-01 00:00:00 local time
// where the volume is not NTFS, lowered to the end of 2107 (2099 on old
// systems) everywhere. Sets *clamped when it changed.
uint64_t clamp_file_time(uint64_t utc, bool ntfs, bool* clamped) {
  const TimeZoneHooks& tz = time_zone_hooks();
  // The limits are calendar times, so the comparison is made in local time. A time within the
  // limits is returned as it came, without a round trip through the time zone.
  const uint64_t local = utc_to_local(utc, tz);
  const bool newPlatform = engine_settings().bNewPlatform;
  CivilTime low{1980, 1, 1, 0, 0, 0};
  // The last second is 58 because DOS times count in steps of two seconds.
  CivilTime high{newPlatform ? 2107 : 2099, 12, 31, 23, 59, 58};
  const uint64_t lowFt = civil_to_filetime(low), highFt = civil_to_filetime(high);
  if (!ntfs && local < lowFt) {
    *clamped = true;
    return local_to_utc(lowFt, tz);
  }
  if (local > highFt) {
    *clamped = true;
    return local_to_utc(highFt, tz);
  }
  return utc;
}

// The file system's name of the volume that holds path ("" when unknown).
u16string file_system_of(u16view path) {
  const u16string root = volume_root(path);
  u16string fs;
  DWORD maxComponent = 0, flags = 0;
  if (root.empty() || !MyGetVolumeInformationW(root, nullptr, nullptr, &maxComponent, &flags, &fs)) return {};
  return fs;
}

// The largest member the destination's file system takes (0: no limit).
uint64_t size_limit_of(u16view path) {
  // Callers compare with >=, so a limit of 1 << 31 refuses a member of 2147483648 bytes and still
  // takes one of 2147483647. An unknown file system gives an empty name and therefore no limit.
  if (size_limit_hook) return size_limit_hook(path);
  const u16string fs = file_system_of(path);
  const EngineSettings& s = engine_settings();
  if (equal_ascii_nocase(fs, u"FAT")) return uint64_t{1} << 31;
  if (equal_ascii_nocase(fs, u"FAT32"))
    return s.platform == PlatformClass::NT4 && s.bNewPlatform ? uint64_t{1} << 32 : uint64_t{1} << 31;
  return 0;
}

// Closes and deletes a partly written destination unless it was kept, also
// when a fatal error unwinds through the member.
struct OutputGuard {
  FileObject* f = nullptr;
  u16string path;
  bool keep = false;
  ~OutputGuard() {
    // The destination is opened without sharing, so the handle must be closed before the file can
    // be deleted.
    if (f) FileClose(f);
    if (!keep && !path.empty()) {
      const std::wstring p = system_path(path);
      // A read-only file cannot be deleted, so its attributes are reset first.
      SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(p.c_str());
    }
  }
};

// Progress of the decoder: the engine's yield at most every 33 ms.
struct ProgressClock {
  DWORD last = GetTickCount();
};

bool on_progress(void* ctx, uint64_t done, uint64_t total) {
  auto* clock = static_cast<ProgressClock*>(ctx);
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0. The clock is read again
  // after the update, so time spent there does not count towards the next interval.
  if (now - clock->last > 33) {
    progress_update(1, total, done);  // yields
    clock->last = GetTickCount();
  }
  return true;
}

// Shares the clock with on_progress, so the two callbacks together keep to one yield interval.
bool on_tick(void* ctx) {
  auto* clock = static_cast<ProgressClock*>(ctx);
  const DWORD now = GetTickCount();
  if (now - clock->last > 33) {
    engine_yield();
    clock->last = GetTickCount();
  }
  return true;
}

// Skipped means that skip() has already logged and counted the member. Declined leaves that to the
// caller, unless result_ is set, in which case the command is ending. Renamed asks the caller to
// start over with the new name.
enum class DirResult { Ok, Declined, Renamed, Skipped };

// One member's work.
class MemberJob {
 public:
  MemberJob(const ExtractRequest& req, ExtractOutcome& out)
      : req_(req), h_(*req.header), out_(out), cs_(call_state()), s_(g_state) {
    cmd_ = cs_.command;
    quiet_ = req.bRecordOnly;
    // 'T' decodes without output, 'P' and 'I' decode into memory, and any other command writes
    // files. The later steps test these flags rather than the command letter where they can.
    test_ = cmd_ == u'T';
    memory_ = cmd_ == u'P' || cmd_ == u'I';
    writes_ = !test_ && !memory_;
    boxes_ = cs_.opt.bMessageBox;
    name_ = strip_invisible_format_chars(h_.name());
  }

  uint32_t run();

 private:
  // Read afresh on each call, because an answer to the absolute-path question can add a bit while
  // a member is being processed.
  int bits() const { return path_check_state().nBadPathLevel; }
  bool rename_offer() const { return !cs_.opt.bNoAskRename; }
  void log(u16view text) {
    if (!quiet_) cs_.log.write(text);
  }
  u16view eol() const { return cs_.log.line_end(); }

  uint32_t skip(uint32_t code, uint32_t reason);
  uint32_t skip_and_end(uint32_t code, uint32_t reason);
  uint32_t end_command(uint32_t code, u16view file, const char* routine, uint32_t sysError);

  // Steps of the member, each returning false when the member is done
  // (result_ holds what extract returns).
  bool build_destination();
  bool invalid_path_question();
  bool executable_check();
  bool member_callback();
  bool normalise();
  bool existing_destination();
  bool space_and_file();
  uint32_t directory_entry();
  uint32_t data();
  DirResult check_directory(const u16string& dir, bool dirEntry, u16string* renamed);
  void restore_directory(const u16string& dir);
  bool ask_new_name(u16string& chosen);
  bool ask_name_for_refused(u16string& chosen);
  u16string trusted_form(const u16string& base);
  bool file_blocks_folder(const u16string& dir);

  const ExtractRequest& req_;
  const LzhHeader& h_;
  ExtractOutcome& out_;
  CallState& cs_;
  ExtractState& s_;
  char16_t cmd_ = 0;
  bool quiet_ = false, test_ = false, memory_ = false, writes_ = false, boxes_ = true;
  bool dirEntry_ = false;
  int method_ = 0;
  u16string name_;        // the file name for log lines
  u16string memberPath_;  // the stored path as processed
  u16string base_;        // the base directory (may be cut)
  u16string startBase_;   // the base directory as the command named it
  u16string dest_;        // the destination
  // Holds the base directory in the form it was built; trusted_form normalises it before paths are
  // compared with it.
  u16string trusted_;     // the destination must stay below this directory ("" when it need not)
  bool chosen_ = false;   // the user or the client named the destination
  bool ntfs_ = true;
  uint64_t replacedSize_ = 0;
  uint32_t result_ = 0;
  OutputGuard guard_;
};

// Leaves this member out and lets the command go on: result_ becomes 0, while the outcome and the
// error count record the failure. With bRecordOnly the code goes to the outcome instead of the
// log.
uint32_t MemberJob::skip(uint32_t code, uint32_t reason) {
  if (quiet_)
    out_.code = code;
  else
    cs_.log.write(u16string(u"Skipped  ") + pad_name_25(name_) + msg(reason) + u16string(eol()));
  out_.error = true;
  ++s_.errors;
  result_ = 0;
  return 0;
}

uint32_t MemberJob::end_command(uint32_t code, u16view file, const char* routine, uint32_t sysError) {
  // Set before FatalError, so the system code is in place when the error is raised.
  last_error().system = sysError;
  FatalError(code, file, routine);
  result_ = code;
  return code;
}

// Cancel after the absolute-path, invalid-path, too-big or executable
// question: the member is skipped and the command ends with the skip's code.
uint32_t MemberJob::skip_and_end(uint32_t code, uint32_t reason) {
  s_.cancelPending = true;
  // The order matters: skip() sets result_ to 0 and end_command then replaces it with the code.
  // The other way round the caller would see 0 and carry on.
  skip(code, reason);
  return end_command(code, shown_path(h_.path()), kRoutine, SYS_INVALID_DATA);
}

// A dismissed dialog and an empty name both count as no answer.
bool MemberJob::ask_new_name(u16string& chosen) {
  return questions().choose_file_name(shown_path(dest_), chosen) && !chosen.empty();
}

// A refused path names a place the archive chose: the save-file dialog
// starts in the base directory with the file name alone.
bool MemberJob::ask_name_for_refused(u16string& chosen) {
  const size_t slash = dest_.find_last_of(u"/\\");
  // With the base "C:\out\" and a refused destination "C:\out\..\x.txt" the dialog starts at
  // "C:\out\x.txt". startBase_ is used because base_ may have been replaced by a special
  // directory.
  const u16string start = startBase_ + (slash == u16string::npos ? dest_ : dest_.substr(slash + 1));
  return questions().choose_file_name(shown_path(start), chosen) && !chosen.empty();
}

u16string MemberJob::trusted_form(const u16string& base) {
  // Members usually share one base directory, so the last result is cached, including a failure. A
  // base that cannot be normalised gives an empty string, which callers must treat as a refusal or
  // as no match.
  if (base == s_.trustedKey) return s_.trustedForm;
  NormalisedDestination n;
  u16string form = normalise_destination(base, u16view(), 0, n) ? n.path : u16string();
  while (!form.empty() && form.back() == u'/') form.pop_back();
  s_.trustedKey = base;
  s_.trustedForm = form;
  return form;
}

// Whether a file stands at one of the folders of dir below the base directory.
bool MemberJob::file_blocks_folder(const u16string& dir) {
  const u16string base = trusted_form(base_);
  if (base.empty() || dir.size() <= base.size() + 1 || dir.compare(0, base.size(), base) != 0) return false;
  // With the base "C:/out" and dir "C:/out/a/b" the loop tests "C:/out/a" and then "C:/out/a/b".
  // It starts behind the base's separator, so the base directory itself is not tested.
  for (size_t i = base.size() + 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != u'/' && dir[i] != u'\\') continue;
    const DWORD a = GetFileAttributesW(system_path(dir.substr(0, i)).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  return false;
}

bool MemberJob::build_destination() {
  const int checkBits = bits();
  if (req_.baseDir && !req_.baseDir->empty()) {
    base_ = *req_.baseDir;
  } else {
    MyGetCurrentDirectoryW(base_);
  }
  // The stored path is appended directly to base_, so a separator has to stand at its end.
  if (!base_.empty() && base_.back() != u'/' && base_.back() != u'\\') base_.push_back(u'\\');
  startBase_ = base_;
  u16string path;
  bool usable = true;
  bool outside = false;  // the user agreed to a path outside the base directory

  if (!cs_.opt.bUseDirNames) {
    // The file name alone, below the base directory.
    path = u16string(h_.name());
    usable = !path.empty();
    // The placeholder gives the refused member a file name, so that the dialog for a new name has
    // something to show. usable stays false, so nothing is written to it without an answer.
    if (!usable) path = u"null.bin";
    u16string walked;
    if (usable && checkBits) {
      usable = walk_stored_path(path, checkBits, walked) && !walked.empty();
      if (usable) path = walked;
    }
  } else if (size_t var = engine_settings().SpecialDirectory == 1 ? special_directory_prefix(h_.path()) : 0) {
    // A special directory stands in for the base directory.
    u16view rest = after_special_prefix(h_.path(), var);
    path = u16string(rest);
    u16string dir;
    usable = !rest.empty() && special_directory(h_.path().substr(0, var), h_.name(), cs_.opt.wszWorkDir, dir);
    // From here the special directory is the base, and the later check that the member stays below
    // its base applies to it.
    if (usable) base_ = dir + u"/";
    u16string walked;
    if (usable && checkBits) {
      usable = walk_stored_path(path, checkBits, walked);
      if (usable) path = walked;
    }
  } else {
    bool empty = false;
    path = strip_root(h_.path(), cs_.opt.nRootMode, &empty);
    usable = !empty;
    // Asked at most once per command when it gets an answer, and just for a path that is still
    // absolute after strip_root while path checks are on. If the root-separator bit is set, the
    // question is left out and the checks below decide.
    if (usable && is_absolute_path(path) && checkBits && !(checkBits & kPathCheckRootSep) && !is_bare_root(base_) &&
        !s_.invalidPathQuestionsOff && !s_.absoluteAnswered && boxes_ && !test_) {
      switch (questions().absolute_path(msg(kMsgAbsolutePath))) {
        case AbsolutePathChoice::Relative:
          s_.absoluteAnswered = true;
          // Changes the command's option, so later members are stripped the same way. This member
          // is stripped again from its stored path, not from the result of the earlier mode.
          cs_.opt.nRootMode = 0;
          path = strip_root(h_.path(), 0, &empty);
          usable = !empty;
          break;
        case AbsolutePathChoice::Absolute:
          s_.absoluteAnswered = true;
          break;
        case AbsolutePathChoice::Invalid:
          s_.absoluteAnswered = true;
          // The bit goes into the shared check state, so it also holds for the members that
          // follow.
          path_check_state().nBadPathLevel |= kPathCheckRootSep;
          usable = false;
          break;
        case AbsolutePathChoice::Cancel:
          dest_ = base_ + path;
          skip_and_end(ERR_INVALID_PATH, kMsgInvalidPathSkip);
          return false;
        case AbsolutePathChoice::NoAnswer:
          break;
      }
    }
    // Read again, because the Invalid answer above may have added a bit.
    const int nowBits = bits();
    if (usable) {
      // absoluteAnswered alone is not enough: relative members after an "Absolute" answer must
      // still stay below the base directory.
      outside = is_absolute_path(path) && s_.absoluteAnswered;
      usable = base_check(path, base_, nowBits, s_.absoluteAnswered);
    }
    u16string walked;
    if (usable && nowBits) {
      usable = walk_stored_path(path, nowBits, walked);
      if (usable) path = walked;
    }
  }

  // A file member needs a name of its own.
  if (usable && !dirEntry_ && (path.empty() || path.back() == u'/')) usable = false;
  // Kept apart from dest_, which run() clears for commands that write nothing; the log line of a
  // directory still needs the path.
  memberPath_ = path;
  dest_ = base_ + path;
  // An empty value switches off the containment and link checks in normalise(), because a path the
  // user agreed to may lie elsewhere.
  trusted_ = outside ? u16string() : base_;
  if (usable) return true;
  return invalid_path_question();
}

// The invalid-path question (or the skip when it cannot be asked). True when
// the user chose a new destination.
bool MemberJob::invalid_path_question() {
  // When the question cannot be asked, the member is skipped. A dismissed name dialog ends the
  // same way, and after SkipAll this member is skipped along with later ones.
  if (boxes_ && !test_ && !s_.cancelPending && !s_.invalidPathQuestionsOff) {
    switch (questions().invalid_path(fill(msg(kMsgInvalidPath), {shown_path(h_.path())}))) {
      case InvalidPathChoice::Change: {
        u16string chosen;
        if (ask_name_for_refused(chosen)) {
          dest_ = with_slashes(chosen);
          // A chosen name bypasses the executable check, the member callback and the test that the
          // path stays below the base directory.
          chosen_ = true;
          return true;
        }
        break;
      }
      case InvalidPathChoice::Skip:
        break;
      case InvalidPathChoice::SkipAll:
        s_.invalidPathQuestionsOff = true;
        break;
      case InvalidPathChoice::Cancel:
        skip_and_end(ERR_INVALID_PATH, kMsgInvalidPathSkip);
        return false;
    }
  }
  skip(ERR_INVALID_PATH, kMsgInvalidPathSkip);
  return false;
}

bool MemberJob::executable_check() {
  if (dirEntry_ || chosen_ || !(bits() & kPathCheckExecutable) || s_.executableCheckOff || !is_executable_name(dest_))
    return true;
  // executableCheckOff was ruled out above, so this flag alone means "skip all": the member is
  // left out without another question.
  if (s_.executableAnswered) {
    skip(ERR_EXECUTABLE, kMsgExecutableSkip);
    return false;
  }
  if (test_) return true;  // nothing is written
  // Without message boxes the default stands, and an executable is skipped.
  ExecutableChoice c = ExecutableChoice::Skip;
  if (boxes_) c = questions().executable(fill(msg(kMsgExecutable), {shown_path(dest_)}));
  switch (c) {
    case ExecutableChoice::Extract:
      return true;
    case ExecutableChoice::ExtractAll:
      // Both flags are needed: executableAnswered on its own would make the next executable be
      // skipped.
      s_.executableAnswered = s_.executableCheckOff = true;
      return true;
    case ExecutableChoice::SkipAll:
      s_.executableAnswered = true;
      break;
    case ExecutableChoice::Skip:
      break;
    case ExecutableChoice::Cancel:
      skip_and_end(ERR_EXECUTABLE, kMsgExecutableSkip);
      return false;
  }
  skip(ERR_EXECUTABLE, kMsgExecutableSkip);
  return false;
}

bool MemberJob::member_callback() {
  MemberCallbackHook hook = member_callback_state().hook;
  if (!hook) return true;
  const uint32_t event = cmd_ == u'P'                     ? kMemberEventPrint
                         : (cmd_ == u'T' || cmd_ == u'I') ? kMemberEventTest
                                                          : kMemberEventExtract;
  u16string fileName = with_slashes(dest_);
  // Copied after the separators are converted, so a mere change of slashes does not look like a
  // new name from the hook.
  const u16string before = fileName;
  if (!hook(event, h_, fileName)) {
    // A member the hook declines is left out quietly: no log line, no error count, and the command
    // continues.
    result_ = 0;
    return false;
  }
  if (fileName != before) {
    dest_ = fileName;
    // A name set by the hook is treated like one the user typed, so it may lie outside the base
    // directory.
    chosen_ = true;
  }
  return true;
}

bool MemberJob::normalise() {
  const int checkBits = bits();
  NormalisedDestination n;
  // dest_ is not replaced until the checks below have passed, so a refused member still shows its
  // own path in the question.
  bool ok = normalise_destination(dest_, base_, checkBits, n);
  // A name cut to the limit must not turn into a device.
  if (ok && n.cut && (checkBits & kPathCheckBase) && !chosen_) {
    const size_t slash = n.path.find_last_of(u'/');
    ok = !is_reserved_device_name(u16view(n.path).substr(slash == u16string::npos ? 0 : slash + 1));
  }
  // A member's own path must stay below its base directory and must not
  // pass through a link on the way there.
  if (ok && writes_ && !chosen_ && (checkBits & kPathCheckBase) && !trusted_.empty()) {
    const u16string trusted = trusted_form(trusted_);
    // Three conditions must hold: the base can be normalised, the path lies below it by name, and
    // no link on the way leads elsewhere. The name test alone would let a link inside the base
    // redirect the file.
    ok = !trusted.empty() && inside(trusted, n.path) && !passes_through_link(trusted, n.path);
  }
  if (!ok) {
    if (!invalid_path_question()) return false;
    // The user's name is normalised with no base and no check bits, so a path anywhere is accepted
    // as long as it can be normalised.
    if (!normalise_destination(dest_, u16view(), 0, n)) {
      skip(ERR_INVALID_PATH, kMsgInvalidPathSkip);
      return false;
    }
  }
  dest_ = n.path;
  ntfs_ = n.ntfs;
  s_.destination = dest_;
  return true;
}

void MemberJob::restore_directory(const u16string& dir) {
  if (os_type_of(h_.wOsId) == 0 || os_type_of(h_.wOsId) == 18 || os_type_of(h_.wOsId) == 19) {
    // The mask 0x27 keeps read-only, hidden, system and archive: 0x30 becomes 0x20, and 0x10
    // becomes 0, which is replaced by the normal attribute because 0 would leave the attributes
    // unchanged.
    if (cs_.opt.nAttrMode)
      MySetFileAttributesW(dir, (h_.dwAttribute & 0x27) ? (h_.dwAttribute & 0x27) : FILE_ATTRIBUTE_NORMAL);
  }
  // Windows opens a directory handle only with the backup-semantics flag. If the open fails, the
  // folder simply keeps the times it has.
  HANDLE d = MyCreateFileW(dir, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS);
  if (d == INVALID_HANDLE_VALUE) return;
  bool clamped = false;
  const uint64_t w = clamp_file_time(h_.ftWrite, ntfs_, &clamped);
  // A stored time of 0 means that the header has none, so the write time stands in. The same holds
  // for the access time.
  const uint64_t c = clamp_file_time(h_.ftCreate ? h_.ftCreate : h_.ftWrite, ntfs_, &clamped);
  const uint64_t a = clamp_file_time(h_.ftAccess ? h_.ftAccess : h_.ftWrite, ntfs_, &clamped);
  const FILETIME fc = to_filetime(c), fa = to_filetime(a), fw = to_filetime(w);
  MySetFileTime(d, &fc, &fa, &fw);
  MyCloseHandle(d);
  if (clamped) last_error().engine = ERR_INVALID_TIME;
}

DirResult MemberJob::check_directory(const u16string& dir, bool dirEntry, u16string* renamed) {
  if (FindDirectoryW(dir)) {
    if (dirEntry) {
      // A folder that existed before the command keeps its times and attributes. One created after
      // the command's start was probably made for an earlier member, so its own entry may now set
      // them.
      WIN32_FILE_ATTRIBUTE_DATA fa;
      if (GetFileAttributesExW(system_path(dir).c_str(), GetFileExInfoStandard, &fa) &&
          to_u64(fa.ftCreationTime) > s_.startTime)
        restore_directory(dir);
    }
    return DirResult::Ok;
  }
  if (s_.createNoDirs) return DirResult::Declined;
  if (!s_.createAllDirs && !cs_.opt.bNoAskMkdir && boxes_) {
    switch (questions().make_directory(fill(msg(kMsgCreateDir), {shown_path(dir)}))) {
      case MakeDirChoice::Create:
        break;
      case MakeDirChoice::CreateAll:
        s_.createAllDirs = true;
        break;
      case MakeDirChoice::SkipAll:
        s_.createNoDirs = true;
        return DirResult::Declined;
      case MakeDirChoice::NotCreate: {
        u16string chosen;
        // A new name is offered for a file's folder, not for a directory entry, whose caller
        // passes no place to put one.
        if (!dirEntry && renamed && rename_offer() && questions().offer_rename() && ask_new_name(chosen)) {
          *renamed = chosen;
          return DirResult::Renamed;
        }
        return DirResult::Declined;
      }
      case MakeDirChoice::Cancel:
        s_.cancelPending = true;
        // This sets result_, which callers must look at before the returned value, or a cancelled
        // command would be logged as an ordinary skip.
        end_command(ERR_USER_CANCEL, shown_path(dir), "CheckDiretory", kSysCancelled);
        return DirResult::Declined;
    }
  }
  bool created = false;
  if (!make_directories(dir, &created)) {
    // A file of the archive stands where the folder belongs (an OS/2
    // archiver stores a folder's extended attributes as a member of the
    // folder's name): only this member is lost. A base directory that cannot
    // be made still ends the command.
    if (last_error().system == ERROR_DIRECTORY && file_blocks_folder(dir)) {
      skip(ERR_MAKE_DIR, kMsgCantMakeDir);
      return DirResult::Skipped;
    }
    // Called directly rather than through end_command, so the system error left by
    // make_directories stays in place.
    FatalError(ERR_MAKE_DIR, shown_path(dir), "CheckDirectory");
    result_ = ERR_MAKE_DIR;
    return DirResult::Declined;
  }
  if (created) log(fill(u"mkdir  %s%s", {shown_path(dir), eol()}));
  if (dirEntry) restore_directory(dir);
  return DirResult::Ok;
}

uint32_t MemberJob::directory_entry() {
  if (writes_) {
    u16string dir = dest_;
    while (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
    DirResult r = check_directory(dir, true, nullptr);
    if (result_) return result_;
    // skip() has already run for this member; running it again would log and count it twice.
    if (r == DirResult::Skipped) return 0;
    if (r != DirResult::Ok) return skip(ERR_USER_SKIP, kMsgUserSkip);
  }
  log(u16string(test_ ? u"Tested   " : u"Melted   ") + pad_name_25(strip_invisible_format_chars(memberPath_)) +
      u16string(eol()));
  out_.processed = true;
  return 0;
}

// Step by step until the destination can be written: an existing file, the
// size the volume takes, the directory. False when the member is done.
bool MemberJob::existing_destination() {
  // A new name sends the loop back to the top, because the new path may exist already, lie on
  // another volume with another size limit, or need a folder of its own.
  for (;;) {
    WIN32_FILE_ATTRIBUTE_DATA fa;
    const bool exists = GetFileAttributesExW(system_path(dest_).c_str(), GetFileExInfoStandard, &fa) != 0;
    // Cleared on each pass, so the size of a file under an earlier name is not counted as space to
    // be regained.
    replacedSize_ = 0;
    if (!exists) {
      // With attribute mode off, a hidden or system member is skipped when no file of its name
      // exists yet.
      if (!cs_.opt.nAttrMode && (h_.dwAttribute & (kAttrHidden | kAttrSystem))) {
        skip(ERR_UNKNOWN_TYPE, kMsgProtected);
        return false;
      }
    } else {
      const uint64_t diskTime = to_u64(fa.ftLastWriteTime);
      replacedSize_ = (uint64_t{fa.nFileSizeHigh} << 32) | fa.nFileSizeLow;
      if (cs_.opt.bSkipExisting) {
        skip(ERR_ALREADY_EXISTS, kMsgAlreadyExists);
        return false;
      }
      if (s_.keepAllExisting) {
        skip(ERR_NEWER_EXISTS, kMsgSameExists);
        return false;
      }
      // Equal times count as not newer, so a file with the stored time is kept.
      if (cs_.opt.bTimeCheck && diskTime >= h_.ftWrite) {
        skip(ERR_NEWER_EXISTS, kMsgNewerExists);
        return false;
      }
      // When the question is turned off or message boxes are off, the file is overwritten without
      // asking; the checks above have already handled the options that keep it.
      if (!s_.overwriteAll && !cs_.opt.bNoAskOverwrite && boxes_) {
        u16string text = u"LZH : " + local_time_text(h_.ftWrite) + u", " + u"DISK : " + local_time_text(diskTime) +
                         u"\r\n" + fill(msg(kMsgOverwrite), {shown_path(dest_)});
        bool overwrite = true;
        switch (questions().overwrite(text)) {
          case OverwriteChoice::Overwrite:
            break;
          case OverwriteChoice::OverwriteAll:
            s_.overwriteAll = true;
            break;
          case OverwriteChoice::SkipAll:
            s_.keepAllExisting = true;
            overwrite = false;
            break;
          case OverwriteChoice::Skip:
            overwrite = false;
            break;
          case OverwriteChoice::Cancel:
            s_.cancelPending = true;
            end_command(ERR_USER_CANCEL, shown_path(dest_), "OverWriteMessage", kSysCancelled);
            return false;
        }
        if (!overwrite) {
          u16string chosen;
          if (rename_offer() && questions().offer_rename() && ask_new_name(chosen)) {
            dest_ = with_slashes(chosen);
            continue;
          }
          skip(ERR_NEWER_EXISTS, kMsgSameExists);
          return false;
        }
      }
      const DWORD a = fa.dwFileAttributes;
      if (a & (FILE_ATTRIBUTE_DIRECTORY | 0x08)) {
        skip(ERR_GET_ATTR, kMsgCantWrite);
        return false;
      }
      // Asked in addition to the overwrite question: "overwrite all" does not cover protected
      // files. Without message boxes and without an earlier "yes to all" the member is skipped.
      if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
        bool yes = false;
        if (s_.readOnlyAnswer == 1) {
          yes = true;
        } else if (s_.readOnlyAnswer == 0 && boxes_) {
          switch (questions().read_only(shown_path(dest_), a)) {
            case OverwriteChoice::Overwrite:
              yes = true;
              break;
            case OverwriteChoice::OverwriteAll:
              yes = true;
              s_.readOnlyAnswer = 1;
              break;
            case OverwriteChoice::SkipAll:
              s_.readOnlyAnswer = 2;
              break;
            case OverwriteChoice::Skip:
              break;
            case OverwriteChoice::Cancel:
              s_.cancelPending = true;
              end_command(ERR_USER_CANCEL, shown_path(dest_), "OWReadOnlyMessage", kSysCancelled);
              return false;
          }
        }
        if (!yes) {
          skip(ERR_READ_ONLY, kMsgReadOnly);
          return false;
        }
        // Opening an existing file with CREATE_ALWAYS fails while it is read-only, or hidden or
        // system without those flags in the call. 0x21 becomes 0x20; 0x01 becomes 0 and is
        // replaced by the normal attribute.
        const DWORD cleared = a & ~DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
        if (!MySetFileAttributesW(dest_, cleared ? cleared : FILE_ATTRIBUTE_NORMAL)) {
          skip(ERR_SET_ATTR, kMsgCantWrite);
          return false;
        }
      }
    }

    const uint64_t limit = size_limit_of(dest_);
    if (limit && h_.qwOriginalSize >= limit) {
      u16string chosen;
      const TooBigChoice c = boxes_ ? questions().too_big(shown_path(dest_)) : TooBigChoice::Skip;
      if (c == TooBigChoice::Cancel) {
        skip_and_end(ERR_TOO_BIG, kMsgTooBig);
        return false;
      }
      if (c == TooBigChoice::Change && ask_new_name(chosen)) {
        dest_ = with_slashes(chosen);
        continue;
      }
      skip(ERR_TOO_BIG, kMsgTooBig);
      return false;
    }

    u16string renamed;
    DirResult r = check_directory(dir_of(dest_), false, &renamed);
    // Tested before the returned value, because a cancel or a fatal error also comes back as
    // Declined.
    if (result_) return false;
    if (r == DirResult::Renamed) {
      dest_ = with_slashes(renamed);
      continue;
    }
    if (r == DirResult::Skipped) return false;
    if (r == DirResult::Declined) {
      skip(ERR_USER_SKIP, kMsgUserSkip);
      return false;
    }
    s_.destination = dest_;
    return true;
  }
}

bool MemberJob::space_and_file() {
  if (cs_.opt.bDiskSpaceCheck) {
    uint64_t freeBytes = 0;
    const bool known = CheckDiskSpace(dest_, freeBytes);
    // The replaced file's bytes count as room, since the open below truncates it: 100 free and 50
    // replaced take a member of 120. The sum is held at the maximum instead of wrapping to a small
    // number.
    const uint64_t room = freeBytes > UINT64_MAX - replacedSize_ ? UINT64_MAX : freeBytes + replacedSize_;
    // Free space that cannot be determined is treated like too little, so the question is asked;
    // Continue goes on to write anyway.
    if (!known || room < h_.qwOriginalSize) {
      DiskSpaceChoice c = DiskSpaceChoice::Skip;
      if (boxes_) c = questions().disk_space(fill(msg(kMsgDiskSpace), {shown_path(h_.path())}));
      if (c == DiskSpaceChoice::Cancel) {
        s_.cancelPending = true;
        end_command(ERR_DISK_FULL, shown_path(dest_), kRoutine, kSysCancelled);
        return false;
      }
      if (c != DiskSpaceChoice::Continue) {
        skip(ERR_DISK_FULL, kMsgDiskFull);
        return false;
      }
    }
  }
  FileObject* f = FileOpenSub(dest_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (!f) {
    skip(ERR_CANT_OPEN, kMsgCantOpen);
    return false;
  }
  // From here on, leaving the member in any way deletes the destination unless keep is set. The
  // path is not set earlier, so a member skipped before this point does not cost the user an
  // existing file.
  guard_.f = f;
  guard_.path = dest_;
  return true;
}

uint32_t MemberJob::data() {
  progress_member(h_.path(), shown_path(dest_), 0);
  progress_update(0, h_.qwOriginalSize, 0);
  if (!quiet_) {
    const uint32_t os = os_type_of(h_.wOsId);
    // Members from other systems get a note in the log line. The line is left open here: either
    // the CRC message or the line end further down finishes it.
    const bool native = os == 0 || os == 18 || os == 19 || (os == 10 && h_.sLevel == 0);
    cs_.log.write(u16string(test_ ? u"Tested   " : u"Melted   ") + pad_name_25(name_) +
                  (native ? u16string(u"  ") : u16string(msg(kMsgOtherOs))));
  }

  FileByteSource src(req_.archive);
  FileByteSink fileSink(guard_.f);
  MemorySink memorySink;
  ProgressClock clock;
  CodecJob job;
  job.method = method_;
  job.dictionary_bits = method_dictionary_bits(method_);
  job.input = &src;
  job.packed_size = h_.qwPackedSize;
  // Memory extraction stops once the caller's buffer is full; the rest of the
  // member is never decoded, so its CRC cannot be checked.
  const MemoryOutput& mo = cs_.memOut;
  // With 4096 bytes free and a member of 10000, the decoder is asked for 4096 and the CRC
  // comparison is left out, because wCrc covers the whole member.
  const bool cut = cmd_ == u'I' && mo.start && h_.qwOriginalSize > mo.freeBytes;
  job.original_size = cut ? mo.freeBytes : h_.qwOriginalSize;
  // A test passes no sink; the data is decoded just for its errors and its CRC.
  job.output = writes_ ? static_cast<ByteSink*>(&fileSink) : memory_ ? static_cast<ByteSink*>(&memorySink) : nullptr;
  job.progress = on_progress;
  job.tick = on_tick;
  job.progress_ctx = &clock;
  job.copy_chunk = memory_ ? 4096 : engine_settings().FileBufferSize;
  const DecodeResult r = decode_member(job);
  out_.bytes = r.produced;
  // on_progress drops updates that come too soon, so the last one may be missing; this one brings
  // the display to the end.
  if (!r.error) progress_update(1, h_.qwOriginalSize, h_.qwOriginalSize);

  if (r.error == ERR_HUFFMAN_CODE) {
    const char* routine = r.routine ? r.routine : "make_table";
    if (!cs_.opt.bSkipBadHeader) {
      DamagedDataExit(ERR_HUFFMAN_CODE, shown_path(h_.path()), routine);
      return ERR_HUFFMAN_CODE;
    }
    // The damaged member is left out; the next member follows.
    last_error().system = SYS_INVALID_DATA;
    if (!quiet_) ReportLogLine(ERR_HUFFMAN_CODE, shown_path(h_.path()), routine, SYS_INVALID_DATA);
    if (boxes_ && !test_) questions().damaged_member(fill(msg(kMsgDamaged), {shown_path(h_.path())}));
    if (guard_.f) {
      FileObject* f = guard_.f;
      // Cleared before the close, so the guard does not close the file again. keep is still false,
      // so the guard deletes the partial file when the job ends.
      guard_.f = nullptr;
      if (!FileClose(f)) return end_command(ERR_CLOSE, shown_path(dest_), kRoutine, last_error().system);
    }
    if (quiet_) out_.code = ERR_HUFFMAN_CODE;
    out_.error = true;
    ++s_.errors;
    ++s_.undecodable;
    out_.processed = true;
    return 0;
  }
  if (r.error == ERR_USER_CANCEL) return end_command(ERR_USER_CANCEL, u"", "OvLzhPrtBarDlgProc", kSysCancelled);
  if (r.error) {
    const char* routine = r.routine ? r.routine : kRoutine;
    // A read error concerns the archive; other errors name the destination, or the stored path
    // when nothing is written.
    const u16string file = r.error == ERR_READ ? shown_path(req_.archivePath) : shown_path(writes_ ? dest_ : h_.path());
    uint32_t sys = last_error().system;
    if (r.error == ERR_READ && !sys) sys = SYS_INVALID_DATA;
    return end_command(r.error, file, routine, sys);
  }

  if (cmd_ == u'P') {
    const u16view end = eol();
    std::string bytes;
    for (char16_t ch : end) bytes.push_back(static_cast<char>(ch));
    // Printed members are separated by a line end, which is narrowed to single bytes like the
    // member data around it.
    memorySink.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  if (cmd_ == u'I') {
    if (req_.lastInMemory) *req_.lastInMemory = MemoryMember{true, h_.ftWrite, h_.dwAttribute};
  } else if (writes_) {
    FileObject* f = guard_.f;
    // Buffered data has to reach the system before the times are set, since a later write would
    // change the write time again.
    if (!FileFlush(f)) return end_command(ERR_WRITE, shown_path(dest_), kRoutine, last_error().system);
    bool clamped = false;
    const FILETIME w = to_filetime(clamp_file_time(h_.ftWrite, ntfs_, &clamped));
    const FILETIME c = to_filetime(clamp_file_time(h_.ftCreate ? h_.ftCreate : h_.ftWrite, ntfs_, &clamped));
    const FILETIME a = to_filetime(clamp_file_time(h_.ftAccess ? h_.ftAccess : h_.ftWrite, ntfs_, &clamped));
    if (clamped) last_error().engine = ERR_INVALID_TIME;
    if (!FileSetTime(f, &c, &a, &w)) return end_command(ERR_SET_TIME, shown_path(dest_), kRoutine, last_error().system);
    // Cleared before the close for the same reason as in the damaged case; if the close fails, the
    // guard still deletes the file.
    guard_.f = nullptr;
    if (!FileClose(f)) return end_command(ERR_CLOSE, shown_path(dest_), kRoutine, last_error().system);
    // From here the guard leaves the file alone, so the CRC branch below has to delete it itself.
    guard_.keep = true;
    const uint32_t os = os_type_of(h_.wOsId);
    if (os == 0 || os == 18 || os == 19) {
      // When attributes are not restored, the file gets the archive bit, as a newly written file
      // normally would.
      DWORD attrs = cs_.opt.nAttrMode ? (h_.dwAttribute & 0x27) : FILE_ATTRIBUTE_ARCHIVE;
      MySetFileAttributesW(dest_, attrs ? attrs : FILE_ATTRIBUTE_NORMAL);
    }
  }

  // A header level of -1 and a member cut to the buffer are not compared. The file is already
  // closed at this point, which lets it be deleted.
  if (h_.sLevel != -1 && !cut && r.crc != h_.wCrc) {
    if (quiet_)
      out_.code = ERR_CRC;
    else
      cs_.log.write(fill(u"CRC error!%s", {eol()}));
    ++s_.crcErrors;
    if (!test_) {
      if (writes_) {
        // Without message boxes there is no one to ask, and the damaged file is deleted.
        const bool remove =
            boxes_ ? questions().delete_after_crc_error(fill(msg(kMsgCrcDelete), {shown_path(dest_)})) : true;
        if (remove) {
          const std::wstring p = system_path(dest_);
          SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(p.c_str());
        }
      }
      if (boxes_ && !questions().continue_after_crc_error()) {
        // The outcome is filled in first, because a fatal error may unwind from end_command and
        // not come back here.
        out_.error = true;
        ++s_.errors;
        out_.processed = true;
        return end_command(ERR_CRC, shown_path(h_.path()), kRoutine, SYS_INVALID_DATA);
      }
    }
    out_.error = true;
    ++s_.errors;
  } else if (!quiet_) {
    cs_.log.write(eol());
  }
  out_.processed = true;
  return 0;
}

uint32_t MemberJob::run() {
  // The fourth character of the method marks a directory entry, as in "-lhd-".
  if (h_.szMethod[3] == 'd') {
    dirEntry_ = true;
    // Links are not made (they could lead later members anywhere), but they
    // are reported like any member left out.
    if (h_.wUnixMode && (h_.wUnixMode >> 12) == kUnixLinkType) return skip(ERR_UNKNOWN_TYPE, kMsgOtherOs);
    if (!cs_.opt.bUseDirNames) return 0;
    // A nonzero Unix mode must name a directory: 0x41ED >> 12 is 4 and goes on, while other file
    // types are passed over without a message. A mode of 0 says nothing and is accepted.
    if (h_.wUnixMode && (h_.wUnixMode >> 12) != 4) return 0;
  } else {
    method_ = method_code(h_.method());
    if (!method_decodable(method_)) {
      if (!quiet_) cs_.log.write(fill(msg(kMsgUnknownMethod), {name_, narrow_to_u16(h_.method())}) + u16string(eol()));
      out_.error = true;
      ++s_.errors;
      return 0;
    }
  }

  if (!build_destination()) return result_;
  // The invalid-path question may already have given a new name; the executable check and the
  // callback are then left out.
  if (!chosen_) {
    if (!executable_check()) return result_;
    if (!member_callback()) return result_;
  }
  if (!normalise()) return result_;
  // The path checks have run even though nothing is written, so a test also reports invalid paths.
  // After that the destination is dropped, so progress and state do not show a file that is not
  // made.
  if (!writes_) {
    dest_.clear();
    s_.destination.clear();
  }
  if (dirEntry_) return directory_entry();
  if (writes_) {
    // The order matters: the name, the volume and the folder are settled first, then space is
    // checked and the file is created under the final name.
    if (!existing_destination()) return result_;
    if (!space_and_file()) return result_;
  }
  return data();
}

}  // namespace

u16string pad_name_25(u16view name) {
  constexpr size_t kField = 25;
  u16string s(name);
  if (s.size() < kField) s.append(kField - s.size(), u' ');
  WORD types[kField] = {};
  // Classifies the first 25 units, which exist because the text was padded. If the call fails, the
  // text padded by units is returned.
  if (!GetStringTypeW(CT_CTYPE3, reinterpret_cast<const wchar_t*>(s.data()), static_cast<int>(kField), types)) return s;
  size_t columns = 0;
  for (WORD t : types) columns += wide_char(t) ? 2 : 1;
  if (columns > kField) {
    // Give back padding for the extra columns; the name itself stays whole.
    const size_t padding = name.size() < kField ? kField - name.size() : 0;
    // Three wide characters plus ".txt" are 7 units, padded by 18: 6 + 4 + 18 = 28 columns, so 3
    // spaces are dropped and 25 columns remain. A name of 25 units or more has no padding to give
    // back.
    const size_t drop = columns - kField < padding ? columns - kField : padding;
    s.erase(kField - drop, drop);
  }
  return s;
}

uint32_t member_test(const LzhHeader& h, ByteSource& data) {
  if (h.szMethod[3] == 'd') return 0;
  const int method = method_code(h.method());
  // A method that cannot be decoded is reported as broken data here, unlike in extract, which logs
  // it and goes on.
  if (method < 0 || method > 12 || !method_decodable(method)) return ERR_PACKED_BROKEN;
  ProgressClock clock;
  CodecJob job;
  job.method = method;
  job.dictionary_bits = method_dictionary_bits(method);
  job.input = &data;
  job.packed_size = h.qwPackedSize;
  job.original_size = h.qwOriginalSize;
  job.progress = on_progress;
  job.tick = on_tick;
  job.progress_ctx = &clock;
  job.copy_chunk = engine_settings().FileBufferSize;
  const DecodeResult r = decode_member(job);
  if (r.error == ERR_HUFFMAN_CODE) {
    const char* routine = r.routine ? r.routine : "make_table";
    const CallState& cs = call_state();
    if (!cs.opt.bSkipBadHeader) {
      DamagedDataExit(ERR_HUFFMAN_CODE, shown_path(h.path()), routine);
      return ERR_HUFFMAN_CODE;
    }
    last_error().system = SYS_INVALID_DATA;
    ReportLogLine(ERR_HUFFMAN_CODE, shown_path(h.path()), routine, SYS_INVALID_DATA);
    if (cs.opt.bMessageBox && cs.command != u'T')
      questions().damaged_member(fill(msg(kMsgDamaged), {shown_path(h.path())}));
    // With bad members being skipped, undecodable data is logged but returns 0, so the caller
    // cannot tell it from success by the return value.
    return 0;
  }
  if (r.error == ERR_USER_CANCEL) {
    last_error().system = kSysCancelled;
    FatalError(ERR_USER_CANCEL, u"", "OvLzhPrtBarDlgProc");
    return ERR_USER_CANCEL;
  }
  if (r.error) return r.error;
  // A wrong CRC is returned as a code without raising a fatal error, so the caller decides what
  // follows.
  if (h.sLevel != -1 && r.crc != h.wCrc) return ERR_PACKED_BROKEN;
  return 0;
}

uint32_t extract(const ExtractRequest& req, ExtractOutcome& out) {
  // Reset first, so the caller's outcome holds nothing from an earlier member even when there is
  // no header.
  out = ExtractOutcome{};
  if (!req.header) return 0;
  MemberJob job(req, out);
  return job.run();
}

void extract_command_begin() {
  // Must run before the command's first member: it drops the answers and counters of the previous
  // command. The start time is set after the reset, which would otherwise clear it.
  g_state = ExtractState{};
  g_state.startTime = now_utc();
}

// The counters are left standing, so the error count and the damage result can still be read until
// the next command begins.
void extract_command_end() {
  g_state.destination.clear();
  g_state.trustedKey.clear();
  g_state.trustedForm.clear();
}

uint32_t extract_error_count() { return g_state.errors; }
uint32_t extract_damage_result() {
  // A CRC error takes precedence when the command met both kinds of damage.
  if (g_state.crcErrors) return ERR_CRC;
  return g_state.undecodable ? uint32_t{ERR_HUFFMAN_CODE} : 0;
}

}  // namespace ov
