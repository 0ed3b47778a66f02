#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "engine/codec/decoder.h"
#include "engine/base/error_codes.h"
#include "engine/format/header_read.h"

namespace ov {
namespace {

using namespace codec_test;

std::vector<uint8_t> text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// Block header fields of a block whose tables are all single symbols (no
// code bits at all): pre-code symbol 0, the literal/length symbol, position
// symbol `pos` (pbit bits).
void single_symbol_block(BitWriter& w, unsigned size, unsigned symbol, unsigned pbit = 4, unsigned pos = 0) {
  w.put_bits(16, size);
  w.put("00000 00000");  // pre-code: count 0, symbol 0
  w.put("000000000");    // literal/length: count 0 ...
  w.put_bits(9, symbol); // ... and its symbol
  w.put_bits(pbit, 0);   // positions: count 0 ...
  w.put_bits(pbit, pos); // ... and its symbol
}

// Every field derived by hand: literal/length lengths 'a' 2, 'b' 2, 256 1
// sent through a pre-code of lengths {2: 1, 3: 2, 4: 2}; one position symbol.
TEST(StaticHuffman, HandBuiltBlockDecodes) {
  BitWriter w;
  w.put("0000000000000101");             // block of 5 symbols
  w.put("00101 000 000 001 00 010 010");  // pre-code: 5 lengths 0 0 1 | no zero run | 2 2
  w.put("100000001");                     // 257 literal/length lengths:
  w.put("0 001001101");                   //   pre-code 2: 77 + 20 = 97 zeros
  w.put("11 11");                         //   pre-code 4, 4: lengths 2, 2 ('a', 'b')
  w.put("0 010001001");                   //   pre-code 2: 137 + 20 = 157 zeros
  w.put("10");                            //   pre-code 3: length 1 (symbol 256)
  w.put("0000 0001");                     // positions: only symbol 1 (distance 2)
  w.put("10 11 0 11 10");                 // a b <match 3, distance 2> b a
  for (int method : {4, 5}) {
    Decoded d = decode(method, w.bytes(), 7);
    EXPECT_EQ(d.result.error, 0u) << method;
    EXPECT_EQ(d.bytes, text("abababa")) << method;
  }
}

// A block size of 0 is a block of 65,536 symbols; tables sent as a single
// symbol take no bits per symbol.
TEST(StaticHuffman, BlockSizeZeroMeans65536) {
  BitWriter w;
  single_symbol_block(w, 0, 'x');
  single_symbol_block(w, 1, 'y');
  Decoded d = decode(5, w.bytes(), 65537);
  ASSERT_EQ(d.result.error, 0u);
  std::vector<uint8_t> want(65536, 'x');
  want.push_back('y');
  EXPECT_TRUE(d.bytes == want);
}

// Lengths announced beyond the alphabet are read and ignored, even ones no
// code could have (19 here).
TEST(StaticHuffman, CountsBeyondTheAlphabetAreIgnored) {
  BitWriter w;
  w.put_bits(16, 4);
  w.put("11000");                                    // pre-code: 24 lengths
  w.put("001 000 000 00");                           //   1 0 0 | no zero run
  w.put("001");                                      //   symbol 3: 1
  for (int i = 4; i < 19; ++i) w.put("000");         //   symbols 4..18: 0
  for (int i = 19; i < 24; ++i) w.put("111 111111111111 0");  // 19 each, ignored
  w.put("001100011");                                // 99 literal/length lengths
  for (int i = 0; i < 97; ++i) w.put("0");           //   pre-code 0: one zero each
  w.put("1 1");                                      //   pre-code 3: 'a', 'b' length 1
  w.put("1111");                                     // positions: 15 of 14 lengths
  for (int i = 0; i < 14; ++i) w.put("000");
  w.put("111 111111111111 0");                       //   the 15th, ignored
  w.put("0 1 1 0");
  Decoded d = decode(5, w.bytes(), 4);
  EXPECT_EQ(d.result.error, 0u);
  EXPECT_EQ(d.bytes, text("abba"));
}

// A reference before the start of the member copies the window's spaces; a
// last match running past the original size stops at it.
TEST(StaticHuffman, EarlyReferencesGiveSpacesAndOutputStopsAtSize) {
  BitWriter w;
  single_symbol_block(w, 1, 256 + 7, 4, 7);  // a match of 10 with position symbol 7 ...
  w.put("100100");                           // ... and position 64 + 36
  Decoded whole = decode(5, w.bytes(), 10);
  EXPECT_EQ(whole.result.error, 0u);
  EXPECT_EQ(whole.bytes, std::vector<uint8_t>(10, ' '));
  Decoded cut = decode(5, w.bytes(), 4);
  EXPECT_EQ(cut.result.error, 0u);
  EXPECT_EQ(cut.bytes, std::vector<uint8_t>(4, ' '));
  EXPECT_EQ(cut.result.produced, 4u);
  EXPECT_EQ(cut.result.crc, crc16_update(0, cut.bytes.data(), 4));
}

// -lh6- and -lh7- accept position symbols 18 and 19: distances beyond 2^17
// and 2^18, read as two groups of extra bits.
TEST(StaticHuffman, FarPositionsDecode) {
  std::mt19937 rng(3);
  std::vector<Token> tokens;
  for (int i = 0; i < 300000; ++i) tokens.push_back(lit(static_cast<uint8_t>(rng())));
  tokens.push_back(match(256, (1u << 18) + 12345));
  tokens.push_back(match(100, (1u << 17) + 5));
  tokens.push_back(match(3, (1u << 19)));
  for (int i = 0; i < 10; ++i) tokens.push_back(lit(static_cast<uint8_t>(i)));
  std::vector<uint8_t> want = expand(tokens);
  for (int method : {6, 7}) {
    Decoded d = decode(method, pack_static(method, tokens, 40000), want.size());
    EXPECT_EQ(d.result.error, 0u) << method;
    EXPECT_TRUE(d.bytes == want) << method;
  }
}

// Damaged tables, each fed exactly: the member ends with 0x8014 before
// anything is delivered.
TEST(StaticHuffman, BadTablesAreBadHuffmanCode) {
  struct Case {
    const char* name;
    const char* bits;  // after the 16-bit block size of 1
    const char* routine;
  };
  const Case cases[] = {
      {"incomplete pre-code", "00011 001 010 000 00", "make_table"},
      {"length 17 in the pre-code", "00001 111 1111111111 0", "make_table (bitlen[i])"},
      {"single literal/length symbol 510", "00000 00000 000000000 111111110", "make_table"},
      {"single pre-code symbol 19", "00000 10011", "make_table"},
      {"single position symbol 14", "00000 00000 000000000 001100001 0000 1110", "make_table"},
      {"over-full literal/length code", "00000 00011 000000100", "make_table (nextcode)"},
      {"empty literal/length code used", "00000 00000 000000011 0000 0000", "make_table"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.put_bits(16, 1);
    w.put(c.bits);
    for (int i = 0; i < 8; ++i) w.put_bits(8, 0);
    Decoded d = decode(5, w.bytes(), 100);
    EXPECT_EQ(d.result.error, ERR_HUFFMAN_CODE) << c.name;
    EXPECT_STREQ(d.result.routine, c.routine) << c.name;
    EXPECT_EQ(d.result.produced, 0u) << c.name;
  }
}

// Whole chunks decoded before the damage stay delivered.
TEST(StaticHuffman, DamageAfterAChunkKeepsTheChunk) {
  BitWriter w;
  single_symbol_block(w, 0, 'x');
  w.put_bits(16, 1);
  w.put("00001 111 1111111111 0");
  Decoded d = decode(5, w.bytes(), 70000);
  EXPECT_EQ(d.result.error, ERR_HUFFMAN_CODE);
  EXPECT_EQ(d.result.produced, 65536u);
  EXPECT_EQ(d.bytes.size(), 65536u);
}

// n literals with 8-bit codes (every byte value is used), in blocks of
// 65,536, so that every further literal adds exactly 8 bits.
std::vector<uint8_t> literal_stream(size_t n, uint64_t* bits) {
  std::vector<Token> tokens;
  std::mt19937 rng(1);
  for (size_t i = 0; i < n; ++i) tokens.push_back(lit(static_cast<uint8_t>(i < 256 ? i : rng())));
  BitWriter w;
  for (size_t i = 0; i < tokens.size(); i += 65536)
    put_static_block(w, 5, tokens, i, std::min<size_t>(65536, tokens.size() - i));
  *bits = w.bit_count();
  return w.bytes();
}

DecodeResult decode_from(const std::vector<uint8_t>& source, uint64_t packed_size, uint64_t original_size) {
  MemorySource src(source);
  VectorSink sink;
  CodecJob job;
  job.method = 5;
  job.input = &src;
  job.packed_size = packed_size;
  job.original_size = original_size;
  job.output = &sink;
  DecodeResult r = decode_member(job);
  EXPECT_EQ(sink.bytes.size(), r.produced);
  return r;
}

// The source ends before packed_size: 0x801A "fillbuf", but only once the
// stream needs a byte of the 128 KiB piece that could not be read in full
// (counting the 16-bit look-ahead); up to then it decodes.
TEST(StaticHuffman, ShortInputIsReadErrorWhenReached) {
  constexpr uint64_t kPiece = 131072;
  uint64_t bits0 = 0;
  literal_stream(120000, &bits0);
  // The most literals whose bits and 16 bits of look-ahead fit the first piece.
  const uint64_t target = kPiece * 8 - 16;
  const size_t n = 120000 + static_cast<size_t>((target - bits0) / 8);
  uint64_t bits = 0;
  std::vector<uint8_t> packed = literal_stream(n + 1, &bits);
  packed.resize(kPiece);  // the source: exactly the first piece
  const uint64_t claimed = kPiece + 1000;

  DecodeResult r = decode_from(packed, claimed, n);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.produced, n);
  r = decode_from(packed, claimed, n + 1);  // one literal more needs the second piece
  EXPECT_EQ(r.error, ERR_READ);
  EXPECT_STREQ(r.routine, "fillbuf");
  EXPECT_EQ(r.produced, (n / 65536) * 65536);  // whole chunks before the short piece stay delivered

  // A first piece that is short already: nothing is delivered.
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + 100000);
  r = decode_from(cut, kPiece, 1000);
  EXPECT_EQ(r.error, ERR_READ);
  EXPECT_EQ(r.produced, 0u);
}

std::vector<uint8_t> text_corpus(size_t n) {
  std::vector<uint8_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/usr/include")) {
    if (!e.is_regular_file() || e.path().extension() != ".h") continue;
    std::vector<uint8_t> b = read_file(e.path());
    out.insert(out.end(), b.begin(), b.end());
    if (out.size() >= n) break;
  }
  out.resize(std::min(out.size(), n));
  return out;
}

