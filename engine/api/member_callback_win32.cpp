// The client's member callback: OvLzhSetEnumMembersProc(W/64) and
// OvLzhClearEnumMembersProc(64), the record in its four packed layouts, and
// the hook through which the member operations call the client.
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/api/archive_handle_win32.h"
#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/individual_info.h"
#include "engine/ops/member_callback.h"
#include "engine/base/system_hooks.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"

// Calls proc(record) whatever the client's calling convention: the stack
// pointer is restored from the frame afterwards, and the client gets a
// 16-byte aligned stack.
extern "C" BOOL ov_call_enum_proc(void* proc, void* record);
// After the frame is set up, proc is at 8(%ebp) and record at 12(%ebp). Rounding the stack pointer
// down to 16, taking 12 off and pushing the 4-byte argument moves it by 16 in all, so it is
// aligned at the call. Restoring it from %ebp is right whether or not the client removed the
// argument. The client's result stays in %eax as the return value.
asm(R"(
    .text
    .globl _ov_call_enum_proc
_ov_call_enum_proc:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $12, %esp
    pushl 12(%ebp)
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");

namespace ov {
namespace {

// Counts the terminator, so a name field holds at most 515 units of text.
inline constexpr size_t kEnumNameUnits = 516;

#pragma pack(push, 1)
// The record the client sees, in narrow or wide text and with 32-bit or 64-bit sizes. The four
// combinations have different total sizes, so the size alone identifies a layout. Clients rely on
// the offsets, which the assertions below pin down.
template <typename Size, typename Char>
struct EnumMembInfo {
  uint32_t dwRecordSize;
  uint32_t dwOperation;
  Size originalSize;
  Size packedSize;
  uint32_t dwAttributes;
  uint32_t dwCrc;
  uint32_t dwOsType;
  uint16_t wRatio;
  FILETIME ftCreate;
  FILETIME ftAccess;
  FILETIME ftWrite;
  Char memberName[kEnumNameUnits];
  Char fileName[kEnumNameUnits];
};
#pragma pack(pop)

using EnumMembInfoA = EnumMembInfo<uint32_t, char>;
using EnumMembInfoA64 = EnumMembInfo<uint64_t, char>;
using EnumMembInfoW = EnumMembInfo<uint32_t, char16_t>;
using EnumMembInfoW64 = EnumMembInfo<uint64_t, char16_t>;

// The fields before the names take 16 + 12 + 2 + 24 = 54 bytes and two narrow names 2 * 516 =
// 1032, which makes 1086. The 64-bit sizes add 8 bytes, and wide names double the 1032.
static_assert(sizeof(EnumMembInfoA) == 1086);
static_assert(sizeof(EnumMembInfoA64) == 1094);
static_assert(sizeof(EnumMembInfoW) == 2118);
static_assert(sizeof(EnumMembInfoW64) == 2126);
static_assert(offsetof(EnumMembInfoA, wRatio) == 28 && offsetof(EnumMembInfoA, ftCreate) == 30);
static_assert(offsetof(EnumMembInfoA, memberName) == 54 && offsetof(EnumMembInfoA, fileName) == 570);
static_assert(offsetof(EnumMembInfoA64, packedSize) == 16 && offsetof(EnumMembInfoA64, dwAttributes) == 24);
static_assert(offsetof(EnumMembInfoA64, wRatio) == 36 && offsetof(EnumMembInfoA64, ftWrite) == 54);
static_assert(offsetof(EnumMembInfoA64, memberName) == 62 && offsetof(EnumMembInfoA64, fileName) == 578);
static_assert(offsetof(EnumMembInfoW, memberName) == 54 && offsetof(EnumMembInfoW, fileName) == 1086);
static_assert(offsetof(EnumMembInfoW64, memberName) == 62 && offsetof(EnumMembInfoW64, fileName) == 1094);

// The one callback of the process. proc and record are either both set or both null, and size
// tells which layout the record has.
struct CallbackModule {
  void* proc = nullptr;
  void* record = nullptr;
  uint32_t size = 0;
  bool inCall = false;      // the client is being called
  void* retired = nullptr;  // a record replaced during that call, freed after it
};

CallbackModule& module() {
  static CallbackModule m;
  return m;
}

void release_record(void* record) {
  CallbackModule& m = module();
  if (!record) return;
  if (m.inCall) {
    // The record in use stays valid until the client returns.
    if (m.retired) mfree(m.retired);
    m.retired = record;
  } else {
    mfree(record);
  }
}

// Tests that the address lies in committed memory that may be executed. PAGE_GUARD can be combined
// with an execute right, so it is ruled out separately. This says nothing about whether a function
// starts there.
bool executable(void* p) {
  MEMORY_BASIC_INFORMATION mbi{};
  if (!VirtualQuery(p, &mbi, sizeof mbi) || mbi.State != MEM_COMMIT) return false;
  if (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  return (mbi.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

// The file on disk as the client sees it (system separators) and back.
u16string to_client_path(u16view p) {
  u16string r(p);
  for (char16_t& c : r)
    if (c == u'/') c = u'\\';
  return r;
}

// Stops at the end of the field as well, because the client may have filled it without a
// terminator. Narrow text is converted from the system code page.
template <typename Char>
u16string read_name(const Char (&field)[kEnumNameUnits]) {
  size_t n = 0;
  while (n < kEnumNameUnits && field[n]) ++n;
  if constexpr (sizeof(Char) == 2) {
    return u16string(reinterpret_cast<const char16_t*>(field), n);
  } else {
    u16string out;
    system_hooks().to_utf16(engine_settings().systemCodePage, std::string_view(field, n), out);
    return out;
  }
}

// Fills the record from the header, calls the client and takes the file name back from the record.
// dwRecordSize is not written here, since set_proc filled it in.
template <typename Record>
bool call_with(Record* r, uint32_t event, const LzhHeader& h, u16string& fileName) {
  using Char = std::remove_extent_t<decltype(r->fileName)>;
  r->dwOperation = event;
  // The layouts with 32-bit sizes get the low half: a member of 0x100000005 bytes shows as 5.
  r->originalSize = static_cast<decltype(r->originalSize)>(h.qwOriginalSize);
  r->packedSize = static_cast<decltype(r->packedSize)>(h.qwPackedSize);
  r->dwAttributes = h.dwAttribute;
  r->dwCrc = h.wCrc;
  r->dwOsType = os_type_of(h.wOsId);
  r->wRatio = ratio_of(h.qwPackedSize, h.qwOriginalSize);
  r->ftCreate = FILETIME{static_cast<DWORD>(h.ftCreate), static_cast<DWORD>(h.ftCreate >> 32)};
  r->ftAccess = FILETIME{static_cast<DWORD>(h.ftAccess), static_cast<DWORD>(h.ftAccess >> 32)};
  r->ftWrite = FILETIME{static_cast<DWORD>(h.ftWrite), static_cast<DWORD>(h.ftWrite >> 32)};
  copy_text_out(h.path(), reinterpret_cast<Char*>(r->memberName), kEnumNameUnits);
  // Read back from the record and not taken from the header: the field may hold a shortened or
  // converted name, which would otherwise look like a change made by the client.
  const u16string memberShown = read_name(r->memberName);
  copy_text_out(to_client_path(fileName), reinterpret_cast<Char*>(r->fileName), kEnumNameUnits);
  const BOOL keep = ov_call_enum_proc(module().proc, r);
  u16string back = read_name(r->fileName);
  // Renaming: a new member name the client wrote is the new name.
  if (event == kMemberEventRename) {
    u16string member = read_name(r->memberName);
    // The member name wins if the client changed both names. If it is unchanged or was emptied,
    // the file name field stands.
    if (member != memberShown && !member.empty()) back = std::move(member);
  }
  // Done on the UTF-16 text, because in some ANSI code pages the byte of a backslash is also the
  // second half of a character.
  for (char16_t& c : back)
    if (c == u'\\') c = u'/';
  // The name is taken over whatever the client answered, so a caller has to look at the result
  // before using it.
  fileName = back;
  return keep != FALSE;
}

// The function behind the hook; true lets the member be handled. Without a callback, and for
// members reported while the client is already being called, it returns true without calling the
// client.
bool member_callback(uint32_t event, const LzhHeader& h, u16string& fileName) {
  CallbackModule& m = module();
  if (!m.proc || !m.record || m.inCall) return true;
  void* record = m.record;
  m.inCall = true;
  bool keep = true;
  // set_proc admits only these four sizes, and each selects the type that the record was allocated
  // for.
  switch (m.size) {
    case sizeof(EnumMembInfoA): keep = call_with(static_cast<EnumMembInfoA*>(record), event, h, fileName); break;
    case sizeof(EnumMembInfoA64): keep = call_with(static_cast<EnumMembInfoA64*>(record), event, h, fileName); break;
    case sizeof(EnumMembInfoW): keep = call_with(static_cast<EnumMembInfoW*>(record), event, h, fileName); break;
    case sizeof(EnumMembInfoW64): keep = call_with(static_cast<EnumMembInfoW64*>(record), event, h, fileName); break;
    default: break;
  }
  m.inCall = false;
  if (m.retired) {
    mfree(m.retired);
    m.retired = nullptr;
  }
  return keep;
}

bool layout_size(uint32_t size) {
  return size == sizeof(EnumMembInfoA) || size == sizeof(EnumMembInfoA64) || size == sizeof(EnumMembInfoW) ||
         size == sizeof(EnumMembInfoW64);
}

// The size is checked before the pointer. A null proc gives FALSE with the last error left clear,
// while a bad size or address records one. The module is changed only once the new record exists,
// so a failed call leaves an earlier callback installed.
BOOL set_proc(void* proc, uint32_t size) {
  last_error() = LastError{};
  if (!layout_size(size)) {
    record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER);
    return FALSE;
  }
  if (!proc) return FALSE;
  if (!executable(proc)) {
    record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER);
    return FALSE;
  }
  void* record = nullptr;
  try {
    record = ov_alloc(size, "OvLzhSetEnumMembersProc64:lpEnumMembInfo");
  } catch (const EngineExit& exit) {
    end_fatal_error(exit);
    record = nullptr;
  }
  if (!record) return FALSE;
  std::memset(record, 0, size);
  // dwRecordSize is the first field of all four layouts, so it can be filled in without knowing
  // the type.
  std::memcpy(record, &size, sizeof size);
  CallbackModule& m = module();
  release_record(m.record);
  m.record = record;
  m.size = size;
  m.proc = proc;
  // Set last, when proc, record and size belong together.
  member_callback_state().hook = member_callback;
  return TRUE;
}

// Takes the hook away before the record, so that no later member is reported. It also succeeds
// when no callback was installed, since release_record accepts null.
BOOL clear_proc() {
  CallbackModule& m = module();
  member_callback_state().hook = nullptr;
  release_record(m.record);
  m.record = nullptr;
  m.proc = nullptr;
  m.size = 0;
  return TRUE;
}

}  // namespace
}  // namespace ov

OV_ENTRY BOOL OVAPI OvLzhSetEnumMembersProc(void* proc) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::set_proc(proc, sizeof(ov::EnumMembInfoA));
  });
}

OV_ENTRY BOOL OVAPI OvLzhSetEnumMembersProcW(void* proc) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::set_proc(proc, sizeof(ov::EnumMembInfoW));
  });
}

// The client's size selects any of the four layouts: 1094 is narrow text with 64-bit sizes, 2118
// wide text with 32-bit ones. The two exports above fix the size to a layout with 32-bit sizes.
OV_ENTRY BOOL OVAPI OvLzhSetEnumMembersProc64(void* proc, DWORD size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::set_proc(proc, size);
  });
}

OV_ENTRY BOOL OVAPI OvLzhClearEnumMembersProc() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::clear_proc();
  });
}

OV_ENTRY BOOL OVAPI OvLzhClearEnumMembersProc64() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::clear_proc();
  });
}
