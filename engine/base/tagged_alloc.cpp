#include "engine/base/tagged_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/text.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"

namespace ov {
namespace {

// The record in front of a tracked block. Untracked blocks leave it unused,
// so every block sits at the same offset from the system's allocation.
struct BlockHeader {
  BlockHeader* prev;   // allocation order
  BlockHeader* next;
  BlockHeader* hprev;  // hash bucket
  BlockHeader* hnext;
  uint32_t serial;
  int32_t depth;  // call depth that made it; 0 once reported
  char tag[kAllocTagMax + 1];
};
// With 8-byte pointers the record takes 140 bytes before padding and fits in 160; with 4-byte
// pointers it takes 124 of 128.
static_assert(sizeof(BlockHeader) <= kAllocHeaderBytes);
static_assert(kAllocHeaderBytes % 16 == 0 || sizeof(void*) == 4);

struct AllocState {
  AllocCounters counters;
  BlockHeader* oldest = nullptr;
  BlockHeader* newest = nullptr;
  BlockHeader* buckets[kAllocBuckets] = {};
  int depth = 0;
  LeakReporter reporter = nullptr;
  size_t tryLimit = 0;
};

// Built on first use, so allocations made by static initialisers find it ready.
AllocState& state() {
  static AllocState s;
  return s;
}

bool tracking() { return engine_settings().HeapCheck != 0; }

unsigned char* block_of(BlockHeader* h) { return reinterpret_cast<unsigned char*>(h) + kAllocHeaderBytes; }

// Blocks lie more than 16 bytes apart, so the low four bits add nothing. The multiplication
// spreads neighbours: addresses 0x10 and 0x20 land in buckets 5062 and 1933.
size_t bucket_of(const void* block) {
  auto a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) >> 4);
  return (a * 2654435761u) >> 19;  // 13 bits: 8192 buckets
}
static_assert(kAllocBuckets == 8192);

// Finds a tracked block by its address without touching memory at it.
BlockHeader* find(const void* block) {
  for (BlockHeader* h = state().buckets[bucket_of(block)]; h; h = h->hnext)
    if (block_of(h) == block) return h;
  return nullptr;
}

void link(BlockHeader* h) {
  AllocState& s = state();
  h->next = nullptr;
  h->prev = s.newest;
  if (s.newest)
    s.newest->next = h;
  else
    s.oldest = h;
  s.newest = h;

  BlockHeader*& head = s.buckets[bucket_of(block_of(h))];
  h->hprev = nullptr;
  h->hnext = head;
  if (head) head->hprev = h;
  head = h;
}

void unlink(BlockHeader* h) {
  AllocState& s = state();
  (h->prev ? h->prev->next : s.oldest) = h->next;
  (h->next ? h->next->prev : s.newest) = h->prev;
  BlockHeader*& head = s.buckets[bucket_of(block_of(h))];
  if (h->hprev)
    h->hprev->hnext = h->hnext;
  else
    head = h->hnext;
  if (h->hnext) h->hnext->hprev = h->hprev;
}

void* fail(const char* tag) {
  last_error().system = SYS_NOT_ENOUGH_MEMORY;
  FatalError(ERR_HEAP_OVERFLOW, ascii_to_u16(tag), tag);
  return nullptr;
}


void* take(size_t size, const char* tag) {
  // Without this check the sum could wrap: with a 160-byte header, a request of SIZE_MAX - 100
  // would ask malloc for 59 bytes.
  if (size > SIZE_MAX - kAllocHeaderBytes) return nullptr;
  void* raw = std::malloc(size + kAllocHeaderBytes);
  if (!raw) return nullptr;

  AllocState& s = state();
  ++s.counters.blocksAlive;
  s.counters.bytesRequested += size;
  // Untracked blocks use up serials too, so the numbers count every successful allocation.
  const uint32_t serial = s.counters.nextSerial++;

  auto* h = static_cast<BlockHeader*>(raw);
  if (tracking()) {
    h->serial = serial;
    h->depth = s.depth;
    size_t n = std::strlen(tag);
    if (n > kAllocTagMax) n = kAllocTagMax;
    std::memcpy(h->tag, tag, n);
    h->tag[n] = '\0';
    link(h);
  }
  return block_of(h);
}

}  // namespace

void* ov_alloc(size_t size, const char* tag) {
  if (!tag) tag = "";
  void* p = take(size, tag);
  return p ? p : fail(tag);
}

void* ov_try_alloc(size_t size, const char* tag) {
  const size_t limit = state().tryLimit;
  if (limit && size > limit) return nullptr;
  return take(size, tag ? tag : "");
}

void set_try_alloc_limit(size_t maxBytes) { state().tryLimit = maxBytes; }

void mfree(void* p) {
  if (!p) return;
  // Looked up whenever blocks may be tracked, so that switching HeapCheck
  // never leaves a freed block in the lists.
  BlockHeader* h = state().oldest ? find(p) : nullptr;
  if (h) {
    // The links are in the memory about to be freed, so they must be undone first.
    unlink(h);
  } else if (tracking()) {
    last_error().system = SYS_INVALID_PARAMETER;
    ReportError(ERR_HEAP, u"", "mfree");
    return;
  }
  --state().counters.blocksAlive;
  std::free(static_cast<unsigned char*>(p) - kAllocHeaderBytes);
}

const AllocCounters& alloc_counters() { return state().counters; }

void alloc_call_enter() { ++state().depth; }

std::vector<LeakRecord> alloc_call_leave() {
  AllocState& s = state();
  std::vector<LeakRecord> leaks;
  if (s.depth > 0) {
    for (BlockHeader* h = s.oldest; h; h = h->next) {
      if (h->depth != s.depth) continue;
      leaks.push_back({h->tag, h->serial, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block_of(h)))});
      // Cleared so that a later call reaching the same depth does not report this block again;
      // blocks made outside a call carry 0 from the start and never match.
      h->depth = 0;
    }
    --s.depth;
  }
  return leaks;
}

int alloc_call_depth() { return state().depth; }

void alloc_release_tracked() {
  AllocState& s = state();
  BlockHeader* h = s.oldest;
  while (h) {
    // Read before the free, which takes the link away with the block.
    BlockHeader* next = h->next;
    --s.counters.blocksAlive;
    std::free(h);
    h = next;
  }
  s.oldest = s.newest = nullptr;
  std::memset(s.buckets, 0, sizeof s.buckets);
}

void install_leak_reporter(LeakReporter reporter) { state().reporter = reporter; }

void alloc_call_end(const char* exportName) {
  // The depth is left before the reporter runs, so blocks it allocates are not charged to the call
  // that just ended.
  std::vector<LeakRecord> leaks = alloc_call_leave();
  if (!leaks.empty() && state().reporter) state().reporter(exportName ? exportName : "", leaks);
}

}  // namespace ov
