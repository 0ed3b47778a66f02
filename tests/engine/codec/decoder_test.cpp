/*
 * Checks decode_member from end to end: tokens are packed into a real stream by the test writers,
 * decoded, and compared with expand, which replays the same tokens without any bit coding. run
 * wires a recording sink and a progress hook into one Outcome, so a test can look at chunk sizes,
 * reports, CRC and error together. Other tests build the job by hand to leave out the output, to
 * copy stored data or to pass a method number that must be refused.
 */
#include "engine/codec/decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

using namespace codec_test;

TEST(MethodTable, NamesAndDictionaries) {
  struct Row {
    const char* id;
    int number;
    uint16_t dictionary_bits;
  };
  // Ids must match exactly: upper case, a missing final dash and unsupported numbers all give
  // kMethodUnknown, while both directory ids share one code.
  for (Row r : {Row{"-lh0-", 0, 0}, Row{"-lh1-", 1, 12}, Row{"-lh4-", 4, 12}, Row{"-lh5-", 5, 13},
                Row{"-lh6-", 6, 15}, Row{"-lh7-", 7, 16}, Row{"-lhd-", kMethodDirectory, 0},
                Row{"-lzd-", kMethodDirectory, 0}, Row{"-lh2-", kMethodUnknown, 0}, Row{"-lh3-", kMethodUnknown, 0},
                Row{"-lzs-", kMethodLzs, 11}, Row{"-lz5-", kMethodLz5, 12}, Row{"-LH5-", kMethodUnknown, 0},
                Row{"-lh8-", kMethodUnknown, 0}, Row{"-lh5", kMethodUnknown, 0}}) {
    EXPECT_EQ(method_code(r.id), r.number) << r.id;
    EXPECT_EQ(method_dictionary_bits(r.number), r.dictionary_bits) << r.id;
  }
  // The explicit length keeps the NUL, so this is a five-character id with a wrong last character;
  // as a plain literal it would end at the NUL and repeat the "-lh5" row.
  EXPECT_EQ(method_code(std::string_view("-lh5\0", 5)), kMethodUnknown);
  MemorySource src({});
  CodecJob job;
  // Sets the number directly, without method_code, so decode_member itself has to refuse it.
  job.method = 2;
  job.input = &src;
  EXPECT_EQ(decode_member(job).error, ERR_UNKNOWN_METHOD);
}

