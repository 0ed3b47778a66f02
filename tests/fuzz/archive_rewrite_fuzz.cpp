// The archive rewrite's copies over whole archives: the bytes in front of the
// first member, the kept members and the bytes after the end mark go through
// an in-memory sink, as the command driver copies them for D, N and U.
//
// Input: byte 0 flags (bit 0 skip damaged headers, bit 1 strict headers),
// byte 1 which members stay (member n when bit n % 8 is set), byte 2 the
// copy buffer size - 1, bytes 3..4 the sink's room (little-endian; 0xFFFF:
// no limit), then the old archive.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "engine/format/member_walk.h"
#include "engine/ops/archive_copy.h"

namespace {

using namespace ov;

// A sink with limited room: a write that does not fit stores what fits and fails.
class RoomSink final : public ByteSink {
 public:
  explicit RoomSink(size_t room) : room_(room) {}
  bool write(const uint8_t* src, size_t n) override {
    const size_t fits = n < room_ - bytes.size() ? n : room_ - bytes.size();
    bytes.insert(bytes.end(), src, src + fits);
    return fits == n;
  }
  std::vector<uint8_t> bytes;

 private:
  size_t room_;
};

void append(std::vector<uint8_t>& to, std::span<const uint8_t> from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t flags = data[0], keepBits = data[1];
  std::vector<uint8_t> buffer(size_t{data[2]} + 1);
  const unsigned roomField = data[3] | (data[4] << 8);
  const size_t room = roomField == 0xFFFF ? SIZE_MAX : roomField;
  const std::span<const uint8_t> old(data + 5, size - 5);

  HeaderReadOptions ro;
  ro.bStrictHeader = (flags & 2) != 0;
  WalkPolicy policy;
  policy.bSkipDamaged = (flags & 1) != 0;
  LzhHeader h;
  GethdrProbe probe(ro, h);
  MemorySeekSource src(old);
  MemberWalk walk(src, old.size(), probe, policy);
  if (walk.find_first(FirstHeaderOptions{}) != 0) return 0;

  RoomSink sink(room);
  ByteCopy how;
  how.buffer = buffer;
  std::vector<uint8_t> expected;  // what the new archive must hold
  ArchiveFrame frame;
  frame.oldSize = old.size();
  frame.prefix = walk.first().walk_start();
  CopyFault fault = copy_range_at(src, 0, frame.prefix, sink, how);
  append(expected, old.subspan(0, frame.prefix));
  std::vector<uint64_t> kept;  // positions of the kept members in the new archive
  bool firstFindable = false;  // the first kept member's method looks like "-???-"
  size_t n = 0;
  for (bool have = walk.begin(); have && fault == CopyFault::None; have = walk.advance(), ++n) {
    // The bytes a kept member brings are exactly those the walk steps over.
    const uint64_t length = uint64_t{h.dwHeaderSize} + h.qwPackedSize;
    FUZZ_CHECK(walk.pos() + length == walk.hit().nextPos);
    if (!(keepBits & (1u << (n % 8)))) continue;
    if (kept.empty()) firstFindable = h.szMethod[0] == '-' && h.szMethod[4] == '-';
    kept.push_back(expected.size());
    fault = keep_member_bytes(src, walk.pos(), h.dwHeaderSize, h.qwPackedSize, sink, how);
    // A member cut short by the end of the file is a short read (the walk
    // then stops on it), never a copy of bytes that are not there.
    if (walk.hit().nextPos > old.size()) {
      FUZZ_CHECK(fault == CopyFault::ShortRead || fault == CopyFault::Write);
      return 0;
    }
    append(expected, old.subspan(walk.pos(), length));
  }
  // A walk that stopped on an error ends the command before anything is kept.
  if (walk.error() != 0) return 0;
  frame.endMark = walk.ended_on_end_mark();
  frame.endMarkPos = walk.pos();
  if (fault == CopyFault::None && !write_end_mark(sink)) fault = CopyFault::Write;
  expected.push_back(0);
  if (fault == CopyFault::None) fault = copy_trailing(src, frame, sink, how);
  if (frame.trailing()) append(expected, old.subspan(frame.endMarkPos + 1));

  // The old archive never runs short; only the sink fails, and then the new
  // archive holds what fitted of what it should hold.
  FUZZ_CHECK(fault == CopyFault::None || fault == CopyFault::Write);
  FUZZ_CHECK(sink.bytes.size() <= expected.size());
  FUZZ_CHECK(std::equal(sink.bytes.begin(), sink.bytes.end(), expected.begin()));
  if (fault == CopyFault::Write) {
    FUZZ_CHECK(sink.bytes.size() == room);
    return 0;
  }
  FUZZ_CHECK(sink.bytes.size() == expected.size());

  // A rewritten archive that starts at offset 0 walks as the kept members
  // and ends on its end mark. (The search for the first header takes only a
  // header whose method looks like "-???-"; the walk reads any.)
  if (frame.prefix != 0 || !firstFindable) return 0;
  LzhHeader h2;
  GethdrProbe probe2(ro, h2);
  MemorySeekSource again(sink.bytes);
  MemberWalk check(again, sink.bytes.size(), probe2, WalkPolicy{});
  if (kept.empty()) return 0;
  FUZZ_CHECK(check.find_first(FirstHeaderOptions{}) == 0);
  size_t k = 0;
  for (bool have = check.begin(); have; have = check.advance(), ++k) {
    FUZZ_CHECK(k < kept.size());
    FUZZ_CHECK(check.pos() == kept[k]);
  }
  FUZZ_CHECK(k == kept.size());
  FUZZ_CHECK(check.ended_on_end_mark());
  return 0;
}
