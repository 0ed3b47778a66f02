// Reading the arguments of a response file ('@' file) one token at a time.
// The file is streamed through a fixed buffer, so any size or content is read
// in bounded memory; a file that yields no token is simply empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/byte_io.h"
#include "engine/base/text.h"

namespace ov {

class ResponseFileReader {
 public:
  enum Mode { Ansi = 0, Utf8 = 1, Utf16LE = 3, Utf16BE = 5 };

  // Longest token handed out, in UTF-16 units.
  static constexpr size_t kMaxToken = 2048;

  // Reads the byte-order mark at once: FF FE is UTF-16LE, FE FF UTF-16BE,
  // EF BB BF UTF-8; without one the file is read from its start in
  // defaultMode. ANSI text is converted with ansiCodePage.
  ResponseFileReader(ByteSource& src, Mode defaultMode, unsigned ansiCodePage);

  // The next token: characters up to 32 separate tokens; inside double quotes
  // only control characters below 32 end one; quotes are dropped. A token
  // longer than kMaxToken keeps its first kMaxToken units and the rest of it
  // is skipped, so no part of an overlong name becomes an argument of its
  // own. False at the end of the file.
  bool next(u16string& token);

  Mode mode() const { return mode_; }
  // Whether the token last returned was cut to kMaxToken.
  bool truncated() const { return truncated_; }
  // Whether the source reported a read error (reading then stops as at the end).
  bool read_failed() const { return src_.failed(); }

 private:
  bool fill(size_t want);
  bool next_unit(char16_t& unit);
  bool wide() const { return mode_ == Utf16LE || mode_ == Utf16BE; }

  static constexpr size_t kBufferSize = 65536;
  // Narrow tokens are collected as bytes; this many always convert to more
  // than kMaxToken UTF-16 units, so the cut is made after conversion.
  static constexpr size_t kMaxNarrowBytes = 4 * kMaxToken;

  ByteSource& src_;
  Mode mode_;
  unsigned codePage_;
  bool eof_ = false;
  bool truncated_ = false;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint8_t buf_[kBufferSize];
  std::string narrowToken_;
  u16string wideToken_;
};

}  // namespace ov
