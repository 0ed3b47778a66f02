// The engine's allocator. Every block carries a short tag naming where it was
// made ("FileOpenSub:h"). With the HeapCheck setting on, each block is
// recorded in front of its memory so that the blocks an export call left
// behind can be reported at its end, and a free of an unknown address is
// caught instead of corrupting the heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ov {

// Bytes asked of the system beyond the request (the record of a tracked block).
inline constexpr size_t kAllocHeaderBytes = sizeof(void*) == 4 ? 128 : 160;
inline constexpr size_t kAllocTagMax = 99;
inline constexpr size_t kAllocBuckets = 8192;

// A block of size bytes. Failure ends the command with 0x801D (system error
// 8, the tag as file and routine); returns null only while an earlier fatal
// error is being handled.
void* ov_alloc(size_t size, const char* tag);
// The same, but a refusal is an ordinary result: null, nothing reported.
// For callers that can go on with less (the encoder's dictionary).
void* ov_try_alloc(size_t size, const char* tag);
// Largest block ov_try_alloc grants (0: whatever the system gives), so that
// the fall-backs behind it can be exercised.
void set_try_alloc_limit(size_t maxBytes);
// Releases a block of ov_alloc; null is allowed. With HeapCheck on, an address
// that is not a live block is reported (0x803D, "mfree", system error 87)
// and left alone.
void mfree(void* p);

struct AllocCounters {
  size_t blocksAlive = 0;
  uint32_t nextSerial = 1;
  uint64_t bytesRequested = 0;
};
const AllocCounters& alloc_counters();

// One block an export call left behind.
struct LeakRecord {
  std::string tag;
  uint32_t serial = 0;
  uint32_t check = 0;  // the block's address, as shown in the report
};

// Call depth: enter at the start of an export call; leave at its end returns
// the tracked blocks made at the ending depth that are still alive, oldest
// first. Each leak is returned once: it then belongs to no call.
void alloc_call_enter();
std::vector<LeakRecord> alloc_call_leave();
int alloc_call_depth();

// Releases every tracked block (library unload with HeapCheck on).
void alloc_release_tracked();

// The leak report of an export call, shown as HeapCheck asks; the DLL
// installs the Win32 form (natively nothing is shown).
using LeakReporter = void (*)(const char* exportName, const std::vector<LeakRecord>& leaks);
void install_leak_reporter(LeakReporter reporter);
// Leaves the call depth and reports what the call left behind.
void alloc_call_end(const char* exportName);

}  // namespace ov
