// Test archives for the query interface, made with the engine's own header
// writer. Member data are stored (-lh0-) unless a member says otherwise, so
// that the bytes are known without an encoder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/format/header_write.h"
#include "engine/format/lzh_header.h"

namespace ovtest {

struct TestMember {
  std::u16string path;           // engine separators
  std::string data;
  uint32_t attributes = 0x20;
  int level = 2;
  uint64_t ftWrite = 0;          // 0: 2021-03-04 05:06:08 UTC
  char osId = 0;                 // 0: as the writer writes it ('M')
  bool fixedCrc = false;         // use `crc` instead of the data's CRC
  uint16_t crc = 0;
  uint64_t originalSize = 0;     // with `method`: a member whose data are not all stored
  const char* method = nullptr;  // e.g. "-lh5-": the data are taken as packed bytes
};

inline constexpr uint64_t kTestFileTime = (1614834368ull + 11644473600ull) * 10000000ull;

inline std::string MemberBytes(const TestMember& m) {
  ov::LzhHeader h;
  h.sLevel = static_cast<int16_t>(m.level);
  const size_t slash = m.path.rfind(u'/');
  h.wDirLen = static_cast<uint16_t>(slash == std::u16string::npos ? 0 : slash + 1);
  h.wszPath = m.path;
  ov::set_method(h, m.method ? m.method : "-lh0-");
  h.qwPackedSize = m.data.size();
  h.qwOriginalSize = m.method ? m.originalSize : m.data.size();
  h.ftCreate = h.ftAccess = h.ftWrite = m.ftWrite ? m.ftWrite : kTestFileTime;
  h.dwAttribute = m.attributes;
  h.wCrc = m.fixedCrc ? m.crc
                      : ov::crc16_update(0, reinterpret_cast<const uint8_t*>(m.data.data()), m.data.size());
  std::vector<uint8_t> image(ov::kHeaderImageCapacity);
  ov::HeaderWriteOptions opt = ov::header_write_options(GetACP());
  if (ov::MakeHeaderImage(h, opt, image) != 0) return {};
  image.resize(h.dwHeaderSize);
  if (m.osId && m.level == 2) {
    image[23] = static_cast<uint8_t>(m.osId);
    ov::FixHeaderImage(h, image);
  }
  return std::string(image.begin(), image.end()) + m.data;
}

// The members one after another, then the end mark when asked.
inline std::string ArchiveBytes(const std::vector<TestMember>& members, bool endMark = true) {
  std::string out;
  for (const TestMember& m : members) out += MemberBytes(m);
  if (endMark) out += '\0';
  return out;
}

// A front part that the style check knows: a program that is no MS-DOS
// executable and carries "LHarc's SFX" at offset 6 (style 301).
inline std::string SfxFront(size_t size) {
  std::string front(size, '\x90');
  front.replace(0, 6, "\xEB\x0E\x00\x00\x00\x00", 6);
  front.replace(6, 11, "LHarc's SFX");
  return front;
}

}  // namespace ovtest
