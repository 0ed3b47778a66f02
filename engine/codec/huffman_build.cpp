#include "engine/codec/huffman_build.h"

namespace ov {
namespace {

constexpr int kMaxNodes = 2 * kHuffmanMaxSymbols;

struct Heap {
  const uint16_t* freq;
  int size = 0;
  int16_t item[kHuffmanMaxSymbols + 1];  // 1-based

  // Moves item[i] down: to the smaller child (the right one only when it is
  // strictly smaller), while that child is strictly smaller than it.
  void sift(int i) {
    const int k = item[i];
    int j;
    while ((j = 2 * i) <= size) {
      if (j < size && freq[item[j]] > freq[item[j + 1]]) ++j;
      if (freq[k] <= freq[item[j]]) break;
      item[i] = item[j];
      i = j;
    }
    item[i] = static_cast<int16_t>(k);
  }
};

}  // namespace

int build_huffman(int n, uint16_t* freq, uint8_t* lengths, uint16_t* codes) {
  Heap heap;
  heap.freq = freq;
  heap.item[1] = 0;
  for (int i = 0; i < n; ++i) {
    lengths[i] = 0;
    if (freq[i]) heap.item[++heap.size] = static_cast<int16_t>(i);
  }
  if (heap.size < 2) {
    codes[heap.item[1]] = 0;
    return heap.item[1];
  }
  for (int i = heap.size / 2; i >= 1; --i) heap.sift(i);

  int16_t left[kMaxNodes], right[kMaxNodes];
  int16_t sorted[kHuffmanMaxSymbols];  // leaves in the order they left the heap
  int nsorted = 0;
  int next = n;
  int k = 0;
  do {
    const int i = heap.item[1];
    if (i < n) sorted[nsorted++] = static_cast<int16_t>(i);
    heap.item[1] = heap.item[heap.size--];
    heap.sift(1);
    const int j = heap.item[1];
    if (j < n) sorted[nsorted++] = static_cast<int16_t>(j);
    k = next++;
    freq[k] = static_cast<uint16_t>(freq[i] + freq[j]);
    heap.item[1] = static_cast<int16_t>(k);
    heap.sift(1);
    left[k] = static_cast<int16_t>(i);
    right[k] = static_cast<int16_t>(j);
  } while (heap.size > 1);
  const int root = k;

  // Leaves per depth; everything at 16 or deeper counts as 16. Nodes are
  // numbered in creation order, so parents come after their children.
  uint8_t depth[kMaxNodes];
  unsigned count[18] = {};
  depth[root] = 0;
  for (int node = root; node >= n; --node) {
    const uint8_t d = static_cast<uint8_t>(depth[node] >= 16 ? 17 : depth[node] + 1);
    const int children[2] = {left[node], right[node]};
    for (int child : children) {
      depth[child] = d;
      if (child < n) ++count[d < 16 ? d : 16];
    }
  }

  // Over-deep leaves make the code over-full; move leaves down one level at
  // a time until it is exactly complete.
  uint32_t sum = 0;
  for (int d = 1; d <= 16; ++d) sum += count[d] << (16 - d);
  while (sum != 0x10000u) {
    --count[16];
    for (int d = 15; d > 0; --d) {
      if (count[d]) {
        --count[d];
        count[d + 1] += 2;
        break;
      }
    }
    --sum;
  }
  int s = 0;
  for (int d = 16; d > 0; --d)
    for (unsigned c = 0; c < count[d]; ++c) lengths[sorted[s++]] = static_cast<uint8_t>(d);

  uint16_t start[18];
  start[1] = 0;
  for (int d = 1; d <= 16; ++d) start[d + 1] = static_cast<uint16_t>(start[d] + (count[d] << (16 - d)));
  for (int i = 0; i < n; ++i) {
    const int len = lengths[i];
    if (len == 0) {
      codes[i] = 0;
      continue;
    }
    codes[i] = start[len];
    start[len] = static_cast<uint16_t>(start[len] + (1u << (16 - len)));
  }
  return root;
}

}  // namespace ov
