#include "engine/ops/member_edit_win32.h"

#include <vector>

#include "engine/ops/member_callback.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/base/message_table.h"
#include "engine/format/header_write.h"
#include "engine/ops/file_collect_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/output_path_win32.h"
#include "engine/ops/pack_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ui/progress_window_win32.h"
#include "engine/ui/questions.h"

namespace ov {
namespace {

void collect(const MemberOpContext& ctx) { mklist(ctx.archivePath, ctx.tempPath); }

// Where extraction would put the member under its base directory, with the
// same path rules but no questions. False when the path would be refused.
bool extraction_target(const LzhHeader& h, const SearchName* matched, u16string& dest) {
  const EngineOptions& opt = call_state().opt;
  const int bits = path_check_state().nBadPathLevel;
  u16string base = matched && matched->pwszBaseDir ? *matched->pwszBaseDir : u16string();
  if (base.empty()) MyGetCurrentDirectoryW(base);
  if (!base.empty() && base.back() != u'/' && base.back() != u'\\') base.push_back(u'\\');
  u16string path;
  bool walked = false;
  if (!opt.bUseDirNames) {
    path = u16string(h.name());
  } else if (size_t var = engine_settings().SpecialDirectory == 1 ? special_directory_prefix(h.path()) : 0) {
    u16view rest = after_special_prefix(h.path(), var);
    u16string dir;
    if (rest.empty() || !special_directory(h.path().substr(0, var), h.name(), opt.wszWorkDir, dir)) return false;
    base = dir + u"/";
    path = u16string(rest);
  } else {
    if (!resolve_stored_path(h.path(), opt.nRootMode, bits, base, path)) return false;
    walked = true;
  }
  if (bits && !walked) {
    u16string w;
    if (!walk_stored_path(path, bits, w)) return false;
    path = w;
  }
  if (path.empty()) return false;
  NormalisedDestination n;
  if (!normalise_destination(base + path, base, bits, n)) return false;
  dest = n.path;
  return true;
}

// Three checks in turn can keep the member: the never-overwrite mode, the hook and the question.
// The user is asked last, so no question appears for a member that is kept anyway.
MemberAction delete_member(const MemberOpContext& ctx) {
  // Never-overwrite mode: only a member that could not replace a file on
  // extraction may go; one whose place cannot be told is kept.
  if (call_state().opt.bSkipExisting) {
    u16string dest;
    if (!extraction_target(*ctx.header, ctx.matched, dest) || MyGetFileAttributesW(dest) != INVALID_FILE_ATTRIBUTES)
      return MemberAction::Keep;
  }
  if (MemberCallbackHook hook = member_callback_state().hook) {
    // The hook gets a copy of the name, and changes to it have no effect on a deletion.
    u16string name(ctx.header->path());
    if (!hook(kMemberEventDelete, *ctx.header, name)) return MemberAction::Keep;
  }
  const EngineOptions& opt = call_state().opt;
  if (opt.bMessageBox && !opt.bNoAskDelete) {
    const u16view shown = ctx.header->name().empty() ? ctx.header->path() : ctx.header->name();
    // "Delete %s?" in the current language.
    u16string text = msg(2102);
    // Replaced as plain text, not formatted, so a percent sign in a member name does no harm.
    if (const size_t at = text.find(u"%s"); at != u16string::npos) text.replace(at, 2, shown);
    if (!questions().delete_member(text)) return MemberAction::Keep;
  }
  return MemberAction::Dropped;
}

// N: the member under its new name, its packed data copied unchanged.
MemberAction rename(const MemberOpContext& ctx) {
  const LzhHeader& old = *ctx.header;
  u16string name;
  bool have = false;
  if (MemberCallbackHook hook = member_callback_state().hook) {
    name = old.path();
    if (!hook(kMemberEventRename, old, name)) return MemberAction::Keep;
    // A hook that agrees but leaves the name unchanged has not chosen one, so the user is asked;
    // without message boxes the member is kept.
    have = name != old.path();
  }
  if (!have) {
    if (!call_state().opt.bMessageBox) return MemberAction::Keep;
    if (call_state().opt.bBeep) MessageBeep(MB_ICONASTERISK);
    if (!questions().new_member_name(old.path(), name)) return MemberAction::Keep;
  }
  // The directory length below is found by searching for slashes alone.
  for (auto& ch : name)
    if (ch == u'\\') ch = u'/';
  if (name.empty()) return MemberAction::Keep;
  LogWriter& log = call_state().log;
  if (log.active()) log.write(u16string(u"Renamed  ") + u16string(old.path()) + u16string(log.line_end()));
  // A copy, because the old header's size and packed size are still needed to find the data.
  LzhHeader h = old;
  h.wszPath = name;
  const size_t slash = name.rfind(u'/');
  // The length includes the slash: docs/a.txt gives 5, and a.txt gives 0.
  h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : slash + 1);
  // Copied from the old header, these would still carry the old name.
  h.wszUnicodeName.clear();
  h.wszUnicodeDir.clear();
  const int16_t level = h.sLevel;
  if (level < 0 || level > 3) return MemberAction::Keep;
  std::vector<uint8_t> image(kHeaderImageCapacity);
  if (uint32_t e = MakeHeaderImage(h, header_write_options(engine_settings().systemCodePage), image)) {
    FatalError(e, shown_path(ctx.output->path), "rename");
    return MemberAction::Keep;
  }
  if (!FileWrite(ctx.output, image.data(), h.dwHeaderSize)) {
    FatalError(ERR_WRITE, shown_path(ctx.output->path), "rename");
    return MemberAction::Keep;
  }
  // The packed data follows the old header, whose size can differ from the new one's. A header of
  // 40 bytes at 1000 puts the data at 1040.
  if (FileSeek(ctx.oldArchive, static_cast<int64_t>(ctx.headerPos + old.dwHeaderSize), SeekStart) == kSeekFailed) {
    FatalError(ERR_SET_POINTER, shown_path(ctx.oldArchive->path), "rename");
    return MemberAction::Keep;
  }
  if (uint32_t e = copy_byte_range(ctx.oldArchive, ctx.output, old.qwPackedSize)) {
    FatalError(e, shown_path(ctx.output->path), "rename");
    return MemberAction::Keep;
  }
  note_member_time(h.ftWrite);
  return MemberAction::Renamed;
}

// An entry that is passed over lowers the total instead of raising the done count: 3 of 10 becomes
// 3 of 9. The total never falls below the done count.
void count_progress(FileList& fl, bool done) {
  if (done)
    ++fl.progressDone;
  else if (fl.progressTotal > fl.progressDone)
    --fl.progressTotal;
  progress_counters(fl.progressDone, fl.progressTotal);
}

// A and U: the first unused listed file stored under the member's name takes
// its place, unless the mode never overwrites or the file is not newer (U).
MemberAction update(const MemberOpContext& ctx) {
  const LzhHeader& h = *ctx.header;
  const EngineOptions& opt = call_state().opt;
  FileList& fl = file_list();
  MemberAction action = MemberAction::Keep;
  if (FileListEntry* e = find_unused_entry(h.path())) {
    e->used = true;
    const bool newer = !opt.bTimeCheck || e->ftWrite > h.ftWrite;
    progress_whole(fl.totalSize, fl.finishedBytes);
    if (!opt.bSkipExisting && newer &&
        freeze_fb(ctx.output, e->sourcePath, e->storedName, ctx.pack) == 1)
      action = MemberAction::Replaced;
    fl.finishedBytes += e->size;
  } else {
    ++fl.progressTotal;
  }
  count_progress(fl, true);
  return action;
}

uint32_t add_rest(const MemberOpContext& ctx) {
  FileList& fl = file_list();
  const bool add = !call_state().opt.bNoNewFiles;
  uint32_t added = 0;
  for (auto& e : fl.entries) {
    if (e->used) continue;
    if (add) {
      e->used = true;
      progress_whole(fl.totalSize, fl.finishedBytes);
      added += static_cast<uint32_t>(freeze_fb(ctx.output, e->sourcePath, e->storedName, ctx.pack));
      fl.finishedBytes += e->size;
    }
    count_progress(fl, add);
  }
  return added;
}

void release() { free_file_list(); }

}  // namespace

// The initialisers are matched by position, so their order must follow the fields of MemberOps.
MemberOps packing_member_ops() { return MemberOps{collect, delete_member, rename, update, add_rest, release}; }

}  // namespace ov
