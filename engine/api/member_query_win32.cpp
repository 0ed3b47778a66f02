// The archive and member queries of an open handle: one value per call, in
// narrow and wide, 32-bit and Ex forms. A 32-bit size whose high half is not
// 0 still returns its low half and leaves 0x804A "Too big file." as the last
// error.
#include <windows.h>

#include "engine/api/archive_handle_win32.h"
#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

// What the open handle must offer before a query may read it: Any needs only a valid handle, while
// Search and Member each add one check in Query.
enum class Need { Any, Search, Member };

// A validated call: `ok` when the handle is the open one and its state allows the query.
struct Query {
  // Lives exactly as long as the Query, so callers keep the Query in scope until the value has
  // been copied out of the block.
  LockedHandle lh;
  // Starts false so that each early return in the constructor leaves the query refused.
  bool ok = false;
  Query(HANDLE h, Need need) : lh(h) {
    // The handle is checked first because the state checks below ask about the block behind it.
    if (lh.error()) return;
    // need_member() and need_search() return true when the requirement is not met, so true means
    // refuse.
    if (need == Need::Member && lh.need_member()) return;
    if (need == Need::Search && lh.need_search()) return;
    ok = true;
  }
  // Does not look at `ok`; callers test that first and only then reach through the block.
  ArchiveHandleBlock* operator->() const { return lh.block(); }
};

// Returned by refused DWORD queries. A value can also be 0xFFFFFFFF itself, for instance the low
// half of a size; the Ex forms avoid this by returning success apart from the value.
constexpr DWORD kFailDword = 0xFFFFFFFFu;
constexpr WORD kFailWord = 0xFFFF;

// For 0x100000005 the high half is 1, so the error is set and 5 is returned. For 0xFFFFFFFF the
// high half is 0 and the last error is left as it was.
DWORD low_half(uint64_t v) {
  if (v >> 32) last_error().engine = ERR_TOO_BIG;
  return static_cast<DWORD>(v);
}

// Checks a caller's output pointer for a whole T. Callers run it after `ok`, so a refused handle
// is reported ahead of a bad pointer.
template <typename T>
bool writable(T* p) {
  if (p && !IsBadWritePtr(p, sizeof(T))) return true;
  // Null and unwritable pointers end here alike, with both the engine and the system error
  // recorded.
  record_error(ERR_INVALID_PARAMS, SYS_INVALID_PARAMETER);
  return false;
}

// The member pointer selects which 64-bit block field is read, so one body serves the archive
// sizes and each export states only its field and its Need.
DWORD size_query(HANDLE h, Need need, uint64_t ArchiveHandleBlock::*field) {
  Query q(h, need);
  return q.ok ? low_half(q.lh.block()->*field) : kFailDword;
}

// Gives all 64 bits and therefore never sets ERR_TOO_BIG. On failure *out is not touched.
BOOL size_ex_query(HANDLE h, Need need, uint64_t ArchiveHandleBlock::*field, ULONGLONG* out) {
  Query q(h, need);
  if (!q.ok || !writable(out)) return FALSE;
  *out = q.lh.block()->*field;
  return TRUE;
}

// Same contract as size_ex_query, but the field lies in the member record inside the block, so the
// Need is fixed to Member.
BOOL member_size_ex(HANDLE h, uint64_t HandleMemberRecord::*field, ULONGLONG* out) {
  Query q(h, Need::Member);
  if (!q.ok || !writable(out)) return FALSE;
  *out = q->member.*field;
  return TRUE;
}

// Fixed to Need::Any: the archive's own times can be read without a search or a current member.
BOOL arc_time_ex(HANDLE h, FILETIME ArchiveHandleBlock::*field, FILETIME* out) {
  Query q(h, Need::Any);
  if (!q.ok || !writable(out)) return FALSE;
  *out = q.lh.block()->*field;
  return TRUE;
}

// The member counterpart of arc_time_ex; it also leaves *out unchanged when it returns FALSE.
BOOL member_time_ex(HANDLE h, FILETIME HandleMemberRecord::*field, FILETIME* out) {
  Query q(h, Need::Member);
  if (!q.ok || !writable(out)) return FALSE;
  *out = q->member.*field;
  return TRUE;
}

// The type of `fail` sets the return type R, and the field is cast to it. With fail -1, a DWORD
// attribute value of 0x20 comes back as int 32.
template <typename T, typename R>
R member_value(HANDLE h, T HandleMemberRecord::*field, R fail) {
  Query q(h, Need::Member);
  return q.ok ? static_cast<R>(q->member.*field) : fail;
}