// No tool here writes -lh4-: streams written by the test writer (several
// blocks, every kind of table) decode here exactly as in lhasa and 7z.
TEST(StaticHuffman, OwnLh4StreamsAgreeWithLhasaAnd7z) {
  std::vector<uint8_t> in = text_corpus(200000);
  std::vector<Token> tokens = tokenize(in, 256, 4096);
  ASSERT_EQ(expand(tokens), in);
  std::vector<uint8_t> packed = pack_static(4, tokens, 5000);
  Decoded d = decode(4, packed, in.size());
  EXPECT_EQ(d.result.error, 0u);
  EXPECT_TRUE(d.bytes == in);

  ScratchDir dir;
  auto path = dir.path / "lh4.lzh";
  write_file(path, level0_archive("-lh4-", "data.txt", packed, in));
  int checked = 0;
  for (const char* cmd : {"lhasa pq ", "7z x -so "}) {
    std::string tool(cmd, std::strchr(cmd, ' '));
    if (!have_tool(tool.c_str())) continue;
    int status = 0;
    std::string out = run_capture(cmd + path.string() + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << tool;
    EXPECT_TRUE(std::vector<uint8_t>(out.begin(), out.end()) == in) << tool;
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "neither lhasa nor 7z installed";
}

// Members that lha writes with -lh5-, -lh6- and -lh7- decode to the packed
// files with the header's CRC-16.
TEST(StaticHuffman, LhaArchivesDecode) {
  if (!have_tool("lha")) GTEST_SKIP() << "lha not installed";
  ScratchDir dir;
  std::mt19937 rng(2);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.push_back({"text.txt", text_corpus(600000)});
  std::vector<uint8_t> noise(150000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  files.push_back({"noise.bin", noise});
  files.push_back({"zeros.bin", std::vector<uint8_t>(300000, 0)});
  std::vector<uint8_t> mixed = text_corpus(50000);
  for (int i = 0; i < 400; ++i) mixed.insert(mixed.end(), mixed.begin() + rng() % 40000, mixed.begin() + 40000);
  files.push_back({"mixed.bin", mixed});
  for (auto& [name, bytes] : files) write_file(dir.path / name, bytes);

  for (int method : {5, 6, 7}) {
    std::string archive = (dir.path / ("o" + std::to_string(method) + ".lzh")).string();
    std::string cmd = "cd " + dir.path.string() + " && lha c2o" + std::to_string(method) + " " + archive;
    for (auto& f : files) cmd += " " + f.first;
    ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
    std::vector<uint8_t> arc = read_file(archive);

    uint64_t pos = 0;
    HeaderReadOptions opt;
    HeaderReadState state;
    for (size_t k = 0; k < files.size(); ++k) {
      LzhHeader h;
      HeaderReadResult res;
      ASSERT_EQ(gethdr(std::span<const uint8_t>(arc).subspan(pos), pos, opt, state, h, res), 0u);
      ASSERT_FALSE(h.is_end_mark());
      std::string name(h.szName);
      auto it = std::find_if(files.begin(), files.end(), [&](auto& f) { return f.first == name; });
      ASSERT_NE(it, files.end()) << name;
      // lha stores what does not shrink.
      int m = method_code(h.method());
      EXPECT_TRUE(m == method || (m == 0 && name == "noise.bin")) << name << " " << h.method();
      size_t data = static_cast<size_t>(pos + h.dwHeaderSize);
      std::vector<uint8_t> packed(arc.begin() + data, arc.begin() + data + h.qwPackedSize);
      Decoded d = decode(m, packed, h.qwOriginalSize);
      EXPECT_EQ(d.result.error, 0u) << name << " " << method;
      EXPECT_TRUE(d.bytes == it->second) << name << " " << method;
      EXPECT_EQ(d.result.crc, h.wCrc) << name << " " << method;
      pos = res.qwNextPos;
    }
  }
}

}  // namespace
}  // namespace ov
