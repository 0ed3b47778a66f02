// The handle exports: OvLzhOpenArchive(2)(W), OvLzhCloseArchive and
// OvLzhFindFirst / OvLzhFindNext (W), with the search over the archive's
// headers that they share.
#include "engine/api/archive_handle_win32.h"

#include <cstring>
#include <vector>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/run_state.h"
#include "engine/base/system_hooks.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/command/messages_win32.h"
#include "engine/command/registry_defaults.h"
#include "engine/command/settings_win32.h"
#include "engine/command/switch_parser.h"
#include "engine/command/tokenizer.h"
#include "engine/format/archive_scan.h"
#include "engine/format/header_read.h"
#include "engine/format/member_walk.h"
#include "engine/format/patterns.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/base/time_convert.h"

namespace ov {
namespace {

// Keeps one archive handle open and walks the archive's headers one matching member at a time.
// Opening allocates a global block, whose handle the client receives, and stores the archive's
// facts and the first read position in it. FindFirst registers the patterns and restarts from that
// position, FindNext goes on from where the last step stopped, and both get their member from
// search_step. The block holds the values that are copied out, while the single HandleModule holds
// the file, the patterns and the reader state. LockedHandle checks the handle's value and marks
// the module busy for the length of a call.
constexpr const char* kOpenRoutine = "OvLzhOpenArchive";
constexpr const char* kSearchRoutine = "GetFirst";
constexpr const char* kEndRoutine = "execute_cmd";

// What lives beside the block while the handle is open. The block holds the
// values the queries read; this record holds the reader's objects.
struct HandleModule {
  HGLOBAL open = nullptr;      // the one open handle
  bool busy = false;           // a handle call is in progress (its message boxes pump messages)
  bool forceFullPath = false;  // ForceUseAllPath as read at open, unless mode bit 0x2
  SearchNameList patterns;
  FileObject* file = nullptr;  // the archive, while open
  u16string path;              // system separators
  // Where every new search begins; find_first copies it to the block's read position.
  uint64_t archiveStart = 0;
  unsigned archiveCodePage = 0;
  // Carried from one search step to the next, because each step builds a new probe.
  HeaderReadState readState;
  LzhHeader header;            // the header last read by a search
};

HandleModule& module() {
  static HandleModule m;
  return m;
}

// The two casts rely on wchar_t being 16 bits wide, as it is on Windows.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
const char16_t* U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

// The archive for the scanner and the header reader. The end of the file is
// no read failure here: a file without a header is "no archive" (0x801B).
class ArchiveSource final : public SeekableSource {
 public:
  explicit ArchiveSource(FileObject* f) : f_(f) {}
  size_t read(uint8_t* dst, size_t n) override {
    size_t got = 0;
    // The flag is never cleared, so one real read error marks this source as failed for the rest
    // of its life.
    if (!FileRead(f_, dst, n, &got) && last_error().system != SYS_HANDLE_EOF) failed_ = true;
    return got;
  }
  bool failed() const override { return failed_; }
  bool seek(uint64_t pos) override { return FileSeek(f_, static_cast<int64_t>(pos), SeekStart) != kSeekFailed; }

