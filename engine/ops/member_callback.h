// The hook through which a member operation tells the client's member
// callback (installed with OvLzhSetEnumMembersProc*) about the member it is
// about to handle. The query exports put a function here while a callback is
// installed; it fills the client's record, calls the client and reads the
// file name back. Null: no callback installed.
#pragma once
#include <cstdint>

#include "engine/base/text.h"
#include "engine/format/lzh_header.h"

namespace ov {

// Event codes written to the record's dwOperation.
enum MemberEvent : uint32_t {
  kMemberEventUpdate = 2,   // U
  kMemberEventDelete = 4,   // D
  kMemberEventExtract = 5,  // E, X
  kMemberEventPrint = 6,    // P
  kMemberEventTest = 7,     // T, I
  kMemberEventRename = 11,  // N
};

// `fileName` is the file on disk (extraction: the destination, engine
// separators); the client may change it. Returns false when the client
// vetoes the member. Must not let a fatal exit cross the client's frame.
using MemberCallbackHook = bool (*)(uint32_t event, const LzhHeader& header, u16string& fileName);

struct MemberCallbackState {
  MemberCallbackHook hook = nullptr;
};

inline MemberCallbackState& member_callback_state() {
  static MemberCallbackState state;
  return state;
}

}  // namespace ov
