#include "engine/codec/huffman_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

using codec_test::BitWriter;
using codec_test::canonical_codes;

struct Table {
  explicit Table(unsigned symbols, unsigned primary)
      : storage(HuffmanTable::capacity_for(symbols, primary)), t{storage.data(), storage.size(), primary} {}
  std::vector<uint32_t> storage;
  HuffmanTable t;
};

// Decodes every symbol of `bits` (a whole number of codes) with the table.
std::vector<int> decode_all(const HuffmanTable& t, const std::vector<uint8_t>& bytes, size_t count) {
  MemorySource src(bytes);
  std::vector<uint8_t> buf(BitReader::kBufferBytes);
  BitReader br;
  br.start(&src, bytes.size(), buf.data());
  std::vector<int> out;
  for (size_t i = 0; i < count; ++i) {
    br.refill();
    out.push_back(t.decode(br));
  }
  return out;
}

TEST(MakeTable, RefusesBadLengthSets) {
  struct Case {
    std::vector<uint8_t> lengths;
    unsigned table_bits;
    const char* routine;
  };
  const Case cases[] = {
      {{1, 17}, 8, "make_table (bitlen[i])"},
      {{1, 2, 0, 0}, 8, "make_table"},          // incomplete
      {{1, 1, 1}, 8, "make_table"},             // sum 3/2
      {{1, 1, 1, 1}, 8, "make_table (nextcode)"},  // sum 2: the third length-1 code runs off the table
      {{1, 1, 2, 2, 2, 2}, 8, "make_table"},    // sum 2, but the second length's codes wrap and fit
      {{1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 8, "make_table"},  // 1 + 16/512: not whole
  };
  for (const Case& c : cases) {
    Table t(static_cast<unsigned>(c.lengths.size()), 8);
    TableError e = make_table(static_cast<unsigned>(c.lengths.size()), c.lengths.data(), c.table_bits, t.t);
    EXPECT_EQ(e.error, ERR_HUFFMAN_CODE);
    EXPECT_STREQ(e.routine, c.routine);
  }
}

// Lengths beyond the symbol count are not looked at, however large.
TEST(MakeTable, LooksOnlyAtItsSymbols) {
  std::vector<uint8_t> len = {1, 1, 30};
  Table t(2, 8);
  EXPECT_EQ(make_table(2, len.data(), 8, t.t).error, 0u);
}

TEST(MakeTable, EmptyCodeBuildsAndRefusesLookups) {
  std::vector<uint8_t> len(20, 0);
  Table t(20, 8);
  ASSERT_EQ(make_table(20, len.data(), 8, t.t).error, 0u);
  EXPECT_EQ(decode_all(t.t, {0xFF, 0xFF, 0xFF}, 1), std::vector<int>{-1});
}

TEST(MakeTable, SingleSymbolTakesNoBits) {
  Table t(19, 8);
  t.t.set_single(7);
  BitWriter w;
  w.put("1010 1010 1010 1010");
  MemorySource src(w.bytes());
  std::vector<uint8_t> buf(BitReader::kBufferBytes);
  BitReader br;
  br.start(&src, w.bytes().size(), buf.data());
  br.refill();
  uint64_t before = br.bits_used();
  EXPECT_EQ(t.t.decode(br), 7);
  EXPECT_EQ(br.bits_used(), before);
}

// Random complete codes up to 16 bits decode every symbol to itself, through
// both the primary table and the subtables.
TEST(MakeTable, CompleteCodesDecodeCanonically) {
  std::mt19937 rng(11);
  for (unsigned symbols : {19u, 20u, 64u, 510u}) {
    for (unsigned primary : {8u, 12u}) {
      for (int round = 0; round < 30; ++round) {
        // Split leaves of a growing code until it has `used` leaves, keeping
        // depths at most 16: always a complete code. Splitting the newest
        // leaf half of the time makes long chains into the subtables.
        unsigned used = 2 + rng() % (symbols - 1);
        std::vector<uint8_t> depth = {1, 1};
        while (depth.size() < used) {
          size_t k = (rng() & 1) ? depth.size() - 1 : rng() % depth.size();
          if (depth[k] == 16) continue;
          ++depth[k];
          depth.push_back(depth[k]);
        }
        std::vector<uint8_t> len(symbols, 0);
        std::vector<unsigned> order(symbols);
        for (unsigned s = 0; s < symbols; ++s) order[s] = s;
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t k = 0; k < depth.size(); ++k) len[order[k]] = depth[k];

        Table t(symbols, primary);
        ASSERT_EQ(make_table(symbols, len.data(), primary, t.t).error, 0u);
        std::vector<uint32_t> code = canonical_codes(len);
        BitWriter w;
        std::vector<int> want;
        for (unsigned s = 0; s < symbols; ++s)
          if (len[s]) {
            w.put_bits(len[s], code[s]);
            want.push_back(static_cast<int>(s));
          }
        ASSERT_EQ(decode_all(t.t, w.bytes(), want.size()), want) << symbols << " " << primary << " " << round;
      }
    }
  }
}

}  // namespace
}  // namespace ov