 private:
  FileObject* f_;
  bool failed_ = false;
};

bool readable_text(const void* text, bool wide) {
  return wide ? !IsBadStringPtrW(static_cast<LPCWSTR>(text), UINT_PTR(-1))
              : !IsBadStringPtrA(static_cast<LPCSTR>(text), UINT_PTR(-1));
}

// A client's text as UTF-16 (narrow texts through the ANSI code page).
u16string client_text(const void* text, bool wide) {
  if (wide) return u16string(static_cast<const char16_t*>(text));
  u16string out;
  const char* s = static_cast<const char*>(text);
  system_hooks().to_utf16(engine_settings().systemCodePage, std::string_view(s, std::strlen(s)), out);
  return out;
}

TimeOptions time_options() {
  const EngineSettings& s = engine_settings();
  TimeOptions t;
  t.bNewPlatform = s.bNewPlatform;
  t.bUse2106 = s.Use2106 == 1;
  return t;
}

uint64_t ft64(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME ft_of(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// The handle's options: a fresh record with message boxes on, then the mode
// switches (and the option string of OvLzhOpenArchive2) as a command line's
// switches would be taken.
void apply_handle_switches(uint32_t mode, u16view options) {
  CallState& cs = call_state();
  const EngineSettings& s = engine_settings();
  // Starting from a fresh record keeps switches of an earlier call from leaking into this one.
  cs.opt = EngineOptions{};
  cs.opt.bMessageBox = true;
  cs.opt.bMatchFullPath = module().forceFullPath;
  u16string line = handle_mode_switches(mode, s.RegardlessAllPathMode == 1);
  if (!options.empty()) {
    // The client's options stand behind the mode's switches and are therefore parsed after them.
    line += u' ';
    line += options;
  }
  std::vector<u16string> tokens = setarg(line);
  // This has to be known before the registry defaults are applied, although the switches that
  // decide it are parsed in full only afterwards.
  cs.opt.bUseRegistry = prescan_use_registry(tokens, cs.opt.bUseRegistry);
  // The defaults go in first so that the switches parsed below can override them.
  apply_registry_defaults(cs.opt, s);
  for (const u16string& t : tokens) ParseSwitchArgument(t, cs.opt, cs.log);
}

void close_archive_file() {
  HandleModule& g = module();
  if (g.file) FileClose(g.file);
  // Clearing the pointer makes a second call harmless; open_archive closes the file and may then
  // reach this again through forget_handle.
  g.file = nullptr;
}

// Opens the archive for a search when it is not open. 0 or 0x8018.
uint32_t reopen_archive_file() {
  HandleModule& g = module();
  if (g.file) return 0;
  g.file = FileOpenRead(g.path);
  if (g.file) return 0;
  last_error().engine = ERR_CANT_OPEN_ARCHIVE;
  ReportError(ERR_CANT_OPEN_ARCHIVE, g.path, kSearchRoutine);
  return ERR_CANT_OPEN_ARCHIVE;
}

void fill_member(HandleMemberRecord& m, const LzhHeader& h) {
  const TimeOptions topt = time_options();
  m = HandleMemberRecord{};
  m.qwOriginalSize = h.qwOriginalSize;
  m.qwCompressedSize = h.qwPackedSize;
  // The 32-bit fields keep only the low half: a size of 0x140000000 is stored as 0x40000000, and
  // the 64-bit fields above hold the full value.
  m.dwOriginalSize = static_cast<uint32_t>(h.qwOriginalSize);
  m.dwCompressedSize = static_cast<uint32_t>(h.qwPackedSize);
  m.dwCRC = h.wCrc;
  m.uOSType = os_type_of(h.wOsId);
  m.wRatio = ratio_of(h.qwPackedSize, h.qwOriginalSize);
  bool invalid = false;
  const uint32_t dos = filetime_to_dos(h.ftWrite, topt, time_zone_hooks(), &invalid);
  // The date is in the high word and the time in the low one. 6 May 2024, 07:08:10 is 0x58A63905,
  // which splits into 0x58A6 and 0x3905.
  m.wDate = static_cast<uint16_t>(dos >> 16);
  m.wTime = static_cast<uint16_t>(dos);
  const u16view path = h.path();
  // A longer path is cut so that the closing zero still fits.
  const size_t n = path.size() < kInfoNameUnits - 1 ? path.size() : kInfoNameUnits - 1;
  std::memcpy(m.szFileName, path.data(), n * sizeof(char16_t));
  m.szFileName[n] = 0;
  const AttributeText a = attribute_text(h.dwAttribute);
  std::memcpy(m.szAttribute, a.text, sizeof a.text);
  std::memcpy(m.szMode, h.szMethod, sizeof h.szMethod);
  m.dwWriteTime = filetime_to_unix32(h.ftWrite, topt, &invalid);
  m.dwCreateTime = filetime_to_unix32(h.ftCreate, topt, &invalid);
  m.dwAccessTime = filetime_to_unix32(h.ftAccess, topt, &invalid);
  m.dwAttributes = h.dwAttribute;
  m.ftCreate = ft_of(h.ftCreate);
  m.ftAccess = ft_of(h.ftAccess);
  m.ftWrite = ft_of(h.ftWrite);
}

template <typename Info, typename Char>
void copy_record_out(const HandleMemberRecord& m, Info* out) {
  // The record is built here and copied out in one piece, so fields that are not set reach the
  // client as zero.
  Info r{};
  r.dwOriginalSize = m.dwOriginalSize;
  r.dwCompressedSize = m.dwCompressedSize;
  r.dwCRC = m.dwCRC;
  r.uFlag = 0;
  r.uOSType = m.uOSType;
  r.wRatio = m.wRatio;
  r.wDate = m.wDate;
  r.wTime = m.wTime;
  // Char selects the overload: char16_t copies the units as they are, char converts them to the
  // system code page.
  copy_text_out(u16view(m.szFileName), reinterpret_cast<Char*>(r.szFileName), kInfoNameUnits);
  for (size_t i = 0; i < 8; ++i) {
    r.szAttribute[i] = static_cast<unsigned char>(m.szAttribute[i]);
    r.szMode[i] = static_cast<unsigned char>(m.szMode[i]);
  }
  std::memcpy(out, &r, sizeof r);
}

// The search reached the end at `pos` (the end mark, or where nothing more can match).
int search_end(ArchiveHandleBlock* b, uint64_t pos) {
  // From here on need_member refuses a FindNext, while need_search still lets calls through.
  b->dwSearchState = kSearchDone;
  b->qwReadPos = pos;
  return -1;
}

// The walk's reports in the search: a skipped header shows its box, a
// cleared end-mark error its report.
class SearchReport final : public WalkReport {
 public:
  explicit SearchReport(const u16string& path) : path_(path) {}
  void damaged_header(uint32_t code, uint64_t) override {
    last_error().engine = code;
    show_bad_header_box(path_);
  }
  void end_mark_error(uint32_t code) override {
    last_error().engine = code;
    ReportError(code, path_, kEndRoutine);
  }

 private:
  const u16string& path_;
};

// One search step from the block's read position: 0 with a member current,
// -1 at the end of the archive, or the error that ended the search.
int search_step(ArchiveHandleBlock* b) {
  HandleModule& g = module();
  CallState& cs = call_state();
  // Every plain name has been found: nothing further can match.
  if (g.patterns.nOpenPatterns <= 0) return search_end(b, b->qwReadPos);
  ArchiveSource src(g.file);
  const MatchMode mm = match_mode(cs.opt);
  // The probe fills g.header, the record that h refers to below, so the header outlives this step.
  GethdrProbe probe(header_read_options(cs.opt, g.archiveCodePage), g.header);
  // Takes up the reader state where the previous step left it; find_first resets it for a new
  // search.
  probe.state() = g.readState;
  SearchReport report(g.path);
  WalkPolicy policy;
  policy.bSkipDamaged = cs.opt.bSkipBadHeader;
  MemberWalk walk(src, b->qwArcFileSize, probe, policy, &report);
  for (bool have = walk.start_at(b->qwReadPos); have; have = walk.advance()) {
    // Saved before the match is tested, so the ways out of the loop below leave the current state
    // behind.
    g.readState = probe.state();
    const LzhHeader& h = g.header;
    // match_list receives the address of the open count and may change it, which is why the count
    // is tested again when the member is not taken.
    const bool taken = !g.patterns.nodes.empty() &&
                       match_list(g.patterns, h.path(), mm, h.wDirLen, &g.patterns.nOpenPatterns);
    if (!taken) {
      if (g.patterns.nOpenPatterns <= 0) return search_end(b, walk.hit().nextPos);
      continue;
    }
    // Only members that match are added. The sums run in 64 bits and the 32-bit copies keep the
    // low half: two members of 3,000,000,000 bytes give 6,000,000,000 and 1,705,032,704.
    b->qwTotalOriginal += h.qwOriginalSize;
    b->qwTotalCompressed += h.qwPackedSize;
    b->dwTotalOriginal = static_cast<uint32_t>(b->qwTotalOriginal);
    b->dwTotalCompressed = static_cast<uint32_t>(b->qwTotalCompressed);
    b->wArcRatio = ratio_of(b->qwTotalCompressed, b->qwTotalOriginal);
    ++b->dwMembersFound;
    fill_member(b->member, h);
    // Only the header size is added to the walk's position; the packed size is not part of this
    // value.
    b->qwMemberEnd = walk.pos() + h.dwHeaderSize;
    // The next step builds its own walk from this position, so nothing of the present walk needs
    // to be kept.
    b->qwReadPos = walk.hit().nextPos;
    b->dwSearchState = kSearchMember;
    return 0;
  }
  g.readState = probe.state();
  // A walk that stops without a cause has reached the regular end; any other cause is an error
  // that ends the search.
  if (walk.stop_cause() == WalkStopCause::None) return search_end(b, walk.pos());
  const uint32_t code = walk.error();
  last_error().engine = code;
  // A system code that is already recorded is kept; the general one only fills a gap.
  if (!last_error().system) last_error().system = SYS_INVALID_DATA;
  ReportError(code, g.path, kSearchRoutine);
  // The file is closed here even under AlwaysOpen; the next find_first opens it again through
  // reopen_archive_file.
  close_archive_file();
  b->dwSearchState = kSearchDone;
  return static_cast<int>(code);
}

// The name as OpenArchive takes it: one leading quote skipped, cut at the
// last quote, made absolute.
uint32_t archive_path_of(u16view name, u16string& out) {
  u16string n(name);
  if (!n.empty() && n[0] == u'"') n.erase(0, 1);
  // The leading quote is gone by now, so "b.lzh" x is cut to b.lzh. A name of one lone quote
  // becomes empty and is refused.
  size_t q = n.find_last_of(u'"');
  if (q != u16string::npos) n.resize(q);
  if (n.empty()) return ERR_CANT_OPEN_ARCHIVE;
  wchar_t buf[1024];
  DWORD len = GetFullPathNameW(W(n.c_str()), 1024, buf, nullptr);
  if (len == 0) return ERR_CANT_OPEN_ARCHIVE;
  // The length does not count the closing zero, so a path that passes fits into kInfoNameUnits
  // units together with it.
  if (len >= kInfoNameUnits) {
    last_error().system = 161;  // the system's "bad path name"
    return ERR_PATH_TOO_LONG;
  }
  out.assign(U(buf), len);
  return 0;
}

// Everything of the open between the block's allocation and its return.
uint32_t open_work(ArchiveHandleBlock* b, const void* name, bool wide, u16string& reportName) {
  HandleModule& g = module();
  if (!name || !readable_text(name, wide)) {
    last_error().system = SYS_INVALID_PARAMETER;
    reportName = u"<NULL>";
    return ERR_INVALID_PARAMS;
  }
  // Until the path has been made absolute, an error message shows the name as the client gave it.
  reportName = client_text(name, wide);
  if (uint32_t e = archive_path_of(reportName, g.path)) return e;
  reportName = g.path;
  // The extra unit is the closing zero. The length limit in archive_path_of is what bounds this
  // copy.
  std::memcpy(b->archivePath, g.path.c_str(), (g.path.size() + 1) * sizeof(char16_t));
  g.archiveCodePage = call_state().archiveCodePage;

  g.file = FileOpenRead(g.path);
  if (!g.file) return ERR_CANT_OPEN_ARCHIVE;
  FILETIME c{}, a{}, w{};
  if (!FileGetTime(g.file, &c, &a, &w)) return ERR_GET_TIME;
  const uint64_t size = FileSize(g.file);
  if (size == kSeekFailed) return ERR_GET_TIME;
  b->qwArcFileSize = size;
  b->ftArcCreate = c;
  b->ftArcAccess = a;
  b->ftArcWrite = w;

  ArchiveSource src(g.file);
  SfxType sfx;
  if (uint32_t e = CheckSFXType(src, size, sfx)) return e;
  const HeaderReadOptions hopt = header_read_options(call_state().opt, g.archiveCodePage);
  GethdrProbe probe(hopt, g.header);
  MemberWalk walk(src, size, probe, WalkPolicy{});
  // A first header must be found for the open to succeed; an error here means that the client gets
  // no handle.
  if (uint32_t e = walk.find_first(first_header_options(call_state().opt))) return e;
  const FirstHeader& first = walk.first();

  bool invalid = false;
  const uint32_t dos = filetime_to_dos(ft64(w), time_options(), time_zone_hooks(), &invalid);
  b->wArcDate = static_cast<uint16_t>(dos >> 16);
  b->wArcTime = static_cast<uint16_t>(dos);
  b->dwArcStyle = static_cast<uint32_t>(sfx.style);
  // The probe has filled g.header during find_first, so this is the system type of the first
  // member found.
  b->uArcOSType = os_type_of(g.header.wOsId);
  b->dwSearchState = kSearchOpened;
  // A damaged header in front of the first is met by the search.
  b->qwReadPos = first.walk_start();
  g.archiveStart = first.walk_start();
  return 0;
}

// Undoes what an open has set up and also serves an open that stopped halfway. The block is freed
// here, so pointers obtained from GlobalLock must not be used afterwards.
void forget_handle() {
  HandleModule& g = module();
  close_archive_file();
  freepat(g.patterns);
  if (g.open) GlobalFree(g.open);
  g.open = nullptr;
  g.path.clear();
  g.readState = HeaderReadState{};
  call_state().bHandleOpen = false;
}

HANDLE open_archive(HWND owner, const void* name, DWORD mode, const void* options, bool wide) {
  CallState& cs = call_state();
  HandleModule& g = module();
  // Tested before Init2, so that a call made from inside a running one leaves that call's state
  // alone.
  if (g.busy) {
    last_error() = LastError{ERR_ALREADY_RUNNING, SYS_BUSY};
    return nullptr;
  }
  if (uint32_t e = Init2(owner)) {
    last_error().engine = e;
    return nullptr;
  }
  cs.bWideExport = wide;
  cs.exportName = kOpenRoutine;
  alloc_call_enter();
  uint32_t rc = 0;
  u16string reportName;
  HGLOBAL handle = nullptr;
  try {
    // The block is zero-filled, so fields that open_work does not reach read as zero. It is
    // movable memory: the value is a handle, and the fields are reached only through GlobalLock.
    handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, kHandleBlockBytes);
    auto* b = handle ? static_cast<ArchiveHandleBlock*>(GlobalLock(handle)) : nullptr;
    if (!b) {
      last_error().system = SYS_NOT_ENOUGH_MEMORY;
      rc = ERR_HEAP_OVERFLOW;
    } else {
      b->owner = owner;
      b->dwMode = mode;
      b->dwRecordOffset = offsetof(ArchiveHandleBlock, member);
      // Stored before the work starts, so that forget_handle finds and frees the block if a later
      // step fails.
      g.open = handle;
      cs.bHandleOpen = true;
      initpat(g.patterns);
      // Bit 0x2 (no registry settings) leaves ForceUseAllPath unread.
      g.forceFullPath = !(mode & 0x2) && reload_force_use_all_path() == 1;
      // The mode alone decides about message boxes for a bad option string.
      apply_handle_switches(mode, {});
      if (options && !readable_text(options, wide)) {
        last_error().system = SYS_INVALID_PARAMETER;
        rc = ERR_INVALID_PARAMS;
      } else {
        // This starts again from a fresh record and so repeats the mode's switches, now followed
        // by the client's options.
        if (options) apply_handle_switches(mode, client_text(options, wide));
        rc = open_work(b, name, wide, reportName);
      }
      GlobalUnlock(handle);
    }
  } catch (const EngineExit& exit) {
    // A fatal error joins the ordinary failure path below through rc.
    rc = exit.code;
    if (exit.cleanup) CleanupAfterFatal();
    end_fatal_error(exit);
  }
  // The file is opened again below for the handle's lifetime, outside the
  // call, so that it is not taken for a block this call left behind.
  close_archive_file();
  if (rc) {
    if (rc != ERR_ALREADY_RUNNING) ReportError(rc, reportName, kOpenRoutine);
    last_error().engine = rc;
    // Only after a failed GlobalLock is the block not yet in g.open. In the other cases
    // forget_handle frees it, and freeing it here as well would do so twice.
    if (!g.open && handle) GlobalFree(handle);
    forget_handle();
  }
  CloseAllFiles();
  CloseAllSearches();
  EndCall();
  alloc_call_end(cs.exportName);
  if (rc) return nullptr;

  // Without AlwaysOpen the handle keeps no file open; each search call opens it and
  // end_search_call closes it.
  if (engine_settings().AlwaysOpen) {
    try {
      g.file = FileOpenRead(g.path);
    } catch (const EngineExit& exit) {
      end_fatal_error(exit);
      g.file = nullptr;
    }
    if (!g.file) {
      last_error().engine = ERR_CANT_OPEN_ARCHIVE;
      ReportError(ERR_CANT_OPEN_ARCHIVE, g.path, kOpenRoutine);
      forget_handle();
      run_state_end_call();
      return nullptr;
    }
  }
  // A successful open leaves no error code behind from the steps on the way.
  last_error() = LastError{};
  return handle;
}

// Registers the blank-separated wildcard list (quotes group) as the search's
// patterns; an empty list stands for "*.*".
uint32_t register_wildcards(u16view list) {
  SearchNameList& patterns = module().patterns;
  freepat(patterns);
  initpat(patterns);
  for (u16string t : setarg(list)) {
    for (char16_t& c : t)
      if (c == u'\\' || c == 0xFFFF) c = u'/';
    if (t.empty()) continue;
    if (uint32_t e = regpat(patterns, t, nullptr)) return e;
  }
  if (patterns.nodes.empty()) return regpat(patterns, u"*.*", nullptr);
  return 0;
}

void end_search_call() {
  if (!engine_settings().AlwaysOpen) close_archive_file();
}

// A fatal error inside a search ends it.
int search_failed(ArchiveHandleBlock* b, const EngineExit& exit) {
  end_fatal_error(exit);
  close_archive_file();
  b->dwSearchState = kSearchDone;
  return static_cast<int>(exit.code);
}

// Copies the current member into the client's record (when one is found) and ends the call.
int deliver_member(ArchiveHandleBlock* b, void* record, bool wide, int rc) {
  // Both 0 and -1 copy the block's member, so after -1 the client's record repeats the member the
  // block already held. An error code above 0 leaves the record untouched.
  if (record && rc <= 0) {
    if (wide)
      copy_record_out<INDIVIDUALINFOW, char16_t>(b->member, static_cast<INDIVIDUALINFOW*>(record));
    else
      copy_record_out<INDIVIDUALINFO, char>(b->member, static_cast<INDIVIDUALINFO*>(record));
  }
  end_search_call();
  return rc;
}

int find_first(HANDLE harc, const void* wildcards, void* record, bool wide) {
  LockedHandle lh(harc);
  if (lh.error()) return static_cast<int>(lh.error());
  // The client's pointers are checked before anything changes, so a bad one leaves the current
  // search as it was.
  if (record && IsBadWritePtr(record, wide ? sizeof(INDIVIDUALINFOW) : sizeof(INDIVIDUALINFO)))
    return static_cast<int>(record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER));
  if (wildcards && !readable_text(wildcards, wide))
    return static_cast<int>(record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER));
  HandleModule& g = module();
  ArchiveHandleBlock* b = lh.block();
  int rc = 0;
  try {
    // The options are shared call state that other calls change too, so they are rebuilt from the
    // stored mode.
    apply_handle_switches(b->dwMode, {});
    if (uint32_t e = reopen_archive_file()) return static_cast<int>(e);
    if (uint32_t e = register_wildcards(wildcards ? client_text(wildcards, wide) : u16string()))
      return static_cast<int>(record_error(e, SYS_NOT_ENOUGH_MEMORY));
    // search_step moves this on to kSearchMember or kSearchDone, and a fatal error sets
    // kSearchDone through search_failed.
    b->dwSearchState = kSearchRunning;
    b->dwMembersFound = 0;
    b->qwTotalOriginal = b->qwTotalCompressed = 0;
    b->dwTotalOriginal = b->dwTotalCompressed = 0;
    b->wArcRatio = 0;
    // Position and reader state are reset together; the state of an earlier search does not belong
    // to the first header.
    b->qwReadPos = g.archiveStart;
    g.readState = HeaderReadState{};
    rc = search_step(b);
  } catch (const EngineExit& exit) {
    rc = search_failed(b, exit);
  }
  return deliver_member(b, record, wide, rc);
}

int find_next(HANDLE harc, void* record, bool wide) {
  LockedHandle lh(harc);
  if (lh.error()) return static_cast<int>(lh.error());
  if (record && IsBadWritePtr(record, wide ? sizeof(INDIVIDUALINFOW) : sizeof(INDIVIDUALINFO)))
    return static_cast<int>(record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER));
  // Tested before the file is reopened, so a finished search is refused without touching the
  // archive.
  if (uint32_t e = lh.need_member()) return static_cast<int>(e);
  ArchiveHandleBlock* b = lh.block();
  int rc = 0;
  try {
    if (uint32_t e = reopen_archive_file()) return static_cast<int>(e);
    apply_handle_switches(b->dwMode, {});
    rc = search_step(b);
  } catch (const EngineExit& exit) {
    rc = search_failed(b, exit);
  }
  return deliver_member(b, record, wide, rc);
}

