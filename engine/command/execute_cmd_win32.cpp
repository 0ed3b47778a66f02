// One command on one archive: preparation, the member walk and, for the
// commands that change an archive, the temporary archive and its write-back.
//
// A rewritten archive passes these states on disk: the old archive stays at
// its name, read in place, while the new archive is written to a temporary
// file; then either the temporary file is deleted (nothing changed), or it
// replaces the old archive in one rename (same drive), or it is copied to a
// second temporary file beside the archive that then replaces it (another
// drive). At every moment the archive's name holds the old archive or the
// complete new one (except in a copy-back to a drive without room for both,
// which overwrites the old archive while the temporary archive stays until
// the copy is complete). Temporary files are marked for deletion while they are
// open, so that an engine that is killed leaves none behind. An
// ArchiveRewrite object owns those files while the command runs; when a
// fatal error unwinds through it, it closes them and deletes what is
// incomplete.
#include "engine/command/execute_cmd_win32.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/api/yield.h"
#include "engine/base/system_hooks.h"
#include "engine/command/call_state.h"
#include "engine/command/current_member.h"
#include "engine/command/engine_settings.h"
#include "engine/command/error_codes.h"
#include "engine/command/fatal_error.h"
#include "engine/command/message_table.h"
#include "engine/command/messages_win32.h"
#include "engine/format/header_read.h"
#include "engine/format/member_walk.h"
#include "engine/format/patterns.h"
#include "engine/ops/extract_win32.h"
#include "engine/ops/fault_hook_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ops/file_seek_source_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/member_ops.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ops/volume_win32.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
namespace {

constexpr const char* kGethdrRoutine = "execute_cmd (gethdr)";
constexpr const char* kPrescanRoutine = "execute_cmd (GetTotalSize)";
constexpr const char* kArcStampRoutine = "set_arcstamp";
constexpr u16view kTempPrefix = u"LHTM";
constexpr u16view kFixedBackupName = u"LHTMP)1(.LZH";
constexpr u16view kFixedTempName = u"LHTMP)2(.LZH";
constexpr size_t kMaxSecurityBytes = 1024;

constexpr uint32_t kMsgExtraData = 2127;
constexpr uint32_t kMsgSfxArchive = 2128;
constexpr uint32_t kMsgErrorCount = 3201;  // "%sFound %5d error(s)!%s"

DriverCounters g_counters;

// ---------------------------------------------------------------------------
// Small text and path helpers

// A message pattern with each "%s" (and "%5d", given as text) replaced by
// the next argument.
u16string fill(u16view pattern, std::initializer_list<u16view> args) {
  u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
      if (arg != args.end()) out += *arg++;
      ++i;
    } else if (pattern[i] == u'%' && i + 2 < pattern.size() && pattern[i + 1] == u'5' && pattern[i + 2] == u'd') {
      // A number the caller has already right-aligned in five columns.
      if (arg != args.end()) out += *arg++;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }

// The path as the user sees it in reports: system separators.
u16string shown(u16view path) { return from_system(system_path(path)); }

// The directory part including its separator ("" when there is none).
u16string dir_of(u16view path) {
  size_t i = path.size();
  while (i > 0 && !is_sep(path[i - 1]) && path[i - 1] != u':') --i;
  return u16string(path.substr(0, i));
}

u16string name_of(u16view path) { return u16string(path.substr(dir_of(path).size())); }

char16_t drive_letter(u16view path) {
  if (path.size() >= 2 && path[1] == u':') return system_hooks().upper(path[0]);
  return 0;
}

bool same_drive(u16view a, u16view b) {
  const char16_t da = drive_letter(a);
  return da != 0 && da == drive_letter(b);
}

// Deletes a file without touching the recorded last error.
void delete_quietly(u16view path) {
  if (path.empty()) return;
  const LastError saved = last_error();
  MyDeleteFileW(path);
  last_error() = saved;
}

uint32_t fail(uint32_t e, u16view file, const char* routine) {
  FatalError(e, shown(file), routine);
  return e;
}

// ---------------------------------------------------------------------------
// Temporary names

struct TempName {
  u16string path;
  bool made = false;  // a unique name whose file the engine made
};

// A unique name in `dir` from the system's name service, which creates the
// file; the fixed name when the service fails.
TempName unique_name(u16view dir, u16view fixedName) {
  TempName t;
  u16string name;
  if (!dir.empty() && MyGetTempFileNameW(dir, kTempPrefix, 0, name)) {
    t.path = name;
    t.made = true;
  } else {
    t.path = u16string(dir) + u16string(fixedName);
  }
  return t;
}

// A new file of the engine's own, marked for deletion while it is open
// (where the system can): until it is kept, a killed engine leaves nothing.
FileObject* open_new_file(u16view path, bool& pending) {
  pending = false;
  return FileOpenSub(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, &pending);
}

// A temporary file under a unique name in `dir`, made the way the name
// service makes its names but created in the same step as it is marked;
// the fixed name when no unique name can be had. t receives the name last
// tried.
FileObject* create_temp_file(u16view dir, u16view fixedName, TempName& t, bool& pending) {
  t = TempName{u16string(dir) + u16string(fixedName), false};
  if (dir.empty()) return nullptr;
  UINT unique = GetTickCount() & 0xFFFF;
  int denied = 0;
  for (int tries = 0; tries < 0x10000; ++tries, unique = (unique + 1) & 0xFFFF) {
    if (unique == 0) continue;
    u16string name;
    if (!MyGetTempFileNameW(dir, kTempPrefix, unique, name)) break;
    t = TempName{name, true};
    if (FileObject* f = open_new_file(name, pending)) return f;
    const uint32_t e = last_error().system;
    // A name in use, or one whose file is still being deleted.
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
    if (e != ERROR_ACCESS_DENIED || ++denied > 8) return nullptr;
  }
  t = TempName{u16string(dir) + u16string(fixedName), false};
  return open_new_file(t.path, pending);
}

// Puts `from` in place of `to` in one step, so that `to` always names
// either file. Without that service the old file steps aside for the
// moment of the swap and comes back when the swap fails.
bool replace_file(u16view from, u16view to) {
  if (engine_settings().bHasMoveFileEx)
    return MyMoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  const TempName aside = unique_name(dir_of(to), kFixedBackupName);
  if (aside.made) delete_quietly(aside.path);
  if (!MyMoveFileW(to, aside.path)) return false;
  if (!MyMoveFileW(from, to)) {
    const LastError saved = last_error();
    MyMoveFileW(aside.path, to);
    last_error() = saved;
    return false;
  }
  delete_quietly(aside.path);
  return true;
}

// Whether the archive can be replaced at the end: nobody holds it open
// against deletion.
bool replaceable(u16view path) {
  HANDLE h = CreateFileW(system_path(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    record_system_error();
    return false;
  }
  CloseHandle(h);
  return true;
}

// ---------------------------------------------------------------------------
// Time stamps and security data of the archive

struct SavedArchiveData {
  bool haveTimes = false;
  FILETIME creation{};
  std::vector<uint8_t> security;  // owner, group and access-control data
};

void read_security(u16view path, SavedArchiveData& saved) {
  if (!engine_settings().bHasFileSecurity) return;
  saved.security.assign(kMaxSecurityBytes, 0);
  DWORD needed = 0;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (!GetFileSecurityW(system_path(path).c_str(), what, saved.security.data(), kMaxSecurityBytes, &needed))
    saved.security.clear();
}

void restore_security(u16view path, SavedArchiveData& saved) {
  if (saved.security.empty()) return;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  SetFileSecurityW(system_path(path).c_str(), what, saved.security.data());
}

uint64_t ft64(const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; }
FILETIME to_ft(uint64_t v) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(v);
  f.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return f;
}

// Whether the volume of path keeps FAT time stamps (2-second write times).
bool fat_volume(u16view path) {
  u16string fs;
  const u16string root = volume_root(path);
  if (root.empty() || !MyGetVolumeInformationW(root, nullptr, nullptr, nullptr, nullptr, &fs)) return false;
  return fs.size() >= 3 && (fs[0] | 0x20) == u'f' && (fs[1] | 0x20) == u'a' && (fs[2] | 0x20) == u't';
}

// A write time as the archive's file system keeps it: FAT rounds up to
// whole even seconds (as the member headers do).
uint64_t write_time_for_volume(uint64_t ft, bool fat) {
  if (!fat) return ft;
  constexpr uint64_t kTwoSeconds = 2 * kFileTimePerSecond;
  const uint64_t rest = ft % kTwoSeconds;
  return rest ? ft + (kTwoSeconds - rest) : ft;
}

// A creation time as FAT keeps it: 10 ms steps.
uint64_t creation_time_for_volume(uint64_t ft, bool fat) {
  constexpr uint64_t kTenMs = 100000;
  return fat ? ft - ft % kTenMs : ft;
}

// The archive time stamp rule: only with -t, the archive's last-write time
// becomes the newest member time stamp.
void set_arcstamp_handle(HANDLE h, u16view path) {
  if (!call_state().opt.bArcTimeNewest) return;
  const uint64_t newest = newest_member_time();
  if (newest == 0) return;  // no member carried a time stamp
  FILETIME local;
  const FILETIME utc = to_ft(newest);
  if (!FileTimeToLocalFileTime(&utc, &local)) {
    last_error().system = SYS_INVALID_DATA;
    fail(ERR_INVALID_TIME, path, kArcStampRoutine);
    return;
  }
  const FILETIME ft = to_ft(write_time_for_volume(newest, fat_volume(path)));
  if (!MySetFileTime(h, nullptr, nullptr, &ft)) fail(ERR_SET_TIME, path, kArcStampRoutine);
}

void set_arcstamp_file(FileObject* f, u16view path) {
  if (!call_state().opt.bArcTimeNewest) return;
  const uint64_t newest = newest_member_time();
  if (newest == 0) return;
  const FILETIME ft = to_ft(write_time_for_volume(newest, fat_volume(path)));
  if (!FileSetTime(f, nullptr, nullptr, &ft)) fail(ERR_SET_TIME, path, kArcStampRoutine);
}

// Largest archive the volume's file system can hold (0: no limit).
uint64_t file_size_limit(u16view path) {
  u16string fs;
  const u16string root = volume_root(path);
  if (root.empty() || !MyGetVolumeInformationW(root, nullptr, nullptr, nullptr, nullptr, &fs)) return 0;
  auto is = [&](u16view name) {
    if (fs.size() != name.size()) return false;
    for (size_t i = 0; i < fs.size(); ++i)
      if (system_hooks().upper(fs[i]) != name[i]) return false;
    return true;
  };
  const EngineSettings& s = engine_settings();
  if (is(u"FAT")) return 1ull << 31;
  if (is(u"FAT32")) return s.platform == PlatformClass::NT4 && s.bNewPlatform ? 1ull << 32 : 1ull << 31;
  return 0;
}

uint64_t existing_size(u16view path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &d)) return 0;
  return (uint64_t{d.nFileSizeHigh} << 32) | d.nFileSizeLow;
}

