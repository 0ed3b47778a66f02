// LZH member header reader.
//
// Every header starts with the same 21 bytes (size, checksum or size high
// byte, method, packed size, original size, time, attribute, level). Level 0
// and 1 carry an 8-bit size and a byte checksum, level 2 a 16-bit total size,
// level 3 the width 4 of its size fields and a 32-bit total size at 24.
// Levels 1 to 3 are followed by a chain of extended headers: type, data, and
// the size of the next one (16 bits, 32 in level 3; 0 ends the chain). A
// header CRC (ext 0x00) covers the whole header with its own field zeroed.
//
// Untrusted input throughout: sizes are checked before each read, each
// extended header is read into a buffer of at most 65535 bytes (level 3: the
// header size, at most 1 MiB), and the chain is bounded by the header size
// (levels 2, 3) or the member's packed size (level 1).
#include "engine/format/header_read.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/base/system_hooks.h"
#include "engine/codec/crc16.h"
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

constexpr size_t kCommonSize = 21;
constexpr uint32_t kStrictLimit = 4096;
constexpr size_t kDirClamp = 8192;
constexpr uint32_t kLevel3Limit = 1u << 20;  // beyond any header the engine writes, even without -jc

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }


bool default_codepage_supported(unsigned cp) {
  switch (cp) {
    case 0: case 1: case 2: case 3: case 42:      // the system's pseudo code pages
    case 1200: case 1201: case 12000: case 12001:  // UTF-16 / UTF-32: not byte names
      return false;
    default:
      return true;
  }
}

bool os_in(uint16_t os, const char* set) {
  for (; *set; ++set)
    if (os == static_cast<uint8_t>(*set)) return true;
  return false;
}

void attribute_from_unix_mode(LzhHeader& h, uint16_t mode) {
  h.wUnixMode = mode;
  if (!(mode & 0x80)) h.dwAttribute |= kAttrReadOnly;
  if (mode & 0x4000) h.dwAttribute |= kAttrDirectory;
}

// Everything one header read needs besides the record itself.
struct Ctx {
  ByteSource& src;
  const HeaderReadOptions& opt;
  HeaderReadState& state;
  LzhHeader& h;
  HeaderReadResult& res;
  const TimeZoneHooks& tz;
  uint16_t crc = 0;
  bool hasHeaderCrc = false;
  bool haveUnicodeName = false;
  bool haveUnicodeDir = false;
  bool extName = false;       // ext 0x01 replaced the base header's name
  bool sizeTwoShort = false;  // a level-2 chain that ends 2 bytes past the header size
};

void set_unix_times(Ctx& c, uint32_t create, uint32_t access) {
  c.h.ftCreate = unix32_to_filetime(create, c.opt.time, &c.res.bInvalidTime);
  c.h.ftAccess = unix32_to_filetime(access, c.opt.time, &c.res.bInvalidTime);
}

u16string utf16le(const uint8_t* p, size_t chars) {
  u16string s(chars, u'\0');
  for (size_t i = 0; i < chars; ++i) s[i] = static_cast<char16_t>(get16(p + 2 * i));
  return s;
}