// Gives the longest length up to maxBytes that does not split a character. In code page 932 one
// ASCII byte and two double-byte characters make 5 bytes; with a limit of 4 the result is 3.
size_t ansi_cut(const std::string& s, size_t maxBytes, unsigned cp) {
  if (s.size() <= maxBytes) return s.size();
  size_t cut = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const auto b = static_cast<unsigned char>(s[i]);
    if (cp == kCodePageUtf8) {
      len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    } else if (IsDBCSLeadByteEx(cp, b)) {
      len = 2;
    }
    if (i + len > maxBytes) break;
    i += len;
    cut = i;
  }
  return cut;
}

}  // namespace

// Builds the switches in a fixed order, which matters where two set the same thing. Mode 0 gives
// "-r1", and 0x102 without regardlessAllPath gives "-+1 -r0 -p1".
u16string handle_mode_switches(uint32_t mode, bool regardlessAllPath) {
  u16string s;
  auto add = [&s](const char16_t* sw) {
    if (!s.empty()) s += u' ';
    s += sw;
  };
  if (mode & 0x1) add(u"-+0");
  if (mode & 0x2) add(u"-+1");
  if (mode & 0x4) add(u"-jsb1");
  if (mode & 0x100)
    add(regardlessAllPath ? u"-r1" : u"-r0 -p1");
  else
    add(u"-r1");
  // It follows the -p1 that bit 0x100 may have added, so with both bits set -p0 is parsed last.
  if (mode & 0x200) add(u"-p0");
  if (mode & 0x1000) add(u"-jf1");
  if (mode & 0x2000) add(u"-jf0");
  if (mode & 0x400000) add(u"-gm0");
  if (mode & 0x800000) add(u"-gm1");
  if (mode & 0x8000000) add(u"-jc1");
  return s;
}

