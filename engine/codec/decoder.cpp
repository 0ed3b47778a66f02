// The decoding driver: one loop for every compressed method, parameterised by
// the method's reader (static Huffman or -lh1-).
//
// Output buffer. The 2^19-byte sliding window is kept linear: the buffer
// holds 512 KiB of history (spaces at the start of a member) followed by
// 512 KiB of new output. Chunks of 65,536 bytes are delivered straight from
// the buffer as they fill; when the new half is full, its last 512 KiB become
// the history and decoding continues behind them. A match therefore never
// wraps, and may be copied in 16-byte steps into the slack behind the output.
#include "engine/codec/decoder.h"

#include <cstring>
#include <new>

#include "engine/base/tagged_alloc.h"
#include "engine/codec/bit_reader.h"
#include "engine/codec/copy_range.h"
#include "engine/codec/crc16.h"
#include "engine/codec/larc_decoder.h"
#include "engine/codec/lh1_decoder.h"
#include "engine/codec/static_huffman_decoder.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

struct MethodRow {
  const char* id;
  int number;
  uint16_t dictionary_bits;
};

constexpr MethodRow kMethods[] = {
    {"-lh0-", 0, 0},  {"-lh1-", 1, 12}, {"-lh4-", 4, 12}, {"-lh5-", 5, 13},
    {"-lh6-", 6, 15}, {"-lh7-", 7, 16}, {"-lhd-", 13, 0},
    {"-lz4-", kMethodStored, 0}, {"-lzs-", kMethodLzs, 11}, {"-lz5-", kMethodLz5, 12},
};

constexpr size_t kHistory = kWindowBytes;
constexpr size_t kSpan = 8 * kDecodeChunk;
// Filler past the packed data after which a stream counts as damaged.
constexpr uint64_t kMaxFillerBytes = 256;
constexpr size_t kSlack = 512;  // a match of 256 bytes started just before the end, plus its 16-byte steps
static_assert(kSpan >= kHistory, "the slide keeps a whole window of history");

struct WorkStorage {
  uint8_t window[kHistory + kSpan + kSlack];
  uint8_t input[BitReader::kBufferBytes];
  union {
    StaticHuffmanDecoder::Storage static_huffman;
    Lh1Decoder::Storage lh1;
  };
};

struct StorageHolder {
  WorkStorage* p = nullptr;
  ~StorageHolder() { mfree(p); }
};

// Copies from src to op in steps of N bytes until op reaches end; each step
// reads only bytes written before it when the distance is at least N.
template <size_t N>
inline void copy_steps(uint8_t* op, const uint8_t* src, const uint8_t* end) {
  do {
    std::memcpy(op, src, N);
    op += N;
    src += N;
  } while (op < end);
}

// Copies a match of len bytes from dist bytes back; overlapping copies repeat
// bytes. May write up to 15 bytes beyond op + len.
inline void copy_match(uint8_t* op, size_t dist, unsigned len) {
  const uint8_t* src = op - dist;
  uint8_t* const end = op + len;
  if (dist >= 16) {
    copy_steps<16>(op, src, end);
  } else if (dist >= 8) {
    copy_steps<8>(op, src, end);
  } else if (dist >= 4) {
    copy_steps<4>(op, src, end);
  } else if (dist == 1) {
    const uint32_t v = *src * 0x01010101u;
    do {
      std::memcpy(op, &v, 4);
      op += 4;
    } while (op < end);
  } else {
    for (unsigned i = 0; i < len; ++i) op[i] = src[i];
  }
}

// A match symbol is its length + 253 (lengths from 3), or + the reader's own
// base where its lengths start lower.
template <class Reader>
constexpr unsigned match_symbol_base() {
  if constexpr (requires { Reader::kMatchSymbolBase; })
    return Reader::kMatchSymbolBase;
  else
    return 253;
}

