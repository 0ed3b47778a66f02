#include "engine/codec/huffman_table.h"

#include "engine/base/error_codes.h"

namespace ov {
namespace {

constexpr unsigned kMaxLength = 16;
constexpr unsigned kMaxSymbols = 512;

// Whether a classic builder with a direct table of table_bits would have
// stopped at a short code running off the end of its table.
bool short_code_overflows(unsigned symbol_count, const uint8_t* lengths, unsigned table_bits,
                          const unsigned* count) {
  unsigned m = 16 - table_bits;
  uint32_t first[kMaxLength + 2] = {};
  for (unsigned k = 1; k <= kMaxLength; ++k) first[k + 1] = (first[k] + count[k] * (1u << (16 - k))) & 0xFFFF;
  uint32_t next[kMaxLength + 1] = {};
  for (unsigned k = 1; k <= table_bits; ++k) next[k] = first[k] >> m;
  for (unsigned s = 0; s < symbol_count; ++s) {
    unsigned k = lengths[s];
    if (k == 0 || k > table_bits) continue;
    uint32_t weight = 1u << (table_bits - k);
    if (next[k] + weight > (1u << table_bits)) return true;
    next[k] += weight;
  }
  return false;
}

}  // namespace

void HuffmanTable::set_single(unsigned symbol) {
  size_t n = size_t{1} << primary_bits;
  for (size_t i = 0; i < n; ++i) entries[i] = symbol << 16;  // length 0: no bits
}

TableError make_table(unsigned symbol_count, const uint8_t* lengths, unsigned table_bits, HuffmanTable& table) {
  const unsigned p = table.primary_bits;
  if (symbol_count > kMaxSymbols) return {ERR_HUFFMAN_CODE, "make_table"};
  unsigned count[kMaxLength + 1] = {};
  for (unsigned s = 0; s < symbol_count; ++s) {
    if (lengths[s] > kMaxLength) return {ERR_HUFFMAN_CODE, "make_table (bitlen[i])"};
    ++count[lengths[s]];
  }
  uint32_t sum = 0;  // Kraft sum in units of 2^-16
  for (unsigned k = 1; k <= kMaxLength; ++k) sum += count[k] << (16 - k);
  if (sum & 0xFFFF) return {ERR_HUFFMAN_CODE, "make_table"};
  if (sum > 0x10000) {
    if (short_code_overflows(symbol_count, lengths, table_bits, count))
      return {ERR_HUFFMAN_CODE, "make_table (nextcode)"};
    return {ERR_HUFFMAN_CODE, "make_table"};
  }
  const size_t primary = size_t{1} << p;
  if (sum == 0) {
    for (size_t i = 0; i < primary; ++i) table.entries[i] = HuffmanTable::kSlow | HuffmanTable::kInvalid;
    return {};
  }

  // Symbols in canonical order: by length, then by symbol.
  uint16_t sorted[kMaxSymbols];
  unsigned offset[kMaxLength + 2] = {};
  for (unsigned k = 1; k <= kMaxLength; ++k) offset[k + 1] = offset[k] + count[k];
  for (unsigned s = 0; s < symbol_count; ++s)
    if (lengths[s]) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);
  const unsigned used = offset[kMaxLength + 1];  // symbols with a code

  // Codes are kept left-aligned in 16 bits; a complete code ends at 2^16.
  uint32_t code = 0;
  size_t next_sub = primary;
  unsigned i = 0;
  while (i < used) {
    unsigned s = sorted[i];
    unsigned len = lengths[s];
    if (len <= p) {
      uint32_t leaf = (s << 16) | len;
      size_t from = code >> (16 - p), to = (code + (1u << (16 - len))) >> (16 - p);
      for (size_t e = from; e < to; ++e) table.entries[e] = leaf;
      code += 1u << (16 - len);
      ++i;
      continue;
    }
    // The codes sharing this primary slot follow one another; the last is
    // the longest and sets the subtable's width.
    uint32_t slot = code >> (16 - p);
    unsigned last = i;
    uint32_t c = code;
    while (last + 1 < used) {
      uint32_t after = c + (1u << (16 - lengths[sorted[last]]));
      if ((after >> (16 - p)) != slot) break;
      c = after;
      ++last;
    }
    unsigned d = lengths[sorted[last]] - p;
    size_t size = size_t{1} << d;
    if (next_sub + size > table.capacity) return {ERR_HUFFMAN_CODE, "make_table"};
    table.entries[slot] = HuffmanTable::kSlow | d | (static_cast<uint32_t>(next_sub) << 16);
    for (; i <= last; ++i) {
      s = sorted[i];
      len = lengths[s];
      uint32_t leaf = (s << 16) | len;
      // The code's bits after the primary ones, as a d-bit index.
      uint32_t low = (code << p) & 0xFFFF;
      size_t from = low >> (16 - d), n = size_t{1} << (d - (len - p));
      for (size_t e = 0; e < n; ++e) table.entries[next_sub + from + e] = leaf;
      code += 1u << (16 - len);
    }
    next_sub += size;
  }
  return {};
}

}  // namespace ov
