#include "engine/codec/match_finder.h"

#include <cstring>

#include "engine/codec/bit_writer.h"
#include "engine/codec/crc16.h"
#include "engine/codec/lh1_encoder.h"
#include "engine/codec/static_huffman_encoder.h"
#include "engine/base/error_codes.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the match counter compares words little-endian");

namespace ov {

// Room behind the window for word-sized compares that look past a match's end.
constexpr size_t kWindowSlack = 16;
constexpr uint32_t kChainBudget = 256;  // 255 candidates per scan
constexpr uint32_t kRebaseAt = uint32_t{1} << 30;

bool MatchStorage::allocate(EncodeHost& host, int bits) {
  release();
  const size_t d = size_t{1} << bits;
  if (head_.allocate(host, kHashSize * sizeof(uint32_t), "allocate_memory:g_Encode_Lz_phdwHash") &&
      links_.allocate(host, d * sizeof(ChainLinks), "allocate_memory:g_Encode_Lz_phdwPrev") &&
      window_.allocate(host, 2 * d + kLookAhead + kWindowSlack, "allocate_memory:g_Encode_Lz_pbtDicBuffer") &&
      too_flag_.allocate(host, kHashSize, "allocate_memory:g_Encode_Lz_pbtTooFlag")) {
    bits_ = bits;
    return true;
  }
  release();
  return false;
}

void MatchStorage::release() {
  head_.reset();
  links_.reset();
  window_.reset();
  too_flag_.reset();
  bits_ = 0;
}

uint64_t progress_step(uint64_t size) {
  if (size <= 409600) return 4096;
  if (size <= 13107200) return size / 100;
  return 131072;
}

namespace {

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Machine words: two 32-bit compares beat a 64-bit one that the 32-bit
// build can only count with a library call.
using MatchWord = uintptr_t;

inline MatchWord load_word(const uint8_t* p) {
  MatchWord v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline unsigned trailing_zeros(MatchWord x) {
  if constexpr (sizeof(MatchWord) == 8)
    return static_cast<unsigned>(__builtin_ctzll(x));
  else
    return static_cast<unsigned>(__builtin_ctz(static_cast<uint32_t>(x)));
}

// Equal bytes at a and b, at most max.
inline uint32_t count_equal(const uint8_t* a, const uint8_t* b, uint32_t max) {
  constexpr uint32_t kW = sizeof(MatchWord);
  uint32_t n = 0;
  while (n + kW <= max) {
    const MatchWord x = load_word(a + n) ^ load_word(b + n);
    if (x) {
      n += trailing_zeros(x) >> 3;
      return n < max ? n : max;
    }
    n += kW;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

template <class Out>
class LzParser {
 public:
  LzParser(const LzJob& job, MatchStorage& st, EncodeHost& host, Out& out, BitWriter& bits)
      : job_(job), host_(host), out_(out), bits_(bits) {
    win_ = st.window();
    head_ = st.head();
    links_ = st.links();
    too_ = st.too_flag();
    dic_ = uint32_t{1} << st.dictionary_bits();
    mask_ = dic_ - 1;
    link_cap_ = dic_ < 65535 ? dic_ : 65535;
    wsize_ = 2 * dic_ + kLookAhead;
    max_match_ = job.method == 1 ? 60 : 256;
    to_read_ = job.original_size;
    step_ = progress_step(job.original_size);
  }

  void run();
  uint16_t crc() const { return crc_; }
  uint32_t error() const { return error_; }

 private:
  // Reads up to n bytes of the source to dst (never past the member's size).
  uint32_t fill(uint8_t* dst, uint32_t n) {
    if (n > to_read_) n = static_cast<uint32_t>(to_read_);
    const size_t got = n ? read_full(*job_.input, dst, n) : 0;
    crc_ = crc16_update(crc_, dst, got);
    to_read_ -= got;
    if (got < n || job_.input->failed()) error_ = ERR_READ;
    return static_cast<uint32_t>(got);
  }

  __attribute__((noinline)) void slide() {
    std::memmove(win_, win_ + dic_, wsize_ - dic_);
    const uint32_t got = fill(win_ + wsize_ - dic_, dic_);
    std::memset(win_ + wsize_ - dic_ + got, 0, dic_ - got);
    remainder_ += got;
    pos_ -= dic_;
    // Heads hold positions plus base_, so sliding only moves the base. A
    // head at or below the dictionary size would have gone to 0 here; as it
    // stands it lies at or below 0 after the move, which every use treats
    // alike. Now and then the heads are brought back to base 0 (positions
    // stay below 2^31).
    base_ += dic_;
    if (base_ >= kRebaseAt) {
      for (uint32_t i = 0; i < kHashSize; ++i) {
        int32_t v = static_cast<int32_t>(head_[i] - base_);
        v &= ~(v >> 31);
        head_[i] = static_cast<uint32_t>(v);
      }
      base_ = 0;
    }
    lowest_ = 0;
  }

  __attribute__((always_inline)) void advance() {
    --remainder_;
    ++pos_;
    ++consumed_;
    if (pos_ >= wsize_ - max_match_) slide();
    hash_ = ((hash_ & 0x3FF) << 5) ^ win_[pos_ + 2];
  }

  // A chain link is kept as the distance back to the previous position with
  // the same hash, capped at the dictionary size (65,535 for 64 KiB): one
  // that far back can never be a candidate again, and sliding leaves links
  // as they are. The link two steps on comes from the previous position's
  // own, so a walk along the chain waits for one load every two candidates.
  static __attribute__((always_inline)) void link(ChainLinks& to, const ChainLinks& from, uint32_t back,
                                                  uint32_t cap) {
    const uint32_t b = back < cap ? back : cap;
    const uint32_t b2 = b + from.back[0];
    ChainLinks n;
    n.back[0] = static_cast<uint16_t>(b);
    n.back[1] = static_cast<uint16_t>(b2 < cap ? b2 : cap);
    to = n;
  }

  __attribute__((always_inline)) void insert() {
    const uint32_t older = head_[hash_] - base_;
    link(links_[pos_ & mask_], links_[older & mask_], pos_ - older, link_cap_);
    head_[hash_] = pos_ + base_;
  }

  // advance() and insert() n times, with the state in locals: the stores to
  // the tables would otherwise reload it after each one.
  void skip(uint32_t n) {
    uint32_t pos = pos_, hash = hash_, base = base_;
    const uint32_t limit = wsize_ - max_match_, mask = mask_, cap = link_cap_;
    const uint8_t* const win = win_;
    uint32_t* const head = head_;
    ChainLinks* const links = links_;
    remainder_ -= n;
    consumed_ += n;
    for (; n > 0; --n) {
      if (++pos >= limit) {
        // The slide wants the remainder as it is at this position.
        remainder_ += n - 1;
        pos_ = pos;
        slide();
        pos = pos_;
        base = base_;
        remainder_ -= n - 1;
      }
      hash = ((hash & 0x3FF) << 5) ^ win[pos + 2];
      const uint32_t older = head[hash] - base;
      link(links[pos & mask], links[older & mask], pos - older, cap);
      head[hash] = pos + base;
    }
    pos_ = pos;
    hash_ = hash;
  }

  // One chain: candidates above bound, compared from c - off. A candidate
  // can only become the match when all bytes up to the current length
  // agree, so the four bytes ending there are checked first (the first three
  // while the length is 2); only then are its bytes counted, out of line, so
  // that the walk keeps its few values in registers.
  struct Best {
    uint32_t len, pos, at, care, want;
  };
  // Counts a candidate's bytes; true when it reached max (the scan ends).
  __attribute__((noinline)) bool count_candidate(Best& b, int32_t c, uint32_t off, uint32_t max) const {
    const uint8_t* const p = win_ + pos_;
    const uint32_t n = count_equal(win_ - off + c, p, max);
    if (n <= b.len) return false;
    b.pos = static_cast<uint32_t>(c) - off;
    b.len = n;
    if (n == max) return true;
    b.at = n - 3;
    b.care = 0xFFFFFFFFu;
    b.want = load32(p + b.at);
    return false;
  }

  void scan(uint32_t key, uint32_t off, uint32_t max, uint32_t bound) {
    const ChainLinks* const links = links_;
    const uint32_t mask = mask_;
    Best b;
    b.len = match_len_;
    b.pos = match_pos_;
    b.at = b.len >= 3 ? b.len - 3 : 0;
    b.care = b.len >= 3 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    b.want = load32(win_ + pos_ + b.at);
    // The bytes a candidate c must have: load32(chk + c) under care.
    const uint8_t* chk = win_ - off + b.at;
    uint32_t want = b.want, care = b.care;
    // 0: no longer match; 1: a longer one; 2: a longest one.
    auto check = [&](int32_t c) __attribute__((always_inline)) {
      if (((load32(chk + c) ^ want) & care) != 0) return 0;
      if (count_candidate(b, c, off, max)) return 2;
      chk = win_ - off + b.at;
      want = b.want;
      care = b.care;
      return 1;
    };
    // Positions stay below 2^31; a link can lead below 0.
    int32_t c = static_cast<int32_t>(head_[key] - base_);
    const int32_t low = static_cast<int32_t>(bound);
    uint32_t budget = kChainBudget;
    uint8_t flag = 0;
    while (c > low) {
      if (--budget == 0) {
        flag = 1;
        break;
      }
      const ChainLinks l = links[static_cast<uint32_t>(c) & mask];
      const int32_t c1 = c - static_cast<int32_t>(l.back[0]);
      const int32_t c2 = c - static_cast<int32_t>(l.back[1]);
      if (check(c) == 2) return keep(b);
      if (c1 <= low) break;
      if (--budget == 0) {
        flag = 1;
        break;
      }
      if (check(c1) == 2) return keep(b);
      c = c2;
    }
    too_[key] = flag;
    keep(b);
  }

  // The scan's match (the overflow flag stays as it was after a longest one).
  void keep(const Best& b) {
    match_len_ = b.len;
    match_pos_ = b.pos;
  }

  void find_match() {
    match_len_ = 2;
    match_pos_ = pos_;
    const uint32_t h = hash_;
    uint32_t key = h, off = 0;
    const uint32_t max_steps = max_match_ - 3;
    while (too_[key] && off < max_steps) {
      ++off;
      key = ((key & 0x3FF) << 5) ^ win_[pos_ + off + 2];
    }
    if (off == max_steps) {
      key = h;
      off = 0;
    }
    const uint32_t low = pos_ - dic_ > lowest_ ? pos_ - dic_ : lowest_;
    scan(key, off, max_match_, low + off);
    if (off > 0 && match_len_ <= off + 2) scan(h, 0, off + 2, low);
    insert();
  }

  void search() {
    find_match();
    if (match_len_ > remainder_) match_len_ = remainder_;
  }

  const LzJob& job_;
  EncodeHost& host_;
  Out& out_;
  BitWriter& bits_;
  uint8_t* win_;
  uint32_t* head_;
  ChainLinks* links_;
  uint8_t* too_;
  uint32_t dic_, mask_, link_cap_, wsize_, max_match_;
  uint32_t pos_ = 0, lowest_ = 0, remainder_ = 0, hash_ = 0;
  uint32_t base_ = 0;  // added to the positions kept in the hash heads
  uint32_t match_len_ = 0, match_pos_ = 0;
  uint64_t to_read_ = 0, consumed_ = 0, step_ = 0;
  uint16_t crc_ = 0;
  uint32_t error_ = 0;
};

template <class Out>
void LzParser<Out>::run() {
  std::memset(head_, 0, kHashSize * sizeof(uint32_t));
  std::memset(too_, 0, kHashSize);
  // An empty head (0) reads the links of slot 0 before any position wrote them.
  for (uint16_t& v : links_[0].back) v = static_cast<uint16_t>(link_cap_);
  pos_ = dic_;
  lowest_ = dic_;
  remainder_ = fill(win_ + pos_, dic_ + kLookAhead);
  // The window reads as 0 past the end of the input: the search may compare
  // those bytes before the match is cut to what remains.
  std::memset(win_ + pos_ + remainder_, 0, wsize_ + kWindowSlack - pos_ - remainder_);
  match_len_ = remainder_ < 2 ? remainder_ : 2;
  match_pos_ = pos_;
  hash_ = ((win_[pos_] & 0x1Fu) << 10) ^ (uint32_t{win_[pos_ + 1]} << 5) ^ win_[pos_ + 2];

  uint64_t since_check = 0, last_consumed = 0;
  while (remainder_ > 0 && !bits_.stopped() && !error_) {
    since_check += consumed_ - last_consumed;
    last_consumed = consumed_;
    if (since_check > step_) {
      since_check = 0;
      if (!host_.progress(consumed_, job_.original_size)) {
        error_ = ERR_USER_CANCEL;
        break;
      }
    }
    // With a match (last_len >= 3) the value is below the dictionary size, so
    // nothing overflows; without one only the last test counts.
    const uint32_t last_len = match_len_;
    const uint32_t last_val = pos_ - match_pos_ - 1;
    advance();
    search();
    const uint32_t dist = pos_ - match_pos_;
    const bool literal = match_len_ > last_len + 1 || (match_len_ == last_len + 1 && dist < last_val * 256) ||
                         (match_len_ == last_len && last_len >= 3 && last_val >= dist * 16) || last_len < 3;
    if (literal) {
      out_.output(win_[pos_ - 1], 0);
    } else {
      out_.output(last_len + 253, last_val);
      skip(last_len - 2);
      advance();
      search();
    }
  }
}

template <class Out>
LzResult run_encode(const LzJob& job, MatchStorage& st, EncodeHost& host, Out& out, BitWriter& bits) {
  LzResult r;
  LzParser<Out> parser(job, st, host, out, bits);
  parser.run();
  out.end();
  bits.finish();
  r.crc = parser.crc();
  r.packed_size = bits.packed();
  r.not_packable = bits.not_packable();
  if (parser.error()) {
    r.error = parser.error();
    r.routine = "encode";
  } else if (bits.error()) {
    r.error = bits.error();
    r.routine = bits.routine();
  }
  return r;
}

}  // namespace

LzResult encode(const LzJob& job, MatchStorage& storage, EncodeHost& host) {
  LzResult r;
  HostBlock packed;
  if (!packed.allocate(host, kPackedBufferSize, "buf_alloc:g_DeEncode_pbWriteBuffer")) {
    r.error = ERR_HEAP_OVERFLOW;
    r.routine = "buf_alloc";
    return r;
  }
  BitWriter bits;
  bits.start(job.output, packed.as<uint8_t>(), job.original_size);

  if (job.method == 1) {
    Lh1Encoder lh1;
    if (lh1.start(host, bits) != 0) {
      r.error = ERR_HEAP_OVERFLOW;
      r.routine = "buf_allocsub";
      return r;
    }
    return run_encode(job, storage, host, lh1, bits);
  }

  StaticHuffmanEncoder huf;
  StaticHuffmanParams hp;
  hp.dictionary_bits = storage.dictionary_bits();
  hp.block_size = job.block_size;
  hp.np = job.method == 5 ? 14 : job.method == 6 ? 16 : 17;
  hp.pbit = job.method == 5 ? 4 : 5;
  if (huf.start(host, hp, bits) != 0) {
    r.error = ERR_HEAP_OVERFLOW;
    r.routine = "huf_encode_start";
    return r;
  }
  return run_encode(job, storage, host, huf, bits);
}

}  // namespace ov
