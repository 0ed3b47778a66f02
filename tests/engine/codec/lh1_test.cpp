#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "engine/codec/decoder.h"
#include "engine/codec/lh1_tree.h"

namespace ov {
namespace {

using namespace codec_test;

std::string code_text(const Lh1Code& c) {
  std::string s;
  for (unsigned i = c.length; i-- > 0;) s += ((c.bits >> i) & 1) ? '1' : '0';
  return s;
}

// Whether lhasa, the independent reader of -lh1-, extracts the stream to `in`
// (true when lhasa is not installed).
bool lhasa_agrees(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& in) {
  if (!have_tool("lhasa")) return true;
  ScratchDir dir;
  auto path = dir.path / "lh1.lzh";
  write_file(path, level0_archive("-lh1-", "data.bin", packed, in));
  int status = 0;
  std::string out = run_capture("lhasa pq " + path.string(), &status);
  return status == 0 && std::vector<uint8_t>(out.begin(), out.end()) == in;
}

// Checks every documented invariant of the tree.
void expect_invariants(const Lh1Tree& t) {
  ASSERT_LE(t.freq[0], kLh1MaxFrequency);
  for (int i = 0; i < kLh1Nodes; ++i) {
    if (i > 0) {
      ASSERT_GE(t.freq[i - 1], t.freq[i]) << i;
      ASSERT_EQ(t.block[i] == t.block[i - 1], t.freq[i] == t.freq[i - 1]) << i;
    }
    ASSERT_NE(t.block[i], 0) << i;
    int lead = i;
    while (lead > 0 && t.freq[lead - 1] == t.freq[i]) --lead;
    ASSERT_EQ(t.leader[t.block[i]], lead) << i;
    int c = t.child[i];
    if (c < 0) {
      ASSERT_LT(~c, kLh1Symbols);
      ASSERT_EQ(t.leaf[~c], i);
    } else {
      ASSERT_EQ(c % 2, 0);
      ASSERT_GT(c - 1, i);
      ASSERT_LT(c, kLh1Nodes);
      ASSERT_EQ(t.parent[c], i);
      ASSERT_EQ(t.parent[c - 1], i);
      ASSERT_EQ(t.freq[i], t.freq[c] + t.freq[c - 1]) << i;
    }
  }
  ASSERT_EQ(t.block[kLh1Nodes], 0);
}

TEST(Lh1Tree, InitialCodes) {
  Lh1Tree t;
  t.init();
  EXPECT_EQ(code_text(t.code(0)), "110001100");
  EXPECT_EQ(code_text(t.code(115)), "111111111");
  EXPECT_EQ(code_text(t.code(116)), "00000000");
  EXPECT_EQ(code_text(t.code(313)), "11000101");
  // Node j has the children 2j + 1 (branch 1) and 2j + 2 (branch 0).
  for (int s = 0; s < kLh1Symbols; ++s) {
    std::string want;
    for (int p = kLh1Nodes - 1 - s; p != 0; p = (p - 1) / 2) want.insert(want.begin(), (p & 1) ? '1' : '0');
    ASSERT_EQ(code_text(t.code(s)), want) << s;
  }
  expect_invariants(t);
}

TEST(Lh1Tree, UpdatesKeepInvariantsAndRebuildOnTime) {
  Lh1Tree t;
  t.init();
  std::mt19937 rng(5);
  std::geometric_distribution<int> skew(0.05);
  for (int n = 1; n <= 32454; ++n) {
    t.update(skew(rng) % kLh1Symbols);
    if (n % 997 == 0) expect_invariants(t);
  }
  EXPECT_EQ(t.freq[0], 32768);
  // The 32,455th symbol rebuilds the tree first: the halved counts sum to
  // 16,384 .. 16,541, then this symbol adds one.
  t.update(7);
  EXPECT_GE(t.freq[0], 16385);
  EXPECT_LE(t.freq[0], 16542);
  expect_invariants(t);
  for (int n = 0; n < 100000; ++n) t.update(skew(rng) % kLh1Symbols);
  expect_invariants(t);
}

TEST(Lh1Tree, PositionCode) {
  const Lh1PositionCode& pc = lh1_position_code();
  struct Row {
    int u;
    const char* code;
  };
  for (Row r : {Row{0, "000"}, Row{1, "0010"}, Row{3, "0100"}, Row{4, "01010"}, Row{11, "10001"}, Row{12, "100100"},
                Row{23, "101111"}, Row{24, "1100000"}, Row{47, "1110111"}, Row{48, "11110000"}, Row{63, "11111111"}}) {
    std::string s;
    for (unsigned i = 0; i < pc.length[r.u]; ++i) s += ((pc.code[r.u] >> (15 - i)) & 1) ? '1' : '0';
    EXPECT_EQ(s, r.code) << r.u;
  }
}

// The stream opens with a 60-byte match 4,096 bytes back: symbol 313, the
// position code 11111111 and the six bits 111111; the window holds spaces.
TEST(Lh1Decode, FirstMatchReachesIntoTheSpaces) {
  BitWriter w;
  w.put("11000101 11111111 111111");
  w.put("111101101");  // then 'a', which in the fresh tree sits at depth 9
  Decoded d = decode(1, w.bytes(), 60);
  EXPECT_EQ(d.result.error, 0u);
  EXPECT_EQ(d.bytes, std::vector<uint8_t>(60, ' '));
}

// Symbol counts growing like a Fibonacci series (from about the weight of
// the 300-odd symbols never seen) push the rare symbols' codes past 16
// branches; the stream still decodes to exactly the bytes packed.
TEST(Lh1Decode, FibonacciCountsMakeLongCodes) {
  std::vector<Token> tokens;
  uint32_t a = 1, b = 1;
  for (int k = 0; k < 9; ++k) {
    for (uint32_t i = 0; i < 312 * a; ++i) tokens.push_back(lit(static_cast<uint8_t>('A' + k)));
    uint32_t c = a + b;
    a = b;
    b = c;
  }
  for (int v : {0, 0xFF, int{'z'}, 0x80}) tokens.push_back(lit(static_cast<uint8_t>(v)));
  Lh1Tree t;
  t.init();
  unsigned deepest = 0;
  for (const Token& tok : tokens) {
    deepest = std::max(deepest, t.code(tok.symbol).length);
    t.update(tok.symbol);
  }
  EXPECT_GT(deepest, 16u);
  EXPECT_LE(deepest, kLh1MaxDepth);
  std::vector<uint8_t> want = expand(tokens);
  std::vector<uint8_t> packed = pack_lh1(tokens);
  Decoded d = decode(1, packed, want.size());
  EXPECT_EQ(d.result.error, 0u);
  EXPECT_EQ(d.bytes, want);
  EXPECT_EQ(d.result.crc, crc16_update(0, want.data(), want.size()));
  EXPECT_TRUE(lhasa_agrees(packed, want));
}

std::vector<uint8_t> sample_text(size_t n) {
  std::vector<uint8_t> out;
  for (const char* f : {"/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/string.h", "/usr/include/unistd.h"}) {
    std::vector<uint8_t> b = read_file(f);
    out.insert(out.end(), b.begin(), b.end());
  }
  while (out.size() < n) {
    std::string line = "line " + std::to_string(out.size() % 977) + " of generated text\n";
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(n);
  return out;
}

// Streams written over the shared tree (with rebuilds, long codes and far
// matches) decode here and in lhasa, the independent reader of -lh1-.
TEST(Lh1Decode, RoundTripsAndLhasaAgrees) {
  std::mt19937 rng(9);
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back(sample_text(200000));
  std::vector<uint8_t> noise(70000);
  for (auto& x : noise) x = static_cast<uint8_t>(rng());
  inputs.push_back(noise);
  std::vector<uint8_t> runs;
  for (int i = 0; i < 3000; ++i) runs.insert(runs.end(), 1 + rng() % 200, static_cast<uint8_t>(rng() % 4));
  inputs.push_back(runs);

  for (size_t k = 0; k < inputs.size(); ++k) {
    const std::vector<uint8_t>& in = inputs[k];
    std::vector<Token> tokens = tokenize(in, 60, 4096);
    ASSERT_EQ(expand(tokens), in);
    std::vector<uint8_t> packed = pack_lh1(tokens);
    Decoded d = decode(1, packed, in.size());
    EXPECT_EQ(d.result.error, 0u);
    EXPECT_TRUE(d.bytes == in) << k;
    EXPECT_EQ(d.result.crc, crc16_update(0, in.data(), in.size()));
    EXPECT_TRUE(lhasa_agrees(packed, in)) << "lhasa differs on input " << k;
  }
  if (!have_tool("lhasa")) GTEST_SKIP() << "lhasa not installed: only our own round trip was checked";
}

}  // namespace
}  // namespace ov