// Records the size of every chunk handed over; can be told to fail.
class ChunkSink final : public ByteSink {
 public:
  bool write(const uint8_t* p, size_t n) override {
    // Tests the old value, then counts down: 1 accepts the first write and refuses the second. The
    // default of -1 moves away from 0 and so refuses nothing in these tests.
    if (fail_after-- == 0) return false;
    sizes.push_back(n);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  std::vector<size_t> sizes;
  std::vector<uint8_t> bytes;
  int fail_after = -1;
};

// The job points at the sink and at the Outcome itself while decoding, so run fills one in place.
// Records pile up if it is used again; each run takes a new one.
struct Outcome {
  DecodeResult result;
  ChunkSink sink;
  std::vector<uint64_t> reports;
};

// Decodes with a recording sink and progress hook; cancel_at > 0 cancels at
// that report.
void run(Outcome& r, int method, const std::vector<uint8_t>& packed, uint64_t size, size_t cancel_at = 0) {
  MemorySource src(packed);
  CodecJob job;
  job.method = method;
  job.input = &src;
  job.packed_size = packed.size();
  job.original_size = size;
  job.output = &r.sink;
  job.progress_ctx = &r;
  // A static can be read by the lambda without a capture. It is assigned in a separate statement
  // because an initializer would take effect on the first call only.
  static size_t s_cancel;
  s_cancel = cancel_at;
  job.progress = [](void* ctx, uint64_t done, uint64_t total) {
    auto& rr = *static_cast<Outcome*>(ctx);
    EXPECT_LE(done, total);
    rr.reports.push_back(done);
    // The report is counted before the comparison, so 20 cancels at the 20th report, and 0 never
    // matches because the count is at least 1.
    return rr.reports.size() != s_cancel;
  };
  r.result = decode_member(job);
}

// Literals only, so n tokens decode to exactly n bytes and a test can choose the output size
// directly.
std::vector<Token> random_literals(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Token> t;
  for (size_t i = 0; i < n; ++i) t.push_back(lit(static_cast<uint8_t>(rng() % 16)));
  return t;
}

// Output leaves in chunks of 65,536 bytes; the last one is shorter, and an
// output of a whole number of chunks has no empty chunk after it.
TEST(DecodeDriver, DeliversWholeChunks) {
  struct Case {
    size_t size;
    std::vector<size_t> chunks;
  };
  // 200,000 is three chunks of 65,536 plus 3,392. Size 1 also covers a block with a single used
  // symbol, whose code takes no bits at all.
  for (const Case& c : {Case{65536, {65536}}, Case{65537, {65536, 1}}, Case{200000, {65536, 65536, 65536, 3392}},
                        Case{1, {1}}}) {
    std::vector<Token> tokens = random_literals(c.size, 4);
    Outcome r;
    run(r, 5, pack_static(5, tokens), c.size);
    EXPECT_EQ(r.result.error, 0u);
    EXPECT_EQ(r.sink.sizes, c.chunks) << c.size;
    EXPECT_TRUE(r.sink.bytes == expand(tokens));
  }
}

// A member of size 0 decodes and delivers nothing, whatever its data.
TEST(DecodeDriver, SizeZeroDeliversNothing) {
  // These four bytes are not a prepared stream for any method; with size 0 they must cause no
  // error.
  for (int method : {1, 4, 5, 6, 7}) {
    Outcome r;
    run(r, method, {0xDE, 0xAD, 0xBE, 0xEF}, 0);
    EXPECT_EQ(r.result.error, 0u);
    EXPECT_EQ(r.result.crc, 0);
    EXPECT_EQ(r.result.produced, 0u);
    EXPECT_TRUE(r.sink.sizes.empty());
    EXPECT_TRUE(r.reports.empty());
  }
}

// Matches of every length and distance up to the whole window, over several
// turns of the window, against a plain model of the window.
TEST(DecodeDriver, FarMatchesAcrossManyWindows) {
  std::mt19937 rng(8);
  std::vector<Token> tokens;
  uint64_t out = 0;
  while (out < 2500000) {
    if (rng() % 3 == 0) {
      tokens.push_back(lit(static_cast<uint8_t>(rng())));
      ++out;
      continue;
    }
    unsigned len = 3 + rng() % 254;
    // A quarter of the matches stay within 20 bytes, so many overlap their own output. The others
    // reach back up to 524,288 bytes, whose position 524,287 needs symbol 19, the last one the
    // writer has for method 7. Distances beyond the start of the output read as spaces in expand.
    uint32_t dist = rng() % 4 == 0 ? 1 + rng() % 20 : 1 + rng() % (1u << 19);
    tokens.push_back(match(len, dist));
    out += len;
  }
  std::vector<uint8_t> want = expand(tokens);
  Outcome r;
  run(r, 7, pack_static(7, tokens, 30000), want.size());
  EXPECT_EQ(r.result.error, 0u);
  EXPECT_TRUE(r.sink.bytes == want);
  EXPECT_EQ(r.result.crc, crc16_update(0, want.data(), want.size()));
}

// Progress comes every step of output (4,096 bytes up to 409,600; 1 % up to
// 13,107,200), counted from the previous report; false cancels.
TEST(DecodeDriver, ProgressStepsAndCancel) {
  for (size_t size : {size_t{300000}, size_t{1000000}}) {
    std::vector<Token> tokens = random_literals(size, 6);
    std::vector<uint8_t> packed = pack_static(5, tokens);
    Outcome r;
    run(r, 5, packed, size);
    ASSERT_EQ(r.result.error, 0u);
    const uint64_t step = size <= 409600 ? 4096 : size / 100;
    ASSERT_FALSE(r.reports.empty());
    // Using size - 1 leaves out a report at the very end: 1,000,000 bytes with a step of 10,000
    // give 99 reports, not 100, and 300,000 with 4,096 give 73.
    EXPECT_EQ(r.reports.size(), (size - 1) / step);
    for (size_t i = 0; i < r.reports.size(); ++i) EXPECT_EQ(r.reports[i], (i + 1) * step);

    Outcome c;
    run(c, 5, packed, size, 20);
    EXPECT_EQ(c.result.error, ERR_USER_CANCEL);
    EXPECT_EQ(c.reports.size(), 20u);
    // Cancelling stops the output at the report that returned false, so no more than 20 steps may
    // have been produced.
    EXPECT_LE(c.result.produced, 20 * step);
  }
}

TEST(DecodeDriver, FailedWriteAndTestOnly) {
  std::vector<Token> tokens = random_literals(150000, 2);
  std::vector<uint8_t> packed = pack_static(6, tokens);
  Outcome r;
  // The first chunk of 65,536 is accepted and the second refused, so the error comes in the middle
  // of the member.
  r.sink.fail_after = 1;
  run(r, 6, packed, 150000);
  EXPECT_EQ(r.result.error, ERR_WRITE);
  EXPECT_STREQ(r.result.routine, "fwrite_crc");

  // Without an output the CRC is still kept.
  MemorySource src(packed);
  CodecJob job;
  job.method = 6;
  job.input = &src;
  job.packed_size = packed.size();
  job.original_size = 150000;
  DecodeResult t = decode_member(job);
  std::vector<uint8_t> want = expand(tokens);
  EXPECT_EQ(t.error, 0u);
  EXPECT_EQ(t.produced, 150000u);
  EXPECT_EQ(t.crc, crc16_update(0, want.data(), want.size()));
}

TEST(DecodeDriver, StoredMembersAreCopied) {
  std::vector<uint8_t> data(300000);
  std::mt19937 rng(1);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  MemorySource src(data);
  ChunkSink sink;
  CodecJob job;
  job.method = kMethodStored;
  job.input = &src;
  job.packed_size = job.original_size = data.size();
  job.output = &sink;
  job.copy_chunk = 131072;
  DecodeResult r = decode_member(job);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.crc, crc16_update(0, data.data(), data.size()));
  // Stored data leaves in pieces of copy_chunk, not in the 65,536-byte chunks of the decoders:
  // twice 131,072, then 37,856.
  EXPECT_EQ(sink.sizes, (std::vector<size_t>{131072, 131072, 37856}));
  EXPECT_TRUE(sink.bytes == data);
}

}  // namespace
}  // namespace ov