// The symbol loop, from op until at least limit: null on a damaged stream.
// The bit reader is worked on as a local copy that never leaves this
// function (it goes back to `shared` around the rare calls that need it),
// and the output is reached only through op: so the reader's state stays in
// registers across the byte stores.
template <class Reader>
__attribute__((noinline)) uint8_t* decode_until(Reader& reader, BitReader& shared, uint32_t& block_left,
                                                uint8_t* __restrict op, const uint8_t* limit) {
  static_assert(Reader::kSymbolBits <= BitCursor::kRefillBits);
  BitCursor br = shared.cursor();
  uint32_t left = block_left;
  auto refill = [&]() __attribute__((always_inline)) {
    if (!br.refill_fast()) {
      shared.set_cursor(br);
      shared.refill();
      br = shared.cursor();
    }
  };
  auto next_block = [&]() {
    shared.set_cursor(br);
    if (!reader.start_block(shared)) return false;
    br = shared.cursor();
    left = reader.block_symbols();
    return true;
  };
  while (op < limit) {
    refill();
    if (left == 0 && !next_block()) return nullptr;
    --left;
    int c = reader.decode_symbol(br);
    if (c < 256) {
      if (c < 0) break;
      *op++ = static_cast<uint8_t>(c);
      // A literal often leaves bits for a second symbol without a refill.
      if (op >= limit || left == 0 || br.available() < Reader::kSymbolBits) continue;
      --left;
      c = reader.decode_symbol(br);
      if (c < 256) {
        if (c < 0) break;
        *op++ = static_cast<uint8_t>(c);
        continue;
      }
    }
    refill();
    int32_t p = reader.decode_position(br, refill);
    if (p < 0) break;
    unsigned len = static_cast<unsigned>(c) - match_symbol_base<Reader>();
    copy_match(op, static_cast<size_t>(p) + 1, len);
    op += len;
  }
  shared.set_cursor(br);
  block_left = left;
  return op < limit ? nullptr : op;
}

uint64_t progress_step(uint64_t size) {
  if (size <= 409600) return 4096;
  if (size <= 13107200) return size / 100;
  return 131072;
}

class Driver {
 public:
  Driver(const CodecJob& job, BitReader& br, uint8_t* window) : job_(job), br_(br), win_(window) {}

  template <class Reader>
  DecodeResult run(Reader& reader);

 private:
  // Hands n bytes to the output, cut at original_size.
  bool deliver(const uint8_t* p, uint64_t n) {
    uint64_t room = job_.original_size - res_.produced;
    if (n > room) n = room;
    if (n == 0) return true;
    res_.crc = crc16_update(res_.crc, p, static_cast<size_t>(n));
    res_.produced += n;
    if (job_.output && !job_.output->write(p, static_cast<size_t>(n))) return fail(ERR_WRITE, "fwrite_crc");
    return true;
  }
  bool fail(uint32_t e, const char* routine) {
    res_.error = e;
    res_.routine = routine;
    return false;
  }
  // A short read the stream has reached ends the member before anything
  // decoded after it is delivered.
  bool check_input() { return br_.overran() ? fail(ERR_READ, "fillbuf") : true; }

  const CodecJob& job_;
  BitReader& br_;
  uint8_t* win_;
  DecodeResult res_;
};

