// Building and writing LZH member headers of levels 0 to 3.
//
// MakeHeaderImage builds the image of the member in LzhHeader into a caller
// buffer (the engine keeps kHeaderImageCapacity bytes for it);
// WriteHeaderImage writes it where the member starts; once the packed data
// are written, RewriteHeader patches sizes, CRC, method and checksums into the
// same image and writes it again over the first copy.
//
// Errors are returned as engine numbers for the caller to raise as fatal:
// 0x8026 "Path name is too long." (system error 161) for a name or header the
// level cannot hold, 0x804A "Too big file." for sizes of 4 GiB or more that
// the header has no room for, 0x8037 / 0x8038 for the output position and
// 0x8013 for a short write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/byte_io.h"
#include "engine/format/lzh_header.h"
#include "engine/base/time_convert.h"

namespace ov {

inline constexpr size_t kHeaderImageCapacity = 131072;
inline constexpr uint32_t kSysBadPathName = 161;  // system error recorded with 0x8026

struct HeaderWriteOptions {
  unsigned archiveCodePage = 1252;  // code page of the names written
  unsigned systemCodePage = 1252;   // a name that this code page cannot hold gets a UTF-16 copy
  int nUseUnicode = 1;              // UseUnicode: 0 never, 1 when needed, 2 always write ext 0x44 / 0x45
  TimeOptions time;
  const TimeZoneHooks* tz = nullptr;  // null: time_zone_hooks()
};

// The options of the call in progress, from the engine settings.
HeaderWriteOptions header_write_options(unsigned archiveCodePage);

// Builds the image of h (level h.sLevel, 0 to 3). Sets dwHeaderSize (image
// length), wExtSizeLen, wInfo (the time-zone byte), dwHeaderCrcPos and
// dwSize64Pos. The image is complete as built (checksum and header CRC
// included). *invalidTime (when given) is set when a time had to be clamped.
uint32_t MakeHeaderImage(LzhHeader& h, const HeaderWriteOptions& opt, std::span<uint8_t> image,
                         bool* invalidTime = nullptr);

// Patches the image after the data: packed size (32-bit field and ext 0x42),
// data CRC, method, checksum (levels 0, 1) and header CRC.
uint32_t FixHeaderImage(const LzhHeader& h, std::span<uint8_t> image);

// The output archive as the header writer needs it.
class SeekableSink : public ByteSink {
 public:
  virtual bool tell(uint64_t& pos) = 0;
  virtual bool seek(uint64_t pos) = 0;
};

// Writes the image at the current output position and keeps that position in
// qwHeaderPos.
uint32_t WriteHeaderImage(SeekableSink& out, LzhHeader& h, std::span<const uint8_t> image);

// The fix-up: patch the image, write it again at qwHeaderPos and return to
// where the output was.
uint32_t RewriteHeader(SeekableSink& out, const LzhHeader& h, std::span<uint8_t> image);

}  // namespace ov
