// Test-only stream writers for the decoders: a bit writer (put_bits), a
// static-Huffman block writer with plain complete codes, an -lh1- writer over
// the shared adaptive tree, a small greedy match finder and a level-0 archive
// builder, so that tests can feed exact streams and hand archives to the
// Debian LZH tools.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/base/byte_io.h"
#include "engine/codec/crc16.h"
#include "engine/codec/decoder.h"
#include "engine/codec/lh1_tree.h"

namespace ov::codec_test {

// Text made of the given words in a random order (fixed by the seed).
template <size_t N>
std::vector<uint8_t> word_text(const char* const (&words)[N], size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b;
  while (b.size() < n) {
    const char* w = words[rng() % N];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

// Bytes that do not compress (fixed by the seed).
inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

class BitWriter {
 public:
  // Appends the low n bits of v (n <= 32), most significant first.
  void put_bits(unsigned n, uint32_t v) {
    for (unsigned i = n; i-- > 0;) put_bit((v >> i) & 1);
  }
  // Appends bits written as text, e.g. "110 0011"; spaces are ignored.
  void put(const char* bits) {
    for (; *bits; ++bits)
      if (*bits == '0' || *bits == '1') put_bit(*bits == '1');
  }
  void put_bit(bool b) {
    if (fill_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> fill_);
    fill_ = (fill_ + 1) & 7;
    ++bits_;
  }
  uint64_t bit_count() const { return bits_; }
  // The bytes so far; an unfinished byte is padded with 0 bits.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  unsigned fill_ = 0;
  uint64_t bits_ = 0;
};

// One literal (symbol < 256) or match (symbol = length + 253, position =
// distance - 1).
struct Token {
  uint16_t symbol;
  uint32_t position = 0;
};
inline Token lit(uint8_t b) { return {b, 0}; }
inline Token match(unsigned len, uint32_t dist) { return {static_cast<uint16_t>(len + 253), dist - 1}; }

inline std::vector<uint8_t> expand(const std::vector<Token>& tokens) {
  std::vector<uint8_t> out;
  for (const Token& t : tokens) {
    if (t.symbol < 256) {
      out.push_back(static_cast<uint8_t>(t.symbol));
      continue;
    }
    for (unsigned i = 0; i < t.symbol - 253u; ++i) {
      int64_t from = static_cast<int64_t>(out.size()) - t.position - 1;
      out.push_back(from < 0 ? ' ' : out[static_cast<size_t>(from)]);
    }
  }
  return out;
}

// Canonical codes (shorter first, then by symbol) for the lengths.
inline std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& len) {
  std::vector<uint32_t> code(len.size());
  uint32_t next = 0;
  for (unsigned l = 1; l <= 16; ++l) {
    for (size_t s = 0; s < len.size(); ++s)
      if (len[s] == l) code[s] = next++;
    next <<= 1;
  }
  return code;
}

// A complete code over the used symbols: lengths L - 1 and L only. Empty
// when fewer than two symbols are used.
inline std::vector<uint8_t> flat_lengths(const std::vector<bool>& used) {
  std::vector<uint8_t> len(used.size(), 0);
  unsigned n = static_cast<unsigned>(std::count(used.begin(), used.end(), true));
  if (n < 2) return len;
  unsigned L = 0;
  while ((1u << L) < n) ++L;
  unsigned shorter = (1u << L) - n;
  for (size_t s = 0; s < used.size(); ++s)
    if (used[s]) len[s] = static_cast<uint8_t>(shorter ? (--shorter, L - 1) : L);
  return len;
}

inline void put_small_length(BitWriter& w, unsigned l) {
  if (l < 7) {
    w.put_bits(3, l);
  } else {
    w.put_bits(3, 7);
    for (unsigned i = 7; i < l; ++i) w.put_bit(true);
    w.put_bit(false);
  }
}

// A pre-code or position length table; width is the count width.
inline void put_small_table(BitWriter& w, const std::vector<uint8_t>& len, unsigned width, int zero_run_after) {
  size_t n = len.size();
  while (n > 0 && len[n - 1] == 0) --n;
  w.put_bits(width, static_cast<uint32_t>(n));
  size_t i = 0;
  while (i < n) {
    put_small_length(w, len[i++]);
    if (static_cast<int>(i) == zero_run_after) {
      size_t z = 0;
      while (i < 6 && i < len.size() && len[i] == 0) ++i, ++z;
      w.put_bits(2, static_cast<uint32_t>(z));
    }
  }
}

inline unsigned position_symbol(uint32_t p) {
  unsigned j = 0;
  while (p >> j) ++j;
  return j;  // 0 for 0, 1 for 1, bit length otherwise
}

// Writes one block holding tokens[from, from + count) with plain complete
// codes (a single-symbol table where only one symbol is used).
inline void put_static_block(BitWriter& w, int method, const std::vector<Token>& tokens, size_t from, size_t count) {
  const unsigned np = method >= 6 ? 20 : 14, pbit = method >= 6 ? 5 : 4;
  std::vector<bool> used_c(510), used_p(np);
  for (size_t i = from; i < from + count; ++i) {
    used_c[tokens[i].symbol] = true;
    if (tokens[i].symbol >= 256) used_p[position_symbol(tokens[i].position)] = true;
  }
  w.put_bits(16, static_cast<uint32_t>(count & 0xFFFF));
  std::vector<uint8_t> c_len = flat_lengths(used_c);
  unsigned single_c = static_cast<unsigned>(std::find(used_c.begin(), used_c.end(), true) - used_c.begin());
  if (std::count(used_c.begin(), used_c.end(), true) == 1) {
    w.put_bits(5, 0);
    w.put_bits(5, 0);
    w.put_bits(9, 0);
    w.put_bits(9, single_c);
  } else {
    // The literal/length lengths as pre-code symbols.
    size_t n = 510;
    while (c_len[n - 1] == 0) --n;
    std::vector<std::pair<unsigned, unsigned>> pre;  // symbol, extra value
    for (size_t i = 0; i < n;) {
      if (c_len[i]) {
        pre.push_back({c_len[i] + 2u, 0});
        ++i;
        continue;
      }
      size_t z = 0;
      while (i + z < n && c_len[i + z] == 0) ++z;
      i += z;
      while (z) {
        if (z >= 20) {
          size_t k = std::min<size_t>(z, 531);
          pre.push_back({2, static_cast<unsigned>(k - 20)});
          z -= k;
        } else if (z >= 3) {
          size_t k = std::min<size_t>(z, 18);
          pre.push_back({1, static_cast<unsigned>(k - 3)});
          z -= k;
        } else {
          pre.push_back({0, 0});
          --z;
        }
      }
    }
    std::vector<bool> used_t(19);
    for (auto& [k, x] : pre) used_t[k] = true;
    std::vector<uint8_t> t_len = flat_lengths(used_t);
    std::vector<uint32_t> t_code = canonical_codes(t_len);
    if (std::count(used_t.begin(), used_t.end(), true) == 1) {
      w.put_bits(5, 0);
      w.put_bits(5, pre[0].first);
    } else {
      put_small_table(w, t_len, 5, 3);
    }
    w.put_bits(9, static_cast<uint32_t>(n));
    for (auto& [k, x] : pre) {
      w.put_bits(t_len[k], t_code[k]);
      if (k == 1) w.put_bits(4, x);
      if (k == 2) w.put_bits(9, x);
    }
  }
  std::vector<uint8_t> p_len = flat_lengths(used_p);
  unsigned n_p = static_cast<unsigned>(std::count(used_p.begin(), used_p.end(), true));
  if (n_p < 2) {
    w.put_bits(pbit, 0);
    w.put_bits(pbit, n_p ? static_cast<unsigned>(std::find(used_p.begin(), used_p.end(), true) - used_p.begin()) : 0);
  } else {
    put_small_table(w, p_len, pbit, -1);
  }
  std::vector<uint32_t> c_code = canonical_codes(c_len), p_code = canonical_codes(p_len);
  for (size_t i = from; i < from + count; ++i) {
    const Token& t = tokens[i];
    w.put_bits(c_len[t.symbol], c_code[t.symbol]);
    if (t.symbol < 256) continue;
    unsigned j = position_symbol(t.position);
    w.put_bits(p_len[j], p_code[j]);
    if (j >= 2) w.put_bits(j - 1, t.position - (1u << (j - 1)));
  }
}

inline std::vector<uint8_t> pack_static(int method, const std::vector<Token>& tokens, size_t block = 16384) {
  BitWriter w;
  for (size_t i = 0; i < tokens.size(); i += block) put_static_block(w, method, tokens, i, std::min(block, tokens.size() - i));
  return w.bytes();
}

// -lh1- over the shared tree; ends with the writer's seven 0 bits.
inline std::vector<uint8_t> pack_lh1(const std::vector<Token>& tokens) {
  static Lh1Tree tree;  // large; tests run one at a time
  tree.init();
  const Lh1PositionCode& pc = lh1_position_code();
  BitWriter w;
  for (const Token& t : tokens) {
    Lh1Code c = tree.code(t.symbol);
    w.put_bits(c.length, c.bits);
    tree.update(t.symbol);
    if (t.symbol < 256) continue;
    unsigned u = t.position >> 6;
    w.put_bits(pc.length[u], pc.code[u] >> (16 - pc.length[u]));
    w.put_bits(6, t.position & 63);
  }
  w.put_bits(7, 0);
  return w.bytes();
}

// Greedy matches (hash chains) within max_dist, lengths 3..max_len.
inline std::vector<Token> tokenize(const std::vector<uint8_t>& d, unsigned max_len, size_t max_dist) {
  std::vector<Token> out;
  std::vector<int64_t> head(1 << 16, -1), prev(d.size(), -1);
  auto hash = [&](size_t i) { return ((d[i] << 8) ^ (d[i + 1] << 4) ^ d[i + 2]) & 0xFFFF; };
  auto insert = [&](size_t i) {
    if (i + 2 < d.size()) {
      prev[i] = head[hash(i)];
      head[hash(i)] = static_cast<int64_t>(i);
    }
  };
  for (size_t i = 0; i < d.size();) {
    unsigned best = 0;
    size_t best_dist = 0;
    if (i + 2 < d.size()) {
      int64_t c = head[hash(i)];
      for (int depth = 0; c >= 0 && depth < 32 && i - static_cast<size_t>(c) <= max_dist; ++depth, c = prev[c]) {
        unsigned l = 0;
        while (l < max_len && i + l < d.size() && d[c + l] == d[i + l]) ++l;
        if (l > best) best = l, best_dist = i - static_cast<size_t>(c);
      }
    }
    if (best >= 3) {
      out.push_back(match(best, static_cast<uint32_t>(best_dist)));
      for (unsigned k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      out.push_back(lit(d[i]));
      insert(i);
      ++i;
    }
  }
  return out;
}

// A one-member archive with a level-0 header, then the end mark.
inline std::vector<uint8_t> level0_archive(const char* method, const std::string& name, const std::vector<uint8_t>& packed,
                                           const std::vector<uint8_t>& original) {
  std::vector<uint8_t> h;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  h.push_back(static_cast<uint8_t>(22 + name.size()));
  h.push_back(0);
  h.insert(h.end(), method, method + 5);
  put32(static_cast<uint32_t>(packed.size()));
  put32(static_cast<uint32_t>(original.size()));
  put32(0x5A210000);  // 2025-01-01
  h.push_back(0x20);
  h.push_back(0);
  h.push_back(static_cast<uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  uint16_t crc = crc16_update(0, original.data(), original.size());
  h.push_back(static_cast<uint8_t>(crc));
  h.push_back(static_cast<uint8_t>(crc >> 8));
  uint8_t sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
  h[1] = sum;
  h.insert(h.end(), packed.begin(), packed.end());
  h.push_back(0);
  return h;
}

struct Decoded {
  DecodeResult result;
  std::vector<uint8_t> bytes;
};

inline Decoded decode(int method, const std::vector<uint8_t>& packed, uint64_t original_size) {
  MemorySource src(packed);
  VectorSink sink;
  CodecJob job;
  job.method = method;
  job.input = &src;
  job.packed_size = packed.size();
  job.original_size = original_size;
  job.output = &sink;
  Decoded d{decode_member(job), {}};
  d.bytes = std::move(sink.bytes);
  return d;
}

// Runs a shell command; its standard output.
inline std::string run_capture(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int st = pclose(f);
  if (status) *status = st;
  return out;
}

inline bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A fresh directory below the system temporary directory, removed at the end.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    char tmpl[] = "/tmp/ov_codec_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace ov::codec_test