uint32_t record_error(uint32_t e, uint32_t systemError) {
  last_error() = LastError{e, systemError};
  return e;
}

uint32_t copy_text_out(u16view text, char16_t* buffer, int size) {
  // The size counts units, not bytes. Values below 1 are refused before the casts, where a
  // negative one would become huge.
  if (!buffer || size < 1 || IsBadWritePtr(buffer, static_cast<UINT_PTR>(size) * sizeof(char16_t)))
    return record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER);
  // One unit is kept for the closing zero: "abcdef" into a buffer of 4 gives "abc".
  size_t n = text.size() < static_cast<size_t>(size) - 1 ? text.size() : static_cast<size_t>(size) - 1;
  // A surrogate pair stays whole.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return 0;
}

uint32_t copy_text_out(u16view text, char* buffer, int size) {
  if (!buffer || size < 1 || IsBadWritePtr(buffer, static_cast<UINT_PTR>(size)))
    return record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER);
  const unsigned cp = engine_settings().systemCodePage;
  std::string bytes;
  system_hooks().from_utf16(cp, text, bytes, nullptr);
  // The client's string would end at the first zero byte anyway, so the rest is dropped before the
  // length is worked out.
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  const size_t n = ansi_cut(bytes, static_cast<size_t>(size) - 1, cp);
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = 0;
  return 0;
}

