// Reading one LZH member header (levels 0, 1 and 2) into LzhHeader.
//
// The bytes come from an untrusted archive: every length is checked before it
// is used, nothing is read beyond what the header claims, and a damaged
// header is an ordinary result (an engine error number).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/byte_io.h"
#include "engine/base/text.h"
#include "engine/format/lzh_header.h"
#include "engine/base/time_convert.h"

namespace ov {

struct EngineOptions;

struct HeaderReadOptions {
  bool bStrictHeader = true;        // -jc: the exploit checks (4096-byte limits, bad extended headers)
  unsigned archiveCodePage = 1252;  // code page of names without ext 0x46
  int nUseUnicode = 1;              // UseUnicode: 0 ignores the UTF-16 names of ext 0x44 / 0x45
  bool bKeepQuestionMark = false;   // the system's default character is in use: '?' stays in names
  TimeOptions time;
  const TimeZoneHooks* tz = nullptr;  // null: time_zone_hooks()
  // Whether the system can convert names of a code page named by ext 0x46.
  // Null: every code page except the pseudo and UTF-16 ones counts as supported.
  bool (*codepage_supported)(unsigned cp) = nullptr;
};

// The options of the call in progress: strict mode from the switches, the
// rest from the engine settings.
HeaderReadOptions header_read_options(const EngineOptions& opt, unsigned archiveCodePage);

// State that lives for one archive: the code page accepted from ext 0x46.
// Reset it (to {}) before the first header of an archive is searched.
struct HeaderReadState {
  uint32_t acceptedCodePage = 0;
};

// A header that is accepted but not quite right. The caller writes
// "%s : '%s'%s" (the message text of `code`, the path, the line end) to the
// log when it asked for warnings.
struct HeaderWarning {
  uint32_t code;  // 0x8041 length mismatch, 0x804E no header CRC, 0x804F no member name
  u16string path;
};

struct HeaderReadResult {
  uint64_t qwNextPos = 0;  // where the next header starts (set whenever it is known)
  // 0x804D raised by the extended headers: ends the command (system error 13,
  // routine kExtHeaderRoutine) instead of being a header error to skip.
  bool bFatal = false;
  bool bInvalidTime = false;  // a time had to be clamped (record 0x803F)
  std::vector<HeaderWarning> warnings;
};

inline constexpr const char* kExtHeaderRoutine = "ReadExHeaders";

// Reads the header that starts at the source's current position, which is
// `pos` in the archive. Returns 0 (a header, or the end mark: dwFlags bit 1)
// or an engine error number. Reads no further than the header itself, except
// that up to 21 bytes are taken where an end mark or a short file is found.
uint32_t gethdr(ByteSource& src, uint64_t pos, const HeaderReadOptions& opt, HeaderReadState& state, LzhHeader& h,
                HeaderReadResult& res);
// The same over bytes in memory; the header starts at bytes[0], which is `pos`.
uint32_t gethdr(std::span<const uint8_t> bytes, uint64_t pos, const HeaderReadOptions& opt, HeaderReadState& state,
                LzhHeader& h, HeaderReadResult& res);

// Lead bytes of the double-byte code pages (932, 936, 949, 950, 1361).
bool is_dbcs_lead_byte(unsigned codepage, uint8_t b);

}  // namespace ov
