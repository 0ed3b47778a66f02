/*
 * Tests the allocator behind ov_alloc and mfree, which counts blocks and, with HeapCheck at 1 or
 * 2, also records them with a tag. Export calls are bracketed by alloc_call_enter and
 * alloc_call_leave, which nest; a leave returns the blocks of its own level that are still alive.
 * Counters, depth and settings are shared between tests, so results are compared with values taken
 * at the start and the fixture restores what was changed.
 */
#include "engine/base/tagged_alloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"

namespace ov {
namespace {

class TaggedAlloc : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = engine_settings().HeapCheck;
    last_error() = {};
    // Blocks may already be alive when a test starts, so the tests compare against this number
    // instead of zero.
    alive_ = alloc_counters().blocksAlive;
  }
  // Also cleans up after a test that stopped halfway: it releases tracked blocks and leaves calls
  // still open, which would shift the depth for the next test.
  void TearDown() override {
    alloc_release_tracked();
    while (alloc_call_depth() > 0) alloc_call_leave();
    engine_settings().HeapCheck = saved_;
    install_leak_reporter(nullptr);
    call_state().bInError = false;
  }
  int saved_ = 0;
  size_t alive_ = 0;
};

TEST_F(TaggedAlloc, UntrackedBlocksAreCountedAndUsable) {
  engine_settings().HeapCheck = 0;
  // The byte count is a running total, so the difference is what matters.
  const uint64_t bytes = alloc_counters().bytesRequested;
  auto* p = static_cast<unsigned char*>(ov_alloc(1000, "Test:p"));
  ASSERT_NE(p, nullptr);
  std::fill(p, p + 1000, 0xAB);
  EXPECT_EQ(alloc_counters().blocksAlive, alive_ + 1);
  EXPECT_EQ(alloc_counters().bytesRequested, bytes + 1000);
  // Size zero still gives a real block, which has to be freed, and without tracking the tag may be
  // null.
  void* z = ov_alloc(0, nullptr);
  ASSERT_NE(z, nullptr);
  mfree(p);
  mfree(z);
  // Freeing null does nothing: the count below ends exactly at its start and no error is set.
  mfree(nullptr);
  EXPECT_EQ(alloc_counters().blocksAlive, alive_);
  EXPECT_EQ(last_error().system, 0u);
}

TEST_F(TaggedAlloc, CallLeavesReportOnlyItsOwnLeaksOnce) {
  engine_settings().HeapCheck = 1;
  alloc_call_enter();
  void* a = ov_alloc(16, "Outer:a");
  void* kept = ov_alloc(16, "Outer:kept");
  alloc_call_enter();
  void* inner = ov_alloc(8, "Inner:x");
  void* freed = ov_alloc(8, "Inner:freed");
  mfree(freed);
  // Of the inner level's two blocks one was freed, so just Inner:x is left. The outer blocks are
  // alive too, but belong to the level above.
  std::vector<LeakRecord> leaks = alloc_call_leave();
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].tag, "Inner:x");
  // The record keeps the low 32 bits of the block's address.
  EXPECT_EQ(leaks[0].check, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inner)));

  mfree(a);
  leaks = alloc_call_leave();
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].tag, "Outer:kept");
  EXPECT_LT(leaks[0].serial, alloc_counters().nextSerial);

  // A later call at the same depth does not report them again.
  alloc_call_enter();
  EXPECT_TRUE(alloc_call_leave().empty());
  // Being reported does not release a block; it stays valid and is still freed by the test.
  mfree(inner);
  mfree(kept);
  EXPECT_EQ(alloc_counters().blocksAlive, alive_);
  EXPECT_EQ(last_error().system, 0u);
}

TEST_F(TaggedAlloc, LongTagIsCutTo99Characters) {
  engine_settings().HeapCheck = 2;
  alloc_call_enter();
  std::string tag(150, 'x');
  void* p = ov_alloc(1, tag.c_str());
  std::vector<LeakRecord> leaks = alloc_call_leave();
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_EQ(leaks[0].tag, std::string(99, 'x'));
  mfree(p);
}