LockedHandle::LockedHandle(HANDLE handle) {
  // Each call on a handle starts with the last error cleared, so an old code cannot be taken for
  // this call's result.
  last_error() = LastError{};
  HandleModule& g = module();
  if (call_state().bRunning || g.busy) {
    error_ = record_error(ERR_ALREADY_RUNNING, SYS_BUSY);
    return;
  }
  // Only the engine's own open handle is ever looked into: any other value
  // could be anything.
  if (!handle || handle != g.open || !call_state().bHandleOpen || GlobalSize(g.open) < kMinHandleBlockBytes) {
    error_ = record_error(ERR_HARC_HANDLE, SYS_INVALID_PARAMETER);
    return;
  }
  block_ = static_cast<ArchiveHandleBlock*>(GlobalLock(g.open));
  if (!block_) {
    error_ = record_error(ERR_HARC_HANDLE, SYS_INVALID_PARAMETER);
    return;
  }
  // Set only once the block is locked. A refused call leaves it null, and the destructor then
  // neither unlocks nor clears the busy flag that another call may hold.
  handle_ = g.open;
  g.busy = true;
}

LockedHandle::~LockedHandle() {
  if (!handle_) return;
  GlobalUnlock(handle_);
  module().busy = false;
}

// Passes only while a member is current. The block must be locked, so callers test error() first.
uint32_t LockedHandle::need_member() {
  if (block_->dwSearchState != kSearchMember) return record_error(ERR_FIND_FIRST, SYS_INVALID_PARAMETER);
  return 0;
}