// ---------------------------------------------------------------------------
// The files of a rewritten archive

class ArchiveRewrite {
 public:
  enum class Phase { Working, CopyBack, Done };

  u16string archivePath;
  TempName temp;             // the new archive while it is written
  TempName copy;             // the copy-back's file on the archive's drive
  bool tempOnDisk = false;   // the temporary archive exists and is ours
  bool newArchive = false;   // the output is the archive path itself
  bool outPending = false;   // the output goes when its handle closes
  bool copyPending = false;  // the copy goes when its handle closes
  bool copyOnDisk = false;   // the copy-back's file exists and is incomplete
  FileObject* old = nullptr;
  FileObject* out = nullptr; // the new archive (the copy-back's source)
  FileObject* target = nullptr;  // the copy-back's file
  Phase phase = Phase::Working;

  ArchiveRewrite() = default;
  ArchiveRewrite(const ArchiveRewrite&) = delete;
  ArchiveRewrite& operator=(const ArchiveRewrite&) = delete;

  ~ArchiveRewrite() {
    if (phase == Phase::Done) return;
    const LastError saved = last_error();
    // A complete temporary archive whose copy-back failed stays (the
    // messages say so); everything incomplete goes. The old archive was
    // never touched, except by a copy-back that had to overwrite it.
    if (phase == Phase::CopyBack && out && outPending && MySetDeletePending(out->handle, false)) outPending = false;
    const bool keepTemp = phase == Phase::CopyBack;
    if (old) FileClose(old);
    if (out) FileClose(out);
    if (target) FileClose(target);
    old = out = target = nullptr;
    if (tempOnDisk && !keepTemp && !outPending) delete_quietly(newArchive ? u16view(archivePath) : u16view(temp.path));
    if (copyOnDisk && !copyPending) delete_quietly(copy.path);
    last_error() = saved;
  }

