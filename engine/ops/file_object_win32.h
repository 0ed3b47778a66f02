// The engine's file layer: a file object with a window that imitates the
// system's handle calls with 64-bit positions. Buffered files keep a window
// of FileBufferSize bytes; on NT 5 and later (UseMFile on) files are reached
// through 8 MiB mapped views instead. Every open object is on one list that
// the end of each export call closes.
//
// Failures return false (or the no-handle value) and leave a system error
// number in last_error().system: 87 invalid object or argument, 131 seek
// before the start, 38 a read at the end of the file, 8 no memory, 5 a write
// to a file opened without write access, or what the system reported.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/base/byte_io.h"
#include "engine/base/text.h"

namespace ov {

inline constexpr uint32_t kMappedWindow = 8u << 20;           // 8 MiB views
inline constexpr uint64_t kMappedFlushBlock = 64ull << 20;     // FlushBuffer flushes per 64 MiB
inline constexpr uint32_t kSystemIoPiece = 65536;             // largest single ReadFile/WriteFile
inline constexpr uint64_t kSeekFailed = ~0ull;

enum SeekOrigin : int { SeekStart = 0, SeekCurrent = 1, SeekEnd = 2 };

struct FileObject {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;           // set for mapped access
  FileObject* previous = nullptr;     // the open-file list
  FileObject* next = nullptr;
  uint32_t access = 0;                // GENERIC_READ / GENERIC_WRITE
  uint32_t viewAccess = 0;            // FILE_MAP_READ (4) or FILE_MAP_WRITE (2)
  bool windowValid = false;
  uint32_t windowSize = 0;
  uint64_t fileSize = 0;
  uint64_t position = 0;
  uint64_t windowOffset = 0;
  uint64_t extent = 0;                // how far windows may reach
  uint8_t* bufferStart = nullptr;
  uint8_t* bufferEnd = nullptr;
  uint8_t* validEnd = nullptr;
  uint8_t* dirtyEnd = nullptr;
  uint8_t* current = nullptr;
  uint64_t bytesTaken = 0;            // counted by FileGetc / FileGetw
  u16string path;

  // Layer bookkeeping.
  uint8_t* buffer = nullptr;          // the window buffer of a buffered file
  uint64_t mappedSize = 0;            // maximum size of a writable mapping
  uint64_t reserved = 0;              // bytes the volume is known to back
  bool timesPending = false;          // times to apply again after the last write
  bool deletePending = false;         // marked to be deleted when it closes
  bool keepOnClose = false;           // the mark is cleared as the last step of close
  bool hasCreation = false, hasAccess = false, hasWrite = false;
  FILETIME creation{}, lastAccess{}, lastWrite{};
};

// Opens path (the system's CreateFile arguments); null on failure. With
// deletePending (the access must include DELETE) the file is marked to be
// deleted when it closes, and *deletePending tells whether that worked.
FileObject* FileOpenSub(u16view path, uint32_t access, uint32_t share, uint32_t disposition,
                        uint32_t flagsAndAttributes, bool* deletePending = nullptr);
// "rb": read access, shared for reading, existing files only, sequential scan.
FileObject* FileOpenRead(u16view path);
// Opens path for reading; failure ends the command with errorCode (context "myopen2").
FileObject* myopen2(u16view path, uint32_t errorCode);
// Opens an archive for reading; failure ends the command with 0x8018
// (context "myeopen") unless the command is A, U, M or J (then null).
FileObject* myeopen(u16view archivePath);

// Reads up to count bytes; *got receives the number read, fewer than count
// only at the end of the file. A read at the end of the file fails with 38.
bool FileRead(FileObject* f, void* buffer, size_t count, size_t* got);
// Writes all count bytes.
bool FileWrite(FileObject* f, const void* data, size_t count);
// The next byte, or -1 at the end; the next two bytes little-endian, or 0xFFFF.
int FileGetc(FileObject* f);
uint16_t FileGetw(FileObject* f);
// The new position, or kSeekFailed (87 past the end, 131 before the start).
uint64_t FileSeek(FileObject* f, int64_t offset, int origin);
uint64_t FileTell(FileObject* f);   // kSeekFailed for an invalid object
uint64_t FileSize(FileObject* f);   // kSeekFailed for an invalid object
bool FileFlush(FileObject* f);
// Writes back and closes; the object is freed even when this fails.
bool FileClose(FileObject* f);
bool FileGetTime(FileObject* f, FILETIME* creation, FILETIME* access, FILETIME* write);
// Null arguments leave that time as it is. Data not yet written reaches the
// file first, so the times stay as set.
bool FileSetTime(FileObject* f, const FILETIME* creation, const FILETIME* access, const FILETIME* write);
bool FileIsMapped(const FileObject* f);

// Closes every open file object without reports (end of an export call,
// fatal error). The recorded last error is kept.
void CloseAllFiles();
size_t OpenFileCount();

// The byte interfaces of the core over a file object (not owned).
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(FileObject* f) : f_(f) {}
  size_t read(uint8_t* dst, size_t n) override;
  bool failed() const override { return failed_; }

 private:
  FileObject* f_;
  bool failed_ = false;
};

class FileByteSink final : public ByteSink {
 public:
  explicit FileByteSink(FileObject* f) : f_(f) {}
  bool write(const uint8_t* src, size_t n) override { return FileWrite(f_, src, n); }

 private:
  FileObject* f_;
};

}  // namespace ov
