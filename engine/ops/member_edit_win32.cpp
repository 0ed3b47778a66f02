#include "engine/ops/member_edit_win32.h"

#include <vector>

#include "engine/api/member_callback.h"
#include "engine/command/call_state.h"
#include "engine/command/engine_settings.h"
#include "engine/command/error_codes.h"
#include "engine/command/execute_cmd_win32.h"
#include "engine/command/fatal_error.h"
#include "engine/format/header_write.h"
#include "engine/ops/file_collect_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/pack_win32.h"
#include "engine/ui/questions.h"

namespace ov {
namespace {

void collect(const MemberOpContext& ctx) { mklist(ctx.archivePath, ctx.tempPath); }

MemberAction delete_member(const MemberOpContext& ctx) {
  if (MemberCallbackHook hook = member_callback_state().hook) {
    u16string name(ctx.header->path());
    if (!hook(kMemberEventDelete, *ctx.header, name)) return MemberAction::Keep;
  }
  const EngineOptions& opt = call_state().opt;
  if (opt.bMessageBox && !opt.bNoAskDelete) {
    const u16view shown = ctx.header->name().empty() ? ctx.header->path() : ctx.header->name();
    if (!questions().delete_member(u16string(u"Delete ") + u16string(shown) + u"?")) return MemberAction::Keep;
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
    have = name != old.path();
  }
  if (!have) {
    if (!call_state().opt.bMessageBox) return MemberAction::Keep;
    if (call_state().opt.bBeep) MessageBeep(MB_ICONASTERISK);
    if (!questions().new_member_name(old.path(), name)) return MemberAction::Keep;
  }
  for (auto& ch : name)
    if (ch == u'\\') ch = u'/';
  if (name.empty()) return MemberAction::Keep;
  LogWriter& log = call_state().log;
  if (log.active()) log.write(u16string(u"Renamed  ") + u16string(old.path()) + u16string(log.line_end()));
  LzhHeader h = old;
  h.wszPath = name;
  const size_t slash = name.rfind(u'/');
  h.wDirLen = static_cast<uint16_t>(slash == u16string::npos ? 0 : slash + 1);
  h.wszUnicodeName.clear();
  h.wszUnicodeDir.clear();
  const int16_t level = h.sLevel;
  if (level < 0 || level > 3) return MemberAction::Keep;
  std::vector<uint8_t> image(kHeaderImageCapacity);
  if (uint32_t e = MakeHeaderImage(h, header_write_options(engine_settings().systemCodePage), image)) {
    FatalError(e, ctx.output->path, "rename");
    return MemberAction::Keep;
  }
  if (!FileWrite(ctx.output, image.data(), h.dwHeaderSize)) {
    FatalError(ERR_WRITE, ctx.output->path, "rename");
    return MemberAction::Keep;
  }
  if (FileSeek(ctx.oldArchive, static_cast<int64_t>(ctx.headerPos + old.dwHeaderSize), SeekStart) == kSeekFailed) {
    FatalError(ERR_SET_POINTER, ctx.oldArchive->path, "rename");
    return MemberAction::Keep;
  }
  if (uint32_t e = copy_byte_range(ctx.oldArchive, ctx.output, old.qwPackedSize)) {
    FatalError(e, ctx.output->path, "rename");
    return MemberAction::Keep;
  }
  note_member_time(h.ftWrite);
  return MemberAction::Renamed;
}

MemberAction update(const MemberOpContext& ctx) {
  const LzhHeader& h = *ctx.header;
  const EngineOptions& opt = call_state().opt;
  for (auto& e : file_list().entries) {
    if (e->used || !same_member_name(e->storedName, h.path())) continue;
    e->used = true;
    if (opt.bTimeCheck && e->ftWrite <= h.ftWrite) return MemberAction::Keep;
    if (freeze_fb(ctx.output, e->sourcePath, e->storedName, driver_counters().pack) == 1) return MemberAction::Replaced;
    return MemberAction::Keep;
  }
  return MemberAction::Keep;
}

uint32_t add_rest(const MemberOpContext& ctx) {
  if (call_state().opt.bNoNewFiles) return 0;
  uint32_t added = 0;
  for (auto& e : file_list().entries) {
    if (e->used) continue;
    e->used = true;
    added += static_cast<uint32_t>(freeze_fb(ctx.output, e->sourcePath, e->storedName, driver_counters().pack));
  }
  return added;
}

void release() { free_file_list(); }

}  // namespace

MemberOps packing_member_ops() { return MemberOps{collect, delete_member, rename, update, add_rest, release}; }

}  // namespace ov