// Interprets one extended header (ext[0] is its type, n its whole size with
// the trailing size field). `at` is its offset in the header. Returns false
// for a value that cannot be right.
bool interpret_ext(Ctx& c, uint8_t* ext, uint32_t n, uint32_t at) {
  LzhHeader& h = c.h;
  const uint8_t* d = ext + 1;
  const size_t len = n - 1 - h.wExtSizeLen;
  const uint16_t os = h.wOsId;
  switch (ext[0]) {
    case 0x00:
      if (len < 2) return false;
      c.hasHeaderCrc = true;
      h.dwHeaderCrcPos = at + 1;
      h.wHeaderCrc = get16(d);
      ext[1] = ext[2] = 0;  // the CRC is computed with its own field zeroed
      if (len > 2) h.wInfo = d[2];
      return true;
    case 0x01:
      if (len > kMaxExtNameBytes) return false;
      h.szName.assign(reinterpret_cast<const char*>(d), len);
      h.wNameLen = static_cast<uint16_t>(len);
      h.dwFlags |= kHdrHasName;
      c.extName = true;
      return true;
    case 0x02:
      if (len > kMaxExtNameBytes) return false;
      h.szDir.assign(reinterpret_cast<const char*>(d), len);
      h.wDirLen = static_cast<uint16_t>(len);
      return true;
    case 0x3F: {
      u16string s;
      std::string_view bytes(reinterpret_cast<const char*>(d), len);
      bytes = bytes.substr(0, bytes.find('\0'));
      system_hooks().to_utf16(h.dwCodePage, bytes, s);
      if (s.size() > kMaxCommentChars) s.resize(kMaxCommentChars);
      h.wszComment = std::move(s);
      h.wCommentLen = static_cast<uint16_t>(h.wszComment.size());
      return true;
    }
    case 0x40:
      if (!os_in(os, "MWw2")) return true;
      if (len < 2) return false;
      h.dwAttribute = get16(d);
      return true;
    case 0x41:
      if (!os_in(os, "MWw")) return true;
      if (len < 24) return false;
      h.ftCreate = get64(d);
      h.ftWrite = get64(d + 8);
      h.ftAccess = get64(d + 16);
      return true;
    case 0x42:
      if (!os_in(os, "MWw")) return true;
      if (len < 16) return false;
      h.qwPackedSizeWork = h.qwPackedSize = get64(d);
      h.qwOriginalSize = get64(d + 8);
      return true;
    case 0x43:
      if (!os_in(os, "MWw2")) return true;
      if (len < 2) return false;
      h.sTzBias = static_cast<int16_t>(get16(d));
      return true;
    case 0x44:
    case 0x45: {
      if (c.opt.nUseUnicode == 0) return true;
      const size_t chars = len / 2;
      if (chars > kMaxExtNameBytes) return false;
      if (ext[0] == 0x44) {
        h.wszUnicodeName = utf16le(d, chars);
        h.wNameLen = static_cast<uint16_t>(chars);
        h.dwFlags |= kHdrHasName;
        c.haveUnicodeName = true;
      } else {
        h.wszUnicodeDir = utf16le(d, chars);
        h.wDirLen = static_cast<uint16_t>(chars);
        c.haveUnicodeDir = true;
      }
      return true;
    }
    case 0x46: {
      if (len < 4) return false;
      const uint32_t cp = get32(d);
      if (cp == c.opt.archiveCodePage || (c.state.acceptedCodePage != 0 && cp == c.state.acceptedCodePage)) {
        h.dwCodePage = cp;
      } else if (c.opt.codepage_supported ? c.opt.codepage_supported(cp) : default_codepage_supported(cp)) {
        h.dwCodePage = cp;
        c.state.acceptedCodePage = cp;
      }
      return true;
    }
    case 0x50:
      if (os != 'U') return true;
      if (len < 2) return false;
      attribute_from_unix_mode(h, get16(d));
      return true;
    case 0x54:
      if (os != 'U') return true;
      if (len < 4) return false;
      h.ftWrite = unix32_to_filetime(get32(d), c.opt.time, &c.res.bInvalidTime);
      h.ftCreate = h.ftAccess = h.ftWrite;
      return true;
    case 0x7F:
      if (os != '2') return true;
      if (len < 16) return false;
      h.dwAttribute |= get16(d);
      attribute_from_unix_mode(h, get16(d + 2));
      set_unix_times(c, get32(d + 8), get32(d + 12));
      return true;
    case 0xFF: {
      if (len < 20) return false;
      const uint16_t mode = static_cast<uint16_t>(get32(d));
      if (mode) attribute_from_unix_mode(h, mode);
      set_unix_times(c, get32(d + 12), get32(d + 16));
      return true;
    }
    default:
      return true;
  }
}

// The error of a chain that does not fit its header: fatal in strict mode.
uint32_t chain_misfit(Ctx& c) {
  if (!c.opt.bStrictHeader) return ERR_HEADER_SIZE;
  c.res.bFatal = true;
  return ERR_EXPLOIT_HEADER;
}

