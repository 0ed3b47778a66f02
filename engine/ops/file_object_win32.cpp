#include "engine/ops/file_object_win32.h"

#include <cstring>
#include <new>

#include "engine/base/tagged_alloc.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/base/win_handles_win32.h"
#include "engine/ops/fault_hook_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ops/volume_win32.h"
#include "engine/ops/output_path_win32.h"

namespace ov {
namespace {

// The smallest growth of a writable mapping (a page).
constexpr uint64_t kMinMappedGrowth = 4096;
// Free space beyond a reservation that lets a volume back it as it is.
constexpr uint64_t kRoomMargin = 64ull << 20;

// Linked through the objects' own previous and next fields, so joining and leaving allocate
// nothing.
struct OpenFiles {
  FileObject* head = nullptr;
  size_t count = 0;
};

OpenFiles& open_files() {
  static OpenFiles list;
  return list;
}

// Callers pass GetLastError() as the argument, which reads the number before any other call can
// change it.
bool fail(uint32_t code) {
  record_system_error(code);
  return false;
}

// Compares addresses only and never follows f, so a pointer to an object already freed can be
// passed in and is refused.
bool is_open(const FileObject* f) {
  if (!f) return false;
  for (const FileObject* o = open_files().head; o; o = o->next)
    if (o == f) return true;
  return false;
}

bool writable(const FileObject* f) { return (f->access & GENERIC_WRITE) != 0; }
// INVALID_HANDLE_VALUE counts as mapped too. grow_mapping leaves it behind on failure, because
// such an object has no heap buffer and must not fall into the buffered branches.
bool mapped(const FileObject* f) { return f->mapping != nullptr; }

uint64_t window_length(const FileObject* f) { return static_cast<uint64_t>(f->validEnd - f->bufferStart); }

bool set_pointer(HANDLE h, uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) return fail(GetLastError());
  return true;
}

// Frees the object itself (not its handles) after it left the list.
void destroy(FileObject* f) {
  // Read before the destructor runs, because f may not be used afterwards. The object was built
  // with placement new, so the destructor is called by hand and the block is freed separately.
  uint8_t* buffer = f->buffer;
  f->~FileObject();
  mfree(f);
  if (buffer) mfree(buffer);
}

// New objects go to the front, so CloseAllFiles closes the newest first.
void list_add(FileObject* f) {
  OpenFiles& list = open_files();
  f->previous = nullptr;
  f->next = list.head;
  if (list.head) list.head->previous = f;
  list.head = f;
  ++list.count;
}

// An object without a predecessor is the head, so the head pointer is changed instead. f must be
// on the list, since count drops without a check.
void list_remove(FileObject* f) {
  OpenFiles& list = open_files();
  (f->previous ? f->previous->next : list.head) = f->next;
  if (f->next) f->next->previous = f->previous;
  f->previous = f->next = nullptr;
  --list.count;
}

// Writes the dirty part of the window back to the file; the window is clean
// afterwards. Mapped views hold their data already.
bool write_back(FileObject* f) {
  if (!f->windowValid || f->dirtyEnd <= f->bufferStart) return true;
  // Writing starts at the window start even if only later bytes changed; the bytes before them
  // came from the file. With 100000 dirty bytes the loop writes pieces of 65536 and 34464.
  const uint8_t* p = f->bufferStart;
  const uint8_t* end = f->dirtyEnd;
  // Cleared before the write, so a failure is reported by this call and the same bytes are not
  // tried again by a later flush or close.
  f->dirtyEnd = f->bufferStart;
  if (mapped(f)) return true;
  if (!set_pointer(f->handle, f->windowOffset)) return false;
  while (p < end) {
    const size_t left = static_cast<size_t>(end - p);
    const DWORD piece = static_cast<DWORD>(left < kSystemIoPiece ? left : kSystemIoPiece);
    DWORD done = 0;
    if (fault_hit(FaultOp::Write)) return fail(GetLastError());
    if (!WriteFile(f->handle, p, piece, &done, nullptr)) return fail(GetLastError());
    // WriteFile can succeed with a short count; that is taken as a full disk.
    if (done != piece) return fail(ERROR_DISK_FULL);
    p += piece;
  }
  return true;
}

// Keeps the mapping handle and leaves a buffered file's pointers alone. windowValid is not touched
// here: load_window clears it beforehand, and FileClose has no more use for it.
void unmap_view(FileObject* f) {
  if (mapped(f) && f->bufferStart) UnmapViewOfFile(f->bufferStart);
  if (mapped(f)) f->bufferStart = f->bufferEnd = f->validEnd = f->dirtyEnd = f->current = nullptr;
}

// A size of 0 means the file's present length. With PAGE_READWRITE a larger size lengthens the
// file at once, which is why FileClose has to cut it back. Failure gives null, not
// INVALID_HANDLE_VALUE.
HANDLE create_mapping(HANDLE file, DWORD protect, uint64_t size) {
  return CreateFileMappingW(file, nullptr, protect, static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
}

// Makes the volume back the file up to `size` bytes before a mapping makes
// that range writable: a page the volume cannot hold would fault on its
// first write instead of failing it. The allocation request reserves the
// space where the file system has it; elsewhere the range is written with
// zeros. On failure the file keeps its length.
bool reserve(FileObject* f, uint64_t size) {
  if (size <= f->reserved) return true;
  FILE_ALLOCATION_INFO allocation{};
  // An allocation below the file's length would truncate it. That cannot happen here: reserved
  // starts at fileSize and size is above reserved.
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(f->handle, FileAllocationInfo, &allocation, sizeof allocation)) {
    f->reserved = size;
    return true;
  }
  const DWORD refused = GetLastError();
  // A full disk is a final answer; other errors lead on to the fallbacks below.
  if (refused == ERROR_DISK_FULL || refused == ERROR_HANDLE_DISK_FULL) return fail(refused);
  // Without the allocation request, a volume with ample room backs the range
  // as it is; only a volume near full gets it written.
  uint64_t freeBytes = 0;
  const LastError saved = last_error();
  const bool known = CheckDiskSpace(f->path, freeBytes);
  last_error() = saved;
  // The first comparison with the margin keeps the subtraction from wrapping. Growing from 8 MiB
  // to 16 MiB needs 8 MiB, so at least 72 MiB must be free.
  if (known && freeBytes != kUnknownFreeSpace && freeBytes > kRoomMargin &&
      freeBytes - kRoomMargin >= size - f->reserved) {
    f->reserved = size;
    return true;
  }
  static const uint8_t kZeros[65536] = {};
  // Zeros go only behind the part already backed, so file data is not overwritten.
  if (!set_pointer(f->handle, f->reserved)) return false;
  for (uint64_t at = f->reserved; at < size;) {
    const DWORD piece = static_cast<DWORD>(size - at < sizeof kZeros ? size - at : sizeof kZeros);
    DWORD done = 0;
    if (!WriteFile(f->handle, kZeros, piece, &done, nullptr) || done != piece) {
      // Taken before the clean-up, whose own calls would replace the system's error number. A
      // short write without an error number counts as a full disk.
      const DWORD e = done != piece && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
      if (set_pointer(f->handle, f->reserved)) SetEndOfFile(f->handle);
      return fail(e ? e : ERROR_DISK_FULL);
    }
    at += piece;
  }
  f->reserved = size;
  return true;
}

// A writable mapping whose writes reach its size grows by one view, or by
// less when the volume cannot back a whole view.
bool grow_mapping(FileObject* f) {
  const uint64_t completed = f->mappedSize;
  unmap_view(f);
  CloseHandle(f->mapping);
  f->mapping = nullptr;
  uint64_t step = kMappedWindow;
  while (!reserve(f, completed + step)) {
    if (step <= kMinMappedGrowth) {
      // Stays a mapped object without a mapping: every later load fails.
      f->mapping = INVALID_HANDLE_VALUE;
      return false;
    }
    step /= 2;
  }
  const uint64_t size = completed + step;
  HANDLE m = fault_hit(FaultOp::Write) ? nullptr : create_mapping(f->handle, PAGE_READWRITE, size);
  if (!m) {
    // Stays a mapped object without a mapping: every later load fails.
    f->mapping = INVALID_HANDLE_VALUE;
    return fail(GetLastError());
  }
  f->mapping = m;
  f->mappedSize = f->extent = size;

  const EngineSettings& s = engine_settings();
  if (completed % kMappedFlushBlock == 0 && s.FlushBuffer == 1 && s.MFNoFlush != 2) {
    // Push the 64 MiB just completed to disk; a view that cannot be made
    // here only delays the flush to the system's own time.
    if (UniqueView v{MapViewOfFile(m, FILE_MAP_WRITE, static_cast<DWORD>((completed - kMappedFlushBlock) >> 32),
                                   static_cast<DWORD>(completed - kMappedFlushBlock), kMappedFlushBlock)})
      FlushViewOfFile(v, 0);
  }
  return true;
}

// Makes the window cover the position (see the header for the rules).
bool load_window(FileObject* f) {
  if (!write_back(f)) return false;
  // From here on a failure leaves the window invalid, so the next access loads again instead of
  // using stale pointers.
  f->windowValid = false;
  const uint64_t ws = f->windowSize;
  // For a file opened without write access the extent equals the file size, so this is the end of
  // the file. A writable file gets more room instead.
  if (f->position >= f->extent) {
    if (!writable(f)) return fail(SYS_HANDLE_EOF);
    if (mapped(f)) {
      if (!grow_mapping(f)) return false;
    } else {
      // Only the limit moves; the file itself grows when data is written back. With a window of
      // 0x40000 and the position at 0x40000, the extent becomes 0x80000.
      f->extent = (f->position / ws + 1) * ws;
    }
  }
  // Windows lie on a fixed grid: position 0x50000 with a window of 0x40000 gives offset 0x40000
  // and a current pointer 0x10000 into it. For views this also meets the system's rule that
  // offsets be multiples of the allocation granularity.
  const uint64_t offset = f->position - f->position % ws;
  const uint64_t len = f->extent - offset < ws ? f->extent - offset : ws;

  if (mapped(f)) {
    unmap_view(f);
    // An earlier growth failed; even a seek back into the old range cannot bring the views back.
    if (f->mapping == INVALID_HANDLE_VALUE) return fail(ERROR_INVALID_HANDLE);
    void* view = MapViewOfFile(f->mapping, f->viewAccess, static_cast<DWORD>(offset >> 32),
                               static_cast<DWORD>(offset), static_cast<SIZE_T>(len));
    if (!view) return fail(GetLastError());
    f->bufferStart = static_cast<uint8_t*>(view);
    f->bufferEnd = f->bufferStart + len;
  } else {
    // The part of the window that exists in the file: size 0x41000 and offset 0x40000 give 0x1000
    // bytes. The rest of the buffer keeps old contents, which no read sees because reads stop at
    // fileSize and the position never passes it.
    const uint64_t data = f->fileSize > offset ? (f->fileSize - offset < ws ? f->fileSize - offset : ws) : 0;
    if (data && !set_pointer(f->handle, offset)) return false;
    for (uint64_t done = 0; done < data;) {
      DWORD piece = static_cast<DWORD>(data - done < kSystemIoPiece ? data - done : kSystemIoPiece);
      DWORD got = 0;
      if (!ReadFile(f->handle, f->buffer + done, piece, &got, nullptr)) return fail(GetLastError());
      // The file has become shorter than the recorded size.
      if (got != piece) return fail(SYS_HANDLE_EOF);
      done += got;
    }
    f->bufferStart = f->buffer;
    f->bufferEnd = f->buffer + ws;
  }
  f->windowOffset = offset;
  f->validEnd = f->bufferStart + len;
  f->dirtyEnd = f->bufferStart;
  f->current = f->bufferStart + (f->position - offset);
  f->windowValid = true;
  return true;
}

// Checking the upper end is enough: current and position move together, and FileSeek drops the
// window when the target lies outside it.
bool window_holds_position(const FileObject* f) {
  return f->windowValid && f->current < f->validEnd;
}

// Leaves mapping null whenever mapping is not wanted or does not work, and FileOpenSub then sets
// up a buffer. No failure in here makes the open fail.
void choose_mapping(FileObject* f) {
  const EngineSettings& s = engine_settings();
  if (!(s.platform == PlatformClass::NT4 && s.bNewPlatform && s.UseMFile)) return;
  const bool read = (f->access & GENERIC_READ) != 0;
  if (!writable(f)) {
    // Windows cannot map an empty file at its own length.
    if (!read || f->fileSize == 0) return;
    if (HANDLE m = create_mapping(f->handle, PAGE_READONLY, 0)) {
      f->mapping = m;
      f->viewAccess = FILE_MAP_READ;
    }
    return;
  }
  // A writable view also needs read access to the file. Drives other than fixed ones get plain
  // writes.
  if (!read || drive_type(f->path) != DRIVE_FIXED) return;
  // Rounded up to whole views: 10 MiB becomes 16 MiB. An empty file would stay at 0 and is given
  // one view below.
  uint64_t size = (f->fileSize + kMappedWindow - 1) / kMappedWindow * kMappedWindow;
  if (size == 0) size = kMappedWindow;
  // A volume that cannot back the first mapping gets plain writes.
  f->reserved = f->fileSize;
  const LastError saved = last_error();
  if (!reserve(f, size)) {
    last_error() = saved;
    return;
  }
  if (HANDLE m = create_mapping(f->handle, PAGE_READWRITE, size)) {
    f->mapping = m;
    f->viewAccess = FILE_MAP_WRITE;
    f->mappedSize = size;
  } else if (set_pointer(f->handle, f->fileSize)) {
    SetEndOfFile(f->handle);  // the reserved tail goes again
  }
  last_error() = saved;
}

// Writers open without any sharing. Readers first ask for the given sharing, which fails while
// another program has the file open for writing; the second try accepts such a writer.
// CauseDenyNoOpen set to 1 goes straight to the wider sharing, and a missing file is not tried
// twice.
HANDLE open_shared(u16view path, uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags) {
  if (access & GENERIC_WRITE) return MyCreateFileW(path, access, 0, disposition, flags);
  if (!(share & FILE_SHARE_READ)) return MyCreateFileW(path, access, share, disposition, flags);
  const uint32_t wide = share | FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (engine_settings().CauseDenyNoOpen == 1) return MyCreateFileW(path, access, wide, disposition, flags);
  HANDLE h = MyCreateFileW(path, access, share, disposition, flags);
  if (h == INVALID_HANDLE_VALUE && last_error().system != SYS_FILE_NOT_FOUND)
    h = MyCreateFileW(path, access, wide, disposition, flags);
  return h;
}

// Frees a tagged block unless released (for the unwinding of a fatal exit).
struct BlockGuard {
  void* p;
  ~BlockGuard() {
    if (p) mfree(p);
  }
};

}  // namespace