// Builds the text as UTF-16 for both widths and leaves the conversion to copy_text_out, chosen by
// Char. `method` counts only together with Need::Member.
template <typename Char>
int text_query(HANDLE h, Need need, Char* buffer, int size, bool method) {
  Query q(h, need);
  // A refused text query returns the current engine error number, not the -1 used by the other int
  // queries.
  if (!q.ok) return static_cast<int>(last_error().engine);
  u16string text;
  if (need == Need::Member && method) {
    // Stops at the first zero byte or at the end of szMode, so a field filled to its last byte
    // needs no terminator.
    for (char c : q->member.szMode) {
      if (!c) break;
      // Going through unsigned char prevents sign extension: byte 0x80 becomes 0x0080, where a
      // signed char would give 0xFF80.
      text += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
  } else if (need == Need::Member) {
    text = q->member.szFileName;
  } else {
    text = q->archivePath;
  }
  return static_cast<int>(copy_text_out(text, buffer, size));
}

}  // namespace
}  // namespace ov

using ov::ArchiveHandleBlock;
using ov::HandleMemberRecord;
using ov::Need;

// Archive values.

OV_ENTRY int OVAPI OvLzhGetArcFileName(HANDLE h, LPSTR buffer, int size) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::text_query(h, Need::Any, buffer, size, false);
  });
}
OV_ENTRY int OVAPI OvLzhGetArcFileNameW(HANDLE h, LPWSTR buffer, int size) {
  return ov::export_guard(-1, [&]() -> int {
    // wchar_t is 16 bits wide on Windows, so the buffer can be handed on as char16_t units without
    // copying.
    return ov::text_query(h, Need::Any, reinterpret_cast<char16_t*>(buffer), size, false);
  });
}

// The file size needs only a valid handle; the totals and the read position below ask for Search.
OV_ENTRY DWORD OVAPI OvLzhGetArcFileSize(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::size_query(h, Need::Any, &ArchiveHandleBlock::qwArcFileSize);
  });
}
OV_ENTRY DWORD OVAPI OvLzhGetArcOriginalSize(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::size_query(h, Need::Search, &ArchiveHandleBlock::qwTotalOriginal);
  });
}
OV_ENTRY DWORD OVAPI OvLzhGetArcCompressedSize(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::size_query(h, Need::Search, &ArchiveHandleBlock::qwTotalCompressed);
  });
}
OV_ENTRY DWORD OVAPI OvLzhGetArcReadSize(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::size_query(h, Need::Search, &ArchiveHandleBlock::qwReadPos);
  });
}

// The Ex forms use the same Need as their 32-bit partners; keep each pair in step.
OV_ENTRY BOOL OVAPI OvLzhGetArcFileSizeEx(HANDLE h, ULONGLONG* size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::size_ex_query(h, Need::Any, &ArchiveHandleBlock::qwArcFileSize, size);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetArcOriginalSizeEx(HANDLE h, ULONGLONG* size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::size_ex_query(h, Need::Search, &ArchiveHandleBlock::qwTotalOriginal, size);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetArcCompressedSizeEx(HANDLE h, ULONGLONG* size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::size_ex_query(h, Need::Search, &ArchiveHandleBlock::qwTotalCompressed, size);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetArcReadSizeEx(HANDLE h, ULONGLONG* size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::size_ex_query(h, Need::Search, &ArchiveHandleBlock::qwReadPos, size);
  });
}

OV_ENTRY WORD OVAPI OvLzhGetArcRatio(HANDLE h) {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    // The ratio is a field of the block, not of the member record, so member_value cannot read it
    // and the Query is made here.
    ov::Query q(h, Need::Search);
    return q.ok ? q->wArcRatio : ov::kFailWord;
  });
}
OV_ENTRY WORD OVAPI OvLzhGetArcDate(HANDLE h) {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    ov::Query q(h, Need::Any);
    return q.ok ? q->wArcDate : ov::kFailWord;
  });
}
OV_ENTRY WORD OVAPI OvLzhGetArcTime(HANDLE h) {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    ov::Query q(h, Need::Any);
    return q.ok ? q->wArcTime : ov::kFailWord;
  });
}

OV_ENTRY BOOL OVAPI OvLzhGetArcWriteTimeEx(HANDLE h, FILETIME* t) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::arc_time_ex(h, &ArchiveHandleBlock::ftArcWrite, t);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetArcCreateTimeEx(HANDLE h, FILETIME* t) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::arc_time_ex(h, &ArchiveHandleBlock::ftArcCreate, t);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetArcAccessTimeEx(HANDLE h, FILETIME* t) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::arc_time_ex(h, &ArchiveHandleBlock::ftArcAccess, t);
  });
}

OV_ENTRY int OVAPI OvLzhGetArcOSType(HANDLE h) {
  return ov::export_guard(-1, [&]() -> int {
    ov::Query q(h, Need::Any);
    return q.ok ? static_cast<int>(q->uArcOSType) : -1;
  });
}
// Returns dwArcStyle unchanged, not a plain yes or no. A refusal gives -1, which is also nonzero,
// so callers must compare the value.
OV_ENTRY int OVAPI OvLzhIsSFXFile(HANDLE h) {
  return ov::export_guard(-1, [&]() -> int {
    ov::Query q(h, Need::Any);
    return q.ok ? static_cast<int>(q->dwArcStyle) : -1;
  });
}

