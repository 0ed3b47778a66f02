// Building the static-Huffman codes of one block from symbol frequencies.
//
// The code is length-limited to 16 bits and canonical: shorter codes come
// numerically first, equal lengths in increasing symbol order, each code kept
// left-aligned in 16 bits -- the form the block reader rebuilds from the
// lengths alone. Which symbol gets which length follows a fixed heap order
// (ties included), so equal frequencies always give the same stream.
#pragma once
#include <cstdint>

namespace ov {

// Largest symbol set built here (the literal/length code).
inline constexpr int kHuffmanMaxSymbols = 510;

// n symbols (2..kHuffmanMaxSymbols); freq holds room for 2n - 1 entries: the
// internal nodes' sums are stored behind the symbols. Fills lengths[0..n) and
// codes[0..n). Returns the root: a node number >= n, or, when fewer than two
// symbols occur, that symbol (0 when none does) with every length 0 and its
// code 0.
int build_huffman(int n, uint16_t* freq, uint8_t* lengths, uint16_t* codes);

}  // namespace ov
