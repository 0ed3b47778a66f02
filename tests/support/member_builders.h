// Hand-made LZH members and archives for the scanner and walk tests: each
// field written by hand, so that a test can spoil exactly one of them.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/codec/crc16.h"

namespace ovtest::members {

using Bytes = std::vector<uint8_t>;
using ov::crc16_update;

inline void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}
inline void add16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void add32(Bytes& b, uint32_t v) {
  add16(b, v);
  add16(b, v >> 16);
}
inline void add(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline void add(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void put_text(Bytes& b, size_t at, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<uint8_t>(s[i]);
}

inline uint32_t crc32(const Bytes& b, size_t from, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < from + n; ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// A stored level-0 member. `badSum` spoils the checksum (0x8016 on reading);
// `nameLen0` writes a name length of 0 (0x804D).
inline Bytes level0(std::string_view name, std::string_view data, bool badSum = false, bool nameLen0 = false) {
  Bytes b(2, 0);
  add(b, "-lh0-");
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, (20u << 25) | (1u << 21) | (1u << 16));  // 2000-01-01 00:00
  b.push_back(0x20);
  b.push_back(0);
  b.push_back(nameLen0 ? 0 : static_cast<uint8_t>(name.size()));
  add(b, name);
  add16(b, crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  b[0] = static_cast<uint8_t>(b.size() - 2);
  unsigned sum = 0;
  for (size_t i = 2; i < b.size(); ++i) sum += b[i];
  b[1] = static_cast<uint8_t>(sum + (badSum ? 1 : 0));
  add(b, data);
  return b;
}

// A stored member of level 2 (or 3: 4-byte size fields, the total at 24)
// with a file-name extended header and a header CRC.
inline Bytes level23(int level, std::string_view name, std::string_view data) {
  const unsigned width = level == 3 ? 4 : 2;
  auto size_field = [&](Bytes& b, uint32_t v) { width == 4 ? add32(b, v) : add16(b, v); };
  Bytes b(2, 0);
  if (level == 3) b[0] = 4;
  add(b, "-lh0-");
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, 946684800);  // 2000-01-01 UTC
  b.push_back(0x20);
  b.push_back(static_cast<uint8_t>(level));
  add16(b, crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  b.push_back('M');
  if (level == 3) add32(b, 0);
  size_field(b, static_cast<uint32_t>(1 + width + name.size()));
  b.push_back(0x01);
  add(b, name);
  size_field(b, 3 + width);
  b.push_back(0x00);
  const size_t crcAt = b.size();
  add16(b, 0);
  size_field(b, 0);
  put16(b, level == 3 ? 24 : 0, static_cast<uint32_t>(b.size()));
  put16(b, crcAt, crc16_update(0, b.data(), b.size()));
  add(b, data);
  return b;
}
// A stored level-1 member: the level-0 fields, then the OS id and an empty
// extended-header chain.
inline Bytes level1(std::string_view name, std::string_view data) {
  Bytes b(2, 0);
  add(b, "-lh0-");
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, static_cast<uint32_t>(data.size()));
  add32(b, (20u << 25) | (1u << 21) | (1u << 16));
  b.push_back(0x20);
  b.push_back(1);
  b.push_back(static_cast<uint8_t>(name.size()));
  add(b, name);
  add16(b, crc16_update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  b.push_back('M');
  add16(b, 0);
  b[0] = static_cast<uint8_t>(b.size() - 2);
  unsigned sum = 0;
  for (size_t i = 2; i < b.size(); ++i) sum += b[i];
  b[1] = static_cast<uint8_t>(sum);
  add(b, data);
  return b;
}

inline Bytes level2(std::string_view name, std::string_view data) { return level23(2, name, data); }
inline Bytes level3(std::string_view name, std::string_view data) { return level23(3, name, data); }

inline Bytes archive(const std::vector<Bytes>& members, bool endMark = true) {
  Bytes b;
  for (const Bytes& m : members) add(b, m);
  if (endMark) b.push_back(0);
  return b;
}

inline Bytes filler(size_t n, uint8_t c = 'x') { return Bytes(n, c); }

}  // namespace ovtest::members
