/*
 * Tests the copying of byte ranges from an old archive into a new one, with a source and a sink
 * that can be told to fail. The table checks which fault is returned, what had reached the sink by
 * then, and how many writes it took. Further tests cover member sizes whose sum wraps and the
 * bytes kept behind the end mark. The caller supplies the buffer through ByteCopy, and its size
 * decides how a range is split.
 */
#include "engine/ops/archive_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

using Bytes = std::vector<uint8_t>;

// A sink that takes `room` bytes and refuses the write that does not fit.
struct RoomSink final : ByteSink {
  size_t room = SIZE_MAX;
  Bytes bytes;
  // Counts refused writes too, so "sink full" expects 2.
  int writes = 0;
  bool write(const uint8_t* src, size_t n) override {
    ++writes;
    // A write is taken whole or not at all, so bytes never outgrows room and the subtraction
    // cannot wrap. With room 6, the first 4 bytes fit and the next 4 exceed the 2 left.
    if (n > room - bytes.size()) return false;
    bytes.insert(bytes.end(), src, src + n);
    return true;
  }
};

// A source whose reads fail once `failAt` bytes have been read.
struct FailingSource final : SeekableSource {
  Bytes data;
  size_t failAt = SIZE_MAX;
  size_t pos = 0;
  bool bad = false;
  size_t read(uint8_t* dst, size_t n) override {
    // Refuses a read that would cross failAt, not just one that starts behind it: with 6 and a
    // buffer of 4, the second read would reach 8 and fails.
    if (pos + n > failAt) {
      bad = true;
      return 0;
    }
    // Asking beyond the end gives fewer bytes, or 0, without setting bad; that is what separates a
    // short read from a failed one.
    const size_t k = std::min(n, data.size() - pos);
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(pos), k, dst);
    pos += k;
    return k;
  }
  bool failed() const override { return bad; }
  bool seek(uint64_t p) override {
    // The end itself is a valid position, which "nothing" needs for its seek to 10; 11 is refused.
    if (p > data.size()) return false;
    pos = static_cast<size_t>(p);
    return true;
  }
};

TEST(ArchiveCopy, RangesAndFaults) {
  struct Case {
    const char* name;
    uint64_t from, count;
    size_t buffer, room, failAt;
    CopyFault fault;
    std::string out;
    int writes;
  };
  // A buffer that comes back partly filled is not written: from 8 with count 5, two bytes are read
  // and the sink stays empty. Full buffers before it do arrive, as "23456789" shows.
  const Case cases[] = {
      {"whole", 0, 10, 4, SIZE_MAX, SIZE_MAX, CopyFault::None, "0123456789", 3},
      {"middle", 3, 4, 64, SIZE_MAX, SIZE_MAX, CopyFault::None, "3456", 1},
      {"nothing", 10, 0, 4, SIZE_MAX, SIZE_MAX, CopyFault::None, "", 0},
      {"past the end", 8, 5, 4, SIZE_MAX, SIZE_MAX, CopyFault::ShortRead, "", 0},
      {"past the end, second buffer", 2, 12, 4, SIZE_MAX, SIZE_MAX, CopyFault::ShortRead, "23456789", 2},
      {"seek beyond", 11, 1, 4, SIZE_MAX, SIZE_MAX, CopyFault::Seek, "", 0},
      {"read fails", 0, 10, 4, SIZE_MAX, 6, CopyFault::Read, "0123", 1},
      {"sink full", 0, 10, 4, 6, SIZE_MAX, CopyFault::Write, "0123", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingSource src;
    const std::string digits = "0123456789";
    src.data.assign(digits.begin(), digits.end());
    src.failAt = c.failAt;
    RoomSink sink;
    sink.room = c.room;
    Bytes buffer(c.buffer);
    ByteCopy how;
    how.buffer = buffer;
    EXPECT_EQ(copy_range_at(src, c.from, c.count, sink, how), c.fault);
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), c.out);
    EXPECT_EQ(sink.writes, c.writes);
  }
}

TEST(ArchiveCopy, KeptMemberSizesThatWrapAreAShortRead) {
  MemorySeekSource src(Bytes(16, 'x'));
  RoomSink sink;
  Bytes buffer(8);
  ByteCopy how;
  how.buffer = buffer;
  // ~0 - 4 plus 8 wraps round to 3, which would pass for a small range inside the 16 bytes. The
  // sizes must be refused before anything is written.
  EXPECT_EQ(keep_member_bytes(src, 0, 8, ~0ull - 4, sink, how), CopyFault::ShortRead);
  EXPECT_TRUE(sink.bytes.empty());
}

TEST(ArchiveCopy, EndMarkAndTrailingBytes) {
  // Position 2 holds the end mark, so "tr" are the bytes behind it.
  const Bytes old = {'m', 'm', 0, 't', 'r'};
  MemorySeekSource src(old);
  Bytes buffer(2);
  ByteCopy how;
  how.buffer = buffer;
  struct Case {
    bool endMark;
    uint64_t endMarkPos;
    std::string out;
  };
  // The expected texts are given with a length, because a plain literal would end at its leading
  // zero.
  const Case cases[] = {
      {true, 2, std::string("\0tr", 3)},     // the bytes after the old end mark follow the new one
      {true, 4, std::string("\0", 1)},       // the end mark is the last byte
      {false, 5, std::string("\0", 1)},      // no end mark: nothing behind it to keep
  };
  for (const Case& c : cases) {
    ArchiveFrame frame;
    frame.endMark = c.endMark;
    frame.endMarkPos = c.endMarkPos;
    frame.oldSize = old.size();
    RoomSink sink;
    // The new end mark goes out first and copy_trailing adds to the same sink, so the order of
    // these two calls is the order in the file.
    ASSERT_TRUE(write_end_mark(sink));
    EXPECT_EQ(copy_trailing(src, frame, sink, how), CopyFault::None);
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), c.out) << c.endMarkPos;
  }
}

}  // namespace
}  // namespace ov
