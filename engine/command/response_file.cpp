#include "engine/command/response_file.h"

#include <cstring>

#include "engine/base/system_hooks.h"

namespace ov {

ResponseFileReader::ResponseFileReader(ByteSource& src, Mode defaultMode, unsigned ansiCodePage)
    : src_(src), mode_(defaultMode), codePage_(ansiCodePage) {
  fill(3);
  const size_t n = end_;
  if (n >= 2 && buf_[0] == 0xFF && buf_[1] == 0xFE) {
    mode_ = Utf16LE;
    pos_ = 2;
  } else if (n >= 2 && buf_[0] == 0xFE && buf_[1] == 0xFF) {
    mode_ = Utf16BE;
    pos_ = 2;
  } else if (n >= 3 && buf_[0] == 0xEF && buf_[1] == 0xBB && buf_[2] == 0xBF) {
    mode_ = Utf8;
    pos_ = 3;
  }
  if (mode_ == Utf8) codePage_ = kCodePageUtf8;
}

// Makes at least `want` unread bytes available unless the file ends first.
bool ResponseFileReader::fill(size_t want) {
  if (end_ - pos_ >= want) return true;
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (!eof_ && end_ < want) {
    const size_t got = src_.read(buf_ + end_, kBufferSize - end_);
    if (got == 0 || src_.failed()) eof_ = true;
    end_ += got;
  }
  return end_ - pos_ >= want;
}

bool ResponseFileReader::next_unit(char16_t& unit) {
  if (!wide()) {
    if (!fill(1)) return false;
    unit = buf_[pos_++];
    return true;
  }
  // An odd byte at the very end is no unit.
  if (!fill(2)) return false;
  const uint8_t a = buf_[pos_], b = buf_[pos_ + 1];
  pos_ += 2;
  unit = mode_ == Utf16LE ? static_cast<char16_t>(a | b << 8) : static_cast<char16_t>(b | a << 8);
  return true;
}

bool ResponseFileReader::next(u16string& token) {
  truncated_ = false;
  token.clear();
  char16_t c = 0;
  do {
    if (!next_unit(c)) return false;
  } while (c <= 32);

  const bool isWide = wide();
  const size_t cap = isWide ? kMaxToken : kMaxNarrowBytes;
  narrowToken_.clear();
  wideToken_.clear();
  size_t length = 0;
  bool quoted = false;
  bool more = true;
  while (more) {
    if (c == u'"') {
      quoted = !quoted;
    } else if (quoted ? c < 32 : c <= 32) {
      break;
    } else if (length < cap) {
      if (isWide)
        wideToken_.push_back(c);
      else
        narrowToken_.push_back(static_cast<char>(c));
      ++length;
    } else {
      truncated_ = true;
    }
    more = next_unit(c);
  }

  if (isWide) {
    token.swap(wideToken_);
  } else if (!narrowToken_.empty() && !system_hooks().to_utf16(codePage_, narrowToken_, token)) {
    // Bytes the code page rejects still name something: widen them one by
    // one so the name fails to match instead of vanishing.
    token.clear();
    for (unsigned char b : narrowToken_) token.push_back(b);
  }
  if (token.size() > kMaxToken) {
    size_t keep = kMaxToken;
    // Do not leave half of a surrogate pair at the cut.
    if (token[keep - 1] >= 0xD800 && token[keep - 1] <= 0xDBFF) --keep;
    token.resize(keep);
    truncated_ = true;
  }
  return true;
}

}  // namespace ov
