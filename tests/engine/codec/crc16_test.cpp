#include "engine/codec/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace ov {
namespace {

uint16_t bitwise_crc(uint16_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // The byte enters at the low end and bits leave to the right. For 0x01 from 0 the steps run
    // 0xA001, 0xF001, 0xD801 and so on to 0xC0C1.
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

TEST(Crc16, CheckValues) {
  const char* check = "123456789";
  EXPECT_EQ(crc16_update(0, reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);
  EXPECT_EQ(crc16_update(0, nullptr, 0), 0);
  EXPECT_EQ(crc16_update(0x1234, nullptr, 0), 0x1234);
  const uint8_t one = 0x01;
  EXPECT_EQ(crc16_update(0, &one, 1), 0xC0C1);
  // Starting from 0, a single byte is its own table index, hence the same value as above.
  EXPECT_EQ(crc16_table()[1], 0xC0C1);
  EXPECT_EQ(crc16_table()[255], 0x4040);
}

// Every length and alignment around the 16-byte fold, and chained updates,
// agree with the bit-at-a-time definition.
TEST(Crc16, MatchesBitwiseDefinitionAcrossSplits) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(300);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (size_t off = 0; off < 17; ++off)
    for (size_t len = 0; len + off <= 120; ++len)
      ASSERT_EQ(crc16_update(0x5A5A, data.data() + off, len), bitwise_crc(0x5A5A, data.data() + off, len))
          << off << " " << len;
  uint16_t whole = crc16_update(0, data.data(), data.size());
  for (size_t cut = 0; cut <= data.size(); cut += 13) {
    uint16_t c = crc16_update(0, data.data(), cut);
    EXPECT_EQ(crc16_update(c, data.data() + cut, data.size() - cut), whole);
  }
}

// The byte-at-a-time table form, the one every LZH tool uses.
uint16_t bytewise_crc(uint16_t crc, const uint8_t* p, size_t n) {
  uint16_t table[256];
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t b = static_cast<uint8_t>(i);
    table[i] = bitwise_crc(0, &b, 1);
  }
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>(table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

// Long runs take the 64-byte folding (where the processor has it) and then
// the 16-byte steps: lengths around every step and block size, at every
// alignment, with a start value, agree with the byte-at-a-time form.
TEST(Crc16, LongRunsMatchBytewiseForm) {
  std::mt19937 rng(11);
  std::vector<uint8_t> data(70000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  std::vector<size_t> lengths;
  for (size_t len = 120; len <= 400; ++len) lengths.push_back(len);
  for (size_t len : {1000u, 4095u, 4096u, 4097u, 65536u, 65536u + 63u}) lengths.push_back(len);
  for (size_t off = 0; off < 17; ++off)
    for (size_t len : lengths)
      ASSERT_EQ(crc16_update(0xBEEF, data.data() + off, len), bytewise_crc(0xBEEF, data.data() + off, len))
          << off << " " << len;
  // Runs of one byte value (the folding's zero and all-ones blocks).
  for (uint8_t v : {0x00, 0xFF, 0x20}) {
    std::vector<uint8_t> run(5000, v);
    EXPECT_EQ(crc16_update(0, run.data(), run.size()), bytewise_crc(0, run.data(), run.size())) << int(v);
  }
}

}  // namespace
}  // namespace ov