// Reads the chain of extended headers that follows a base header of
// `baseLen` bytes; `first` is the size stored at the end of the base header.
// In levels 2 and 3 the chain may not pass the header size, except that a
// level-2 chain of OS-9/68k ('K') whose last entry ends exactly 2 bytes past
// it is read for the caller to judge by the header CRC (that system's
// archiver counts the header size 2 bytes short). In level 1 the chain is
// counted in the packed size, which ext 0x42 may widen anywhere in the chain,
// so the caller checks it against the packed size once the chain is read.
uint32_t read_ext_headers(Ctx& c, uint32_t first, uint32_t baseLen, uint64_t& extTotal) {
  const bool strict = c.opt.bStrictHeader;
  const unsigned width = c.h.wExtSizeLen;
  std::vector<uint8_t> ext;
  uint64_t at = baseLen;
  uint32_t n = first;
  extTotal = 0;
  while (n != 0) {
    if (c.sizeTwoShort) return chain_misfit(c);  // the entry 2 bytes past the size must be the last
    if (n < 1 + width) return chain_misfit(c);
    if (c.h.sLevel >= 2 && at + n > c.h.dwHeaderSize) {
      if (c.h.sLevel != 2 || c.h.wOsId != 'K' || at + n != uint64_t{c.h.dwHeaderSize} + 2) return chain_misfit(c);
      c.sizeTwoShort = true;
    }
    if (strict && at + n > kStrictLimit) return chain_misfit(c);
    ext.resize(n);
    if (read_full(c.src, ext.data(), n) < n) return ERR_UNEXPECTED_EOF;
    c.h.dwFlags |= kHdrHasExtHeader;
    if (!interpret_ext(c, ext.data(), n, static_cast<uint32_t>(at)) && strict) return chain_misfit(c);
    c.crc = crc16_update(c.crc, ext.data(), n);
    at += n;
    extTotal += n;
    n = width == 4 ? get32(ext.data() + n - 4) : get16(ext.data() + n - 2);
  }
  return 0;
}

// How a stored name that ends at its first NUL compares with its stored
// length: shorter is a mismatch, less than half is an error.
enum class LengthCheck { Ok, Mismatch, TooShort };

LengthCheck check_length(size_t effective, size_t stored) {
  if (effective == stored) return LengthCheck::Ok;
  return effective * 2 < stored ? LengthCheck::TooShort : LengthCheck::Mismatch;
}

// Converts a stored name part to UTF-16. A directory gets '/' for each of its
// separators ('\\', '/', 0xFF; a trail byte of a double-byte character is no
// separator).
u16string convert_ansi(std::string_view stored, unsigned cp, bool isDir, LengthCheck& check) {
  if (stored.size() > kDirClamp) stored = stored.substr(0, kDirClamp);
  const size_t effective = std::min(stored.find('\0'), stored.size());
  check = check_length(effective, stored.size());
  std::string bytes(stored.substr(0, effective));
  if (isDir) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (is_dbcs_lead_byte(cp, b) && i + 1 < bytes.size()) {
        ++i;
      } else if (b == '\\' || b == 0xFF) {
        bytes[i] = '/';
      }
    }
  }
  u16string out;
  if (!system_hooks().to_utf16(cp, bytes, out) && out.empty() && !bytes.empty()) {
    for (unsigned char b : bytes) out.push_back(b < 0x80 ? b : u'_');
  }
  return out;
}

u16string take_unicode(const u16string& stored, LengthCheck& check) {
  u16view s(stored);
  if (s.size() > kDirClamp) s = s.substr(0, kDirClamp);
  const size_t effective = std::min(s.find(u'\0'), s.size());
  check = check_length(effective, s.size());
  return u16string(s.substr(0, effective));
}

void warn(Ctx& c, uint32_t code) { c.res.warnings.push_back(HeaderWarning{code, c.h.wszPath}); }

