// Table-driven CRC-16 (reflected 0xA001). Eight bytes are folded per step with
// eight derived tables; the byte table alone handles the rest.
#include "engine/codec/crc16.h"

#include <array>

namespace ov {
namespace {

using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    t[0][i] = c;
  }
  // t[k][i]: the CRC of byte i followed by k zero bytes.
  for (unsigned k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>(t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8));
  return t;
}

constexpr Tables kTables = make_tables();

}  // namespace

const uint16_t* crc16_table() { return kTables[0].data(); }

uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t n) {
  const auto& t = kTables;
  while (n >= 8) {
    unsigned lo = (crc ^ p[0]) & 0xFF;
    unsigned hi = ((crc >> 8) ^ p[1]) & 0xFF;
    crc = static_cast<uint16_t>(t[7][lo] ^ t[6][hi] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                                t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n--) crc = static_cast<uint16_t>(t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8));
  return crc;
}

}  // namespace ov
