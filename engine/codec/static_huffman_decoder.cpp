/*
 * Turns each block header of the stream into three decoding tables held in the caller's storage.
 * The pre-code is read first because the literal/length lengths are coded with it; the position
 * table comes last and reuses the pre-code's array of lengths. Once the header is read, symbols
 * are decoded straight from these tables until the next block.
 */
#include "engine/codec/static_huffman_decoder.h"

#include <cstring>

#include "engine/base/error_codes.h"

namespace ov {

StaticHuffmanDecoder::StaticHuffmanDecoder(int method, Storage& storage) : st_(storage) {
  bool wide = method == 6 || method == 7;
  np_ = wide ? 20 : 14;
  pbit_ = wide ? 5 : 4;
  litlen_ = {st_.litlen, sizeof st_.litlen / sizeof st_.litlen[0], kLitLenPrimaryBits};
  position_ = {st_.position, sizeof st_.position / sizeof st_.position[0], kSmallPrimaryBits};
  precode_ = {st_.precode, sizeof st_.precode / sizeof st_.precode[0], kSmallPrimaryBits};
}

void StaticHuffmanDecoder::start_stream(BitReader& br) {
  br.refill();
  block_left_ = 0;
  error_ = 0;
  routine_ = nullptr;
}

bool StaticHuffmanDecoder::fail(const char* routine) {
  // The first failure stays recorded until start_stream() clears it, so a later one cannot hide
  // the cause.
  if (!error_) {
    error_ = ERR_HUFFMAN_CODE;
    routine_ = routine;
  }
  return false;
}

bool StaticHuffmanDecoder::read_block_header(BitReader& br) {
  uint32_t n = br.read_bits(16);
  block_left_ = n ? n : 65536;
  if (!read_small_lengths(br, kPreCodeSymbols, 5, 3, precode_)) return false;
  if (!read_litlen_lengths(br)) return false;
  if (!read_small_lengths(br, np_, pbit_, -1, position_)) return false;
  br.refill();
  return true;
}

bool StaticHuffmanDecoder::read_small_lengths(BitReader& br, unsigned nn, unsigned width, int zero_run_after,
                                              HuffmanTable& table) {
  unsigned count = br.read_bits(width);
  if (count == 0) {
    unsigned c = br.read_bits(width);
    if (c >= nn) return fail("make_table");
    table.set_single(c);
    return true;
  }
  uint8_t* len = st_.small_lengths;
  unsigned i = 0;
  while (i < count) {
    unsigned l = br.read_bits(3);
    if (l == 7) {
      br.refill();
      // The run of 1 bits is looked for in the next 16 bits only.
      uint32_t w = br.peek(16);
      // The low half of the complement is all 1 bits, so the count never sees 0 and ones is at
      // most 16. With 110 next in the stream, ones is 2: l becomes 9 and three bits are dropped,
      // the ending 0 included.
      unsigned ones = static_cast<unsigned>(__builtin_clz(~(w << 16)));
      l += ones;
      br.drop(ones + 1);
    }
    len[i++] = static_cast<uint8_t>(l);
    // i is at least 1 here, so passing -1 turns the zero run off.
    if (static_cast<int>(i) == zero_run_after) {
      unsigned z = br.read_bits(2);
      while (z--) len[i++] = 0;
    }
  }
  // The array may still hold an earlier table's lengths. If count exceeded nn, nothing is filled
  // and make_table() is given nn as its limit.
  for (; i < nn; ++i) len[i] = 0;
  TableError e = make_table(nn, len, 8, table);
  return e.error ? fail(e.routine) : true;
}

bool StaticHuffmanDecoder::read_litlen_lengths(BitReader& br) {
  unsigned count = br.read_bits(9);
  if (count == 0) {
    unsigned c = br.read_bits(9);
    if (c >= kLitLenSymbols) return fail("make_table");
    litlen_.set_single(c);
    return true;
  }
  // Nine bits can announce 511 lengths, one more than the array holds.
  if (count > kLitLenSymbols) count = kLitLenSymbols;
  uint8_t* len = st_.litlen_lengths;
  unsigned i = 0;
  while (i < count) {
    br.refill();
    int k = precode_.decode(br);
    if (k < 0) return fail("make_table");
    if (k > 2) {
      len[i++] = static_cast<uint8_t>(k - 2);
      continue;
    }
    unsigned run = k == 0 ? 1 : k == 1 ? br.read_bits(4) + 3 : br.read_bits(9) + 20;
    // The cut is to the array's end, not to count, so a run may pass count and simply end the
    // loop.
    if (run > kLitLenSymbols - i) run = kLitLenSymbols - i;
    std::memset(len + i, 0, run);
    i += run;
  }
  if (i < kLitLenSymbols) std::memset(len + i, 0, kLitLenSymbols - i);
  TableError e = make_table(kLitLenSymbols, len, 12, litlen_);
  return e.error ? fail(e.routine) : true;
}

}  // namespace ov
