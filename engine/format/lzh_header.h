// The engine's record of one member header. The reader resets it before every
// header and fills it; the packer fills it before a header image is built.
// Places inside the header (the header-CRC field, the 64-bit sizes, the file
// name) are kept as offsets rather than pointers, so that the record can be
// copied freely.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/text.h"

namespace ov {

// Limits of the stored names (in units of the field).
inline constexpr size_t kMaxPathChars = 16385;     // wszPath without its terminator
inline constexpr size_t kMaxAnsiNameBytes = 8193;  // szName, szDir
inline constexpr size_t kMaxUnicodePart = 8192;    // wszUnicodeName, wszUnicodeDir
inline constexpr size_t kMaxCommentChars = 2049;   // wszComment
inline constexpr size_t kMaxExtNameBytes = 513;    // ext 0x01 / 0x02 (bytes), 0x44 / 0x45 (characters)

// dwFlags bits.
inline constexpr uint32_t kHdrHasExtHeader = 0x01;
inline constexpr uint32_t kHdrEndMark = 0x02;
inline constexpr uint32_t kHdrHasName = 0x04;

// dwAttribute bits.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;

// The OS id the engine writes.
inline constexpr uint16_t kOsIdMsDos = 'M';

struct LzhHeader {
  uint64_t qwHeaderPos = 0;  // where the image was written (WriteHeaderImage), used by the fix-up
  // Full member path: directory part (ending with '/', possibly empty), then
  // the file name; '/' separators, at most kMaxPathChars characters. The file
  // name starts at wDirLen (see name()).
  u16string wszPath;
  uint16_t wExtSizeLen = 0;  // width of extended-header size fields: 2 (levels 1, 2), 4 (level 3)
  uint32_t dwFlags = 0;
  uint32_t dwHeaderSize = 0;      // total header length (read), image length (written)
  uint64_t qwPackedSizeWork = 0;  // packed size as stored in the base header (level 1: with extended headers)
  uint32_t dwHeaderCrcPos = 0;    // offset of the header-CRC field of ext 0x00 in the header; 0 = none
  uint16_t wHeaderCrc = 0;        // header CRC as stored in ext 0x00
  uint16_t wNameLen = 0;          // file-name length: bytes of szName while reading, then characters
  std::string szName;             // file name in the header's code page
  uint16_t wDirLen = 0;           // directory length: bytes of szDir while reading, then characters
  std::string szDir;              // directory in the header's code page (as stored)
  uint16_t wCommentLen = 0;       // characters of wszComment
  uint32_t dwSize64Pos = 0;       // offset of the 64-bit sizes of ext 0x42 in the image; 0 = none
  uint16_t wUnixMode = 0;
  int16_t sLevel = 0;
  uint16_t wOsId = 0;         // OS id byte; 0 when the header has none
  u16string wszUnicodeDir;    // ext 0x45 as stored
  u16string wszUnicodeName;   // ext 0x44 as stored
  uint32_t dwCodePage = 0;    // code page of szName / szDir
  uint64_t qwOriginalSize = 0;
  uint64_t qwPackedSize = 0;  // packed data alone
  uint64_t ftCreate = 0, ftWrite = 0, ftAccess = 0;  // FILETIME, UTC
  uint32_t dwAttribute = 0;
  uint16_t wCrc = 0;             // CRC-16 of the original data
  char szMethod[6] = {};         // "-lh5-" and a terminator
  uint16_t wInfo = 0;            // optional fourth byte of ext 0x00
  int16_t sTzBias = 0;           // ext 0x43, minutes
  u16string wszComment;          // ext 0x3F

  u16view path() const { return wszPath; }
  u16view dir() const { return u16view(wszPath).substr(0, wDirLen < wszPath.size() ? wDirLen : wszPath.size()); }
  u16view name() const { return u16view(wszPath).substr(wDirLen < wszPath.size() ? wDirLen : wszPath.size()); }
  std::string_view method() const { return std::string_view(szMethod, 5); }
  bool is_end_mark() const { return (dwFlags & kHdrEndMark) != 0; }
  bool is_directory_entry() const { return method() == "-lhd-"; }
};

// Sets szMethod from a method id (five characters; a shorter one is padded with 0).
inline void set_method(LzhHeader& h, std::string_view id) {
  for (size_t i = 0; i < 5; ++i) h.szMethod[i] = i < id.size() ? id[i] : '\0';
  h.szMethod[5] = '\0';
}

}  // namespace ov
