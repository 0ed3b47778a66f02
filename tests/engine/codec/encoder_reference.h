// A slow, plain restatement of the packing rules, used to check the encoder
// byte for byte: absolute positions over the whole input (no sliding window),
// one bit per vector entry, a heap kept in a std::vector. It shares nothing
// with the encoder but the adaptive tree of -lh1-.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/codec/lh1_tree.h"

namespace ov::ref {

using Bytes = std::vector<uint8_t>;

// A match of 3 becomes symbol 256 and one of 256 becomes 509, so literals and lengths share one
// alphabet of 510 symbols.
struct Token {
  unsigned c;   // literal byte, or match length + 253
  uint32_t p;   // distance - 1 for a match
};

// The LZ parse.
inline std::vector<Token> parse(const Bytes& in, int dict_bits, unsigned maxm) {
  const size_t n = in.size();
  const uint32_t d = 1u << dict_bits;
  // The zero padding lets hashing and comparing run past the end of the input; find later clips
  // the length to what remains.
  Bytes w(in);
  w.resize(n + 1024, 0);
  // Chains run from the newest position to older ones, and 0 ends them, so position 0 is never a
  // candidate.
  std::vector<uint32_t> head(32768, 0), link(n + 1024, 0);
  std::vector<uint8_t> too(32768, 0);
  // Yields 15 bits: "aaa" gives 1024 ^ 3104 ^ 97 = 2113. Different triples can share a key, so
  // scan still compares the bytes.
  auto hash3 = [&](size_t a) { return ((w[a] & 0x1Fu) << 10) ^ (uint32_t(w[a + 1]) << 5) ^ w[a + 2]; };
  uint32_t len = 0, mpos = 0;
  size_t a = 0, rem = n;
  // The key belongs to the three bytes at a + off, so a candidate c stands for a match starting at
  // c - off. Only a strictly longer match replaces the best, so the nearest wins a tie.
  auto scan = [&](uint32_t key, uint32_t off, uint32_t max, uint32_t bound) {
    uint32_t c = head[key];
    int budget = 256;
    while (c > bound) {
      // At the 256th candidate the chain is marked too long and left. A full-length match also
      // leaves early, but keeps the mark as it was.
      if (--budget == 0) {
        too[key] = 1;
        return;
      }
      const uint32_t s = c - off;
      // A candidate can beat the best length only if it also agrees at index len, so this one byte
      // rejects most losers cheaply.
      if (w[s + len] == w[a + len]) {
        uint32_t cnt = 0;
        while (cnt < max && w[s + cnt] == w[a + cnt]) ++cnt;
        if (cnt > len) {
          len = cnt;
          mpos = s;
          if (cnt == max) return;
        }
      }
      c = link[c];
    }
    too[key] = 0;
  };
  auto insert = [&]() {
    const uint32_t h = hash3(a);
    link[a] = head[h];
    head[h] = static_cast<uint32_t>(a);
  };
  auto find = [&]() {
    len = 2;
    mpos = static_cast<uint32_t>(a);
    const uint32_t h = hash3(a);
    uint32_t key = h, off = 0;
    while (too[key] && off < maxm - 3) key = hash3(a + ++off);
    if (off == maxm - 3) key = h, off = 0;
    const uint32_t low = a > d ? static_cast<uint32_t>(a - d) : 0;
    scan(key, off, maxm, low + off);
    // A match of off + 3 or more contains the shifted triple. Shorter ones may not, so the own
    // chain is searched for them: with off = 2, for lengths up to 4.
    if (off > 0 && len <= off + 2) scan(h, 0, off + 2, low);
    // Inserted after the search, so the position can't match itself.
    insert();
    if (len > rem) len = static_cast<uint32_t>(rem);
  };

  std::vector<Token> out;
  len = n < 2 ? static_cast<uint32_t>(n) : 2;
  while (rem > 0) {
    const uint32_t last_len = len;
    const int64_t last_val = int64_t(a) - mpos - 1;
    ++a, --rem;
    find();
    const int64_t dist = int64_t(a) - mpos;
    // The held match gives way to a literal if the next position offers a clearly better one. At
    // equal length 4, a held distance of 1601 loses to 100, since 1600 >= 100 * 16.
    const bool literal = len > last_len + 1 || (len == last_len + 1 && dist < last_val * 256) ||
                         (len == last_len && last_len >= 3 && last_val >= dist * 16) || last_len < 3;
    if (literal) {
      out.push_back({w[a - 1], 0});
    } else {
      out.push_back({last_len + 253, static_cast<uint32_t>(last_val)});
      // The find above already inserted the second byte. For length 5 this inserts the other
      // three, and the next find starts just behind the match.
      for (uint32_t i = 2; i < last_len; ++i) {
        ++a, --rem;
        insert();
      }
      ++a, --rem;
      find();
    }
  }
  return out;
}

struct Bits {
  std::vector<uint8_t> v;
  void put(int n, uint32_t x) {
    for (int i = n - 1; i >= 0; --i) v.push_back((x >> i) & 1);
  }
  // Codes are left-aligned in 16 bits, so the top n bits are sent; a length of 0 sends nothing.
  void code(int n, uint16_t c) {
    for (int i = 0; i < n; ++i) v.push_back((c >> (15 - i)) & 1);
  }
  Bytes finish() {
    // Seven zeros round up to a whole byte: 17 bits give 3 bytes, while 16 stay at 2.
    put(7, 0);
    Bytes b(v.size() / 8);
    for (size_t i = 0; i < b.size() * 8; ++i) b[i / 8] = uint8_t(b[i / 8] | (v[i] << (7 - i % 8)));
    return b;
  }
};

// A root of at least the symbol count means a real tree. A smaller root is the only symbol used,
// or 0 if there is none, and all lengths are then 0.
struct Code {
  int root = 0;
  int depth = 0;  // of the deepest leaf before the code was limited
  std::vector<int> len;
  std::vector<uint16_t> code;
};

inline Code huffman(const std::vector<uint32_t>& freq_in) {
  const int n = static_cast<int>(freq_in.size());
  std::vector<uint32_t> f(freq_in);
  f.resize(2 * n);
  Code r;
  r.len.assign(n, 0);
  r.code.assign(n, 0);
  std::vector<int> heap{0};
  for (int i = 0; i < n; ++i)
    if (f[i]) heap.push_back(i);
  if (heap.size() < 3) {
    r.root = heap.size() == 2 ? heap[1] : 0;
    return r;
  }
  auto sift = [&](size_t i) {
    const int k = heap[i];
    const size_t size = heap.size() - 1;
    for (size_t j; (j = 2 * i) <= size; i = j) {
      // On equal counts the left child is taken and an equal parent stays put. Changing either tie
      // rule changes the code lengths.
      if (j < size && f[heap[j]] > f[heap[j + 1]]) ++j;
      if (f[k] <= f[heap[j]]) break;
      heap[i] = heap[j];
    }
    heap[i] = k;
  };
  for (size_t i = (heap.size() - 1) / 2; i >= 1; --i) sift(i);
  std::vector<int> order, left(2 * n), right(2 * n);
  int next = n;
  while (heap.size() > 2) {
    const int i = heap[1];
    heap[1] = heap.back();
    heap.pop_back();
    sift(1);
    const int j = heap[1];
    // Leaves are noted as they leave the heap, rarest first. Counts {1, 1, 1} give the order 0, 2,
    // 1 and so the lengths 2, 1, 2.
    for (int s : {i, j})
      if (s < n) order.push_back(s);
    f[next] = f[i] + f[j];
    left[next] = i;
    right[next] = j;
    heap[1] = next++;
    sift(1);
  }
  r.root = heap[1];
  std::vector<uint32_t> count(17, 0);
  auto walk = [&](auto& self, int node, int depth) -> void {
    if (node < n) {
      ++count[depth < 16 ? depth : 16];
      r.depth = depth > r.depth ? depth : r.depth;
      return;
    }
    self(self, left[node], depth + 1);
    self(self, right[node], depth + 1);
  };
  walk(walk, r.root, 0);
  auto kraft = [&] {
    uint32_t s = 0;
    for (int d = 1; d <= 16; ++d) s += count[d] << (16 - d);
    return s;
  };
  // Leaves deeper than 16 were counted at 16, which makes the sum too large. Each round keeps the
  // number of codes and lowers the sum by exactly 1, until the code is complete.
  while (kraft() != 65536) {
    --count[16];
    for (int d = 15; d > 0; --d)
      if (count[d]) {
        --count[d];
        count[d + 1] += 2;
        break;
      }
  }
  size_t k = 0;
  for (int d = 16; d > 0; --d)
    for (uint32_t c = 0; c < count[d]; ++c) r.len[order[k++]] = d;
  // Shorter codes come first, and symbols ascend within a length: lengths 2, 1, 2 give 0x8000,
  // 0x0000, 0xC000.
  uint32_t start[18] = {};
  for (int d = 1; d <= 16; ++d) start[d + 1] = start[d] + (count[d] << (16 - d));
  for (int i = 0; i < n; ++i)
    if (r.len[i]) {
      r.code[i] = static_cast<uint16_t>(start[r.len[i]]);
      start[r.len[i]] += 1u << (16 - r.len[i]);
    }
  return r;
}

inline int bit_count(uint32_t p) {
  int j = 0;
  while (p >> j) ++j;
  return j;
}

inline void length_table(Bits& b, const Code& c, int nbit, int special) {
  int n = static_cast<int>(c.len.size());
  while (n > 0 && c.len[n - 1] == 0) --n;
  b.put(nbit, n);
  for (int i = 0; i < n;) {
    const int k = c.len[i++];
    if (k <= 6)
      b.put(3, k);
    else {
      b.put(3, 7);
      // Lengths from 7 up are 111, a one for each step above 7, then a zero: 9 is sent as 111110.
      for (int m = 7; m < k; ++m) b.put(1, 1);
      b.put(1, 0);
    }
    if (i == special) {
      int z = 0;
      while (i < 6 && (i >= n || c.len[i] == 0)) ++i, ++z;
      b.put(2, z);
    }
  }
}

inline void send_block(Bits& b, const std::vector<Token>& blk, int np, int pbit) {
  std::vector<uint32_t> lf(510, 0), pf(np, 0);
  for (const Token& t : blk) {
    ++lf[t.c];
    if (t.c >= 256) ++pf[bit_count(t.p)];
  }
  const Code lit = huffman(lf);
  b.put(16, static_cast<uint32_t>(blk.size()) & 0xFFFF);
  Code pre;
  // The literal/length lengths as pre-code symbols (with their extra bits).
  std::vector<std::pair<int, std::pair<int, uint32_t>>> seq;
  if (lit.root >= 510) {
    int n = 510;
    while (n > 0 && lit.len[n - 1] == 0) --n;
    for (int i = 0; i < n;) {
      if (lit.len[i]) {
        // Shifted by 2 because symbols 0 to 2 stand for runs of zero lengths.
        seq.push_back({lit.len[i] + 2, {0, 0}});
        ++i;
        continue;
      }
      // A run of 19 lies between the four-bit range (3 to 18) and the nine-bit range (from 20), so
      // it is split into 1 + 18.
      int run = 0;
      while (i < n && lit.len[i] == 0) ++i, ++run;
      if (run <= 2)
        for (int k = 0; k < run; ++k) seq.push_back({0, {0, 0}});
      else if (run <= 18)
        seq.push_back({1, {4, uint32_t(run - 3)}});
      else if (run == 19)
        seq.push_back({0, {0, 0}}), seq.push_back({1, {4, 15}});
      else
        seq.push_back({2, {9, uint32_t(run - 20)}});
    }
    std::vector<uint32_t> tf(19, 0);
    for (auto& s : seq) ++tf[s.first];
    pre = huffman(tf);
    if (pre.root >= 19)
      length_table(b, pre, 5, 3);
    else
      b.put(5, 0), b.put(5, pre.root);
    b.put(9, n);
    for (auto& s : seq) {
      b.code(pre.len[s.first], pre.code[s.first]);
      b.put(s.second.first, s.second.second);
    }
  } else {
    // With a single symbol in the block its value is sent here, and the tokens then cost no
    // literal bits.
    b.put(5, 0), b.put(5, 0), b.put(9, 0), b.put(9, lit.root);
  }
  const Code pos = huffman(pf);
  if (pos.root >= np)
    length_table(b, pos, pbit, -1);
  else
    b.put(pbit, 0), b.put(pbit, pos.root);
  for (const Token& t : blk) {
    b.code(lit.len[t.c], lit.code[t.c]);
    if (t.c < 256) continue;
    const int j = bit_count(t.p);
    b.code(pos.len[j], pos.code[j]);
    // The symbol implies the leading one bit, so only the bits below it follow: p = 5 has symbol 3
    // and extra bits 01.
    if (j >= 2) b.put(j - 1, t.p & ((1u << (j - 1)) - 1));
  }
}

struct Params {
  int method = 5;
  int dict_bits = 13;
  uint32_t block_size = 16384;
};

// The packed stream of the method; the encoder stores instead when it is
// not shorter than the input.
inline Bytes pack(const Bytes& in, const Params& prm) {
  const std::vector<Token> toks = parse(in, prm.dict_bits, prm.method == 1 ? 60 : 256);
  Bits b;
  if (prm.method == 1) {
    Lh1Tree tree;
    tree.init();
    const Lh1PositionCode& pc = lh1_position_code();
    for (const Token& t : toks) {
      std::vector<int> path;
      for (int p = tree.leaf[t.c]; p != 0; p = tree.parent[p]) path.push_back(p & 1);
      // The path was collected from leaf to root, so it is sent backwards. The tree is updated
      // only afterwards, as a decoder must first read the symbol with the old tree.
      for (size_t i = path.size(); i-- > 0;) b.put(1, path[i]);
      tree.update(static_cast<int>(t.c));
      if (t.c >= 256) {
        b.code(pc.length[t.p >> 6], pc.code[t.p >> 6]);
        b.put(6, t.p & 63);
      }
    }
    return b.finish();
  }
  // One symbol for each bit count from 0 up to the full dictionary width: 13 bits need 14.
  const int np = prm.method == 5 ? 14 : prm.method == 6 ? 16 : 17;
  const int pbit = prm.method == 5 ? 4 : 5;
  std::vector<Token> blk;
  uint32_t bufpos = 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (blk.size() % 8 == 0) {  // a new flag byte
      // Checked only before a group of eight tokens, each group counting 9 bytes. With 16384 the
      // block closes at 1818 groups (16362 >= 16360), which is 14544 tokens.
      if (bufpos >= prm.block_size - 24) {
        send_block(b, blk, np, pbit);
        blk.clear();
        bufpos = 0;
      }
      ++bufpos;
    }
    blk.push_back(toks[i]);
    ++bufpos;
  }
  // Sends the remaining tokens; empty input still yields one block with a count of 0.
  send_block(b, blk, np, pbit);
  return b.finish();
}

}  // namespace ov::ref
