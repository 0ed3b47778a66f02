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

#include "engine/base/yield.h"
#include "engine/base/system_hooks.h"
#include "engine/base/call_state.h"
#include "engine/command/current_member.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/base/message_table.h"
#include "engine/command/messages_win32.h"
#include "engine/format/header_read.h"
#include "engine/format/member_walk.h"
#include "engine/format/patterns.h"
#include "engine/ops/archive_rewrite_win32.h"
#include "engine/ops/extract_win32.h"
#include "engine/ops/fault_hook_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ops/file_seek_source_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/member_ops.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
namespace {

constexpr const char* kGethdrRoutine = "execute_cmd (gethdr)";
constexpr const char* kPrescanRoutine = "execute_cmd (GetTotalSize)";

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

// The path as the user sees it in reports: system separators.
u16string shown(u16view path) { return from_system(system_path(path)); }

uint32_t fail(uint32_t e, u16view file, const char* routine) {
  FatalError(e, shown(file), routine);
  return e;
}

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
  // frontNote: the style of the archive whose front part the log notes (command T), or -1.
  DriverWalkReport(u16view archive, bool quiet, int frontNote, const GethdrProbe& probe)
      : archive_(archive), quiet_(quiet), frontNote_(frontNote), probe_(probe) {}

  void data_in_front(const FirstHeader&) override {
    if (quiet_ || frontNote_ < 0) return;
    LogWriter& log = call_state().log;
    if (frontNote_ == 0)
      log.write(fill(msg(kMsgExtraData), {log.line_end(), log.line_end()}));
    else
      log.write(u16string(msg(kMsgSfxArchive)) + u16string(log.line_end()) + u16string(log.line_end()));
  }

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
  int frontNote_;
  const GethdrProbe& probe_;
};

// The member walk of the driver over an open archive into current_header(),
// with the command's recovery policy; an error that ends the walk is fatal.
class HeaderWalk {
 public:
  HeaderWalk(FileObject* f, u16view archive, bool quiet, int frontNote = -1)
      : src_(f),
        archive_(archive),
        quiet_(quiet),
        probe_(walk_read_options(), current_header()),
        report_(archive, quiet, frontNote, probe_),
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

namespace {

// What the steps of one command share.
struct CommandRun {
  CommandRun(const ParsedCommand& cmd, u16view archiveName, MemoryMember* memory)
      : c(system_hooks().upper(cmd.command)),
        rewrite(is_rewrite_command(c)),
        mayCreate(is_adding_command(c)),
        archive(archiveName),
        errorsBefore(extract_error_count()),
        lastInMemory(memory),
        rw(archiveName) {}