// Passes as soon as a search has been started, and also after it has ended.
uint32_t LockedHandle::need_search() {
  if (block_->dwSearchState == kSearchOpened) return record_error(ERR_FIND_FIRST, SYS_INVALID_PARAMETER);
  return 0;
}

}  // namespace ov

OV_ENTRY HANDLE OVAPI OvLzhOpenArchive(HWND owner, LPCSTR name, DWORD mode) {
  return ov::export_guard(HANDLE{}, [&]() -> HANDLE {
    return ov::open_archive(owner, name, mode, nullptr, false);
  });
}

OV_ENTRY HANDLE OVAPI OvLzhOpenArchiveW(HWND owner, LPCWSTR name, DWORD mode) {
  return ov::export_guard(HANDLE{}, [&]() -> HANDLE {
    return ov::open_archive(owner, name, mode, nullptr, true);
  });
}

OV_ENTRY HANDLE OVAPI OvLzhOpenArchive2(HWND owner, LPCSTR name, DWORD mode, LPCSTR options) {
  return ov::export_guard(HANDLE{}, [&]() -> HANDLE {
    return ov::open_archive(owner, name, mode, options, false);
  });
}

OV_ENTRY HANDLE OVAPI OvLzhOpenArchive2W(HWND owner, LPCWSTR name, DWORD mode, LPCWSTR options) {
  return ov::export_guard(HANDLE{}, [&]() -> HANDLE {
    return ov::open_archive(owner, name, mode, options, true);
  });
}

