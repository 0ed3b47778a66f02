// CRC-16 (reflected 0xA001). Long runs are folded 64 bytes at a time with
// carry-less multiplication where the processor has it; otherwise, and for
// the rest, sixteen bytes are folded per step with sixteen derived tables,
// and the byte table alone handles the last few.
#include "engine/codec/crc16.h"

#include <array>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define OV_CRC_CLMUL 1
#endif

namespace ov {
namespace {

constexpr unsigned kSlices = 16;
using Tables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr Tables make_tables() {
  Tables t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    t[0][i] = c;
  }
  // t[k][i]: the CRC of byte i followed by k zero bytes.
  for (unsigned k = 1; k < kSlices; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>(t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8));
  return t;
}

constexpr Tables kTables = make_tables();

uint16_t table_update(uint16_t crc, const uint8_t* p, size_t n) {
  const auto& t = kTables;
  // Only the first two bytes of a step meet the running value.
  while (n >= kSlices) {
    unsigned lo = (crc ^ p[0]) & 0xFF;
    unsigned hi = ((crc >> 8) ^ p[1]) & 0xFF;
    crc = static_cast<uint16_t>(t[15][lo] ^ t[14][hi] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^ t[10][p[5]] ^
                                t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
                                t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);
    p += kSlices;
    n -= kSlices;
  }
  while (n--) crc = static_cast<uint16_t>(t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8));
  return crc;
}

#ifdef OV_CRC_CLMUL
// Folding. A 16-byte block read little-endian is the polynomial whose first
// bit (bit 0 of byte 0) has the highest power, x^127, and its last x^0. A
// block B followed by d more bits of message is congruent, modulo the
// generator G = x^16 + x^15 + x^2 + 1, to B_hi * x^(d+64) + B_lo * x^d
// placed d bits later, where B_hi are its first 64 bits. In this bit order
// the carry-less product of two 64-bit halves comes out one power high, so
// the constants are x^(d+63) mod G and x^(d-1) mod G. Whatever is left at the
// end is one block congruent to everything folded, whose CRC the tables give.

constexpr uint32_t kGenerator = 0x18005;  // x^16 + x^15 + x^2 + 1

constexpr uint32_t x_pow_mod(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kGenerator;
  }
  return r;
}

// x^(n-1) mod G, with the bit of x^j at bit 63 - j.
constexpr uint64_t fold_constant(unsigned n) {
  const uint32_t k = x_pow_mod(n - 1);
  uint64_t r = 0;
  for (unsigned j = 0; j < 16; ++j)
    if (k >> j & 1) r |= uint64_t{1} << (63 - j);
  return r;
}

constexpr uint64_t kFold4Hi = fold_constant(512 + 64), kFold4Lo = fold_constant(512);
constexpr uint64_t kFold1Hi = fold_constant(128 + 64), kFold1Lo = fold_constant(128);

bool have_clmul() {
  static const bool yes = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) && (c & bit_SSE4_1) && (d & bit_SSE2);
  }();
  return yes;
}

#define OV_CLMUL_FN __attribute__((target("pclmul,sse4.1"), always_inline)) inline
#ifdef __i386__
// The 32-bit Windows stack is only 4-byte aligned; vector spills want 16.
#define OV_CLMUL_ENTRY __attribute__((target("pclmul,sse4.1"), force_align_arg_pointer))
#else
#define OV_CLMUL_ENTRY __attribute__((target("pclmul,sse4.1")))
#endif

// Low lane: the constant for a block's first 64 bits; high lane: its last.
OV_CLMUL_FN __m128i constants(uint64_t first, uint64_t last) {
  return _mm_set_epi32(static_cast<int>(last >> 32), static_cast<int>(last), static_cast<int>(first >> 32),
                       static_cast<int>(first));
}

OV_CLMUL_FN __m128i fold(__m128i s, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(s, k, 0x00), _mm_clmulepi64_si128(s, k, 0x11)), next);
}

OV_CLMUL_FN __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Folds the whole multiples of 64 bytes of at least 128; returns the CRC so
// far and leaves p and n at the rest.
OV_CLMUL_ENTRY uint16_t clmul_update(uint16_t crc, const uint8_t*& p, size_t& n) {
  __m128i s0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(crc));
  __m128i s1 = load(p + 16), s2 = load(p + 32), s3 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k4 = constants(kFold4Hi, kFold4Lo);
  while (n >= 64) {
    s0 = fold(s0, k4, load(p));
    s1 = fold(s1, k4, load(p + 16));
    s2 = fold(s2, k4, load(p + 32));
    s3 = fold(s3, k4, load(p + 48));
    p += 64;
    n -= 64;
  }
  const __m128i k1 = constants(kFold1Hi, kFold1Lo);
  s0 = fold(fold(fold(s0, k1, s1), k1, s2), k1, s3);
  uint8_t block[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), s0);
  return table_update(0, block, sizeof block);
}
#endif

}  // namespace

const uint16_t* crc16_table() { return kTables[0].data(); }

uint16_t crc16_update(uint16_t crc, const uint8_t* p, size_t n) {
#ifdef OV_CRC_CLMUL
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "blocks are read little-endian");
  if (n >= 128 && have_clmul()) crc = clmul_update(crc, p, n);
#endif
  return table_update(crc, p, n);
}

}  // namespace ov