TEST_F(TaggedAlloc, UnknownOrDoubleFreeIsReportedAndNotReleased) {
  engine_settings().HeapCheck = 1;
  // Leaves room for a header in front of the pointer passed to mfree, so a look at those bytes
  // stays inside the array.
  alignas(16) unsigned char stackBlock[kAllocHeaderBytes + 32] = {};
  mfree(stackBlock + kAllocHeaderBytes);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_INVALID_PARAMETER));
  EXPECT_EQ(alloc_counters().blocksAlive, alive_);

  last_error() = {};
  void* p = ov_alloc(64, "Test:p");
  mfree(p);
  EXPECT_EQ(last_error().system, 0u);
  mfree(p);  // found in no bucket: reported, nothing touched
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_INVALID_PARAMETER));
  EXPECT_EQ(alloc_counters().blocksAlive, alive_);
}

TEST_F(TaggedAlloc, ManyBlocksFreedInAnyOrderLeaveNothingBehind) {
  engine_settings().HeapCheck = 1;
  alloc_call_enter();
  std::vector<void*> blocks;
  // Sizes run from 0 to 96, so empty blocks are among them.
  for (int i = 0; i < 20000; ++i) blocks.push_back(ov_alloc(static_cast<size_t>(i % 97), "Test:many"));
  // A fixed seed repeats the same order on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::shuffle(blocks.begin(), blocks.end(), rng);
  // Frees every second block, 10000 of 20000; the leave must then list the other half.
  for (size_t i = 0; i < blocks.size(); i += 2) mfree(blocks[i]);
  EXPECT_EQ(alloc_counters().blocksAlive, alive_ + 10000);
  EXPECT_EQ(alloc_call_leave().size(), 10000u);
  for (size_t i = 1; i < blocks.size(); i += 2) mfree(blocks[i]);
  EXPECT_EQ(alloc_counters().blocksAlive, alive_);
  EXPECT_EQ(last_error().system, 0u);
}

// The failure arrives as an EngineExit exception, with the engine and system codes also left in
// last_error.
TEST_F(TaggedAlloc, FailureEndsTheCommandWithHeapOverflow) {
  for (int mode : {0, 1}) {
    engine_settings().HeapCheck = mode;
    last_error() = {};
    // Cleared again because the first round's failure may leave it set; both modes start alike.
    call_state().bInError = false;
    try {
      // So close to the maximum that adding a header of more than 8 bytes would wrap round to a
      // small size.
      ov_alloc(SIZE_MAX - 8, "Test:huge");
      ADD_FAILURE() << "no fatal exit";
    } catch (const EngineExit& e) {
      EXPECT_EQ(e.code, static_cast<uint32_t>(ERR_HEAP_OVERFLOW));
    }
    EXPECT_EQ(last_error().engine, static_cast<uint32_t>(ERR_HEAP_OVERFLOW));
    EXPECT_EQ(last_error().system, static_cast<uint32_t>(SYS_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(alloc_counters().blocksAlive, alive_);
  }
}

// The reporter lambda captures nothing, so it passes its results out through these globals.
std::string g_reportedExport;
std::vector<LeakRecord> g_reported;

TEST_F(TaggedAlloc, CallEndHandsLeaksToTheReporter) {
  engine_settings().HeapCheck = 2;
  g_reported.clear();
  install_leak_reporter([](const char* exportName, const std::vector<LeakRecord>& leaks) {
    g_reportedExport = exportName;
    g_reported = leaks;
  });
  alloc_call_enter();
  void* p = ov_alloc(10, "OvLzhTest:buf");
  // Closes the level itself, so no alloc_call_leave follows and the depth is back at 0.
  alloc_call_end("OvLzhW");
  EXPECT_EQ(g_reportedExport, "OvLzhW");
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_EQ(g_reported[0].tag, "OvLzhTest:buf");
  EXPECT_EQ(alloc_call_depth(), 0);
  mfree(p);
}

}  // namespace
}  // namespace ov
