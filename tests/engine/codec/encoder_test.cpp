#include "engine/codec/encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "encoder_reference.h"
#include "engine/codec/bit_writer.h"
#include "engine/codec/crc16.h"
#include "engine/codec/decoder.h"
#include "engine/codec/huffman_build.h"
#include "engine/codec/lh1_encoder.h"
#include "engine/codec/lh1_tree.h"
#include "engine/codec/match_finder.h"
#include "engine/codec/static_huffman_encoder.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Inputs

constexpr const char* kWords[] = {"the ",   "archive ", "member ",  "header ", "of ",     "and ",    "to ",
                                "packed ", "data ",   "window ", "\n",      "size ",   "bytes, ", "CRC ",
                                "method ", "-lh5- ", "table ",  "code ",   "length ", "match ",  "struct "};

Bytes text_like(size_t n, uint32_t seed) { return codec_test::word_text(kWords, n, seed); }

Bytes random_bytes(size_t n, uint32_t seed) { return codec_test::random_bytes(n, seed); }

// Records with counters and small noise: mid-range distances, many equal
// hash keys (the chains overflow), long runs.
Bytes structured(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  uint32_t k = 0;
  while (b.size() < n) {
    switch (rng() % 4) {
      case 0:
        b.insert(b.end(), 300 + rng() % 700, static_cast<uint8_t>(rng() % 3));
        break;
      case 1:
        for (int i = 0; i < 64; ++i) {
          b.push_back(static_cast<uint8_t>(k >> (8 * (i % 4))));
          if (i % 4 == 3) ++k;
        }
        break;
      case 2:
        if (b.size() > 5000) {
          const size_t from = b.size() - 1 - rng() % (b.size() - 1);
          const size_t len = 3 + rng() % 400;
          for (size_t i = 0; i < len; ++i) b.push_back(b[from + i]);
        }
        break;
      default:
        for (int i = 0; i < 20; ++i) b.push_back(static_cast<uint8_t>(rng()));
    }
  }
  b.resize(n);
  return b;
}

// Literals whose counts follow the Fibonacci series, shuffled: a steep
// frequency spread, which the parse partly turns into short matches.
Bytes fibonacci_literals(uint32_t seed, int symbols = 22) {
  Bytes b;
  uint32_t f0 = 1, f1 = 1;
  for (int s = 0; s < symbols; ++s) {
    b.insert(b.end(), f0, static_cast<uint8_t>(s * 11 + 1));
    const uint32_t f2 = f0 + f1;
    f0 = f1;
    f1 = f2;
  }
  std::mt19937 rng(seed);
  std::shuffle(b.begin(), b.end(), rng);
  return b;
}

// ---------------------------------------------------------------------------
// Hosts