  // Makes the output an ordinary file that outlives its handle: at once,
  // or (later) as the last step of closing it, when it is complete.
  bool keep_output() {
    if (outPending && !MySetDeletePending(out->handle, false)) return false;
    outPending = false;
    out->deletePending = false;
    return true;
  }
  void keep_output_on_close() {
    if (!outPending) return;
    out->keepOnClose = true;
    outPending = false;
  }
};

// Closes a file object of the driver when the command ends.
struct ReadArchive {
  FileObject* f = nullptr;
  ReadArchive() = default;
  ReadArchive(const ReadArchive&) = delete;
  ReadArchive& operator=(const ReadArchive&) = delete;
  ~ReadArchive() {
    if (f) FileClose(f);
  }
};

struct FileListRelease {
  bool active = false;
  ~FileListRelease() {
    if (active) member_ops().release_file_list();
  }
};

// ---------------------------------------------------------------------------
// Walking the member headers

HeaderReadOptions walk_read_options() {
  const CallState& cs = call_state();
  return header_read_options(cs.opt, cs.archiveCodePage ? cs.archiveCodePage : engine_settings().systemCodePage);
}

// The walk's reports in the driver: header errors go to the log (and a
// message box), warnings of accepted headers to the log. A quiet walk (the
// total-size pre-scan) reports nothing.
class DriverWalkReport final : public WalkReport {
 public:
  DriverWalkReport(u16view archive, bool quiet, const GethdrProbe& probe)
      : archive_(archive), quiet_(quiet), probe_(probe) {}