OV_ENTRY int OVAPI OvLzhCloseArchive(HANDLE harc) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    {
      // The inner scope lets the destructor unlock the block and clear the busy flag before
      // forget_handle frees the memory.
      ov::LockedHandle lh(harc);
      if (lh.error()) return static_cast<int>(lh.error());
    }
    ov::forget_handle();
    ov::run_state_end_call();
    return 0;
  });
}

// Returns 0 with a member found, -1 when nothing more matches, or an error code. Both wildcards
// and info may be null.
OV_ENTRY int OVAPI OvLzhFindFirst(HANDLE harc, LPCSTR wildcards, ov::INDIVIDUALINFO* info) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::find_first(harc, wildcards, info, false);
  });
}

OV_ENTRY int OVAPI OvLzhFindFirstW(HANDLE harc, LPCWSTR wildcards, ov::INDIVIDUALINFOW* info) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::find_first(harc, wildcards, info, true);
  });
}

// Needs a current member from the previous find call; otherwise it returns ERR_FIND_FIRST.
OV_ENTRY int OVAPI OvLzhFindNext(HANDLE harc, ov::INDIVIDUALINFO* info) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::find_next(harc, info, false);
  });
}

OV_ENTRY int OVAPI OvLzhFindNextW(HANDLE harc, ov::INDIVIDUALINFOW* info) {
  return ov::export_guard(int{ov::ERR_HEAP_OVERFLOW}, [&]() -> int {
    return ov::find_next(harc, info, true);
  });
}