// Builds wszPath from the stored names and checks them.
uint32_t finish_names(Ctx& c) {
  LzhHeader& h = c.h;
  bool mismatch = false;
  LengthCheck check;

  u16string dir = c.haveUnicodeDir ? take_unicode(h.wszUnicodeDir, check)
                                   : convert_ansi(h.szDir, h.dwCodePage, true, check);
  if (check == LengthCheck::TooShort) return ERR_PATH_HEADER;
  mismatch |= check == LengthCheck::Mismatch;
  if (!dir.empty()) {
    const char16_t last = dir.back();
    if (last != u'/' && last != u'\\' && last != 0xFFFF) dir.push_back(u'/');
  }
  if (dir.size() > kMaxPathChars) dir.resize(kMaxPathChars);

  u16string name = c.haveUnicodeName ? take_unicode(h.wszUnicodeName, check)
                                     : convert_ansi(h.szName, h.dwCodePage, false, check);
  if (check == LengthCheck::TooShort) return ERR_PATH_HEADER;
  mismatch |= check == LengthCheck::Mismatch;
  if (dir.size() + name.size() > kMaxPathChars) name.resize(kMaxPathChars - dir.size());

  // The file-name part holds no separator and nothing a file system refuses.
  for (char16_t& ch : name) {
    if (ch == u'/') ch = u'-';
    else if (ch < 0x20 || ch == u'*' || ch == u'\\' || ch == 0xFFFF) ch = u'_';
    else if (ch == u'?' && !c.opt.bKeepQuestionMark) ch = u'_';
  }
  for (char16_t& ch : dir)
    if (ch == u'\\' || ch == 0xFFFF) ch = u'/';

  h.wDirLen = static_cast<uint16_t>(dir.size());
  h.wNameLen = static_cast<uint16_t>(name.size());
  h.wszPath = std::move(dir);
  h.wszPath += name;

  if (mismatch) warn(c, ERR_PATH_HEADER);
  if (!c.hasHeaderCrc && (h.dwFlags & kHdrHasExtHeader)) warn(c, ERR_NO_HEADER_CRC);
  if (!(h.dwFlags & kHdrHasName)) warn(c, ERR_MEMBER_NOT_FOUND);
  return 0;
}

uint8_t byte_sum(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<uint8_t>(s);
}

// pos + a + b, refusing a wrap of the 64-bit position.
bool next_position(uint64_t pos, uint64_t a, uint64_t b, uint64_t& out) {
  if (a > UINT64_MAX - pos || b > UINT64_MAX - pos - a) return false;
  out = pos + a + b;
  return true;
}

// Archivers of the Amiga family store "name\0comment" as the base header's
// name: the part before the NUL is the name, the rest the member comment.
// Returns the length of the name part. A NUL at the start leaves the whole
// field to the name checks.
size_t take_name_comment(Ctx& c, const uint8_t* name, size_t n) {
  const void* nul = std::memchr(name, 0, n);
  const size_t k = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - name) : n;
  if (k == 0 || k == n) return n;
  std::string_view comment(reinterpret_cast<const char*>(name) + k + 1, n - k - 1);
  comment = comment.substr(0, comment.find('\0'));
  u16string text;
  system_hooks().to_utf16(c.h.dwCodePage, comment, text);
  if (text.size() > kMaxCommentChars) text.resize(kMaxCommentChars);
  c.h.wszComment = std::move(text);
  c.h.wCommentLen = static_cast<uint16_t>(c.h.wszComment.size());
  return k;
}

// Where a stored name splits into directory and file name: after the last
// separator outside a double-byte character.
size_t dir_split(const LzhHeader& h, const uint8_t* name, size_t n, const char* separators) {
  size_t split = 0;
  for (size_t i = 0; i < n; ++i) {
    if (is_dbcs_lead_byte(h.dwCodePage, name[i]) && i + 1 < n) {
      ++i;
    } else if (std::strchr(separators, name[i])) {
      split = i + 1;
    }
  }
  return split;
}

// The attribute byte of levels 0 and 1 holds MS-DOS attributes only for these
// systems and for headers without an OS id; other systems keep their own bits
// there (Amiga protection bits, for one), which mean nothing to the extraction.
void keep_dos_attribute(LzhHeader& h) {
  if (h.wOsId != 0 && !os_in(h.wOsId, "MWw2H")) h.dwAttribute = 0;
}

