// The archive handle of the query interface: a movable, shareable system
// memory block that holds the archive's and the current member's values
// between calls. The engine keeps one handle per process; while it is open
// no command runs.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/base/individual_info.h"
#include "engine/base/text.h"

namespace ov {

// Search states of a handle.
enum SearchState : uint32_t {
  kSearchOpened = 0,   // opened, no search yet
  kSearchRunning = 1,  // FindFirst is searching
  kSearchMember = 2,   // a member is current
  kSearchDone = 3,     // the search reached the end
};

// The current member, as copied into the client's INDIVIDUALINFO.
struct HandleMemberRecord {
  uint32_t dwOriginalSize;
  uint32_t dwCompressedSize;
  uint32_t dwCRC;
  uint32_t uFlag;
  uint32_t uOSType;
  uint16_t wRatio;
  uint16_t wDate;
  uint16_t wTime;
  char16_t szFileName[kInfoNameUnits];
  char szAttribute[8];
  char szMode[8];
  // Extended part.
  uint32_t dwAccessTime, dwCreateTime, dwWriteTime;  // Unix times
  uint32_t dwAttributes;
  FILETIME ftCreate, ftAccess, ftWrite;
  uint64_t qwOriginalSize;
  uint64_t qwCompressedSize;
};

struct ArchiveHandleBlock {
  char16_t archivePath[kInfoNameUnits];  // absolute, system separators
  uint32_t dwTotalOriginal;    // low halves of the totals of the members found so far
  uint32_t dwTotalCompressed;
  uint32_t uArcOSType;         // of the first member
  uint32_t dwArcStyle;         // self-extractor style; 0 for a plain archive
  uint16_t wArcRatio;
  uint16_t wArcDate, wArcTime;  // archive file's last write, local MS-DOS form
  uint32_t dwMembersFound;
  uint32_t dwRecordOffset;     // offset of `member` in this block
  HWND owner;
  uint32_t dwMode;
  uint64_t qwReadPos;          // position of the next header to read
  uint64_t qwMemberEnd;        // behind the current member's header
  uint64_t qwArcFileSize;
  uint32_t dwSearchState;
  FILETIME ftArcCreate, ftArcAccess, ftArcWrite;
  uint64_t qwTotalOriginal, qwTotalCompressed;
  HandleMemberRecord member;
};

// Clients may treat a handle as a block of at least this many bytes.
inline constexpr size_t kMinHandleBlockBytes = 2298;
inline constexpr size_t kHandleBlockBytes =
    sizeof(ArchiveHandleBlock) > kMinHandleBlockBytes ? sizeof(ArchiveHandleBlock) : kMinHandleBlockBytes;

// One validated, locked handle for the length of a query call. Validation
// clears the last error, then refuses a call while a command or another
// handle call runs (0x801F) and anything but the open handle (0x8021, system
// error 87). error() is 0 when block() may be used.
class LockedHandle {
 public:
  explicit LockedHandle(HANDLE handle);
  ~LockedHandle();
  LockedHandle(const LockedHandle&) = delete;
  LockedHandle& operator=(const LockedHandle&) = delete;

  uint32_t error() const { return error_; }
  ArchiveHandleBlock* block() const { return block_; }
  ArchiveHandleBlock* operator->() const { return block_; }

  // 0, or 0x8022 (system error 87) unless a member is current.
  uint32_t need_member();
  // 0, or 0x8022 unless a search has started.
  uint32_t need_search();

 private:
  HANDLE handle_ = nullptr;
  ArchiveHandleBlock* block_ = nullptr;
  uint32_t error_ = 0;
};

// Records e with the system error as the last error and returns e.
uint32_t record_error(uint32_t e, uint32_t systemError);

// Copies text into a client's buffer of `size` units (narrow: converted to the
// ANSI code page without splitting a character), terminated inside it.
// 0, or 0x804C (system error 87) for an unwritable buffer or a size below 1.
uint32_t copy_text_out(u16view text, char* buffer, int size);
uint32_t copy_text_out(u16view text, char16_t* buffer, int size);

// The switches that the mode flags of the open functions stand for; the
// option string of OvLzhOpenArchive2 follows them.
u16string handle_mode_switches(uint32_t mode, bool regardlessAllPath);

}  // namespace ov
