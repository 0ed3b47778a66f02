// The LZSS methods -lzs- and -lz5- (and the stored -lz4-): exact streams,
// round trips through a small test encoder that matches into the ring's
// starting contents, and lhasa as an independent reader of the same streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_test_util.h"
#include "engine/codec/decoder.h"

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;
namespace ct = codec_test;

struct Ring {
  uint32_t size, pos;
  Bytes bytes;
};

// The ring as each method starts it.
Ring start_ring(bool lz5) {
  if (!lz5) return {2048, 2048 - 17, Bytes(2048, ' ')};
  Ring r{4096, 4096 - 18, Bytes(4096, 0)};
  size_t p = 0;
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 13; ++k) r.bytes[p++] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) r.bytes[p++] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) r.bytes[p++] = static_cast<uint8_t>(255 - i);
  p += 128;
  while (p < 4096 - 18) r.bytes[p++] = ' ';
  return r;
}

// A greedy encoder over absolute ring positions (the longest match found,
// searching back from the newest byte), so that matches reach into the
// starting contents and overlap the bytes they write.
Bytes larc_encode(bool lz5, const Bytes& d) {
  Ring ring = start_ring(lz5);
  const uint32_t mask = ring.size - 1;
  const unsigned min_len = lz5 ? 3 : 2, max_len = lz5 ? 18 : 17;
  ct::BitWriter bits;  // -lzs-
  Bytes out;           // -lz5-
  size_t flag_at = 0;
  unsigned items = 0;
  auto item = [&](bool literal) {
    if (!lz5) return bits.put_bits(1, literal);
    if (items++ % 8 == 0) {
      flag_at = out.size();
      out.push_back(0);
    }
    if (literal) out[flag_at] |= static_cast<uint8_t>(1 << ((items - 1) % 8));
  };
  for (size_t i = 0; i < d.size();) {
    unsigned best = 0;
    uint32_t best_pos = 0;
    for (uint32_t back = 1; back <= ring.size && best < max_len; ++back) {
      const uint32_t q = (ring.pos - back) & mask;
      unsigned n = 0;
      while (n < max_len && i + n < d.size()) {
        const uint32_t src = (q + n) & mask;
        const uint32_t written = (src - ring.pos) & mask;  // bytes of this match already in the ring
        const uint8_t v = written < n ? d[i + written] : ring.bytes[src];
        if (v != d[i + n]) break;
        ++n;
      }
      if (n > best) best = n, best_pos = q;
    }
    const unsigned len = best >= min_len ? best : 1;
    if (len == 1) {
      item(true);
      if (lz5) out.push_back(d[i]);
      else bits.put_bits(8, d[i]);
    } else if (lz5) {
      item(false);
      out.push_back(static_cast<uint8_t>(best_pos));
      out.push_back(static_cast<uint8_t>(((best_pos >> 4) & 0xF0) | (len - 3)));
    } else {
      item(false);
      bits.put_bits(11, best_pos);
      bits.put_bits(4, len - 2);
    }
    for (unsigned k = 0; k < len; ++k) ring.bytes[(ring.pos + k) & mask] = d[i + k];
    ring.pos += len;
    i += len;
  }
  return lz5 ? out : bits.bytes();
}

struct Input {
  const char* what;
  Bytes data;
};

std::vector<Input> inputs() {
  static const char* const kWords[] = {"the ", "ring ", "holds ", "spaces ", "and ", "counts ", "\r\n"};
  Bytes prefill_friendly;
  for (int i = 0; i < 40; ++i) prefill_friendly.push_back(static_cast<uint8_t>(i * 7));
  for (int i = 0; i < 30; ++i) prefill_friendly.push_back(static_cast<uint8_t>(250 - i));
  prefill_friendly.insert(prefill_friendly.end(), 20, 0);
  prefill_friendly.insert(prefill_friendly.end(), 20, ' ');
  prefill_friendly.insert(prefill_friendly.end(), 15, 0x41);
  Bytes run(70000, 'x');  // past the first chunk
  run[35000] = 'y';
  return {{"empty", {}},
          {"one byte", {0x5A}},
          {"text", ct::word_text(kWords, 9000, 1)},
          {"noise", ct::random_bytes(5000, 2)},
          {"pre-filled contents", prefill_friendly},
          {"long run", run}};
}

TEST(LarcDecoder, MethodIdsDecode) {
  EXPECT_EQ(method_code("-lz4-"), kMethodStored);
  EXPECT_EQ(method_code("-lzs-"), kMethodLzs);
  EXPECT_EQ(method_code("-lz5-"), kMethodLz5);
  EXPECT_TRUE(method_decodable(kMethodLzs));
  EXPECT_TRUE(method_decodable(kMethodLz5));
  EXPECT_EQ(method_dictionary_bits(kMethodLzs), 11);
  EXPECT_EQ(method_dictionary_bits(kMethodLz5), 12);
}