// A directory entry of some Unix and OS-9 archivers: level 0, no name, no data.
constexpr uint32_t kSkipEntry = 0xFFFFFFFFu;

uint32_t read_level0(Ctx& c, uint8_t* hdr, uint64_t pos) {
  LzhHeader& h = c.h;
  const uint32_t S = hdr[0];
  if (S < 22) return ERR_HEADER_SIZE;
  if (read_full(c.src, hdr + kCommonSize, S + 2 - kCommonSize) < S + 2 - kCommonSize) return ERR_UNEXPECTED_EOF;
  const uint32_t N = hdr[21];
  if (N == 0 && h.is_directory_entry() && h.qwPackedSize == 0 && byte_sum(hdr + 2, S) == hdr[1]) {
    h.dwHeaderSize = S + 2;
    return kSkipEntry;
  }
  if (N == 0 || N > S - 22) return ERR_EXPLOIT_HEADER;
  h.dwFlags |= kHdrHasName;
  // Split at the last ':', '\\', '/' or 0xFF (between folders) outside a double-byte character.
  const uint8_t* name = hdr + 22;
  const size_t nameLen = take_name_comment(c, name, N);
  const size_t split = dir_split(h, name, nameLen, ":\\/\xFF");
  h.szDir.assign(reinterpret_cast<const char*>(name), split);
  h.szName.assign(reinterpret_cast<const char*>(name) + split, nameLen - split);
  h.wDirLen = static_cast<uint16_t>(split);
  h.wNameLen = static_cast<uint16_t>(nameLen - split);
  h.wCrc = get16(hdr + 22 + N);
  h.wOsId = S >= N + 23 ? hdr[24 + N] : 0;
  keep_dos_attribute(h);
  // The Unix extension: 'U', a minor version, u32 time, u16 mode, uid, gid.
  if (h.wOsId == 'U' && S >= N + 34) attribute_from_unix_mode(h, get16(hdr + 30 + N));
  if (byte_sum(hdr + 2, S) != hdr[1] && S != 26) return ERR_HEADER_CRC;
  h.ftWrite = h.ftCreate = h.ftAccess = dos_to_filetime(get32(hdr + 15), c.tz);
  h.dwHeaderSize = S + 2;
  if (!next_position(pos, S + 2, h.qwPackedSize, c.res.qwNextPos)) return ERR_HEADER_SIZE;
  return finish_names(c);
}

uint32_t read_level1(Ctx& c, uint8_t* hdr, uint64_t pos) {
  LzhHeader& h = c.h;
  const uint32_t S = hdr[0];
  if (S < 25) return ERR_HEADER_SIZE;
  if (read_full(c.src, hdr + kCommonSize, S - 19) < S - 19) return ERR_UNEXPECTED_EOF;
  if (byte_sum(hdr + 2, S) != hdr[1]) return ERR_HEADER_CRC;
  const uint32_t N = hdr[21];
  if (N > S - 25) return ERR_EXPLOIT_HEADER;
  if (N > 0 || h.is_directory_entry()) h.dwFlags |= kHdrHasName;
  const size_t nameLen = take_name_comment(c, hdr + 22, N);
  h.szName.assign(reinterpret_cast<const char*>(hdr + 22), nameLen);
  h.wNameLen = static_cast<uint16_t>(nameLen);
  h.wCrc = get16(hdr + 22 + N);
  h.wOsId = hdr[24 + N];
  h.wExtSizeLen = 2;
  keep_dos_attribute(h);
  h.ftWrite = h.ftCreate = h.ftAccess = dos_to_filetime(get32(hdr + 15), c.tz);

  const uint32_t baseLen = S + 2;
  c.crc = crc16_update(0, hdr, baseLen);
  uint64_t extTotal = 0;
  if (uint32_t e = read_ext_headers(c, get16(hdr + S), baseLen, extTotal)) return e;
  if (extTotal > h.qwPackedSizeWork) {
    if (c.opt.bStrictHeader) {
      c.res.bFatal = true;
      return ERR_EXPLOIT_HEADER;
    }
    return ERR_HEADER_SIZE;
  }
  h.qwPackedSize = h.qwPackedSizeWork - extTotal;
  h.dwHeaderSize = static_cast<uint32_t>(std::min<uint64_t>(baseLen + extTotal, UINT32_MAX));
  if (!next_position(pos, baseLen, h.qwPackedSizeWork, c.res.qwNextPos)) return ERR_HEADER_SIZE;
  if (c.hasHeaderCrc && c.crc != h.wHeaderCrc) return ERR_HEADER_CRC;
  // MS-DOS-era archivers keep folders in the base name with '\\' between them.
  if (!c.extName && !c.haveUnicodeName) {
    const size_t split = dir_split(h, reinterpret_cast<const uint8_t*>(h.szName.data()), h.szName.size(), "\\");
    if (split) {
      if (!h.szDir.empty() && !std::strchr("\\/\xFF", h.szDir.back())) h.szDir += '\\';
      h.szDir.append(h.szName, 0, split);
      h.szName.erase(0, split);
    }
  }
  return finish_names(c);
}

