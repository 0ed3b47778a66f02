/*
 * Runs copyfile and copyfile3 from a memory source into a recording sink and checks the error,
 * CRC, write sizes and hook calls that come back. job_for links source, sink and probe into a job
 * by pointer, so all three must outlive the call, and a test may adjust the job before running it.
 * The two routines differ in when they report, whether they tick and what a null output means.
 */
#include "engine/codec/copy_range.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/codec/crc16.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

class ChunkSink final : public ByteSink {
 public:
  bool write(const uint8_t* p, size_t n) override {
    // Refuses before recording, so a failed chunk leaves no trace in sizes or bytes.
    if (fail) return false;
    sizes.push_back(n);
    bytes.insert(bytes.end(), p, p + n);
    return true;
  }
  std::vector<size_t> sizes;
  std::vector<uint8_t> bytes;
  bool fail = false;
};

struct Probe {
  std::vector<uint64_t> reports;
  int ticks = 0;
};

std::vector<uint8_t> random_bytes(size_t n) {
  // Seeding with the length makes the data repeatable: two calls with the same n give the same
  // bytes.
  std::mt19937 rng(static_cast<uint32_t>(n));
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

CopyJob job_for(MemorySource& src, ByteSink* out, uint64_t length, Probe& probe) {
  CopyJob job;
  job.input = &src;
  job.output = out;
  job.length = length;
  job.with_crc = true;
  job.ctx = &probe;
  // The lambdas capture nothing, so they reach the probe through ctx.
  job.progress = [](void* ctx, uint64_t done, uint64_t) {
    static_cast<Probe*>(ctx)->reports.push_back(done);
    return true;
  };
  job.tick = [](void* ctx) {
    ++static_cast<Probe*>(ctx)->ticks;
    return true;
  };
  return job;
}

// Chunks of the buffer size; a report before a chunk once 1 % has been
// copied since the last one; a tick before every chunk.
TEST(Copyfile, ChunksCrcAndProgress) {
  std::vector<uint8_t> data = random_bytes(20000);
  MemorySource src(data);
  ChunkSink sink;
  Probe probe;
  CopyJob job = job_for(src, &sink, data.size(), probe);
  job.chunk_size = 8192;
  CopyResult r = copyfile(job);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.crc, crc16_update(0, data.data(), data.size()));
  EXPECT_EQ(sink.sizes, (std::vector<size_t>{8192, 8192, 3616}));
  // 1 % of 20,000 is 200. Nothing has been copied before the first chunk, so it brings no report;
  // the next two see 8,192 and 16,384. The final total is not reported.
  EXPECT_EQ(probe.reports, (std::vector<uint64_t>{8192, 16384}));
  EXPECT_EQ(probe.ticks, 3);
}

// Below 100 bytes the step is 0: the only chunk is reported before it.
// Nothing happens for a length of 0. A chunk size below 4,096 is raised.
TEST(Copyfile, SmallAndEmpty) {
  std::vector<uint8_t> data = random_bytes(60);
  MemorySource src(data);
  ChunkSink sink;
  Probe probe;
  EXPECT_EQ(copyfile(job_for(src, &sink, 60, probe)).error, 0u);
  EXPECT_EQ(probe.reports, std::vector<uint64_t>{0});
  EXPECT_EQ(sink.bytes, data);

  Probe none;
  CopyResult r = copyfile(job_for(src, &sink, 0, none));
  EXPECT_EQ(r.crc, 0);
  EXPECT_TRUE(none.reports.empty());
  EXPECT_EQ(none.ticks, 0);

  std::vector<uint8_t> more = random_bytes(10000);
  MemorySource src2(more);
  ChunkSink sink2;
  CopyJob job = job_for(src2, &sink2, more.size(), none);
  job.chunk_size = 1000;
  job.with_crc = false;
  r = copyfile(job);
  EXPECT_EQ(sink2.sizes, (std::vector<size_t>{4096, 4096, 1808}));
  EXPECT_EQ(r.crc, 0);
}

TEST(Copyfile, ReadAndWriteFailures) {
  std::vector<uint8_t> data = random_bytes(5000);
  Probe probe;
  {
    MemorySource src(data);
    ChunkSink sink;
    // Asks for 1,000 bytes more than the source holds: running dry is a read error, not a short
    // success.
    CopyResult r = copyfile(job_for(src, &sink, 6000, probe));
    EXPECT_EQ(r.error, ERR_READ);
    EXPECT_STREQ(r.routine, "copyfile");
  }
  {
    MemorySource src(data);
    ChunkSink sink;
    sink.fail = true;
    CopyResult r = copyfile(job_for(src, &sink, 5000, probe));
    EXPECT_EQ(r.error, ERR_WRITE);
    EXPECT_STREQ(r.routine, "copyfile");
  }
  {
    // No output: the bytes only feed the CRC.
    MemorySource src(data);
    CopyResult r = copyfile(job_for(src, nullptr, 5000, probe));
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.crc, crc16_update(0, data.data(), data.size()));
  }
}

TEST(Copyfile3, PiecesProgressAndFailures) {
  std::vector<uint8_t> data = random_bytes(150000);
  MemorySource src(data);
  ChunkSink sink;
  Probe probe;
  CopyJob job = job_for(src, &sink, data.size(), probe);
  job.progress_step = 100000;
  CopyResult r = copyfile3(job);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.crc, crc16_update(0, data.data(), data.size()));
  EXPECT_EQ(sink.sizes, (std::vector<size_t>{65536, 65536, 18928}));
  // The total passes the step of 100,000 only with the second piece, at 131,072; the 18,928 bytes
  // after that report fall short of another step.
  EXPECT_EQ(probe.reports, std::vector<uint64_t>{131072});
  EXPECT_EQ(probe.ticks, 0);

  // Without an output nothing at all is done.
  MemorySource src2(data);
  // Unlike copyfile, which still reads to feed the CRC, copyfile3 leaves the source at position 0
  // here.
  r = copyfile3(job_for(src2, nullptr, data.size(), probe));
  EXPECT_EQ(r.copied, 0u);
  EXPECT_EQ(src2.position(), 0u);

  MemorySource src3(data);
  ChunkSink sink3;
  r = copyfile3(job_for(src3, &sink3, data.size() + 1, probe));
  EXPECT_EQ(r.error, ERR_READ);
  EXPECT_STREQ(r.routine, "copyfile3");
  // A new source starts at 0 with all its bytes, so the refusing sink is the only thing that can
  // stop this run.
  MemorySource src4(data);
  sink3.fail = true;
  r = copyfile3(job_for(src4, &sink3, data.size(), probe));
  EXPECT_EQ(r.error, ERR_WRITE);
  EXPECT_STREQ(r.routine, "copyfile3");
}

}  // namespace
}  // namespace ov
