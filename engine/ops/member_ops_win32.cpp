/*
 * Holds one shared table of member operations: the first member_ops() call fills it with the
 * packing set, and since callers get a reference, a replaced entry affects later callers.
 */
#include "engine/ops/member_ops.h"

#include "engine/ops/member_edit_win32.h"

namespace ov {
namespace {

void keep_collect(const MemberOpContext&) {}
MemberAction keep_member(const MemberOpContext&) { return MemberAction::Keep; }
uint32_t add_nothing(const MemberOpContext&) { return 0; }
void release_nothing() {}

}  // namespace

MemberOps default_member_ops() {
  return MemberOps{keep_collect, keep_member, keep_member, keep_member, add_nothing, release_nothing};
}

MemberOps& member_ops() {
  static MemberOps ops = packing_member_ops();
  return ops;
}

}  // namespace ov
