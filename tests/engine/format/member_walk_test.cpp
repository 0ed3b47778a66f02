/*
 * Drives a MemberWalk over archives built in memory and compares what it reports with expected
 * text. The helper walk() keeps the order the class is used in, find_first, then begin, then
 * advance or fail_member, and gathers names, report lines, error, stop cause and end-mark state
 * into one Walked. The probe fills a header object that the test reads too, so a member's name has
 * to be copied before the next step overwrites it. Recorder turns the callbacks into short
 * strings, which lets a table spell out both their order and their byte positions.
 */
#include "engine/format/member_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error_codes.h"
#include "support/member_builders.h"

namespace ov {
namespace {

using namespace ovtest::members;

// The read options in walk() hold a pointer to this object, so it has to outlive the probe built
// from them.
const TimeZoneHooks kUtc{};

// Everything the walk reported, in order, as short lines.
struct Recorder final : WalkReport {
  std::vector<std::string> lines;
  void data_in_front(const FirstHeader& f) override { lines.push_back("front " + std::to_string(f.walk_start())); }
  // Codes are printed as their distance from 0x8000, so 0x8016 reads "damaged 22".
  void damaged_header(uint32_t code, uint64_t pos) override {
    lines.push_back("damaged " + std::to_string(code - 0x8000) + " at " + std::to_string(pos));
  }
  void skipped(uint64_t from, uint64_t to) override {
    lines.push_back("skip " + std::to_string(from) + "-" + std::to_string(to));
  }
  void end_mark_error(uint32_t code) override { lines.push_back("end " + std::to_string(code - 0x8000)); }
  void member(uint64_t pos, const HeaderHit&) override { lines.push_back("member " + std::to_string(pos)); }
};

struct Walked {
  uint32_t first = 0;
  std::vector<std::string> lines;
  // Includes a member that was reached and then failed, since the name is taken before the member
  // is judged.
  std::vector<std::string> names;
  uint32_t error = 0;
  WalkStopCause cause = WalkStopCause::None;
  bool endMark = false;
};

// Walks the file; `failAt` fails that member (1-based) as broken data.
Walked walk(const Bytes& file, WalkPolicy policy, size_t failAt = 0) {
  HeaderReadOptions ro;
  ro.tz = &kUtc;
  LzhHeader h;
  GethdrProbe probe(ro, h);
  MemorySeekSource src(file);
  Recorder rec;
  MemberWalk w(src, file.size(), probe, policy, &rec);
  Walked r;
  r.first = w.find_first(FirstHeaderOptions{});
  if (r.first == 0) {
    // begin() is called once find_first has returned 0; a false from any of the three steps ends
    // the loop, and error() then tells a failure from a normal end.
    for (bool have = w.begin(); have;) {
      r.names.emplace_back(h.path().begin(), h.path().end());
      // The name was just added, so the size is the member's 1-based number: with failAt 2 the
      // first pass advances and the second fails "b". The default 0 never equals it.
      have = r.names.size() == failAt ? w.fail_member(ERR_PACKED_BROKEN) : w.advance();
    }
  }
  r.lines = rec.lines;
  r.error = w.error();
  r.cause = w.stop_cause();
  r.endMark = w.ended_on_end_mark();
  return r;
}

using Lines = std::vector<std::string>;

TEST(MemberWalk, Cases) {
  const Bytes a = level0("a", "1"), b = level1("b", "22"), c = level2("c", "333"), d = level3("d", "4444");
  const Bytes bad = level0("x", "bad", /*badSum=*/true);
  const std::string A = std::to_string(a.size());
  const std::string AB = std::to_string(a.size() + bad.size());
  Bytes front = filler(100);
  add(front, archive({a, b}));
  // Without an end mark, the shortening below hits c's three data bytes. Its header stays whole,
  // so the walk still names c before it meets the missing data.
  Bytes cut = archive({a, c}, false);
  cut.resize(cut.size() - 2);  // the last member's data
  Bytes trailing = archive({a, bad, b});
  struct Case {
    const char* name;
    Bytes file;
    bool skip;
    size_t failAt;
    Lines names;
    Lines lines;  // reports other than the members
    uint32_t error;
    bool endMark;
  };
  // When skipping finds no later header, a "damaged" line stands without a "skip" line and endMark
  // is false, even for {a, bad}, whose file does close with a mark.
  const Case cases[] = {
      {"plain", archive({a, b, c, d}), false, 0, {"a", "b", "c", "d"}, {}, 0, true},
      {"data in front", front, false, 0, {"a", "b"}, {"front 100"}, 0, true},
      {"no end mark", archive({a, c}, false), false, 0, {"a", "c"}, {"end 69"}, 0, false},
      {"damaged first", archive({bad, a}), false, 0, {}, {}, ERR_HEADER_CRC, false},
      {"damaged first, skipped", archive({bad, a}), true, 0, {"a"},
       {"damaged 22 at 0", "skip 0-" + std::to_string(bad.size())}, 0, true},
      {"damaged second", archive({a, bad, b}), false, 0, {"a"}, {}, ERR_HEADER_CRC, false},
      {"damaged second, skipped", trailing, true, 0, {"a", "b"}, {"damaged 22 at " + A, "skip " + A + "-" + AB}, 0,
       true},
      {"damaged last, skipped", archive({a, bad}), true, 0, {"a"}, {"damaged 22 at " + A}, 0, false},
      {"cut", cut, false, 0, {"a", "c"}, {}, ERR_UNEXPECTED_EOF, false},
      {"cut, skipped", cut, true, 0, {"a", "c"}, {"damaged 66 at " + A}, 0, false},
      {"broken data", archive({a, b, c}), false, 2, {"a", "b"}, {}, ERR_PACKED_BROKEN, false},
      {"broken data, skipped", archive({a, b, c}), true, 2, {"a", "b", "c"},
       {"damaged 72 at " + A, "skip " + A + "-" + std::to_string(a.size() + b.size())}, 0, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    WalkPolicy policy;
    policy.bSkipDamaged = t.skip;
    const Walked r = walk(t.file, policy, t.failAt);
    // A damaged first header does not fail find_first; that error comes from begin().
    ASSERT_EQ(r.first, 0u);
    EXPECT_EQ(r.names, t.names);
    // The "member" lines are dropped here because the names already cover them.
    Lines other;
    for (const std::string& l : r.lines)
      if (l.rfind("member ", 0) != 0) other.push_back(l);
    EXPECT_EQ(other, t.lines);
    EXPECT_EQ(r.error, t.error);
    EXPECT_EQ(r.cause, t.error ? WalkStopCause::Header : WalkStopCause::None);
    EXPECT_EQ(r.endMark, t.endMark);
  }
}

TEST(MemberWalk, ALoneEndMarkIsAnEmptyArchiveOnlyWhenAsked) {
  const Bytes endOnly{0};
  // One zero byte is an end mark with no member before it.
  EXPECT_EQ(walk(endOnly, WalkPolicy{}).first, uint32_t{ERR_NOT_ARCHIVE});
  WalkPolicy policy;
  policy.bEndMarkOnlyEmpty = true;
  const Walked r = walk(endOnly, policy);
  EXPECT_EQ(r.first, 0u);
  EXPECT_TRUE(r.names.empty());
  EXPECT_TRUE(r.endMark);
}

TEST(MemberWalk, StartAtResumesWhereAnEarlierWalkStopped) {
  const Bytes a = level0("a", "1"), b = level2("b", "22");
  const Bytes file = archive({a, b});
  LzhHeader h;
  GethdrProbe probe(HeaderReadOptions{}, h);
  MemorySeekSource src(file);
  MemberWalk w(src, file.size(), probe, WalkPolicy{});
  // No find_first or begin here: start_at reads the header at the given offset itself, and
  // advance() carries on from there.
  ASSERT_TRUE(w.start_at(a.size()));
  EXPECT_EQ(h.path(), u"b");
  EXPECT_FALSE(w.advance());
  EXPECT_TRUE(w.ended_on_end_mark());
  // A position beyond the file: the member before ran past its end.
  EXPECT_FALSE(w.start_at(file.size() + 5));
  EXPECT_EQ(w.error(), uint32_t{ERR_UNEXPECTED_EOF});
}

}  // namespace
}  // namespace ov