// Member values.

OV_ENTRY int OVAPI OvLzhGetFileName(HANDLE h, LPSTR buffer, int size) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::text_query(h, Need::Member, buffer, size, false);
  });
}
OV_ENTRY int OVAPI OvLzhGetFileNameW(HANDLE h, LPWSTR buffer, int size) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::text_query(h, Need::Member, reinterpret_cast<char16_t*>(buffer), size, false);
  });
}
OV_ENTRY int OVAPI OvLzhGetMethod(HANDLE h, LPSTR buffer, int size) {
  return ov::export_guard(-1, [&]() -> int {
    // The final true selects szMode in place of the file name.
    return ov::text_query(h, Need::Member, buffer, size, true);
  });
}
OV_ENTRY int OVAPI OvLzhGetMethodW(HANDLE h, LPWSTR buffer, int size) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::text_query(h, Need::Member, reinterpret_cast<char16_t*>(buffer), size, true);
  });
}

OV_ENTRY DWORD OVAPI OvLzhGetOriginalSize(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    ov::Query q(h, Need::Member);
    // Goes through low_half, not member_value, because a plain cast would drop the high half
    // without setting the error.
    return q.ok ? ov::low_half(q->member.qwOriginalSize) : ov::kFailDword;
  });
}
OV_ENTRY DWORD OVAPI OvLzhGetCompressedSize(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    ov::Query q(h, Need::Member);
    return q.ok ? ov::low_half(q->member.qwCompressedSize) : ov::kFailDword;
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetOriginalSizeEx(HANDLE h, ULONGLONG* size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::member_size_ex(h, &HandleMemberRecord::qwOriginalSize, size);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetCompressedSizeEx(HANDLE h, ULONGLONG* size) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::member_size_ex(h, &HandleMemberRecord::qwCompressedSize, size);
  });
}

OV_ENTRY WORD OVAPI OvLzhGetRatio(HANDLE h) {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    return ov::member_value(h, &HandleMemberRecord::wRatio, ov::kFailWord);
  });
}
OV_ENTRY WORD OVAPI OvLzhGetDate(HANDLE h) {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    return ov::member_value(h, &HandleMemberRecord::wDate, ov::kFailWord);
  });
}
OV_ENTRY WORD OVAPI OvLzhGetTime(HANDLE h) {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    return ov::member_value(h, &HandleMemberRecord::wTime, ov::kFailWord);
  });
}

// Reads the 32-bit time stored in the record; nothing is converted here from the FILETIME that the
// Ex form returns.
OV_ENTRY DWORD OVAPI OvLzhGetWriteTime(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::member_value(h, &HandleMemberRecord::dwWriteTime, ov::kFailDword);
  });
}
OV_ENTRY DWORD OVAPI OvLzhGetCreateTime(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::member_value(h, &HandleMemberRecord::dwCreateTime, ov::kFailDword);
  });
}
OV_ENTRY DWORD OVAPI OvLzhGetAccessTime(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::member_value(h, &HandleMemberRecord::dwAccessTime, ov::kFailDword);
  });
}

OV_ENTRY BOOL OVAPI OvLzhGetWriteTimeEx(HANDLE h, FILETIME* t) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::member_time_ex(h, &HandleMemberRecord::ftWrite, t);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetCreateTimeEx(HANDLE h, FILETIME* t) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::member_time_ex(h, &HandleMemberRecord::ftCreate, t);
  });
}
OV_ENTRY BOOL OVAPI OvLzhGetAccessTimeEx(HANDLE h, FILETIME* t) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::member_time_ex(h, &HandleMemberRecord::ftAccess, t);
  });
}

OV_ENTRY DWORD OVAPI OvLzhGetCRC(HANDLE h) {
  return ov::export_guard(DWORD{0xFFFFFFFF}, [&]() -> DWORD {
    return ov::member_value(h, &HandleMemberRecord::dwCRC, ov::kFailDword);
  });
}

OV_ENTRY int OVAPI OvLzhGetAttribute(HANDLE h) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::member_value(h, &HandleMemberRecord::dwAttributes, -1);
  });
}
// Gives the same answer as OvLzhGetAttribute, so a change to one belongs in both.
OV_ENTRY int OVAPI OvLzhGetAttributes(HANDLE h) {
  return ov::export_guard(-1, [&]() -> int {
    return ov::member_value(h, &HandleMemberRecord::dwAttributes, -1);
  });
}

OV_ENTRY UINT OVAPI OvLzhGetOSType(HANDLE h) {
  return ov::export_guard(UINT{0xFFFFFFFF}, [&]() -> UINT {
    // The cast makes R a UINT; a bare -1 would make it int.
    return ov::member_value(h, &HandleMemberRecord::uOSType, static_cast<UINT>(-1));
  });
}