TEST(LarcDecoder, ExactStreams) {
  struct Case {
    const char* what;
    int method;
    Bytes packed;
    Bytes expect;
  };
  const Bytes zeros(18, 0);
  const Case cases[] = {
      {"lz5 literals behind one flag byte", kMethodLz5, {0x03, 'A', 'B'}, {'A', 'B'}},
      {"lz5 match into the 13-copy run", kMethodLz5, {0x00, 0x0C, 0x02}, {0, 1, 1, 1, 1}},
      {"lz5 match into the rising run", kMethodLz5, {0x00, 0xFF, 0xC1}, {0xFF, 0, 1, 2}},
      {"lz5 match into the falling run", kMethodLz5, {0x00, 0x00, 0xE0}, {0xFF, 0xFE, 0xFD}},
      {"lz5 zeros then spaces", kMethodLz5, {0x00, 0x7F, 0xF0}, {0, ' ', ' '}},
      {"lz5 match at the start position reads zeros", kMethodLz5, {0x00, 0xEE, 0xFF}, zeros},
      // Literals 'a' 'b' at 4078, 4079, then a match from 4078 of 6: overlapping.
      {"lz5 overlapping match", kMethodLz5, {0x03, 'a', 'b', 0xEE, 0xF3}, {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}},
      // 1 'Q', 0 position 2031 length 3 (the 'Q' and the two bytes it writes).
      {"lzs overlapping match", kMethodLzs, {0xA8, 0xBF, 0x78, 0x80}, {'Q', 'Q', 'Q', 'Q'}},
      // 0 position 0 length 2: spaces.
      {"lzs match into the spaces", kMethodLzs, {0x00, 0x00}, {' ', ' '}},
      {"lz4 is stored", kMethodStored, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ct::Decoded d = ct::decode(c.method, c.packed, c.expect.size());
    EXPECT_EQ(d.result.error, 0u);
    EXPECT_EQ(d.bytes, c.expect);
  }
}

TEST(LarcDecoder, RoundTripsThroughTheTestEncoder) {
  for (const bool lz5 : {false, true}) {
    for (const Input& in : inputs()) {
      SCOPED_TRACE(std::string(lz5 ? "lz5 " : "lzs ") + in.what);
      const Bytes packed = larc_encode(lz5, in.data);
      const ct::Decoded d = ct::decode(lz5 ? kMethodLz5 : kMethodLzs, packed, in.data.size());
      EXPECT_EQ(d.result.error, 0u);
      EXPECT_EQ(d.bytes, in.data);
      EXPECT_EQ(d.result.crc, crc16_update(0, in.data.data(), in.data.size()));
    }
  }
}

TEST(LarcDecoder, ShortStreamRunsOnZeroBitsWithoutReadingFurther) {
  // Packed size 1 of a member claiming 100 bytes: the rest decodes from 0
  // bits (matches), nothing beyond the byte is read, the CRC tells.
  const ct::Decoded d = ct::decode(kMethodLz5, {0x00}, 100);
  EXPECT_EQ(d.result.error, 0u);
  EXPECT_EQ(d.bytes.size(), 100u);
}

// lhasa reads the same streams to the same bytes: the encoder's archives,
// and streams of random bytes (every byte string is a valid stream).
TEST(LarcDecoder, LhasaAgrees) {
  if (!ct::have_tool("lhasa")) GTEST_SKIP() << "lhasa is not installed";
  ct::ScratchDir dir;
  int n = 0;
  auto check = [&](const char* method, const Bytes& packed, const Bytes& expect) {
    const std::string name = "m" + std::to_string(n++);
    const auto arc = dir.path / (name + ".lzh");
    ct::write_file(arc, ct::level0_archive(method, name, packed, expect));
    const std::string cmd = "cd " + dir.path.string() + " && lhasa xq " + arc.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ct::read_file(dir.path / name), expect);
  };
  for (const bool lz5 : {false, true}) {
    const char* method = lz5 ? "-lz5-" : "-lzs-";
    for (const Input& in : inputs()) {
      SCOPED_TRACE(std::string(method) + in.what);
      check(method, larc_encode(lz5, in.data), in.data);
    }
    for (uint32_t seed = 0; seed < 8; ++seed) {
      SCOPED_TRACE(std::string(method) + " random stream " + std::to_string(seed));
      const size_t size = 3000 + seed * 1500;  // past a turn of either ring
      const Bytes packed = ct::random_bytes(3 * size, 100 + seed);
      const ct::Decoded d = ct::decode(lz5 ? kMethodLz5 : kMethodLzs, packed, size);
      ASSERT_EQ(d.result.error, 0u);
      check(method, packed, d.bytes);
    }
  }
  check("-lz4-", {9, 8, 7}, {9, 8, 7});
}

}  // namespace
}  // namespace ov