template <class Reader>
DecodeResult Driver::run(Reader& reader) {
  const uint64_t total = job_.original_size;
  const uint64_t step = progress_step(total);
  std::memset(win_, ' ', kHistory);
  uint8_t* const base = win_ + kHistory;
  if constexpr (requires { reader.prefill_history(base); }) reader.prefill_history(base);
  uint8_t* op = base;
  uint8_t* chunk = base;   // start of the chunk being filled
  uint64_t out_base = 0;   // output count at base
  uint64_t next_report = step;
  uint32_t block_left = 0;  // symbols before the reader's next block header

  reader.start_stream(br_);
  for (;;) {
    uint64_t done = out_base + static_cast<uint64_t>(op - base);
    if (done >= total) break;
    uint64_t stop = total < next_report ? total : next_report;
    uint64_t lim = stop - out_base;
    uint64_t chunk_end = static_cast<uint64_t>(chunk - base) + kDecodeChunk;
    if (lim > chunk_end) lim = chunk_end;
    uint8_t* const limit = base + lim;

    uint8_t* next = decode_until(reader, br_, block_left, op, limit);
    if (!next) goto damaged;
    op = next;
    // A sound stream ends within its packed data (a decoder looks a few bytes
    // ahead); one that runs on far past them is damaged, whatever size its
    // header claims.
    if (br_.filler_bytes() > kMaxFillerBytes) {
      if (check_input()) fail(ERR_HUFFMAN_CODE, "fillbuf");
      return res_;
    }

    if (op - chunk >= static_cast<ptrdiff_t>(kDecodeChunk)) {
      if (!check_input() || !deliver(chunk, kDecodeChunk)) return res_;
      chunk += kDecodeChunk;
      if (chunk == base + kSpan) {
        // The last window of output becomes the history.
        std::memmove(win_, chunk - kHistory, kHistory + static_cast<size_t>(op - chunk));
        op -= kSpan;
        chunk -= kSpan;
        out_base += kSpan;
      }
    }
    done = out_base + static_cast<uint64_t>(op - base);
    if (done >= next_report && done < total) {
      next_report = done + step;
      if (!check_input()) return res_;
      if (job_.progress && !job_.progress(job_.progress_ctx, done, total)) {
        fail(ERR_USER_CANCEL, nullptr);
        return res_;
      }
    }
  }
  if (check_input()) deliver(chunk, static_cast<uint64_t>(op - chunk));
  return res_;

damaged:
  if (check_input()) fail(reader.error(), reader.routine());
  return res_;
}

}  // namespace

int method_code(std::string_view id) {
  if (id.size() >= 4 && id[3] == 'd') return kMethodDirectory;
  for (const MethodRow& m : kMethods)
    if (id == m.id) return m.number;
  return kMethodUnknown;
}

uint16_t method_dictionary_bits(int method) {
  for (const MethodRow& m : kMethods)
    if (m.number == method) return m.dictionary_bits;
  return 0;
}

bool method_decodable(int method) {
  return method == 0 || method == 1 || (method >= 4 && method <= 7) || method == kMethodLzs || method == kMethodLz5;
}

DecodeResult decode_member(const CodecJob& job) {
  if (!method_decodable(job.method)) return {ERR_UNKNOWN_METHOD, "decode", 0, 0};
  if (job.method == kMethodStored) {
    CopyJob copy;
    copy.input = job.input;
    copy.output = job.output;
    copy.length = job.original_size;
    copy.with_crc = true;
    copy.chunk_size = job.copy_chunk;
    copy.progress = job.progress;
    copy.tick = job.tick;
    copy.ctx = job.progress_ctx;
    CopyResult r = copyfile(copy);
    return {r.error, r.routine, r.crc, r.copied};
  }

  StorageHolder storage;
  storage.p = static_cast<WorkStorage*>(ov_alloc(sizeof(WorkStorage), "buf_alloc:lpWork"));
  if (!storage.p) return {ERR_HEAP_OVERFLOW, "buf_alloc", 0, 0};
  WorkStorage& ws = *storage.p;

  BitReader br;
  br.start(job.input, job.packed_size, ws.input);
  Driver driver(job, br, ws.window);
  if (job.method == 1) {
    Lh1Decoder reader(*new (&ws.lh1) Lh1Decoder::Storage);
    return driver.run(reader);
  }
  if (job.method == kMethodLzs || job.method == kMethodLz5) {
    LarcDecoder reader(job.method == kMethodLz5);
    return driver.run(reader);
  }
  StaticHuffmanDecoder reader(job.method, *new (&ws.static_huffman) StaticHuffmanDecoder::Storage);
  return driver.run(reader);
}

}  // namespace ov