// Levels 2 and 3 after the base header of baseLen bytes: the chain, then
// the rest of the header up to its size.
uint32_t read_level23(Ctx& c, uint8_t* hdr, uint64_t pos, uint32_t baseLen, uint32_t first) {
  LzhHeader& h = c.h;
  const uint32_t H = h.dwHeaderSize;
  h.ftWrite = h.ftCreate = h.ftAccess = unix32_to_filetime(get32(hdr + 15), c.opt.time, &c.res.bInvalidTime);
  h.wCrc = get16(hdr + 21);
  h.wOsId = hdr[23];

  c.crc = crc16_update(0, hdr, baseLen);
  uint64_t extTotal = 0;
  if (uint32_t e = read_ext_headers(c, first, baseLen, extTotal)) return e;
  if (c.sizeTwoShort) {
    // Taken only when the header CRC vouches for the 2 bytes past the size.
    if (!c.hasHeaderCrc || c.crc != h.wHeaderCrc) return chain_misfit(c);
    h.dwHeaderSize = H + 2;
    if (!next_position(pos, H + 2, h.qwPackedSize, c.res.qwNextPos)) return ERR_HEADER_SIZE;
    return finish_names(c);
  }
  // Bytes between the end of the chain and the header size still belong to the header.
  uint64_t rest = H - baseLen - extTotal;
  uint8_t pad[512];
  while (rest) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(rest, sizeof pad));
    if (read_full(c.src, pad, k) < k) return ERR_UNEXPECTED_EOF;
    c.crc = crc16_update(c.crc, pad, k);
    rest -= k;
  }
  if (!next_position(pos, H, h.qwPackedSize, c.res.qwNextPos)) return ERR_HEADER_SIZE;
  if (c.hasHeaderCrc && c.crc != h.wHeaderCrc) return ERR_HEADER_CRC;
  return finish_names(c);
}

uint32_t read_level2(Ctx& c, uint8_t* hdr, uint64_t pos) {
  LzhHeader& h = c.h;
  const uint32_t H = get16(hdr);
  h.dwHeaderSize = H;
  if (H < 26) return ERR_HEADER_SIZE;
  if (c.opt.bStrictHeader && H > kStrictLimit) return ERR_EXPLOIT_HEADER;
  if (read_full(c.src, hdr + kCommonSize, 5) < 5) return ERR_UNEXPECTED_EOF;
  h.wExtSizeLen = 2;
  return read_level23(c, hdr, pos, 26, get16(hdr + 24));
}

