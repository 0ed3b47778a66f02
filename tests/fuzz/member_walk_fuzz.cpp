// The member walk with its recovery over whole archives: first header, every
// member, damaged headers skipped or not, members failed by the caller.
//
// Input: byte 0 flags (bit 0 skip damaged headers, bit 1 strict headers,
// bit 2 a lone end mark is an empty archive, bits 3..7 a mask: member n is
// failed as broken when n & mask == mask and the mask is not 0), then the file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/base/error_codes.h"
#include "fuzz_check.h"
#include "engine/format/member_walk.h"

namespace {

using namespace ov;

// Checks that the hooks come in an order the walk promises.
class CheckedReport final : public WalkReport {
 public:
  explicit CheckedReport(uint64_t size) : size_(size) {}
  void damaged_header(uint32_t code, uint64_t pos) override {
    FUZZ_CHECK(code != 0 && code != ERR_SET_POINTER && code != ERR_INVOLVED);
    FUZZ_CHECK(pos <= size_);
    ++damaged;
  }
  void skipped(uint64_t from, uint64_t to) override {
    FUZZ_CHECK(to > from);
    FUZZ_CHECK(to < size_);
  }
  void end_mark_error(uint32_t code) override { FUZZ_CHECK(code == ERR_NO_END_MARK || code == ERR_BAD_END_MARK); }
  void member(uint64_t pos, const HeaderHit& hit) override {
    FUZZ_CHECK(pos < size_);
    FUZZ_CHECK(!hit.endMark);
    FUZZ_CHECK(hit.nextPos > pos);
  }
  uint64_t damaged = 0;

 private:
  uint64_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::span<const uint8_t> file(data + 1, size - 1);
  const uint64_t fileSize = file.size();
  const unsigned failMask = flags >> 3;

  HeaderReadOptions ro;
  ro.bStrictHeader = (flags & 2) != 0;
  WalkPolicy policy;
  policy.bSkipDamaged = (flags & 1) != 0;
  policy.bEndMarkOnlyEmpty = (flags & 4) != 0;
  LzhHeader h;
  GethdrProbe probe(ro, h);
  MemorySeekSource src(file);
  CheckedReport report(fileSize);
  MemberWalk walk(src, fileSize, probe, policy, &report);
  FirstHeaderOptions fo;
  fo.bInvolvedCheck = true;
  const uint32_t rc = walk.find_first(fo);
  if (rc) {
    FUZZ_CHECK(rc == ERR_NOT_ARCHIVE);
    return 0;
  }
  FUZZ_CHECK(walk.first().walk_start() <= walk.first().start);

  uint64_t members = 0;
  uint64_t last = 0;
  for (bool have = walk.begin(); have;) {
    // Every member lies behind the one before.
    if (members) FUZZ_CHECK(walk.pos() > last);
    last = walk.pos();
    ++members;
    FUZZ_CHECK(members <= fileSize);
    FUZZ_CHECK(h.dwHeaderSize > 0 && walk.pos() + h.dwHeaderSize <= walk.hit().nextPos);
    if (failMask && (members & failMask) == failMask)
      have = walk.fail_member(ERR_PACKED_BROKEN);
    else
      have = walk.advance();
  }
  // Memory never fails a seek or read.
  switch (walk.stop_cause()) {
    case WalkStopCause::None: FUZZ_CHECK(walk.error() == 0); break;
    case WalkStopCause::Recovery: std::abort();
    case WalkStopCause::Extended: FUZZ_CHECK(walk.error() == ERR_EXPLOIT_HEADER); break;
    case WalkStopCause::Header:
      FUZZ_CHECK(walk.error() != 0 && walk.error() != ERR_NO_END_MARK && walk.error() != ERR_BAD_END_MARK);
      FUZZ_CHECK(!policy.bSkipDamaged || walk.error() == ERR_SET_POINTER || walk.error() == ERR_INVOLVED);
      break;
  }
  if (walk.ended_on_end_mark()) FUZZ_CHECK(walk.stop_cause() == WalkStopCause::None && walk.pos() < fileSize);
  if (!policy.bSkipDamaged) FUZZ_CHECK(report.damaged == 0);
  return 0;
}
