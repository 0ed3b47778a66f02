#include "engine/ops/member_edit_win32.h"

#include <vector>

#include "engine/command/call_state.h"
#include "engine/command/engine_settings.h"
#include "engine/command/error_codes.h"
#include "engine/command/execute_cmd_win32.h"
#include "engine/command/fatal_error.h"
#include "engine/format/header_write.h"
#include "engine/ops/file_collect_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/pack_win32.h"

namespace ov {
namespace {

void collect(const MemberOpContext& ctx) { mklist(ctx.archivePath, ctx.tempPath); }

MemberAction delete_member(const MemberOpContext&) { return MemberAction::Dropped; }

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

MemberAction keep(const MemberOpContext&) { return MemberAction::Keep; }

}  // namespace

MemberOps packing_member_ops() { return MemberOps{collect, delete_member, keep, update, add_rest, release}; }

}  // namespace ov