FileObject* FileOpenSub(u16view path, uint32_t access, uint32_t share, uint32_t disposition,
                        uint32_t flagsAndAttributes, bool* deletePending) {
  void* mem = ov_alloc(sizeof(FileObject), "FileOpenSub:h");
  if (!mem) return nullptr;
  BlockGuard guard{mem};
  UniqueHandle h(open_shared(path, access, share, disposition, flagsAndAttributes));
  if (!h) return nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    record_system_error();
    return nullptr;
  }

  if (deletePending) {
    // Before any mapping exists: the system refuses the mark on a mapped file.
    const LastError saved = last_error();
    *deletePending = MySetDeletePending(h, true);
    last_error() = saved;
  }

  guard.p = nullptr;
  auto* f = new (mem) FileObject{};
  f->handle = h.release();
  f->access = access;
  f->path.assign(path);
  f->fileSize = static_cast<uint64_t>(size.QuadPart);
  f->deletePending = deletePending && *deletePending;
  list_add(f);

  choose_mapping(f);
  if (mapped(f)) {
    f->windowSize = kMappedWindow;
    f->extent = writable(f) ? f->mappedSize : f->fileSize;
  } else {
    f->windowSize = engine_settings().FileBufferSize;
    if (f->windowSize < 0x2000 || f->windowSize > 0x80000) f->windowSize = 0x40000;
    f->extent = f->fileSize;
    if (writable(f) && f->extent < f->windowSize) f->extent = f->windowSize;
    // On the list already: a fatal exit here closes the file with the rest.
    f->buffer = static_cast<uint8_t*>(ov_alloc(f->windowSize, "FileOpenSub:lpReadBuff"));
    if (!f->buffer) {
      FileClose(f);
      record_system_error(SYS_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return f;
}

FileObject* FileOpenRead(u16view path) {
  return FileOpenSub(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

FileObject* myopen2(u16view path, uint32_t errorCode) {
  FileObject* f = FileOpenRead(path);
  if (!f) FatalError(errorCode, shown_path(path), "myopen2");
  return f;
}

FileObject* myeopen(u16view archivePath) {
  FileObject* f = FileOpenRead(archivePath);
  if (f) return f;
  switch (call_state().command) {
    case u'A':
    case u'U':
    case u'M':
    case u'J':
      return nullptr;  // the archive is made later
    default:
      FatalError(ERR_CANT_OPEN_ARCHIVE, shown_path(archivePath), "myeopen");
      return nullptr;
  }
}

bool FileRead(FileObject* f, void* buffer, size_t count, size_t* got) {
  if (got) *got = 0;
  if (!is_open(f) || (!buffer && count)) return fail(SYS_INVALID_PARAMETER);
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    // Compared with fileSize because a writable window can hold unused room behind the data; the
    // limit on avail below has the same reason.
    if (f->position >= f->fileSize) break;
    if (!window_holds_position(f) && !load_window(f)) {
      if (got) *got = done;
      return false;
    }
    uint64_t avail = static_cast<uint64_t>(f->validEnd - f->current);
    if (avail > f->fileSize - f->position) avail = f->fileSize - f->position;
    size_t k = count - done < avail ? count - done : static_cast<size_t>(avail);
    std::memcpy(out + done, f->current, k);
    f->current += k;
    f->position += k;
    done += k;
  }
  if (got) *got = done;
  // Only a read that got nothing fails. With 100 bytes left and count 4096, the first call returns
  // true with 100 and the next one false with 0. A count of 0 succeeds.
  if (done == 0 && count > 0) return fail(SYS_HANDLE_EOF);
  return true;
}

bool FileWrite(FileObject* f, const void* data, size_t count) {
  if (!is_open(f) || (!data && count)) return fail(SYS_INVALID_PARAMETER);
  if (!writable(f)) return fail(SYS_ACCESS_DENIED);
  const auto* in = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    if (!window_holds_position(f) && !load_window(f)) return false;
    // Room runs to validEnd, not to the end of the data, so a file grows inside its window. When a
    // later load fails, the bytes copied before it stay written and the position stays moved.
    size_t room = static_cast<size_t>(f->validEnd - f->current);
    size_t k = count - done < room ? count - done : room;
    std::memcpy(f->current, in + done, k);
    f->current += k;
    f->position += k;
    done += k;
    // Only ever raised, so overwriting earlier bytes after a seek back does not lose the dirty
    // bytes behind them.
    if (f->current > f->dirtyEnd) f->dirtyEnd = f->current;
    if (f->position > f->fileSize) f->fileSize = f->position;
  }
  return true;
}

int FileGetc(FileObject* f) {
  if (!is_open(f)) {
    record_system_error(SYS_INVALID_PARAMETER);
    return -1;
  }
  if (f->position >= f->fileSize) {
    record_system_error(SYS_HANDLE_EOF);
    return -1;
  }
  if (!window_holds_position(f) && !load_window(f)) return -1;
  ++f->position;
  ++f->bytesTaken;
  return *f->current++;
}

// Bytes 0x34 0x12 give 0x1234. If only one byte is left, it has been consumed when the call fails.
uint16_t FileGetw(FileObject* f) {
  int lo = FileGetc(f);
  if (lo < 0) return 0xFFFF;
  int hi = FileGetc(f);
  if (hi < 0) return 0xFFFF;
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Valid targets run from 0 to fileSize inclusive: in a file of 100 bytes, 100 is accepted and 101
// refused, and -10 from the end gives 90. Refusing positions past the end keeps unwritten gaps out
// of the window.
uint64_t FileSeek(FileObject* f, int64_t offset, int origin) {
  if (!is_open(f)) {
    record_system_error(SYS_INVALID_PARAMETER);
    return kSeekFailed;
  }
  uint64_t base = 0;
  switch (origin) {
    case SeekStart:
      base = 0;
      break;
    case SeekCurrent:
      base = f->position;
      break;
    case SeekEnd:
      if (offset > 0) {
        record_system_error(SYS_INVALID_PARAMETER);
        return kSeekFailed;
      }
      base = f->fileSize;
      break;
    default:
      record_system_error(SYS_INVALID_PARAMETER);
      return kSeekFailed;
  }
  uint64_t target = 0;
  if (offset >= 0) {
    const uint64_t step = static_cast<uint64_t>(offset);
    // Compared by subtraction, because base + step could overflow; the first test keeps that
    // subtraction from wrapping.
    if (base > f->fileSize || step > f->fileSize - base) {
      record_system_error(SYS_INVALID_PARAMETER);
      return kSeekFailed;
    }
    target = base + step;
  } else {
    // Negated as unsigned, which gives the right distance even for the smallest int64_t.
    const uint64_t back = 0 - static_cast<uint64_t>(offset);
    if (back > base) {
      record_system_error(SYS_NEGATIVE_SEEK);
      return kSeekFailed;
    }
    target = base - back;
  }

  // Inside the window only the pointers move, and dirty data stays where it is. A target just at
  // the window's end takes the longer way below.
  if (f->windowValid && target >= f->windowOffset && target - f->windowOffset < window_length(f)) {
    f->current = f->bufferStart + (target - f->windowOffset);
    f->position = target;
    return target;
  }
  const bool written = write_back(f);
  // The new window is loaded by the next read or write, so several seeks in a row read nothing.
  f->windowValid = false;
  if (!written) return kSeekFailed;
  if (!mapped(f) && !set_pointer(f->handle, target)) return kSeekFailed;
  f->position = target;
  return target;
}

uint64_t FileTell(FileObject* f) {
  if (!is_open(f)) {
    record_system_error(SYS_INVALID_PARAMETER);
    return kSeekFailed;
  }
  return f->position;
}

uint64_t FileSize(FileObject* f) {
  if (!is_open(f)) {
    record_system_error(SYS_INVALID_PARAMETER);
    return kSeekFailed;
  }
  return f->fileSize;
}

bool FileFlush(FileObject* f) {
  if (!is_open(f)) return fail(SYS_INVALID_PARAMETER);
  if (!write_back(f)) return false;
  if (!mapped(f) && writable(f) && engine_settings().FlushBuffer == 1) return MyFlushFileBuffers(f->handle);
  return true;
}

// Goes through its steps even after one has failed, and reports the first error at the end.
bool FileClose(FileObject* f) {
  if (!is_open(f)) return fail(SYS_INVALID_PARAMETER);
  const EngineSettings& s = engine_settings();
  uint32_t error = 0;
  auto note = [&error](bool ok) {
    // A failing step that left no error number still has to make the close fail, so it gets a
    // general one.
    if (!ok && error == 0) error = last_error().system ? last_error().system : ERROR_GEN_FAILURE;
  };
  note(write_back(f));
  // Worked out now because it depends on mapped(f), which turns false once the mapping is cleared
  // below.
  const bool flush = writable(f) && s.FlushBuffer == 1 && (!mapped(f) || s.MFNoFlush != 2);
  if (mapped(f)) {
    if (f->bufferStart && flush) note(FlushViewOfFile(f->bufferStart, 0) || fail(GetLastError()));
    // View and mapping must be gone before SetEndOfFile, which Windows refuses on a mapped file.
    unmap_view(f);
    if (f->mapping != INVALID_HANDLE_VALUE) CloseHandle(f->mapping);
    f->mapping = nullptr;
    if (writable(f)) {
      // The mapping made the file longer; cut it back to what was written.
      note(set_pointer(f->handle, f->fileSize));
      note((!fault_hit(FaultOp::Write) && SetEndOfFile(f->handle)) || fail(GetLastError()));
    }
  }
  if (flush) note(MyFlushFileBuffers(f->handle));
  if (f->timesPending)
    note(MySetFileTime(f->handle, f->hasCreation ? &f->creation : nullptr, f->hasAccess ? &f->lastAccess : nullptr,
                       f->hasWrite ? &f->lastWrite : nullptr));
  // A failing close stands for a write the system could only report then.
  const bool closeFault = writable(f) && fault_hit(FaultOp::Close);
  // Saved here, since the calls before its use can change the system's error number.
  const uint32_t closeError = closeFault ? GetLastError() : 0;
  // A file to keep loses its deletion mark only when it is complete.
  if (f->deletePending && f->keepOnClose) note(MySetDeletePending(f->handle, false));
  note(MyCloseHandle(f->handle));
  if (closeFault) note(fail(closeError));
  list_remove(f);
  destroy(f);
  if (error) return fail(error);
  return true;
}

bool FileGetTime(FileObject* f, FILETIME* creation, FILETIME* access, FILETIME* write) {
  if (!is_open(f)) return fail(SYS_INVALID_PARAMETER);
  return MyGetFileTime(f->handle, creation, access, write);
}

bool FileSetTime(FileObject* f, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  if (!is_open(f)) return fail(SYS_INVALID_PARAMETER);
  // Buffered data written after the times were set would change the write time again.
  if (!write_back(f)) return false;
  if (creation) {
    f->creation = *creation;
    f->hasCreation = true;
  }
  if (access) {
    f->lastAccess = *access;
    f->hasAccess = true;
  }
  if (write) {
    f->lastWrite = *write;
    f->hasWrite = true;
  }
  // Closing a written file may touch its write time (a mapped file is cut
  // back to its size): the times are set again then.
  f->timesPending = writable(f);
  return MySetFileTime(f->handle, creation, access, write);
}

bool FileIsMapped(const FileObject* f) { return f && mapped(f); }

void CloseAllFiles() {
  // FileClose takes the head off the list even when it fails, so the loop ends.
  const LastError saved = last_error();
  while (FileObject* f = open_files().head) FileClose(f);
  last_error() = saved;
}

size_t OpenFileCount() { return open_files().count; }

size_t FileByteSource::read(uint8_t* dst, size_t n) {
  size_t got = 0;
  // The end of the file is not a failure: it returns 0 bytes and leaves failed_ as it was.
  if (!FileRead(f_, dst, n, &got) && last_error().system != SYS_HANDLE_EOF) failed_ = true;
  return got;
}

}  // namespace ov