// A source that can go back to its start, and can be told to end early or fail.
class RewindSource final : public ByteSource {
 public:
  explicit RewindSource(const Bytes& d) : d_(d) {}
  size_t read(uint8_t* dst, size_t n) override {
    const size_t end = d_.size() < stop_at ? d_.size() : stop_at;
    const size_t k = pos_ < end ? (n < end - pos_ ? n : end - pos_) : 0;
    if (k) std::memcpy(dst, d_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  void rewind() { pos_ = 0; }
  size_t stop_at = SIZE_MAX;

 private:
  const Bytes& d_;
  size_t pos_ = 0;
};

class FailingSink final : public ByteSink {
 public:
  bool write(const uint8_t*, size_t) override { return false; }
};

// The member's data only: each attempt starts over.
struct MemoryHost : EncodeHost {
  RewindSource* src = nullptr;
  VectorSink* out = nullptr;
  std::vector<int> attempts;  // method of each begin_data
  int rewinds = 0;
  bool can_rewind = true;
  size_t refuse_above = SIZE_MAX;  // allocations larger than this (with refuse_tag in their tag) fail
  const char* refuse_tag = "";
  size_t refuse_exactly = 0;
  std::vector<unsigned> reduced;
  uint64_t cancel_after = UINT64_MAX;
  uint64_t last_done = 0;

  uint32_t begin_data(int method) override {
    attempts.push_back(method);
    return 0;
  }
  bool rewind() override {
    ++rewinds;
    if (!can_rewind) return false;
    src->rewind();
    out->bytes.clear();
    return true;
  }
  void* allocate(size_t size, const char* tag) override {
    if ((size > refuse_above && std::strstr(tag, refuse_tag)) || size == refuse_exactly) return nullptr;
    return EncodeHost::allocate(size, tag);
  }
  void dictionary_reduced(unsigned kib) override { reduced.push_back(kib); }
  bool progress(uint64_t done, uint64_t) override {
    last_done = done;
    return done < cancel_after;
  }
};

struct Packed {
  EncodeResult r;
  Bytes data;
  MemoryHost host;
};

EncodeJob make_job(PackMethod m, const std::u16string& name) {
  EncodeJob job;
  job.method = m;
  job.source_name = name;
  return job;
}

// Packs `in` through encode_member; `tweak` adjusts job and host first.
template <class Tweak>
Packed pack(const Bytes& in, PackMethod m, const std::u16string& name, Tweak tweak) {
  RewindSource src(in);
  VectorSink out;
  Packed p;
  p.host.src = &src;
  p.host.out = &out;
  EncodeJob job = make_job(m, name);
  job.input = &src;
  job.size = in.size();
  job.output = &out;
  tweak(job, p.host, src);
  p.r = encode_member(job, p.host);
  p.data = out.bytes;
  return p;
}
Packed pack(const Bytes& in, PackMethod m, const std::u16string& name = u"file.bin") {
  return pack(in, m, name, [](EncodeJob&, MemoryHost&, RewindSource&) {});
}

// The stream-level encoder with any dictionary and block size.
LzResult encode_raw(const Bytes& in, int method, int dict_bits, uint32_t block, Bytes& packed, EncodeHost* h = nullptr) {
  EncodeHost plain;
  EncodeHost& host = h ? *h : plain;
  MatchStorage st;
  EXPECT_TRUE(st.allocate(host, dict_bits));
  MemorySource src(in);
  VectorSink out;
  LzJob job;
  job.method = method;
  job.input = &src;
  job.original_size = in.size();
  job.output = &out;
  job.block_size = block;
  const LzResult r = encode(job, st, host);
  packed = out.bytes;
  return r;
}

Bytes decode_all(int method, const Bytes& packed, size_t size, uint16_t* crc = nullptr) {
  const codec_test::Decoded d = codec_test::decode(method, packed, size);
  EXPECT_EQ(d.result.error, 0u);
  if (crc) *crc = d.result.crc;
  return d.bytes;
}

Bytes from_bits(std::string bits) {
  bits += "0000000";  // the end's padding
  Bytes b;
  for (size_t i = 0; i + 8 <= bits.size(); i += 8) b.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  return b;
}

// ---------------------------------------------------------------------------
// build_huffman

struct BuiltCode {
  int root;
  std::vector<uint8_t> len;
  std::vector<uint16_t> code;
};

BuiltCode build(std::vector<uint16_t> f) {
  const int n = static_cast<int>(f.size());
  f.resize(2 * n);
  BuiltCode c;
  c.len.assign(n, 0xEE);
  c.code.assign(n, 0xEEEE);
  c.root = build_huffman(n, f.data(), c.len.data(), c.code.data());
  return c;
}

// Ties follow the heap: of three equal counts the middle symbol ends up
// alone at depth 1.
TEST(HuffmanBuild, TiesFollowTheSiftOrder) {
  const BuiltCode c = build({1, 1, 1});
  EXPECT_EQ(c.root, 4);
  EXPECT_EQ(c.len, (std::vector<uint8_t>{2, 1, 2}));
  EXPECT_EQ(c.code, (std::vector<uint16_t>{0x8000, 0x0000, 0xC000}));
}

// Fibonacci counts make a 19-level tree; the code is cut to 16 bits: six
// symbols at 16, one at 15, none at 14, then 13 down to 1.
TEST(HuffmanBuild, FibonacciCountsAreLimitedTo16Bits) {
  std::vector<uint16_t> f;
  for (uint16_t a = 1, b = 1; f.size() < 20;) {
    f.push_back(a);
    const uint16_t c = static_cast<uint16_t>(a + b);
    a = b;
    b = c;
  }
  const BuiltCode c = build(f);
  EXPECT_EQ(c.len, (std::vector<uint8_t>{16, 16, 16, 16, 16, 16, 15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  uint32_t kraft = 0;
  for (uint8_t l : c.len) kraft += 1u << (16 - l);
  EXPECT_EQ(kraft, 65536u);
  EXPECT_EQ(c.code[19], 0x0000);  // the shortest code first
  EXPECT_EQ(c.code[18], 0x8000);
  EXPECT_EQ(c.code[0], 0xFFFA);  // the 16-bit codes last, in symbol order
  EXPECT_EQ(c.code[5], 0xFFFF);
}

TEST(HuffmanBuild, FewerThanTwoSymbols) {
  BuiltCode c = build({0, 0, 7, 0});
  EXPECT_EQ(c.root, 2);
  EXPECT_EQ(c.len, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(c.code[2], 0);
  c = build({0, 0, 0});
  EXPECT_EQ(c.root, 0);
  EXPECT_EQ(c.code[0], 0);
}

// Against the plain restatement, over many random count sets.
TEST(HuffmanBuild, MatchesReferenceOnRandomCounts) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + static_cast<int>(rng() % 509);
    std::vector<uint16_t> f(n);
    std::vector<uint32_t> f32(n);
    const int shape = round % 3;
    for (int i = 0; i < n; ++i) {
      uint32_t v = shape == 0 ? rng() % 4 : shape == 1 ? (rng() % 3 ? 0 : 1 + rng() % 50) : (1u << (rng() % 12)) * (rng() % 2);
      f[i] = static_cast<uint16_t>(v);
      f32[i] = v;
    }
    const BuiltCode c = build(f);
    const ref::Code r = ref::huffman(f32);
    ASSERT_EQ(c.root, r.root) << round;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(c.len[i], r.len[i]) << round << " " << i;
      if (c.len[i]) ASSERT_EQ(c.code[i], r.code[i]) << round << " " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Bit writer

TEST(EncoderBitWriter, PacksMostSignificantFirstAndDropsUnfinishedBits) {
  std::vector<uint8_t> buf(kPackedBufferSize);
  VectorSink out;
  BitWriter w;
  w.start(&out, buf.data(), 100);
  w.put_bits(3, 0b101);
  w.putcode(5, 0xF800);  // 11111
  w.put_bits(16, 0x1234);
  w.put_bits(32, 0xDEADBEEF);
  w.put_bits(4, 0xA);
  w.put_bits(7, 0);
  w.finish();
  EXPECT_EQ(out.bytes, (Bytes{0xBF, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0xA0}));
  EXPECT_EQ(w.packed(), 8u);
  EXPECT_FALSE(w.not_packable());
}

// The packed data may reach the original size but never pass it.
TEST(EncoderBitWriter, StopsAtTheOriginalSize) {
  std::vector<uint8_t> buf(kPackedBufferSize);
  for (int extra : {0, 1}) {
    VectorSink out;
    BitWriter w;
    w.start(&out, buf.data(), 5);
    for (int i = 0; i < 5 + extra; ++i) w.put_bits(8, 0x41 + i);
    w.finish();
    EXPECT_EQ(w.not_packable(), extra == 1);
    EXPECT_EQ(out.bytes, (Bytes{0x41, 0x42, 0x43, 0x44, 0x45}));
  }
}

TEST(EncoderBitWriter, FullBuffersGoOutAndWriteFailuresAreReported) {
  std::vector<uint8_t> buf(kPackedBufferSize);
  struct Chunks : ByteSink {
    std::vector<size_t> sizes;
    bool write(const uint8_t*, size_t n) override {
      sizes.push_back(n);
      return true;
    }
  } out;
  BitWriter w;
  w.start(&out, buf.data(), UINT64_MAX);
  for (size_t i = 0; i < kPackedBufferSize + 3; ++i) w.put_bits(8, 7);
  EXPECT_EQ(out.sizes, (std::vector<size_t>{kPackedBufferSize}));
  w.finish();
  EXPECT_EQ(out.sizes, (std::vector<size_t>{kPackedBufferSize, 3}));

  FailingSink bad;
  w.start(&bad, buf.data(), UINT64_MAX);
  for (size_t i = 0; i < kPackedBufferSize; ++i) w.put_bits(8, 7);
  EXPECT_EQ(w.error(), ERR_WRITE);
  EXPECT_STREQ(w.routine(), "putcode");
  w.start(&bad, buf.data(), UINT64_MAX);
  w.put_bits(8, 7);
  w.finish();
  EXPECT_EQ(w.error(), ERR_WRITE);
  EXPECT_STREQ(w.routine(), "encode");
}

// ---------------------------------------------------------------------------
// Golden streams, derived by hand

// 1,000 bytes 'a': literal, literal, three 256-byte matches and one of 230,
// all at distance 1. Literal/length code: 509 "0", 'a' "10", 483 "11";
// pre-code: 2 "0", 3 "10", 4 "11"; one position symbol (0), so positions
// cost no bits at all.
TEST(EncoderGolden, RunOfOneByteLh5) {
  const std::string bits = std::string("0000000000000110")                                // 6 symbols
                           + "00101" + "000" + "000" + "001" + "00" + "010" + "010"   // pre-code lengths
                           + "111111110"                                               // 510 lengths
                           + "0" + "001001101" + "11"                                  // 97 zeros, 2
                           + "0" + "101101101" + "11"                                  // 385 zeros, 2
                           + "0" + "000000101" + "10"                                  // 25 zeros, 1
                           + "0000" + "0000"                                           // position code: only 0
                           + "10" + "10" + "0" + "0" + "0" + "11";
  const Bytes in(1000, 'a');
  for (PackMethod m : {PackMethod::Lh5, PackMethod::Auto}) {
    const Packed p = pack(in, m);
    ASSERT_EQ(p.r.error, 0u);
    EXPECT_EQ(p.r.method, 5);
    EXPECT_STREQ(p.r.method_id, "-lh5-");
    EXPECT_EQ(p.data, from_bits(bits));
    EXPECT_EQ(p.r.packed_size, p.data.size());
    EXPECT_EQ(p.r.crc, crc16_update(0, in.data(), in.size()));
  }
}

// The same run in -lh1-: a literal, a literal, then matches of at most 60.
// The first code is 'a' in the fresh tree (leaf 529, nine branches).
TEST(EncoderGolden, RunOfOneByteLh1StartsWithTheFreshTreeCode) {
  const Bytes in(1000, 'a');
  const Packed p = pack(in, PackMethod::Lh1);
  ASSERT_EQ(p.r.error, 0u);
  ASSERT_EQ(p.r.method, 1);
  EXPECT_STREQ(p.r.method_id, "-lh1-");
  ASSERT_GE(p.data.size(), 2u);
  EXPECT_EQ(p.data[0], 0b11110110);
  EXPECT_EQ(p.data[1] >> 7, 1);
  EXPECT_EQ(p.data, ref::pack(in, {1, 12, 16384}));
  EXPECT_EQ(decode_all(1, p.data, in.size()), in);
}

// "ab" repeated: distance 2 is position 1, position symbol 1 and no extra bits.
TEST(EncoderGolden, PositionOneHasNoExtraBits) {
  Bytes in;
  for (int i = 0; i < 400; ++i) in.push_back(i % 2 ? 'b' : 'a');
  Bytes packed;
  ASSERT_EQ(encode_raw(in, 5, 13, 16384, packed).error, 0u);
  // 'a', 'b', 'a' (the first position is never a match candidate), then
  // matches at position 1 only: one position symbol (1).
  const std::vector<ref::Token> toks = ref::parse(in, 13, 256);
  ASSERT_GE(toks.size(), 4u);
  EXPECT_EQ(toks[2].c, unsigned{'a'});
  EXPECT_EQ(toks[3].c, 256u + 253u);
  EXPECT_EQ(toks[3].p, 1u);
  EXPECT_EQ(packed, ref::pack(in, {5, 13, 16384}));
  EXPECT_EQ(decode_all(5, packed, in.size()), in);
}

// ---------------------------------------------------------------------------
// The encoder against the reference, byte for byte

struct Case {
  const char* name;
  Bytes data;
};

std::vector<Case> corpus() {
  std::vector<Case> c;
  c.push_back({"text 3k", text_like(3000, 1)});
  c.push_back({"text 70k", text_like(70000, 2)});
  c.push_back({"structured 150k", structured(150000, 3)});
  c.push_back({"structured 4608", structured(4096 + 512, 4)});
  c.push_back({"structured 8705", structured(8192 + 513, 5)});
  c.push_back({"text 8704", text_like(8192 + 512, 6)});
  c.push_back({"run 200k", Bytes(200000, 0)});
  c.push_back({"fibonacci", fibonacci_literals(7)});
  Bytes mixed = text_like(40000, 8);
  const Bytes r = random_bytes(30000, 9);
  mixed.insert(mixed.end(), r.begin(), r.end());
  const Bytes t = text_like(40000, 8);
  mixed.insert(mixed.end(), t.begin(), t.end());
  c.push_back({"text random text", mixed});
  return c;
}

TEST(EncoderReference, StaticHuffmanStreamsMatch) {
  for (const Case& c : corpus()) {
    for (int method : {5, 6, 7}) {
      const int bits = method == 5 ? 13 : method == 6 ? 15 : 16;
      for (int dict : {bits, bits - 1}) {
        for (uint32_t block : {16384u, 32768u}) {
          SCOPED_TRACE(std::string(c.name) + " lh" + std::to_string(method) + " dict " + std::to_string(dict) +
                       " block " + std::to_string(block));
          Bytes packed;
          const LzResult r = encode_raw(c.data, method, dict, block, packed);
          ASSERT_EQ(r.error, 0u);
          const Bytes expect = ref::pack(c.data, {method, dict, block});
          if (expect.size() >= c.data.size()) {
            EXPECT_TRUE(r.not_packable || r.packed_size >= c.data.size());
            continue;
          }
          ASSERT_FALSE(r.not_packable);
          ASSERT_EQ(packed.size(), expect.size());
          ASSERT_EQ(packed, expect);
          EXPECT_EQ(r.crc, crc16_update(0, c.data.data(), c.data.size()));
        }
      }
    }
  }
}

TEST(EncoderReference, Lh1StreamsMatch) {
  for (const Case& c : corpus()) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    const LzResult r = encode_raw(c.data, 1, 12, 16384, packed);
    ASSERT_EQ(r.error, 0u);
    const Bytes expect = ref::pack(c.data, {1, 12, 16384});
    if (expect.size() >= c.data.size()) continue;
    ASSERT_EQ(packed, expect);
  }
}

// ---------------------------------------------------------------------------
// Round trips through the decoder

TEST(EncoderRoundTrip, EveryMethodOverAVariedCorpus) {
  std::vector<Case> cs = corpus();
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 17u, 255u, 256u, 257u, 999u, 1000u}) cs.push_back({"small text", text_like(n, 10 + n)});
  cs.push_back({"random 5000", random_bytes(5000, 11)});
  cs.push_back({"structured 300k", structured(300000, 12)});
  for (const Case& c : cs) {
    for (PackMethod m : {PackMethod::Lh1, PackMethod::Lh5, PackMethod::Lh6, PackMethod::Lh7, PackMethod::Auto}) {
      SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.data.size()) + " method " +
                   std::to_string(static_cast<int>(m)));
      const Packed p = pack(c.data, m);
      ASSERT_EQ(p.r.error, 0u);
      ASSERT_EQ(p.r.packed_size, p.data.size());
      EXPECT_EQ(p.r.crc, crc16_update(0, c.data.data(), c.data.size()));
      if (p.r.method == 0) {
        EXPECT_EQ(p.data, c.data);
        continue;
      }
      EXPECT_LT(p.data.size(), c.data.size());
      uint16_t crc = 0;
      ASSERT_EQ(decode_all(p.r.method, p.data, c.data.size(), &crc), c.data);
      EXPECT_EQ(crc, p.r.crc);
    }
  }
}

// Fibonacci-shaped counts, fed straight to an output set: `kinds` bytes in
// runs of scale times the Fibonacci numbers, then `rare` bytes once each.
// The parse of real input turns such runs into matches, but these are the
// streams such counts give.
Bytes fibonacci_runs(int kinds, size_t scale, int rare) {
  Bytes b;
  for (int s = 0, f0 = 1, f1 = 1; s < kinds; ++s) {
    b.insert(b.end(), size_t(f0) * scale, static_cast<uint8_t>(100 + s));
    const int f2 = f0 + f1;
    f0 = f1;
    f1 = f2;
  }
  for (int s = 0; s < rare; ++s) b.push_back(static_cast<uint8_t>(s));
  return b;
}

template <class Out>
void literals_through(Out& out, BitWriter& bits, const Bytes& lits) {
  for (uint8_t c : lits) out.output(c, 0);
  out.end();
  bits.finish();
  EXPECT_EQ(bits.error(), 0u);
  EXPECT_FALSE(bits.not_packable());
}

// Paths of more than 16 branches in the adaptive tree are written whole.
TEST(EncoderOutputSet, Lh1CodesLongerThan16Branches) {
  const Bytes lits = fibonacci_runs(10, 313, 100);
  Lh1Tree tree;
  tree.init();
  unsigned longest = 0;
  for (uint8_t c : lits) {
    longest = std::max(longest, tree.code(c).length);
    tree.update(c);
  }
  ASSERT_GT(longest, 16u);

  EncodeHost host;
  std::vector<uint8_t> buf(kPackedBufferSize);
  VectorSink out;
  BitWriter bits;
  bits.start(&out, buf.data(), UINT64_MAX);
  Lh1Encoder lh1;
  ASSERT_EQ(lh1.start(host, bits), 0u);
  literals_through(lh1, bits, lits);
  EXPECT_EQ(decode_all(1, out.bytes, lits.size()), lits);
}

// A block whose counts would need codes of more than 16 bits gets the
// limited code, and the block reader takes it.
TEST(EncoderOutputSet, StaticCodesAreLimitedTo16Bits) {
  // 19 counts 1, 1, 2, ... 4181: an 18-level tree, in one block of either size.
  const Bytes lits = fibonacci_runs(19, 1, 0);
  ASSERT_LT(lits.size(), 14000u);
  std::vector<uint32_t> f(510, 0);
  for (uint8_t c : lits) ++f[c];
  ASSERT_EQ(ref::huffman(f).depth, 18);

  for (uint32_t block : {16384u, 32768u}) {
    EncodeHost host;
    std::vector<uint8_t> buf(kPackedBufferSize);
    VectorSink out;
    BitWriter bits;
    bits.start(&out, buf.data(), UINT64_MAX);
    StaticHuffmanEncoder huf;
    StaticHuffmanParams prm;
    prm.block_size = block;
    ASSERT_EQ(huf.start(host, prm, bits), 0u);
    literals_through(huf, bits, lits);
    EXPECT_EQ(decode_all(5, out.bytes, lits.size()), lits) << block;
  }
}

// ---------------------------------------------------------------------------
// Method choice, store rules and the attempts

TEST(EncoderFreeze, EmptyFileIsStored) {
  for (PackMethod m : {PackMethod::Lh5, PackMethod::Lh1, PackMethod::Auto}) {
    const Packed p = pack({}, m);
    ASSERT_EQ(p.r.error, 0u);
    EXPECT_EQ(p.r.method, 0);
    EXPECT_STREQ(p.r.method_id, "-lh0-");
    EXPECT_EQ(p.r.packed_size, 0u);
    EXPECT_EQ(p.r.crc, 0u);
    EXPECT_TRUE(p.r.stored_instead);
    EXPECT_EQ(p.host.attempts, (std::vector<int>{0}));
    EXPECT_EQ(p.host.rewinds, 0);
  }
}

// Data that do not compress are packed once, then stored over the same place.
TEST(EncoderFreeze, IncompressibleDataAreStored) {
  const Bytes in = random_bytes(50000, 20);
  for (PackMethod m : {PackMethod::Lh5, PackMethod::Lh7, PackMethod::Lh1}) {
    const Packed p = pack(in, m);
    ASSERT_EQ(p.r.error, 0u);
    EXPECT_EQ(p.r.method, 0);
    EXPECT_TRUE(p.r.stored_instead);
    EXPECT_EQ(p.data, in);
    EXPECT_EQ(p.r.packed_size, in.size());
    EXPECT_EQ(p.r.crc, crc16_update(0, in.data(), in.size()));
    EXPECT_EQ(p.host.attempts.size(), 2u);
    EXPECT_EQ(p.host.attempts.back(), 0);
    EXPECT_EQ(p.host.rewinds, 1);
  }
}

TEST(EncoderFreeze, StoreSwitchAndArchiveExtensions) {
  const Bytes in = text_like(5000, 21);
  Packed p = pack(in, PackMethod::Lh0);
  EXPECT_EQ(p.r.method, 0);
  EXPECT_FALSE(p.r.stored_instead);
  EXPECT_EQ(p.host.attempts, (std::vector<int>{0}));
  EXPECT_EQ(p.data, in);
  for (const char16_t* name : {u"dir/old.LZH", u"x.zip", u"a.Cab", u"b.arj", u"c.zoo", u"d.arc", u"e.pak", u"f.lzs"}) {
    p = pack(in, PackMethod::Auto, name);
    EXPECT_EQ(p.r.method, 0) << u16_to_utf8(name);
    EXPECT_EQ(p.host.attempts, (std::vector<int>{0}));
  }
  // Only the automatic choice looks at the extension, and only at the file part.
  EXPECT_EQ(pack(in, PackMethod::Lh5, u"x.zip").r.method, 5);
  EXPECT_EQ(pack(in, PackMethod::Auto, u"x.zip/file").r.method, 5);
  EXPECT_EQ(pack(in, PackMethod::Auto, u"x.lzhx").r.method, 5);
}

TEST(EncoderFreeze, AutomaticChoiceBySize) {
  struct Row {
    size_t size;
    bool allow6, allow7;
    int method, window;
  };
  const Row rows[] = {
      {4096, true, true, 5, 12},  {4097, true, true, 5, 13},  {8192, true, true, 5, 13},
      {8193, true, true, 6, 14},  {16384, true, true, 6, 14}, {16385, true, true, 6, 15},
      {32768, true, true, 6, 15}, {32769, true, true, 7, 16}, {4096, false, false, 5, 12},
      {8193, false, true, 5, 13}, {40000, false, true, 5, 13}, {40000, true, false, 6, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + (row.allow6 ? " 6" : "") + (row.allow7 ? " 7" : ""));
    const Bytes in = text_like(row.size, 22);
    const Packed p = pack(in, PackMethod::Auto, u"f.dat", [&](EncodeJob& j, MemoryHost&, RewindSource&) {
      j.allow_lh6 = row.allow6;
      j.allow_lh7 = row.allow7;
    });
    ASSERT_EQ(p.r.error, 0u);
    EXPECT_EQ(p.host.attempts.front(), row.method);
    EXPECT_EQ(p.r.method, row.method);
    EXPECT_EQ(p.r.window_bits, row.window);
    EXPECT_EQ(p.r.dictionary_bits, row.method == 5 ? 13 : row.method == 6 ? 15 : 16);
  }
}

TEST(EncoderFreeze, MethodSwitchesAndPermissions) {
  const Bytes in = text_like(50000, 23);
  EXPECT_EQ(pack(in, PackMethod::Lh6).r.method, 6);
  EXPECT_EQ(pack(in, PackMethod::Lh7).r.window_bits, 16);
  auto forced = [](EncodeJob& j, MemoryHost&, RewindSource&) { j.force_lh1 = true; };
  EXPECT_EQ(pack(in, PackMethod::Lh7, u"f", forced).r.method, 1);
  EXPECT_EQ(pack(in, PackMethod::Lh0, u"f", forced).r.method, 0);
  // A pinned automatic choice keeps the forced method, and the store rules apply.
  auto pinned = [](EncodeJob& j, MemoryHost&, RewindSource&) { j.force_lh1 = j.pin_method = true; };
  Packed p = pack(in, PackMethod::Auto, u"f.txt", pinned);
  EXPECT_EQ(p.r.method, 1);
  EXPECT_EQ(p.host.attempts, (std::vector<int>{1}));
  EXPECT_EQ(pack(in, PackMethod::Auto, u"f.zip", pinned).r.method, 0);
  p = pack(in, PackMethod::Auto, u"f", [](EncodeJob& j, MemoryHost&, RewindSource&) { j.pin_method = true; });
  EXPECT_EQ(p.r.method, 5);
  EXPECT_EQ(p.r.window_bits, 13);
}

// A small file in automatic mode is packed as -lh5- with a 4 KiB dictionary
// and again as -lh1-; the smaller one is kept, -lh1- on a tie.
TEST(EncoderFreeze, SmallFilesTryLh1) {
  struct Row {
    Bytes data;
    const char* what;
  };
  const Row rows[] = {{text_like(600, 24), "text"}, {Bytes(999, 'z'), "run"}, {structured(900, 25), "records"}};
  int lh1_won = 0, lh5_won = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes lh5 = ref::pack(row.data, {5, 12, 16384});
    const Bytes lh1 = ref::pack(row.data, {1, 12, 16384});
    const Packed p = pack(row.data, PackMethod::Auto);
    ASSERT_EQ(p.r.error, 0u);
    if (lh1.size() <= lh5.size()) {
      ++lh1_won;
      EXPECT_EQ(p.host.attempts, (std::vector<int>{5, 1}));
      EXPECT_EQ(p.r.method, 1);
      EXPECT_EQ(p.data, lh1);
    } else {
      ++lh5_won;
      EXPECT_EQ(p.host.attempts, (std::vector<int>{5, 1, 5}));
      EXPECT_EQ(p.r.method, 5);
      EXPECT_EQ(p.data, lh5);
    }
    EXPECT_EQ(decode_all(p.r.method, p.data, row.data.size()), row.data);
  }
  EXPECT_GT(lh1_won, 0);
  EXPECT_GT(lh5_won, 0);
  // Trials off, or 1,000 bytes and more: one attempt.
  const Bytes t = text_like(600, 24);
  EXPECT_EQ(pack(t, PackMethod::Auto, u"f", [](EncodeJob& j, MemoryHost&, RewindSource&) { j.lh1_trials = false; })
                .host.attempts,
            (std::vector<int>{5}));
  EXPECT_EQ(pack(text_like(1000, 24), PackMethod::Auto).host.attempts, (std::vector<int>{5}));
}