  char16_t c;
  const bool rewrite;
  const bool mayCreate;
  const u16string archive;
  const uint32_t errorsBefore;
  MemoryMember* lastInMemory;
  bool prescanned = false;
  ArchiveRewrite rw;
  FileListRelease fileList;
  ReadArchive reading;
  FileObject* old = nullptr;  // the old archive; none while a new archive is created
  SfxType sfx;
  MemberOpContext ctx;
  ArchiveFrame frame;
};

// Preparation: the old archive's saved data, the old archive and its style,
// the new archive's file and the files to add.
uint32_t prepare(CommandRun& run) {
  CallState& cs = call_state();
  EngineOptions& opt = cs.opt;
  DriverCounters& dc = g_counters;
  const u16string& archive = run.archive;
  if (opt.bTotalProgress && (run.c == u'E' || run.c == u'X')) total_size_prescan(archive);

  if (run.rewrite)
    if (uint32_t e = run.rw.prepare(run.mayCreate)) return e;
  dc.newArchive = run.rw.is_new();
  if (!run.rw.is_new()) {
    run.old = FileOpenRead(archive);
    if (!run.old)
      return fail(ERR_CANT_OPEN_ARCHIVE, archive, run.rewrite ? "execute_cmd (MyCreateFile:read)" : "myeopen");
    if (run.rewrite)
      run.rw.adopt_old(run.old);
    else
      run.reading.f = run.old;
    FileSeekSource src(run.old);
    if (uint32_t e = CheckSFXType(src, FileSize(run.old), run.sfx)) return fail(e, archive, kCheckSfxRoutine);
  }
  dc.style = run.sfx.style;
  write_log_header(run.c, archive);

  if (run.rewrite) {
    if (run.old) dc.pack = apply_style_restrictions(run.sfx.style, opt);
    if (uint32_t e = run.rw.open_output(opt.wszWorkDir)) return e;
  }
  MemberOpContext& ctx = run.ctx;
  ctx.oldArchive = run.old;
  ctx.output = run.rw.output();
  ctx.archivePath = archive;
  ctx.tempPath = run.rw.output_path();
  ctx.pack = dc.pack;

  if (run.c == u'A') {
    run.c = u'U';
    cs.command = u'U';
    opt.bTimeCheck = false;
  }
  if (run.c == u'U') {
    if (uint32_t e = CheckLARCAdd(run.sfx.style)) {
      last_error().system = SYS_ACCESS_DENIED;
      return fail(e, archive, kCheckAddRoutine);
    }
    run.fileList.active = true;
    member_ops().collect_files(ctx);
  }

  progress_archive(archive);
  run.prescanned = opt.bTotalProgress && (run.c == u'E' || run.c == u'X');
  if (run.prescanned) progress_whole(dc.totalSize, 0);
  return 0;
}

// What the command does with the current member.
uint32_t process_member(CommandRun& run, const HeaderWalk& walk, SearchNameList& list, const MatchMode& mode) {
  DriverCounters& dc = g_counters;
  LogWriter& log = call_state().log;
  const LzhHeader& h = current_header();
  SearchName* matched = nullptr;
  progress_member(h.path(), u"", 0);
  const bool selected = select_member(run.c, list, mode, &matched);
  MemberOpContext& ctx = run.ctx;
  ctx.header = &h;
  ctx.headerPos = walk.pos();
  ctx.matched = matched;
  // A member the operation did not change goes into the new archive as it is.
  auto changed_or_kept = [&](bool changed, bool processed) {
    if (!changed) {
      run.rw.keep_member(h, walk.pos());
      return;
    }
    ++dc.changes;
    if (processed) ++dc.processed;
  };
  switch (run.c) {
    case u'E':
    case u'X':
    case u'P':
    case u'T':
    case u'I': {
      if (!selected) break;
      if (matched) matched->bUsed = true;
      ++dc.selected;
      progress_counters(dc.selected, dc.totalCount);
      if (FileSeek(run.old, static_cast<int64_t>(walk.pos() + h.dwHeaderSize), SeekStart) == kSeekFailed)
        return fail(ERR_SET_POINTER, run.archive, "execute_cmd (extract)");
      ExtractRequest req;
      req.header = &h;
      req.archive = run.old;
      req.archivePath = run.archive;
      req.baseDir = matched ? matched->pwszBaseDir : list.memberBaseDir;
      req.lastInMemory = run.lastInMemory;
      ExtractOutcome outcome;
      const uint32_t rc = extract(req, outcome);
      if (outcome.processed) ++dc.processed;
      if (rc) return rc;
      break;
    }
    case u'D': {
      const bool dropped = selected && member_ops().delete_decision(ctx) == MemberAction::Dropped;
      if (dropped) {
        const u16view name = h.name().empty() ? h.path() : h.name();
        log.write(fill(u"Deleted  %s%s", {name, log.line_end()}));
      }
      changed_or_kept(dropped, true);
      break;
    }
    case u'N':
      changed_or_kept(selected && member_ops().rename_member(ctx) == MemberAction::Renamed, true);
      break;
    case u'U':
      changed_or_kept(member_ops().update_member(ctx) == MemberAction::Replaced, false);
      break;
    default:  // L V M F C J Y S Z: nothing per member
      break;
  }
  if (selected) {
    dc.bytes += h.qwOriginalSize;
    if (run.prescanned) progress_whole(dc.totalSize, dc.bytes);
  }
  return 0;
}

// The walk over the old archive's members; the bytes in front of them go
// to the new archive first.
uint32_t walk_members(CommandRun& run) {
  if (!run.old) return run.mayCreate ? 0 : fail(ERR_CANT_OPEN_ARCHIVE, run.archive, "execute_cmd (not found)");
  DriverCounters& dc = g_counters;
  HeaderWalk walk(run.old, run.archive, false, run.c == u'T' ? run.sfx.style : -1);
  run.frame.oldSize = walk.file_size();
  FirstHeader first;
  if (uint32_t e = walk.find_first(first)) return fail(e, run.archive, "execute_cmd (inithdr)");
  dc.archiveStart = first.start;
  if (run.rewrite && run.c != u'J' && first.walk_start() != 0) {
    if (uint32_t e = run.rw.copy_prefix(first.walk_start())) return e;
    run.frame.prefix = first.walk_start();
  }

  SearchNameList& list = command_search_names();
  const MatchMode mode = match_mode(call_state().opt);
  for (bool have = walk.begin(first); have; have = walk.advance()) {
    if (uint32_t e = process_member(run, walk, list, mode)) return e;
    engine_yield();
    if (!run.rewrite && list.nodes.empty()) break;
  }
  run.frame.endMark = walk.ended_on_end_mark();
  run.frame.endMarkPos = walk.end_mark_pos();
  return 0;
}

// After the walk: unused patterns, the files U adds, the full bar.
void after_walk(CommandRun& run) {
  DriverCounters& dc = g_counters;
  MemberOpContext& ctx = run.ctx;
  ctx.header = nullptr;
  ctx.matched = nullptr;
  if (run.c == u'E' || run.c == u'T' || run.c == u'X') {
    dc.unusedPatterns = count_unused_patterns(command_search_names());
    report_extraction_errors(extract_error_count() - run.errorsBefore);
  }
  if (run.c == u'U') {
    ctx.headerPos = 0;
    dc.changes += member_ops().add_remaining_files(ctx);
  }
  if (run.fileList.active) {
    run.fileList.active = false;
    member_ops().release_file_list();
  }
  // The bar ends full; a Cancel pressed until here still leaves the old archive.
  progress_update(1, 1, 1);
}

// The new archive is finished and takes the old one's place.
uint32_t commit(CommandRun& run) {
  if (!run.rewrite) return 0;
  FinishedArchive done;
  if (uint32_t e = run.rw.finish(run.frame, run.c != u'J', done)) return e;
  g_counters.emptyResult = done.empty;
  return run.rw.commit(g_counters.changes != 0, done);
}

}  // namespace

uint32_t execute_cmd(const ParsedCommand& cmd, u16view archive, MemoryMember* lastInMemory) {
  g_counters = DriverCounters{};
  reset_member_times();
  CommandRun run(cmd, archive, lastInMemory);
  fault_hook_arm();
  if (uint32_t e = prepare(run)) return e;
  if (uint32_t e = walk_members(run)) return e;
  after_walk(run);
  return commit(run);
}

}  // namespace ov
