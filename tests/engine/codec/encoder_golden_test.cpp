// Golden packed streams: small inputs whose packed bytes are fixed by the
// packing rules, kept as constants. Each constant is checked three ways
// besides the encoder producing it: the plain restatement of the rules in
// encoder_reference.h gives the same bytes, the engine's decoder unpacks it,
// and the independent LZH readers (lhasa, 7z, bsdtar, where installed)
// extract it from a level-2 archive built here by hand. Long streams are
// kept as their size, first bytes and a 64-bit FNV-1a digest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "encoder_reference.h"
#include "engine/codec/bit_writer.h"
#include "engine/codec/crc16.h"
#include "engine/codec/encoder.h"
#include "engine/codec/lh1_encoder.h"
#include "engine/codec/lh1_tree.h"
#include "engine/codec/static_huffman_encoder.h"

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;
namespace ct = codec_test;

// ---------------------------------------------------------------------------
// Inputs

constexpr const char* kWords[] = {"member ", "header ", "the ",  "packed ", "of ",   "size ",  "table ",
                                "code ",   "and ",    "data ", "\r\n",     "CRC ",  "level ", "window "};

Bytes text(size_t n, uint32_t seed) { return ct::word_text(kWords, n, seed); }

Bytes noise(size_t n, uint32_t seed) { return ct::random_bytes(n, seed); }

// Sixteen bytes, then the same sixteen 17 times more: 17 literals (the very
// first byte is never a match source), a match of 256 (the longest), one
// of 15.
Bytes sixteen_repeated() {
  Bytes b;
  for (int i = 0; i < 18; ++i)
    for (const char* p = "0123456789ABCDEF"; *p; ++p) b.push_back(static_cast<uint8_t>(*p));
  return b;
}