uint32_t read_level3(Ctx& c, uint8_t* hdr, uint64_t pos) {
  LzhHeader& h = c.h;
  if (get16(hdr) != 4) return ERR_HEADER_SIZE;  // the width of the size fields
  if (read_full(c.src, hdr + kCommonSize, 11) < 11) return ERR_UNEXPECTED_EOF;
  const uint32_t H = get32(hdr + 24);
  h.dwHeaderSize = H;
  if (H < 32) return ERR_HEADER_SIZE;
  if (c.opt.bStrictHeader && H > kStrictLimit) return ERR_EXPLOIT_HEADER;
  if (H > kLevel3Limit) return ERR_HEADER_SIZE;
  h.wExtSizeLen = 4;
  return read_level23(c, hdr, pos, 32, get32(hdr + 28));
}

}  // namespace

bool is_dbcs_lead_byte(unsigned codepage, uint8_t b) {
  switch (codepage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return false;
  }
}

HeaderReadOptions header_read_options(const EngineOptions& opt, unsigned archiveCodePage) {
  const EngineSettings& s = engine_settings();
  HeaderReadOptions r;
  r.bStrictHeader = opt.bStrictHeader;
  r.archiveCodePage = archiveCodePage;
  r.nUseUnicode = s.UseUnicode;
  r.bKeepQuestionMark = s.bSystemDefaultChar;
  r.time.bNewPlatform = s.bNewPlatform;
  r.time.bUse2106 = s.Use2106 == 1;
  return r;
}

namespace {

uint32_t read_one(ByteSource& src, uint64_t pos, const HeaderReadOptions& opt, HeaderReadState& state, LzhHeader& h,
                  HeaderReadResult& res) {
  h = LzhHeader{};
  res = HeaderReadResult{};
  res.qwNextPos = pos;
  // Room for the longest level-0/1 base header (255 + 2 bytes).
  uint8_t hdr[260];
  const size_t got = read_full(src, hdr, kCommonSize);
  if (got == 0) return ERR_NO_END_MARK;
  if (hdr[0] == 0) {
    h.dwFlags = kHdrEndMark;
    res.qwNextPos = pos + 1;
    return 0;
  }
  if (got == 1) return ERR_BAD_END_MARK;
  if (got < kCommonSize) return ERR_UNEXPECTED_EOF;

  h.dwHeaderSize = hdr[0];
  std::memcpy(h.szMethod, hdr + 2, 5);
  h.qwPackedSizeWork = h.qwPackedSize = get32(hdr + 7);
  h.qwOriginalSize = get32(hdr + 11);
  h.dwAttribute = hdr[19];
  h.sLevel = hdr[20];
  h.dwCodePage = opt.archiveCodePage;

  Ctx c{src, opt, state, h, res, opt.tz ? *opt.tz : time_zone_hooks()};
  switch (hdr[20]) {
    case 0: return read_level0(c, hdr, pos);
    case 1: return read_level1(c, hdr, pos);
    case 2: return read_level2(c, hdr, pos);
    case 3: return read_level3(c, hdr, pos);
    default: return ERR_HEADER_LEVEL;
  }
}

}  // namespace

uint32_t gethdr(ByteSource& src, uint64_t pos, const HeaderReadOptions& opt, HeaderReadState& state, LzhHeader& h,
                HeaderReadResult& res) {
  // Nameless level-0 directory entries are read over; the header that follows
  // counts them in its size, so that a member still spans from pos. A run of
  // them is bounded like a header, so that a search that tries every one of
  // them as a start stays in proportion to the file.
  uint32_t skipped = 0;
  for (;;) {
    const uint32_t code = read_one(src, pos + skipped, opt, state, h, res);
    if (code != kSkipEntry) {
      if (code == 0 && !h.is_end_mark()) {
        if (skipped > UINT32_MAX - h.dwHeaderSize) return ERR_HEADER_SIZE;
        h.dwHeaderSize += skipped;
      }
      return code;
    }
    skipped += h.dwHeaderSize;
    if (skipped > kStrictLimit) return ERR_EXPLOIT_HEADER;
  }
}

uint32_t gethdr(std::span<const uint8_t> bytes, uint64_t pos, const HeaderReadOptions& opt, HeaderReadState& state,
                LzhHeader& h, HeaderReadResult& res) {
  MemorySource src(bytes);
  return gethdr(src, pos, opt, state, h, res);
}

}  // namespace ov
