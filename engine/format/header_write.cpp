// LZH member header writer.
//
// Layout written (all numbers little-endian):
//   level 0: common 21 bytes, N, path (directory with '\\'), data CRC.
//   level 1: common 21 bytes, N, file name, data CRC, OS id, extended headers
//            (counted in the packed size).
//   level 2: as level 1 without the base name, 16-bit total size at 0.
//   level 3: 16-bit 4 at 0, 32-bit total size at 24, 32-bit extended-header sizes.
// Each extended header is written as its size field followed by type and data;
// the chain ends with a size of 0.
#include "engine/format/header_write.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/system_hooks.h"
#include "engine/codec/crc16.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/format/header_read.h"

namespace ov {
namespace {

constexpr size_t kLevel0NameMax = 233;   // S = 22 + N must fit in one byte
constexpr size_t kLevel1NameMax = 128;
constexpr size_t kReadableLimit = 4096;  // what the reader accepts by default for levels 1 and 2

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
void put64(uint8_t* p, uint64_t v) {
  put32(p, static_cast<uint32_t>(v));
  put32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint8_t byte_sum(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<uint8_t>(s);
}

// Appends to the image, refusing to pass its end.
class Builder {
 public:
  explicit Builder(std::span<uint8_t> img) : img_(img) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  uint8_t* at(size_t off) { return img_.data() + off; }
  uint8_t* take(size_t n) {
    if (!ok_ || n > img_.size() - pos_) {
      ok_ = false;
      return nullptr;
    }
    uint8_t* p = img_.data() + pos_;
    std::memset(p, 0, n);
    pos_ += n;
    return p;
  }
  void byte(uint8_t b) {
    if (uint8_t* p = take(1)) *p = b;
  }
  void u16(uint32_t v) {
    if (uint8_t* p = take(2)) put16(p, v);
  }
  void u32(uint32_t v) {
    if (uint8_t* p = take(4)) put32(p, v);
  }
  void u64(uint64_t v) {
    if (uint8_t* p = take(8)) put64(p, v);
  }
  void bytes(const void* src, size_t n) {
    if (uint8_t* p = take(n)) std::memcpy(p, src, n);
  }

 private:
  std::span<uint8_t> img_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// One extended header at a time: its size field, then type and data; the
// size is filled in when the next one starts or the chain ends.
class ExtWriter {
 public:
  ExtWriter(Builder& b, unsigned width) : b_(b), width_(width) {}
  size_t begin(uint8_t type) {
    close();
    sizeAt_ = b_.pos();
    field();
    b_.byte(type);
    ++count_;
    return b_.pos();
  }
  void end_chain() {
    close();
    field();
  }
  unsigned count() const { return count_; }

 private:
  void field() { width_ == 4 ? b_.u32(0) : b_.u16(0); }
  void close() {
    if (sizeAt_ == kNone || !b_.ok()) return;
    const size_t n = b_.pos() - sizeAt_;  // type, data and the size field after them
    width_ == 4 ? put32(b_.at(sizeAt_), static_cast<uint32_t>(n)) : put16(b_.at(sizeAt_), static_cast<uint32_t>(n));
    sizeAt_ = kNone;
  }
  static constexpr size_t kNone = SIZE_MAX;
  Builder& b_;
  unsigned width_;
  size_t sizeAt_ = kNone;
  unsigned count_ = 0;
};

struct Encoded {
  std::string bytes;
  bool lossy = false;  // the system code page cannot hold it
};

Encoded encode(u16view s, const HeaderWriteOptions& opt) {
  Encoded e;
  bool lossyArchive = false;
  system_hooks().from_utf16(opt.archiveCodePage, s, e.bytes, &lossyArchive);
  if (opt.systemCodePage == opt.archiveCodePage) {
    e.lossy = lossyArchive;
  } else {
    std::string tmp;
    system_hooks().from_utf16(opt.systemCodePage, s, tmp, &e.lossy);
  }
  return e;
}

// Directory segments ('/'-separated, trailing '/') encoded and joined by `sep`.
std::string encode_dir(u16view dir, const HeaderWriteOptions& opt, char sep, bool trailing, bool& lossy) {
  std::string out;
  lossy = false;
  while (!dir.empty()) {
    const size_t cut = dir.find(u'/');
    const u16view seg = dir.substr(0, cut);
    Encoded e = encode(seg, opt);
    // A byte 0xFF inside a segment would read back as a separator of ext 0x02.
    lossy |= e.lossy || e.bytes.find('\xFF') != std::string::npos;
    out += e.bytes;
    if (cut == u16view::npos) {
      dir = {};
      if (trailing) out.push_back(sep);
    } else {
      dir.remove_prefix(cut + 1);
      if (!dir.empty() || trailing) out.push_back(sep);
    }
  }
  return out;
}

// Cuts a name to at most `max` bytes without splitting a double-byte character.
void cut_name(std::string& s, size_t max, unsigned cp) {
  if (s.size() <= max) return;
  size_t keep = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t w = is_dbcs_lead_byte(cp, static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + w > max) break;
    i += w;
    keep = i;
  }
  s.resize(keep);
}

}  // namespace

HeaderWriteOptions header_write_options(unsigned archiveCodePage) {
  const EngineSettings& s = engine_settings();
  HeaderWriteOptions r;
  r.archiveCodePage = archiveCodePage;
  r.systemCodePage = s.systemCodePage;
  r.nUseUnicode = s.UseUnicode;
  r.time.bNewPlatform = s.bNewPlatform;
  r.time.bUse2106 = s.Use2106 == 1;
  return r;
}

uint32_t MakeHeaderImage(LzhHeader& h, const HeaderWriteOptions& opt, std::span<uint8_t> image, bool* invalidTime) {
  const int level = h.sLevel;
  if (level < 0 || level > 3) return ERR_INVALID_PARAMS;
  if (image.size() > kHeaderImageCapacity) image = image.first(kHeaderImageCapacity);
  const TimeZoneHooks& tz = opt.tz ? *opt.tz : time_zone_hooks();
  const bool big = (h.qwOriginalSize >> 32) != 0 || (h.qwPackedSize >> 32) != 0;
  if (level == 0 && big) return ERR_TOO_BIG;

  u16view dir = h.dir();
  const u16view name = h.name();
  bool dirLossy = false;
  const Encoded nameEnc = encode(name, opt);

  h.dwHeaderCrcPos = 0;
  h.dwSize64Pos = 0;
  h.wExtSizeLen = level == 0 ? 0 : level == 3 ? 4 : 2;

  Builder b(image);
  b.take(2);  // size and checksum, or the level-2/3 size fields
  b.bytes(h.szMethod, 5);
  b.u32(static_cast<uint32_t>(h.qwPackedSize));
  b.u32(static_cast<uint32_t>(h.qwOriginalSize));
  if (level <= 1) {
    b.u32(filetime_to_dos(h.ftWrite, opt.time, tz, invalidTime));
  } else {
    b.u32(filetime_to_unix32(h.ftWrite, opt.time, invalidTime));
  }
  b.byte(0x20);
  b.byte(static_cast<uint8_t>(level));
  if (!b.ok()) return ERR_PATH_TOO_LONG;

  if (level == 0) {
    std::string path = encode_dir(dir, opt, '\\', true, dirLossy) + nameEnc.bytes;
    cut_name(path, kLevel0NameMax, opt.archiveCodePage);
    b.byte(static_cast<uint8_t>(path.size()));
    b.bytes(path.data(), path.size());
    b.u16(h.wCrc);
    if (!b.ok()) return ERR_PATH_TOO_LONG;
    uint8_t* img = image.data();
    img[0] = static_cast<uint8_t>(b.pos() - 2);
    img[19] = static_cast<uint8_t>(h.dwAttribute);
    img[1] = byte_sum(img + 2, img[0]);
    h.dwHeaderSize = static_cast<uint32_t>(b.pos());
    h.wInfo = 0;  // level 0 has nowhere to keep it
    return 0;
  }

  if (level == 1) {
    if (nameEnc.bytes.size() > kLevel1NameMax) return ERR_PATH_TOO_LONG;
    b.byte(static_cast<uint8_t>(nameEnc.bytes.size()));
    b.bytes(nameEnc.bytes.data(), nameEnc.bytes.size());
  }
  b.u16(h.wCrc);
  b.byte(static_cast<uint8_t>(kOsIdMsDos));
  if (!b.ok()) return ERR_PATH_TOO_LONG;
  if (level == 1) {
    image[0] = static_cast<uint8_t>(b.pos());
  } else if (level == 2) {
    put16(image.data(), 24);
  } else {
    put16(image.data(), 4);
    b.take(4);
    if (!b.ok()) return ERR_PATH_TOO_LONG;
    put32(image.data() + 24, static_cast<uint32_t>(b.pos()));
  }

  // Time-zone byte: its presence for levels 0 and 1, the zone's hour + 16 for levels 2 and 3.
  const int32_t bias = time_zone_bias_minutes(h.ftWrite, tz);
  h.wInfo = level == 1 ? 0x40 : static_cast<uint16_t>((bias / 60 + 16) & 0x1F);

  const std::string dirEnc = encode_dir(dir, opt, '\xFF', true, dirLossy);
  if (level >= 2 && nameEnc.bytes.size() > kMaxExtNameBytes) return ERR_PATH_TOO_LONG;
  if (dirEnc.size() > kMaxExtNameBytes) return ERR_PATH_TOO_LONG;
  const bool unicode = level >= 2 && opt.nUseUnicode != 0;
  const bool writeUnicodeName = unicode && (opt.nUseUnicode == 2 || nameEnc.lossy);
  const bool writeUnicodeDir = unicode && !dir.empty() && (opt.nUseUnicode == 2 || dirLossy);

  ExtWriter ext(b, h.wExtSizeLen);
  if (level >= 2) {
    ext.begin(0x46);
    b.u32(opt.archiveCodePage);
    ext.begin(0x01);
    b.bytes(nameEnc.bytes.data(), nameEnc.bytes.size());
  }
  if (!dir.empty()) {
    ext.begin(0x02);
    b.bytes(dirEnc.data(), dirEnc.size());
  }
  if (h.dwAttribute != kAttrArchive) {
    ext.begin(0x40);
    b.u16(h.dwAttribute);
  }
  if (writeUnicodeName) {
    if (name.size() > kMaxExtNameBytes) return ERR_PATH_TOO_LONG;
    ext.begin(0x44);
    for (char16_t ch : name) b.u16(ch);
  }
  if (writeUnicodeDir) {
    u16string d(dir);
    for (char16_t& ch : d)
      if (ch == u'/') ch = 0xFFFF;
    if (d.size() > kMaxExtNameBytes) return ERR_PATH_TOO_LONG;
    ext.begin(0x45);
    for (char16_t ch : d) b.u16(ch);
  }
  if (big) {
    h.dwSize64Pos = static_cast<uint32_t>(ext.begin(0x42));
    b.u64(h.qwPackedSize);
    b.u64(h.qwOriginalSize);
  }
  if ((h.wInfo & 0x1F) != 0 && bias % 60 != 0) {
    ext.begin(0x43);
    b.u16(static_cast<uint16_t>(static_cast<int16_t>(bias)));
  }
  if (level == 3) {
    const bool isDir = (h.dwAttribute & kAttrDirectory) != 0;
    uint32_t mode = isDir ? 040755 : 0100644;
    if (h.dwAttribute & kAttrReadOnly) mode &= ~0222u;
    ext.begin(0xFF);
    b.u32(mode);
    b.take(8);
    b.u32(filetime_to_unix32(h.ftCreate, opt.time, invalidTime));
    b.u32(filetime_to_unix32(h.ftAccess, opt.time, invalidTime));
  }
  if (level >= 2) {
    ext.begin(0x41);
    b.u64(h.ftCreate);
    b.u64(h.ftWrite);
    b.u64(h.ftAccess);
  }
  if (!h.wszComment.empty()) {
    const Encoded c = encode(h.wszComment, opt);
    ext.begin(0x3F);
    b.bytes(c.bytes.data(), c.bytes.size());
  }
  if (ext.count() != 0 || h.wInfo != 0) {
    h.dwHeaderCrcPos = static_cast<uint32_t>(ext.begin(0x00));
    b.u16(0);
    if (h.wInfo != 0) b.byte(static_cast<uint8_t>(h.wInfo));
  }
  ext.end_chain();
  // A level-2 header whose first byte is 0 would read as the end mark.
  if (level == 2 && (b.pos() & 0xFF) == 0) b.byte(0);
  if (!b.ok()) return ERR_PATH_TOO_LONG;
  const size_t total = b.pos();
  if (level <= 2 && total > kReadableLimit) return ERR_PATH_TOO_LONG;
  if (level == 2) put16(image.data(), static_cast<uint32_t>(total));
  if (level == 3) put32(image.data() + 24, static_cast<uint32_t>(total));
  h.dwHeaderSize = static_cast<uint32_t>(total);
  return FixHeaderImage(h, image);
}

uint32_t FixHeaderImage(const LzhHeader& h, std::span<uint8_t> image) {
  const size_t size = h.dwHeaderSize;
  if (size < 24 || size > image.size() || image[20] != static_cast<uint8_t>(h.sLevel) || h.sLevel > 3 ||
      h.sLevel < 0)
    return ERR_INVALID_PARAMS;
  uint8_t* img = image.data();
  const int level = h.sLevel;
  uint64_t packedField = h.qwPackedSize;
  if (level == 1) packedField += size - (img[0] + 2u);  // the extended headers count as packed data
  const bool fits32 = (packedField >> 32) == 0 && (h.qwOriginalSize >> 32) == 0;
  if (!fits32 && h.dwSize64Pos == 0) return ERR_TOO_BIG;
  put32(img + 7, static_cast<uint32_t>(packedField));
  if (h.dwSize64Pos != 0) {
    if (h.dwSize64Pos + 16 > size) return ERR_INVALID_PARAMS;
    put64(img + h.dwSize64Pos, packedField);
  }
  put16(img + (level >= 2 ? 21 : 22 + img[21]), h.wCrc);
  std::memcpy(img + 2, h.szMethod, 5);
  if (level <= 1) img[1] = byte_sum(img + 2, img[0]);
  if (h.dwHeaderCrcPos != 0) {
    if (h.dwHeaderCrcPos + 2 > size) return ERR_INVALID_PARAMS;
    put16(img + h.dwHeaderCrcPos, 0);
    put16(img + h.dwHeaderCrcPos, crc16_update(0, img, size));
  }
  return 0;
}

uint32_t WriteHeaderImage(SeekableSink& out, LzhHeader& h, std::span<const uint8_t> image) {
  if (h.dwHeaderSize > image.size()) return ERR_INVALID_PARAMS;
  if (!out.tell(h.qwHeaderPos)) return ERR_GET_POINTER;
  if (!out.write(image.data(), h.dwHeaderSize)) return ERR_WRITE;
  return 0;
}

uint32_t RewriteHeader(SeekableSink& out, const LzhHeader& h, std::span<uint8_t> image) {
  uint64_t end;
  if (!out.tell(end)) return ERR_GET_POINTER;
  if (uint32_t e = FixHeaderImage(h, image)) return e;
  if (!out.seek(h.qwHeaderPos)) return ERR_SET_POINTER;
  if (!out.write(image.data(), h.dwHeaderSize)) return ERR_WRITE;
  if (!out.seek(end)) return ERR_SET_POINTER;
  return 0;
}

}  // namespace ov