// `kinds` byte values in runs of scale x 1, 1, 2, 3, 5, ... bytes, then
// `rare` bytes once each: Fibonacci-shaped literal counts.
Bytes fibonacci_literals(int kinds, size_t scale, int rare) {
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

// ---------------------------------------------------------------------------
// Constants

Bytes from_hex(const char* hex) {
  Bytes b;
  for (; hex[0] && hex[1]; hex += 2) {
    unsigned v = 0;
    std::sscanf(hex, "%2x", &v);
    b.push_back(static_cast<uint8_t>(v));
  }
  return b;
}

std::string to_hex(const Bytes& b, size_t n = SIZE_MAX) {
  std::string s;
  char x[3];
  for (size_t i = 0; i < b.size() && i < n; ++i) {
    std::snprintf(x, sizeof x, "%02x", b[i]);
    s += x;
  }
  return s;
}

uint64_t fnv1a(const Bytes& b) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// A stream as kept: all its bytes, or (when `hex` holds only the first
// bytes) its size and digest as well.
struct Golden {
  const char* hex;
  size_t size = 0;
  uint64_t digest = 0;
};

void expect_golden(const Bytes& packed, const Golden& g) {
  if (g.size == 0) {
    EXPECT_EQ(to_hex(packed), g.hex);
    return;
  }
  const Bytes head = from_hex(g.hex);
  EXPECT_EQ(to_hex(packed, head.size()), g.hex);
  EXPECT_EQ(packed.size(), g.size);
  EXPECT_EQ(fnv1a(packed), g.digest) << std::hex << fnv1a(packed);
}

// ---------------------------------------------------------------------------
// The independent readers

// One member behind a level-2 header (header CRC, name in ext 0x01), then
// the end mark.
Bytes level2_archive(const char* method, const std::string& name, const Bytes& packed, const Bytes& original) {
  Bytes h;
  auto put16 = [&](uint32_t v) {
    h.push_back(static_cast<uint8_t>(v));
    h.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t ext = static_cast<uint32_t>(3 + name.size());
  put16(26 + 5 + ext);
  h.insert(h.end(), method, method + 5);
  put32(static_cast<uint32_t>(packed.size()));
  put32(static_cast<uint32_t>(original.size()));
  put32(1735689600);  // 2025-01-01 00:00 UTC
  h.push_back(0x20);
  h.push_back(2);
  put16(crc16_update(0, original.data(), original.size()));
  h.push_back('M');
  put16(5);  // the header CRC, over the whole header with this field 0
  h.push_back(0x00);
  const size_t crc_at = h.size();
  put16(0);
  put16(ext);
  h.push_back(0x01);
  h.insert(h.end(), name.begin(), name.end());
  put16(0);
  const uint16_t crc = crc16_update(0, h.data(), h.size());
  h[crc_at] = static_cast<uint8_t>(crc);
  h[crc_at + 1] = static_cast<uint8_t>(crc >> 8);
  h.insert(h.end(), packed.begin(), packed.end());
  h.push_back(0);
  return h;
}

struct Reader {
  const char* name;
  const char* extract;  // run in an empty directory with the archive appended
  bool reads_lh1;
};
constexpr Reader kReaders[] = {
    {"lhasa", "lhasa xq ", true}, {"7z", "7z x -y -bd >/dev/null ", false}, {"bsdtar", "bsdtar -xf ", false}};

// Every installed reader that takes the method extracts the original; the
// number of readers that did.
int readers_extract(int method, const Bytes& packed, const Bytes& original) {
  char id[6];
  method_id_of(method, id);
  ct::ScratchDir root;
  const auto arc = root.path / "golden.lzh";
  ct::write_file(arc, level2_archive(id, "golden.bin", packed, original));
  int ran = 0;
  for (const Reader& r : kReaders) {
    if ((method == 1 && !r.reads_lh1) || !ct::have_tool(r.name)) continue;
    SCOPED_TRACE(r.name);
    const auto dir = root.path / r.name;
    std::filesystem::create_directories(dir);
    const std::string cmd = "cd " + dir.string() + " && " + r.extract + arc.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(ct::read_file(dir / "golden.bin") == original);
    ++ran;
  }
  return ran;
}

void expect_decodes(int method, const Bytes& packed, const Bytes& original) {
  const ct::Decoded d = ct::decode(method, packed, original.size());
  EXPECT_EQ(d.result.error, 0u);
  EXPECT_TRUE(d.bytes == original);
  EXPECT_EQ(d.result.crc, crc16_update(0, original.data(), original.size()));
  readers_extract(method, packed, original);
}

// ---------------------------------------------------------------------------
// Through the member encoder

struct MemoryHost : EncodeHost {
  MemorySource* src = nullptr;
  VectorSink* out = nullptr;
  const Bytes* in = nullptr;
  bool rewind() override {
    *src = MemorySource(*in);
    out->bytes.clear();
    return true;
  }
};

EncodeResult pack(const Bytes& in, PackMethod m, const char16_t* name, Bytes& packed) {
  MemorySource src(in);
  VectorSink out;
  MemoryHost host;
  host.src = &src;
  host.out = &out;
  host.in = &in;
  EncodeJob job;
  job.method = m;
  job.source_name = name;
  job.input = &src;
  job.size = in.size();
  job.output = &out;
  const EncodeResult r = encode_member(job, host);
  packed = out.bytes;
  return r;
}

struct MemberCase {
  const char* what;
  Bytes input;
  PackMethod method;
  const char16_t* name;
  int result_method;     // 0, 1, 5, 6, 7
  int window_bits;       // of the stream; the restatement packs with it
  uint32_t block_size;   // of the stream
  Golden golden;
};

std::vector<MemberCase> member_cases() {
  const Bytes rep = sixteen_repeated();
  return {
      {"256-byte match, -lh5-", rep, PackMethod::Lh5, u"f.bin", 5, 13, 16384,
       {"0013408e857fb073e423901658d9b9020d16cd178cf13579d1ffee"}},
      {"256-byte match, -lh6-", rep, PackMethod::Lh6, u"f.bin", 6, 15, 16384,
       {"0013408e857fb073e423901658d9b9008345b345e33c4d5e747ffb80"}},
      {"256-byte match, -lh7-", rep, PackMethod::Lh7, u"f.bin", 7, 16, 16384,
       {"0013408e857fb073e423901658d9b9008345b345e33c4d5e747ffb80"}},
      {"matches of 60, -lh1-", rep, PackMethod::Lh1, u"f.bin", 1, 12, 16384,
       {"de6f77dbfe070785c3e27179bcee7f43a3d2c5de03ecc1f601f681f500f0"}},
      // The automatic choice by size.
      {"auto 100 bytes, a tie: -lh1-", text(100, 1), PackMethod::Auto, u"f.dat", 1, 12, 16384,
       {"f7fefe1f1d67f3db8bf7c2c3c1c4f95bcce5a401607f5fd58b16f7abc687bff6c0d523c1375731823b80d7e2a814b4f5"
        "21bb57e0126783e4697ba5e1c9082be180"}},
      {"auto 600 bytes, -lh5- smaller", text(600, 1), PackMethod::Auto, u"f.dat", 5, 12, 16384,
       {"00965a92b1a76198f0267cd0739772e2cea29557e5a950ba", 202, 0x3d3ee852336e3bccull}},
      {"auto 4096 bytes", text(4096, 2), PackMethod::Auto, u"f.dat", 5, 12, 16384,
       {"01f76396ac36d4579e253be781dbaceb9b48299176c20a8c", 883, 0x526c960a82aedd3eull}},
      {"auto 12000 bytes", text(12000, 3), PackMethod::Auto, u"f.dat", 6, 14, 16384,
       {"04637396ae471b91ba7402af5e073abeabd737204c4d8df0", 2240, 0xc81ce32c1578f34aull}},
      {"auto 40000 bytes", text(40000, 4), PackMethod::Auto, u"f.dat", 7, 16, 0,
       {"0ba87392ae48eb721a7402af560e7572afee7d41cc46db82", 6687, 0x774c0705dabb2bddull}},
      {"auto 40000 bytes .txt", text(40000, 4), PackMethod::Auto, u"f.txt", 7, 16, 32768,
       {"0ba87392ae48eb721a7402af560e7572afee7d41cc46db82", 6687, 0x774c0705dabb2bddull}},
  };
}

TEST(EncoderGoldenVectors, MemberStreams) {
  for (const MemberCase& c : member_cases()) {
    SCOPED_TRACE(c.what);
    Bytes packed;
    const EncodeResult r = pack(c.input, c.method, c.name, packed);
    ASSERT_EQ(r.error, 0u);
    if (c.result_method) EXPECT_EQ(r.method, c.result_method);
    ASSERT_GT(r.method, 0);
    EXPECT_EQ(r.packed_size, packed.size());
    expect_golden(packed, c.golden);
    // The restatement: with the block size given, or the smaller of the two
    // (the automatic mode's second attempt with 32 KiB blocks).
    if (r.method == 1) {
      EXPECT_EQ(r.window_bits, 12);
      EXPECT_TRUE(packed == ref::pack(c.input, {1, 12, 16384}));
    } else if (c.block_size) {
      EXPECT_EQ(r.window_bits, c.window_bits);
      EXPECT_TRUE(packed == ref::pack(c.input, {r.method, c.window_bits, c.block_size}));
    } else {
      const Bytes small = ref::pack(c.input, {r.method, c.window_bits, 16384});
      const Bytes large = ref::pack(c.input, {r.method, c.window_bits, 32768});
      EXPECT_TRUE(packed == (large.size() <= small.size() ? large : small));
    }
    expect_decodes(r.method, packed, c.input);
  }
}

// The sixteen-byte case really holds a match of the longest length.
TEST(EncoderGoldenVectors, TheRepeatHoldsA256ByteMatch) {
  const std::vector<ref::Token> toks = ref::parse(sixteen_repeated(), 13, 256);
  ASSERT_EQ(toks.size(), 19u);
  EXPECT_EQ(toks[16].c, unsigned{'0'});
  EXPECT_EQ(toks[17].c, 256u + 253u);
  EXPECT_EQ(toks[17].p, 15u);
  EXPECT_EQ(toks[18].c, 15u + 253u);
}

// Data that do not pack, and the extensions of the automatic mode that are
// never packed, are stored as they are.
TEST(EncoderGoldenVectors, StoredMembers) {
  const Bytes rnd = noise(64, 5);
  ASSERT_GE(ref::pack(rnd, {5, 13, 16384}).size(), rnd.size());
  const Bytes txt = text(5000, 6);
  struct Row {
    const Bytes* in;
    PackMethod m;
    const char16_t* name;
  };
  for (const Row& row : {Row{&rnd, PackMethod::Lh5, u"r.bin"}, Row{&rnd, PackMethod::Lh7, u"r.bin"},
                         Row{&rnd, PackMethod::Lh1, u"r.bin"}, Row{&rnd, PackMethod::Auto, u"r.bin"},
                         Row{&txt, PackMethod::Auto, u"t.ZIP"}, Row{&txt, PackMethod::Lh0, u"t.txt"}}) {
    Bytes packed;
    const EncodeResult r = pack(*row.in, row.m, row.name, packed);
    ASSERT_EQ(r.error, 0u);
    EXPECT_EQ(r.method, 0);
    EXPECT_STREQ(r.method_id, "-lh0-");
    EXPECT_TRUE(packed == *row.in);
  }
  expect_decodes(0, rnd, rnd);
}

// ---------------------------------------------------------------------------
// Fibonacci-shaped counts straight into the output sets (the parse of real
// input would turn such runs into matches)

TEST(EncoderGoldenVectors, StaticCodeCutTo16Bits) {
  // 19 kinds: an 18-level tree over the literal counts.
  const Bytes lits = fibonacci_literals(19, 1, 0);
  std::vector<uint32_t> f(510, 0);
  for (uint8_t c : lits) ++f[c];
  ASSERT_GT(ref::huffman(f).depth, 16);
  struct Row {
    int method, np, pbit;
    Golden golden;
  };
  const Row rows[] = {{5, 14, 4, {"2ac19814b2c92d924a223be8a00199fba98f75d9789b00ff", 3603, 0x5d38dcf96d336c67ull}},
                      {7, 17, 5, {"2ac19814b2c92d924a223be8a00199fba98f75d9789b003f", 3603, 0x2669f0983bb0ca7eull}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    EncodeHost host;
    std::vector<uint8_t> buf(kPackedBufferSize);
    VectorSink out;
    BitWriter bits;
    bits.start(&out, buf.data(), lits.size());
    StaticHuffmanEncoder huf;
    StaticHuffmanParams prm;
    prm.np = row.np;
    prm.pbit = row.pbit;
    prm.dictionary_bits = row.method == 5 ? 13 : 16;
    ASSERT_EQ(huf.start(host, prm, bits), 0u);
    for (uint8_t c : lits) huf.output(c, 0);
    huf.end();
    bits.finish();
    ASSERT_EQ(bits.error(), 0u);
    ASSERT_FALSE(bits.not_packable());
    expect_golden(out.bytes, row.golden);

    std::vector<ref::Token> toks;
    for (uint8_t c : lits) toks.push_back({c, 0});
    ref::Bits rb;
    ref::send_block(rb, toks, row.np, row.pbit);
    EXPECT_TRUE(out.bytes == rb.finish());
    expect_decodes(row.method, out.bytes, lits);
  }
}

TEST(EncoderGoldenVectors, Lh1CodesOfMoreThan16Branches) {
  const Bytes lits = fibonacci_literals(10, 313, 100);
  // The adaptive tree reaches paths longer than 16 branches on the way.
  unsigned longest = 0;
  {
    Lh1Tree tree;
    tree.init();
    for (uint8_t c : lits) {
      longest = std::max(longest, tree.code(c).length);
      tree.update(c);
    }
  }
  ASSERT_GT(longest, 16u);

  EncodeHost host;
  std::vector<uint8_t> buf(kPackedBufferSize);
  VectorSink out;
  BitWriter bits;
  bits.start(&out, buf.data(), lits.size());
  Lh1Encoder lh1;
  ASSERT_EQ(lh1.start(host, bits), 0u);
  for (uint8_t c : lits) lh1.output(c, 0);
  lh1.end();
  bits.finish();
  ASSERT_EQ(bits.error(), 0u);
  expect_golden(out.bytes, {"f862e1c57e18616bdef7bdef555555555777777724924924", 13950, 0x080d4c3f605e1588ull});

  // The restatement: each code is the leaf's path to the root, root first.
  Lh1Tree tree;
  tree.init();
  ref::Bits rb;
  for (uint8_t c : lits) {
    std::vector<int> path;
    for (int p = tree.leaf[c]; p != 0; p = tree.parent[p]) path.push_back(p & 1);
    for (size_t i = path.size(); i-- > 0;) rb.put(1, static_cast<uint32_t>(path[i]));
    tree.update(c);
  }
  EXPECT_TRUE(out.bytes == rb.finish());
  expect_decodes(1, out.bytes, lits);
}

}  // namespace
}  // namespace ov
