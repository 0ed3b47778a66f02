// CRC-16 of member data and of headers with extended headers: reflected
// polynomial 0xA001, initial value 0, no final XOR.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ov {

// Continues a running CRC over n bytes (start a new one with crc = 0).
uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t n);

// The 256-entry byte table: crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8).
const uint16_t* crc16_table();

}  // namespace ov