// Well-compressing files above 16 KiB get a second attempt with 32 KiB
// blocks; the larger result is replaced by a third run of the first.
TEST(EncoderFreeze, LargeBlockTrial) {
  const Bytes text = text_like(120000, 26);
  const Bytes small_blocks = ref::pack(text, {7, 16, 16384});
  const Bytes large_blocks = ref::pack(text, {7, 16, 32768});
  Packed p = pack(text, PackMethod::Auto);
  ASSERT_EQ(p.r.error, 0u);
  if (large_blocks.size() <= small_blocks.size()) {
    EXPECT_EQ(p.host.attempts, (std::vector<int>{7, 7}));
    EXPECT_EQ(p.data, large_blocks);
  } else {
    EXPECT_EQ(p.host.attempts, (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(p.data, small_blocks);
  }
  // A listed extension starts with 32 KiB blocks: one attempt.
  p = pack(text, PackMethod::Auto, u"notes.TXT");
  EXPECT_EQ(p.host.attempts, (std::vector<int>{7}));
  EXPECT_EQ(p.data, large_blocks);
  // Worse than 30 %: no trial.
  Bytes loose = random_bytes(60000, 27);
  for (size_t i = 0; i < loose.size(); ++i) loose[i] &= 0x3F;
  p = pack(loose, PackMethod::Auto);
  EXPECT_EQ(p.host.attempts, (std::vector<int>{7}));
  EXPECT_EQ(p.r.method, 7);
}

// ---------------------------------------------------------------------------
// Storage and failures

TEST(EncoderFreeze, SmallerDictionaryWhenStorageIsShort) {
  const Bytes in = structured(150000, 28);
  // Chain links of 2^16 and 2^15 entries are refused: a 16 KiB dictionary.
  const Packed p = pack(in, PackMethod::Lh7, u"f", [](EncodeJob&, MemoryHost& h, RewindSource&) {
    h.refuse_tag = "Prev";
    h.refuse_above = (size_t{1} << 14) * sizeof(ChainLinks);
  });
  ASSERT_EQ(p.r.error, 0u);
  EXPECT_EQ(p.r.method, 7);
  EXPECT_EQ(p.r.dictionary_bits, 16);
  EXPECT_EQ(p.r.window_bits, 14);
  EXPECT_EQ(p.host.reduced, (std::vector<unsigned>{16}));
  EXPECT_EQ(p.data, ref::pack(in, {7, 14, 16384}));
  EXPECT_EQ(decode_all(7, p.data, in.size()), in);

  const Packed none = pack(in, PackMethod::Lh5, u"f", [](EncodeJob&, MemoryHost& h, RewindSource&) { h.refuse_above = 1000; });
  EXPECT_EQ(none.r.error, ERR_HEAP_OVERFLOW);
  EXPECT_STREQ(none.r.routine, "allocate_memory");
}

// A refused block buffer shrinks by a tenth at a time.
TEST(EncoderFreeze, SmallerBlocksWhenStorageIsShort) {
  const Bytes in = text_like(100000, 29);
  const Packed p = pack(in, PackMethod::Lh5, u"f", [](EncodeJob&, MemoryHost& h, RewindSource&) {
    h.refuse_exactly = 5 * 16384 + 3;
  });
  ASSERT_EQ(p.r.error, 0u);
  EXPECT_EQ(p.data, ref::pack(in, {5, 13, 16384 / 10 * 9}));
}

TEST(EncoderFreeze, FailuresEndTheMember) {
  const Bytes in = text_like(200000, 30);
  // The archive refuses the data.
  {
    RewindSource src(in);
    FailingSink bad;
    MemoryHost host;
    EncodeJob job = make_job(PackMethod::Lh5, u"f");
    job.input = &src;
    job.size = in.size();
    job.output = &bad;
    const EncodeResult r = encode_member(job, host);
    EXPECT_EQ(r.error, ERR_WRITE);
    EXPECT_STREQ(r.routine, "encode");
  }
  // The source ends before its size, packed or stored.
  for (PackMethod m : {PackMethod::Lh5, PackMethod::Lh0}) {
    const Packed p = pack(in, m, u"f", [](EncodeJob&, MemoryHost&, RewindSource& s) { s.stop_at = 150000; });
    EXPECT_EQ(p.r.error, ERR_READ);
    EXPECT_STREQ(p.r.routine, m == PackMethod::Lh0 ? "copyfile3" : "encode");
  }
  // Cancelled through the progress report.
  const Packed c = pack(in, PackMethod::Lh5, u"f", [](EncodeJob&, MemoryHost& h, RewindSource&) { h.cancel_after = 50000; });
  EXPECT_EQ(c.r.error, ERR_USER_CANCEL);
  EXPECT_GE(c.host.last_done, 50000u);
  // No second attempt without rewinding.
  const Packed r = pack(random_bytes(5000, 31), PackMethod::Lh5, u"f",
                        [](EncodeJob&, MemoryHost& h, RewindSource&) { h.can_rewind = false; });
  EXPECT_EQ(r.r.error, ERR_SET_POINTER);
  EXPECT_STREQ(r.r.routine, "ResetFreeze");
}

// Progress is reported every step of input consumed, never beyond the size.
TEST(EncoderFreeze, ProgressSteps) {
  struct Counting : MemoryHost {
    std::vector<uint64_t> done;
    bool progress(uint64_t d, uint64_t total) override {
      EXPECT_EQ(total, 100000u);
      done.push_back(d);
      return true;
    }
  };
  const Bytes in = text_like(100000, 32);
  RewindSource src(in);
  VectorSink out;
  Counting host;
  host.src = &src;
  host.out = &out;
  EncodeJob job = make_job(PackMethod::Lh5, u"f");
  job.input = &src;
  job.size = in.size();
  job.output = &out;
  ASSERT_EQ(encode_member(job, host).error, 0u);
  ASSERT_GE(host.done.size(), 20u);
  ASSERT_LE(host.done.size(), 25u);
  for (size_t i = 1; i < host.done.size(); ++i) EXPECT_GT(host.done[i] - host.done[i - 1], 4096u);
  EXPECT_LE(host.done.back(), in.size());
}

TEST(EncoderFreeze, RatioAndMethodStrings) {
  EXPECT_EQ(frozen_percent(0, 0), 0);
  EXPECT_EQ(frozen_percent(499, 1000), 49);
  EXPECT_EQ(frozen_percent(1000, 1000), 100);
  EXPECT_EQ(frozen_percent(uint64_t{3} << 40, uint64_t{4} << 40), 75);
  char id[6];
  for (int m : {0, 1, 5, 6, 7}) {
    method_id_of(m, id);
    EXPECT_EQ(std::string(id), std::string("-lh") + char('0' + m) + "-");
  }
  EXPECT_TRUE(is_large_block_extension(u"C:\\docs\\Page.Html"));
  EXPECT_FALSE(is_large_block_extension(u"page.html.gz"));
  EXPECT_FALSE(is_archive_extension(u"lzh"));
}

}  // namespace
}  // namespace ov
