// Hand-made LZH archives for listing tests: stored members with level-0
// headers, so a test can make thousands of members or claim any size.
#pragma once
#include <cstdint>
#include <string>

namespace ovtest {

inline uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// One -lh0- member: level-0 header (2024/01/02 03:04:06), then its data.
inline std::string StoredLevel0Member(const std::string& name, uint32_t originalSize, const std::string& data) {
  std::string h;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i));
  };
  auto put16 = [&](uint16_t v) {
    h += static_cast<char>(v);
    h += static_cast<char>(v >> 8);
  };
  h += "-lh0-";
  put32(static_cast<uint32_t>(data.size()));
  put32(originalSize);
  put16(static_cast<uint16_t>((3 << 11) | (4 << 5) | 3));
  put16(static_cast<uint16_t>((44 << 9) | (1 << 5) | 2));
  h += '\x20';
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  put16(Crc16(data));
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::string out;
  out += static_cast<char>(h.size());
  out += static_cast<char>(sum & 0xFF);
  return out + h + data;
}

}  // namespace ovtest