  void damaged_header(uint32_t code, uint64_t) override {
    if (code != ERR_READ) last_error().system = SYS_INVALID_DATA;
    report_line(code);
    if (!quiet_) show_bad_header_box(shown(archive_));
  }
  void end_mark_error(uint32_t code) override {
    last_error().system = SYS_INVALID_DATA;
    report_line(code);
    if (!quiet_) ReportMessageBox(code, shown(archive_), kGethdrRoutine, last_error().system);
  }
  void member(uint64_t, const HeaderHit&) override {
    if (quiet_) return;
    const HeaderReadResult& res = probe_.result();
    LogWriter& log = call_state().log;
    for (const HeaderWarning& w : res.warnings)
      log.write(fill(u"%s : '%s'%s", {error_text(w.code), w.path, log.line_end()}));
    if (res.bInvalidTime) last_error().engine = ERR_INVALID_TIME;
  }

 private:
  void report_line(uint32_t code) {
    if (quiet_) return;
    ReportLogLine(code, shown(archive_), kGethdrRoutine, last_error().system);
    last_error().engine = code;
  }

  u16string archive_;
  bool quiet_;
  const GethdrProbe& probe_;
};

// The member walk of the driver over an open archive into current_header(),
// with the command's recovery policy; an error that ends the walk is fatal.
class HeaderWalk {
 public:
  HeaderWalk(FileObject* f, u16view archive, bool quiet)
      : src_(f),
        archive_(archive),
        quiet_(quiet),
        probe_(walk_read_options(), current_header()),
        report_(archive, quiet, probe_),
        walk_(src_, FileSize(f), probe_, policy(), &report_) {}

  uint64_t file_size() const { return walk_.file_size(); }
  uint64_t pos() const { return walk_.pos(); }
  bool ended_on_end_mark() const { return walk_.ended_on_end_mark(); }
  uint64_t end_mark_pos() const { return walk_.pos(); }
  const char* routine() const { return quiet_ ? kPrescanRoutine : kGethdrRoutine; }

  // Finds the first header: 0, or the error to raise (0x801B, 0x8038, 0x801A).
  uint32_t find_first(FirstHeader& first) {
    const uint32_t code = walk_.find_first(first_header_options(call_state().opt));
    first = walk_.first();
    if (code == 0 && first.hit.endMark) {
      current_header() = LzhHeader{};
      current_header().dwFlags = kHdrEndMark;
    }
    return code;
  }

  // Makes the first header current; false when the archive ends at once.
  bool begin(const FirstHeader&) { return settled(walk_.begin()); }
  // Moves to the next member; false at the end of the walk.
  bool advance() { return settled(walk_.advance()); }

 private:
  static WalkPolicy policy() {
    WalkPolicy p;
    p.bSkipDamaged = call_state().opt.bSkipBadHeader;
    p.bEndMarkOnlyEmpty = true;
    return p;
  }

  bool settled(bool have) {
    if (have) return true;
    const uint32_t code = walk_.error();
    switch (walk_.stop_cause()) {
      case WalkStopCause::None: break;
      case WalkStopCause::Extended:
        last_error().system = SYS_INVALID_DATA;
        fail(code, archive_, kExtHeaderRoutine);
        break;
      case WalkStopCause::Header:
        if (code != ERR_SET_POINTER && code != ERR_READ) last_error().system = SYS_INVALID_DATA;
        fail(code, archive_, routine());
        break;
      case WalkStopCause::Recovery: fail(code, archive_, routine()); break;
    }
    return false;
  }

