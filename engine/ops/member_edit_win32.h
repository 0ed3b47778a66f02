// The per-member decisions of A, U, D and N over the file list.
#pragma once
#include "engine/ops/member_ops.h"

namespace ov {

// The packing operations (installed in member_ops() by default).
MemberOps packing_member_ops();

}  // namespace ov
