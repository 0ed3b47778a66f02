// Canonical Huffman look-up tables built from code lengths.
//
// Codes are canonical: shorter codes come numerically first, codes of equal
// length in increasing symbol order; bits are read most significant first.
// Lengths are 0 (symbol unused) to 16.
//
// make_table accepts exactly the complete codes (the Kraft sum is 1) and the
// empty code (every length 0). Refused, with 0x8014 "Bad huffman code.":
//   - a length above 16 ("make_table (bitlen[i])");
//   - an incomplete code, or one whose sum is not whole ("make_table");
//   - an over-full code, whose sum is a whole number above 1. Such lengths
//     were accepted by older table builders, which then overwrote entries or
//     ran out of tree storage; here they are refused ("make_table (nextcode)"
//     where those builders noticed the overflow of a table slot, "make_table"
//     otherwise).
// An empty table decodes nothing: looking a symbol up in it fails (see
// HuffmanTable::kInvalid). set_single() makes the table of a code that was
// sent as one symbol: every look-up gives it and consumes no bits.
//
// Layout: a primary table indexed by the next `primary_bits` bits, followed by
// subtables for the codes that are longer. An entry is
//   leaf:      code length in bits 0..4, symbol in bits 16..31;
//   subtable:  kSlow set, its index bits in bits 0..4, its offset in bits
//              16..31;
//   invalid:   kSlow | kInvalid (only in an empty table).
// Bits 5..13 are always clear, so a leaf's low byte is its length as it
// stands (the shift of the bit buffer needs no masking).
// Every walk of a table built from a complete code ends within 16 bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/codec/bit_reader.h"

namespace ov {

struct HuffmanTable {
  static constexpr uint32_t kSlow = 0x8000u;
  static constexpr uint32_t kInvalid = 0x4000u;

  uint32_t* entries = nullptr;  // primary table, then subtables
  size_t capacity = 0;
  unsigned primary_bits = 0;

  // Entries needed for symbol_count symbols with this primary width.
  static constexpr size_t capacity_for(unsigned symbol_count, unsigned primary_bits) {
    return (size_t{1} << primary_bits) + (symbol_count / 2) * (size_t{1} << (16 - primary_bits));
  }

  void set_single(unsigned symbol);

  // Decodes one symbol from at least 16 available bits; returns -1 for an
  // empty table (no bits are used then).
  int decode(BitCursor& br) const { return decode_entry(br, primary_bits); }
  // The same for a table whose primary width P is known where it is used.
  template <unsigned P>
  int decode(BitCursor& br) const {
    return decode_entry(br, P);
  }

 private:
  int decode_entry(BitCursor& br, unsigned p) const {
    constexpr unsigned kW = BitCursor::kWordBits;
    const BitCursor::Word w = br.window();
    uint32_t e = entries[w >> (kW - p)];
    if (e & kSlow) {
      if (e & kInvalid) return -1;
      unsigned d = e & 0x1F;
      e = entries[(e >> 16) + ((w << p) >> (kW - d))];
    }
    br.drop(e & 0x3F);
    return static_cast<int>(e >> 16);
  }
};

struct TableError {
  uint32_t error = 0;  // 0 or 0x8014
  const char* routine = nullptr;
};

// Builds `table` from lengths[0..symbol_count-1] (at most 512 symbols; the
// table's storage must hold capacity_for(symbol_count, primary_bits)
// entries). table_bits is the width of
// the classic direct table (12 for literal/length codes, 8 otherwise); it
// only decides which over-full codes are reported as "make_table (nextcode)".
// lengths are untrusted.
TableError make_table(unsigned symbol_count, const uint8_t* lengths, unsigned table_bits, HuffmanTable& table);

}  // namespace ov