  FileSeekSource src_;
  u16string archive_;
  bool quiet_;
  GethdrProbe probe_;
  DriverWalkReport report_;
  MemberWalk walk_;
};

bool select_member(char16_t command, SearchNameList& list, const MatchMode& mode, SearchName** matched) {
  *matched = nullptr;
  if (command == u'J') return true;
  if (list.nodes.empty()) return false;
  const LzhHeader& h = current_header();
  return match_list(list, h.path(), mode, h.wDirLen, nullptr, matched);
}

// The total-size pre-scan for the progress bar: sizes and count of the
// members that E or X will select.
void total_size_prescan(u16view archive) {
  DriverCounters& dc = g_counters;
  ReadArchive a;
  a.f = FileOpenRead(archive);
  if (!a.f) {
    fail(ERR_CANT_OPEN_ARCHIVE, archive, kPrescanRoutine);
    return;
  }
  HeaderWalk walk(a.f, archive, true);
  FirstHeader first;
  if (uint32_t e = walk.find_first(first)) {
    fail(e, archive, kPrescanRoutine);
    return;
  }
  SearchNameList& list = command_search_names();
  const MatchMode mode = match_mode(call_state().opt);
  for (bool have = walk.begin(first); have; have = walk.advance()) {
    SearchName* matched = nullptr;
    if (!select_member(call_state().command, list, mode, &matched)) continue;
    dc.totalSize += current_header().qwOriginalSize;
    ++dc.totalCount;
  }
}

// The members of this archive that extraction skipped or found damaged.
void report_extraction_errors(uint32_t count) {
  if (count == 0) return;
  LogWriter& log = call_state().log;
  u16string number = ascii_to_u16(std::to_string(count));
  if (number.size() < 5) number.insert(0, 5 - number.size(), u' ');
  log.write(fill(msg(kMsgErrorCount), {log.line_end(), number, log.line_end()}));
}

void write_log_header(char16_t c, u16view archive) {
  LogWriter& log = call_state().log;
  u16view what;
  if (command_in(c, u"ADENUX"))
    what = u"Extracting from";
  else if (c == u'T')
    what = u"Testing";
  else
    return;
  const u16view end = log.line_end();
  log.write(fill(u"%s%s%s archive : %s%s%s", {end, what, u"", shown(archive), end, end}));
}

}  // namespace

DriverCounters& driver_counters() { return g_counters; }

