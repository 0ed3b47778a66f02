// Table-driven CRC-16 (reflected 0xA001). Sixteen bytes are folded per step
// with sixteen derived tables; the byte table alone handles the rest.
#include "engine/codec/crc16.h"

#include <array>

namespace ov {
namespace {

constexpr unsigned kSlices = 16;
using Tables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr Tables make_tables() {
  Tables t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    t[0][i] = c;
  }
  // t[k][i]: the CRC of byte i followed by k zero bytes.
  for (unsigned k = 1; k < kSlices; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>(t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8));
  return t;
}

constexpr Tables kTables = make_tables();

}  // namespace

const uint16_t* crc16_table() { return kTables[0].data(); }

uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t n) {
  const auto& t = kTables;
  // Only the first two bytes of a step meet the running value.
  while (n >= kSlices) {
    unsigned lo = (crc ^ p[0]) & 0xFF;
    unsigned hi = ((crc >> 8) ^ p[1]) & 0xFF;
    crc = static_cast<uint16_t>(t[15][lo] ^ t[14][hi] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]] ^
                                t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
                                t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
    p += kSlices;
    n -= kSlices;
  }
  while (n--) crc = static_cast<uint16_t>(t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8));
  return crc;
}

}  // namespace ov
