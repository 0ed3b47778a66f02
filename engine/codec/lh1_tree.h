// The adaptive Huffman tree of -lh1- and its fixed position code, shared by
// the reader (lh1_decoder) and the writer (lh1_encoder).
//
// Symbols: 314 literal/length symbols; 0..255 are bytes, 256..313 match
// lengths 3..60 (symbol = length + 253). Positions (distance - 1, 0..4095)
// are coded as their upper 6 bits with the fixed position code below and the
// low 6 bits plain.
//
// The tree has 627 nodes at positions 0..626, the root at 0. Invariants:
//   - freq[0] >= freq[1] >= ... >= freq[626]; a node lies at a lower position
//     than its children;
//   - an internal node's children are at c and c - 1 with c even (child[] holds
//     c); the child at the odd position c - 1 is the branch 1, the child at c
//     the branch 0. A leaf holds ~symbol (negative) in child[];
//   - a block is a maximal run of equal frequencies; block[] gives each
//     position's block number, leader[] each block's lowest position. Block 0
//     is never used, so block[627] (cleared) differs from every real block.
// Reader and writer apply update() after every literal/length symbol; the
// frequencies of a member's symbols decide everything, so both sides stay in
// step. The root's frequency never exceeds 32,768: reaching it halves all
// counts in a rebuild.
//
// Usage (writer): init(); for each symbol s: emit code(s), then update(s).
// Usage (reader): init(); walk child[] from the root bit by bit, then
// update() with the symbol found.
#pragma once
#include <cstdint>

namespace ov {

struct Lh1Code {
  uint32_t bits = 0;    // the branches from the root, first branch in bit length-1
  unsigned length = 0;  // number of branches; at most kLh1MaxDepth
};

inline constexpr int kLh1Symbols = 314;
inline constexpr int kLh1Nodes = 2 * kLh1Symbols - 1;  // 627
inline constexpr int kLh1TableSize = 884;
// The invariants make the tree a Huffman tree of its counts, in which a leaf
// at depth d needs a root count of at least Fibonacci(d + 2) (1, 1, 2, 3, ...):
// with leaves of at least 1 and a root of at most 32,768, no code is longer
// than 21 branches.
inline constexpr unsigned kLh1MaxDepth = 21;
inline constexpr int kLh1MaxFrequency = 32768;

struct Lh1Tree {
  int16_t child[kLh1TableSize];
  uint16_t parent[kLh1TableSize];
  uint16_t freq[kLh1TableSize];
  uint16_t block[kLh1TableSize];
  uint16_t leader[kLh1TableSize];
  uint16_t free_blocks[kLh1TableSize];  // stack of block numbers
  uint16_t leaf[kLh1TableSize];         // leaf position of each symbol
  unsigned free_top = 0;                // next number to hand out

  // The initial tree: node j has the children 2j + 1 and 2j + 2; symbols
  // 0..115 at depth 9, 116..313 at depth 8.
  void init();
  // Counts one occurrence of symbol (0..313).
  void update(int symbol);
  // The current code of symbol (0..313).
  Lh1Code code(int symbol) const;

 private:
  int promote(int p);
  void rebuild();
  uint16_t take_block() { return free_blocks[free_top++]; }
  void release_block(uint16_t b) { free_blocks[--free_top] = b; }
  void relink(int pos);
};

// The fixed position code for the upper 6 bits u of a position: lengths 3..8
// and canonical codes, left-aligned in 16 bits (code 000 of u = 0 is 0x0000,
// code 0010 of u = 1 is 0x2000).
struct Lh1PositionCode {
  uint8_t length[64];
  uint16_t code[64];
};
const Lh1PositionCode& lh1_position_code();

}  // namespace ov