uint32_t execute_cmd(const ParsedCommand& cmd, u16view archiveName) {
  CallState& cs = call_state();
  EngineOptions& opt = cs.opt;
  DriverCounters& dc = g_counters;

  // Preparation.
  dc = DriverCounters{};
  reset_member_times();
  char16_t c = system_hooks().upper(cmd.command);
  const bool rewrite = is_rewrite_command(c);
  const bool mayCreate = is_adding_command(c);
  const u16string archive(archiveName);
  const uint32_t errorsBefore = extract_error_count();
  fault_hook_arm();

  if (opt.bTotalProgress && (c == u'E' || c == u'X')) total_size_prescan(archive);

  ArchiveRewrite rw;
  rw.archivePath = archive;
  SavedArchiveData saved;
  FileListRelease fileList;

  if (rewrite) {
    FileObject* probe = FileOpenRead(archive);
    if (!probe) {
      rw.newArchive = true;
      if (!mayCreate) return fail(ERR_CANT_OPEN_ARCHIVE, archive, "execute_cmd (MyCreateFile:read)");
    } else {
      saved.haveTimes = FileGetTime(probe, &saved.creation, nullptr, nullptr);
      if (!FileClose(probe)) return fail(ERR_CLOSE, archive, "execute_cmd (MyCloseFileHandle)");
      read_security(archive, saved);
      // The old archive stays at its name until the new one replaces it; an
      // archive that someone holds open against that is refused now.
      if (!replaceable(archive)) return fail(ERR_CANT_OPEN_ARCHIVE, archive, "execute_cmd (MoveFile)");
    }
  }
  dc.newArchive = rw.newArchive;
  const u16string oldPath = archive;

  // The old archive and its style.
  ReadArchive reading;
  FileObject* old = nullptr;
  SfxType sfx;
  if (!rw.newArchive) {
    old = FileOpenRead(oldPath);
    if (!old) return fail(ERR_CANT_OPEN_ARCHIVE, oldPath, rewrite ? "execute_cmd (MyCreateFile:read)" : "myeopen");
    if (rewrite)
      rw.old = old;
    else
      reading.f = old;
    FileSeekSource src(old);
    if (uint32_t e = CheckSFXType(src, FileSize(old), sfx)) return fail(e, archive, kCheckSfxRoutine);
  }
  dc.style = sfx.style;

  write_log_header(c, archive);

  // The new archive.
  if (rewrite) {
    if (old) dc.pack = apply_style_restrictions(sfx.style, opt);
    if (rw.newArchive) {
      rw.out = open_new_file(archive, rw.outPending);
      if (!rw.out) return fail(ERR_CANT_OPEN_ARCHIVE, archive, "execute_cmd (MyCreateFile:write)");
      rw.tempOnDisk = true;
    } else {
      u16string tdir = opt.wszWorkDir;
      for (auto& ch : tdir)
        if (ch == u'\\') ch = u'/';
      if (!tdir.empty() && !is_sep(tdir.back())) tdir += u'/';
      if (tdir.empty()) tdir = dir_of(archive);
      rw.out = create_temp_file(tdir, kFixedTempName, rw.temp, rw.outPending);
      if (!rw.out) {
        u16string here;
        MyGetCurrentDirectoryW(here);
        if (!here.empty() && !is_sep(here.back())) here += u'/';
        rw.temp = TempName{here + name_of(rw.temp.path), false};
        rw.out = open_new_file(rw.temp.path, rw.outPending);
        if (!rw.out) return fail(ERR_TEMP_FILE, rw.temp.path, "execute_cmd (MyCreateFile:write)");
      }
      rw.tempOnDisk = true;
    }
  }

  MemberOpContext ctx;
  ctx.oldArchive = old;
  ctx.output = rw.out;
  ctx.archivePath = archive;
  ctx.tempPath = rw.newArchive ? u16view(archive) : u16view(rw.temp.path);

  if (c == u'A') {
    c = u'U';
    cs.command = u'U';
    opt.bTimeCheck = false;
  }
  if (c == u'U') {
    if (uint32_t e = CheckLARCAdd(sfx.style)) {
      last_error().system = SYS_ACCESS_DENIED;
      return fail(e, archive, kCheckAddRoutine);
    }
    fileList.active = true;
    member_ops().collect_files(ctx);
  }

  progress_archive(archive);
  const bool prescanned = opt.bTotalProgress && (c == u'E' || c == u'X');
  if (prescanned) progress_whole(dc.totalSize, 0);

  // Walking the members.
  SearchNameList& list = command_search_names();
  const MatchMode mode = match_mode(opt);
  uint64_t prefixCopied = 0;
  uint64_t oldSize = 0;
  bool endMark = false;
  uint64_t endMarkPos = 0;
  if (old) {
    HeaderWalk walk(old, archive, false);
    oldSize = walk.file_size();
    FirstHeader first;
    if (uint32_t e = walk.find_first(first)) return fail(e, archive, "execute_cmd (inithdr)");
    dc.archiveStart = first.start;
    LogWriter& log = cs.log;
    if (c == u'T' && first.walk_start() != 0) {
      if (sfx.style == 0)
        log.write(fill(msg(kMsgExtraData), {log.line_end(), log.line_end()}));
      else
        log.write(u16string(msg(kMsgSfxArchive)) + u16string(log.line_end()) + u16string(log.line_end()));
    }
    if (rewrite && c != u'J' && first.walk_start() != 0) {
      if (FileSeek(old, 0, SeekStart) == kSeekFailed) return fail(ERR_SET_POINTER, archive, "execute_cmd (filecopy)");
      if (uint32_t e = copy_byte_range(old, rw.out, first.walk_start())) return fail(e, archive, "execute_cmd (filecopy)");
      prefixCopied = first.walk_start();
    }

    for (bool have = walk.begin(first); have; have = walk.advance()) {
      const LzhHeader& h = current_header();
      SearchName* matched = nullptr;
      progress_member(h.path(), u"", 0);
      const bool selected = select_member(c, list, mode, &matched);
      ctx.header = &h;
      ctx.headerPos = walk.pos();
      ctx.matched = matched;
      switch (c) {
        case u'E':
        case u'X':
        case u'P':
        case u'T':
        case u'I': {
          if (!selected) break;
          if (matched) matched->bUsed = true;
          ++dc.selected;
          progress_counters(dc.selected, dc.totalCount);
          if (FileSeek(old, static_cast<int64_t>(walk.pos() + h.dwHeaderSize), SeekStart) == kSeekFailed)
            return fail(ERR_SET_POINTER, archive, "execute_cmd (extract)");
          ExtractRequest req;
          req.header = &h;
          req.archive = old;
          req.archivePath = archive;
          req.baseDir = matched ? matched->pwszBaseDir : list.memberBaseDir;
          ExtractOutcome outcome;
          const uint32_t rc = extract(req, outcome);
          if (outcome.processed) ++dc.processed;
          if (rc) return rc;
          break;
        }
        case u'D': {
          if (selected && member_ops().delete_decision(ctx) == MemberAction::Dropped) {
            const u16view name = h.name().empty() ? h.path() : h.name();
            log.write(fill(u"Deleted  %s%s", {name, log.line_end()}));
            ++dc.changes;
            ++dc.processed;
          } else {
            copylzh(old, rw.out, h, walk.pos());
          }
          break;
        }
        case u'N': {
          if (selected && member_ops().rename_member(ctx) == MemberAction::Renamed) {
            ++dc.changes;
            ++dc.processed;
          } else {
            copylzh(old, rw.out, h, walk.pos());
          }
          break;
        }
        case u'U': {
          if (member_ops().update_member(ctx) == MemberAction::Replaced)
            ++dc.changes;
          else
            copylzh(old, rw.out, h, walk.pos());
          break;
        }
        default:  // L V M F C J Y S Z: nothing per member
          break;
      }
      if (selected) {
        dc.bytes += h.qwOriginalSize;
        if (prescanned) progress_whole(dc.totalSize, dc.bytes);
      }
      engine_yield();
      if (!rewrite && list.nodes.empty()) break;
    }
    endMark = walk.ended_on_end_mark();
    endMarkPos = walk.end_mark_pos();
  } else if (!mayCreate) {
    return fail(ERR_CANT_OPEN_ARCHIVE, archive, "execute_cmd (not found)");
  }
  ctx.header = nullptr;
  ctx.matched = nullptr;

  if (c == u'E' || c == u'T' || c == u'X') {
    dc.unusedPatterns = count_unused_patterns(list);
    report_extraction_errors(extract_error_count() - errorsBefore);
  }
  if (c == u'U') {
    ctx.headerPos = 0;
    dc.changes += member_ops().add_remaining_files(ctx);
  }
  if (fileList.active) {
    fileList.active = false;
    member_ops().release_file_list();
  }

  // The bar ends full; a Cancel pressed until here still leaves the old archive.
  progress_update(1, 1, 1);
  if (!rewrite) return 0;

  // Finishing the new archive.
  static const uint8_t kEndMark = 0;
  if (!FileWrite(rw.out, &kEndMark, 1)) return fail(ERR_WRITE, rw.out->path, "execute_cmd (end mark)");
  uint64_t trailing = 0;
  if (c != u'J' && old && endMark && endMarkPos + 1 < oldSize) {
    trailing = oldSize - (endMarkPos + 1);
    if (FileSeek(old, static_cast<int64_t>(endMarkPos + 1), SeekStart) == kSeekFailed)
      return fail(ERR_SET_POINTER, archive, "execute_cmd (filecopy)");
    if (uint32_t e = copy_byte_range(old, rw.out, trailing)) return fail(e, archive, "execute_cmd (filecopy)");
  }
  const uint64_t newSize = FileSize(rw.out);
  dc.emptyResult = newSize <= prefixCopied + trailing + 1;

  if (dc.changes == 0) {
    // Nothing changed: the old archive was never touched.
    FileObject* out = rw.out;
    rw.out = nullptr;
    if (!FileClose(out)) return fail(ERR_CLOSE, ctx.tempPath, "execute_cmd (MyCloseFileHandle)");
    if (rw.old) FileClose(rw.old);
    rw.old = nullptr;
    if (!rw.outPending) delete_quietly(ctx.tempPath);
    rw.tempOnDisk = false;
    rw.phase = ArchiveRewrite::Phase::Done;
    return 0;
  }

  // Changes: the new archive takes the old one's place.
  if (rw.old) FileClose(rw.old);
  rw.old = nullptr;
  if (!FileFlush(rw.out)) return fail(ERR_WRITE, ctx.tempPath, "execute_cmd (MyCloseFileHandle)");
  if (dc.emptyResult && !rw.newArchive) {
    // An archive whose last member was removed disappears; one that cannot
    // be deleted is replaced by the empty archive instead.
    const LastError saved = last_error();
    if (MyDeleteFileW(archive)) {
      FileObject* out = rw.out;
      rw.out = nullptr;
      FileClose(out);
      if (!rw.outPending) delete_quietly(rw.temp.path);
      rw.tempOnDisk = false;
      rw.phase = ArchiveRewrite::Phase::Done;
      return 0;
    }
    last_error() = saved;
  }
  if (!dc.emptyResult) set_arcstamp_file(rw.out, ctx.tempPath);
  if (!rw.newArchive) progress_phase(false);
  bool placed = false;
  if (rw.newArchive || same_drive(rw.temp.path, archive)) {
    rw.keep_output_on_close();
    FileObject* out = rw.out;
    rw.out = nullptr;
    if (!FileClose(out)) return fail(ERR_CLOSE, ctx.tempPath, "execute_cmd (MyCloseFileHandle)");
    placed = rw.newArchive || replace_file(rw.temp.path, archive);
    if (placed) rw.tempOnDisk = false;
  }
  if (!placed) {
    // Copy back to the archive's drive: into a second temporary file beside
    // the archive, which then replaces it. Only when there is no room for
    // both does the copy overwrite the old archive, and the temporary
    // archive is kept until the copy is complete.
    rw.phase = ArchiveRewrite::Phase::CopyBack;
    const uint64_t limit = file_size_limit(archive);
    if (limit && newSize >= limit) return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (CheckFileSize)");
    uint64_t freeBytes = 0;
    if (!CheckDiskSpace(archive, freeBytes) || freeBytes + existing_size(archive) < newSize)
      return fail(ERR_WRITE_BACK_SPACE, rw.temp.path, "execute_cmd (Free space check)");
    const bool beside = freeBytes >= newSize;
    if (!rw.out) {
      rw.out = FileOpenRead(rw.temp.path);
      if (!rw.out) return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (MyCreateFile:write tmp)");
    }
    if (beside) {
      rw.target = create_temp_file(dir_of(archive), kFixedBackupName, rw.copy, rw.copyPending);
    } else {
      if (!rw.keep_output()) return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (MyCreateFile:write tmp)");
      rw.copy = TempName{archive, false};
      rw.target = FileOpenSub(archive, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    }
    if (!rw.target) return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (MyCreateFile:write tmp)");
    rw.copyOnDisk = true;
    if (FileSeek(rw.out, 0, SeekStart) == kSeekFailed || copy_byte_range(rw.out, rw.target, newSize))
      return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (filecopy)");
    if (!FileFlush(rw.target)) return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (filecopy)");
    if (!dc.emptyResult) set_arcstamp_file(rw.target, rw.copy.path);
    if (rw.copyPending) {
      rw.target->keepOnClose = true;
      rw.copyPending = false;
    }
    FileObject* target = rw.target;
    rw.target = nullptr;
    if (!FileClose(target)) return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (MyCloseFileHandle:tmp)");
    if (beside && !replace_file(rw.copy.path, archive))
      return fail(ERR_COPY_TEMP, rw.temp.path, "execute_cmd (MoveFile)");
    rw.copyOnDisk = false;
    FileObject* out = rw.out;
    rw.out = nullptr;
    FileClose(out);
    if (!rw.outPending) delete_quietly(rw.temp.path);
    rw.tempOnDisk = false;
  }
  rw.phase = ArchiveRewrite::Phase::Done;
  if (dc.emptyResult) {
    // A new archive that ended empty is not kept.
    if (rw.newArchive) delete_quietly(archive);
    return 0;
  }

  // Time stamps and security data of the archive.
  if (!rw.newArchive || opt.bArcTimeNewest) {
    HANDLE h = MyCreateFileW(archive, FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return fail(ERR_COPY_TEMP, archive, "execute_cmd (MyCreateFile:set time)");
    struct HandleCloser {
      HANDLE h;
      ~HandleCloser() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      }
    } closer{h};
    if (!rw.newArchive && saved.haveTimes) {
      const FILETIME created = to_ft(creation_time_for_volume(ft64(saved.creation), fat_volume(archive)));
      if (!MySetFileTime(h, &created, nullptr, nullptr))
        return fail(ERR_SET_TIME, archive, "execute_cmd (MySetFileTime:set time)");
    }
    set_arcstamp_handle(h, archive);
    closer.h = INVALID_HANDLE_VALUE;
    if (!MyCloseHandle(h)) return fail(ERR_COPY_TEMP, archive, "execute_cmd (MyCloseFileHandle:set time)");
    restore_security(archive, saved);
  }
  return 0;
}

}  // namespace ov
