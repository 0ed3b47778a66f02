#include "engine/codec/lh1_tree.h"

namespace ov {

void Lh1Tree::init() {
  for (int i = 0; i <= kLh1Nodes; ++i) block[i] = 0;
  for (int i = 0; i < kLh1TableSize; ++i) free_blocks[i] = static_cast<uint16_t>(i);
  for (int s = 0; s < kLh1Symbols; ++s) {
    int pos = kLh1Nodes - 1 - s;
    child[pos] = static_cast<int16_t>(~s);
    freq[pos] = 1;
    block[pos] = 1;
    leaf[s] = static_cast<uint16_t>(pos);
  }
  leader[1] = kLh1Symbols - 1;
  free_top = 2;
  for (int j = kLh1Symbols - 2, i = kLh1Nodes - 1; j >= 0; --j, i -= 2) {
    freq[j] = static_cast<uint16_t>(freq[i] + freq[i - 1]);
    child[j] = static_cast<int16_t>(i);
    parent[i] = parent[i - 1] = static_cast<uint16_t>(j);
    block[j] = freq[j] == freq[j + 1] ? block[j + 1] : take_block();
    leader[block[j]] = static_cast<uint16_t>(j);
  }
}

// Points the links of whatever now sits at pos back at it.
void Lh1Tree::relink(int pos) {
  int c = child[pos];
  if (c < 0)
    leaf[~c] = static_cast<uint16_t>(pos);
  else
    parent[c] = parent[c - 1] = static_cast<uint16_t>(pos);
}

// Moves p to the front of its block (exchanging subtrees of equal frequency),
// counts it and returns the next position up.
__attribute__((always_inline)) inline int Lh1Tree::promote(int p) {
  uint16_t b = block[p];
  int q = leader[b];
  if (q != p) {
    int16_t t = child[p];
    child[p] = child[q];
    child[q] = t;
    relink(p);
    relink(q);
    p = q;
  } else if (block[p + 1] != b) {
    // Alone in its block: the block moves up with it.
    ++freq[p];
    if (freq[p] == freq[p - 1]) {
      release_block(b);
      block[p] = block[p - 1];
    }
    return parent[p];
  }
  // p leaves its block at the low end.
  ++leader[b];
  ++freq[p];
  if (freq[p] == freq[p - 1]) {
    block[p] = block[p - 1];
  } else {
    uint16_t n = take_block();
    block[p] = n;
    leader[n] = static_cast<uint16_t>(p);
  }
  return parent[p];
}

void Lh1Tree::update(int symbol) {
  if (freq[0] == kLh1MaxFrequency) rebuild();
  ++freq[0];
  for (int p = leaf[symbol]; p != 0;) p = promote(p);
}

void Lh1Tree::rebuild() {
  // Leaves to the low positions in their order, counts halved (rounding up);
  // every block is released.
  int j = 0;
  for (int i = 0; i < kLh1Nodes; ++i) {
    if (leader[block[i]] == i) release_block(block[i]);
    if (child[i] < 0) {
      freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
      child[j] = child[i];
      ++j;
    }
  }
  // Internal nodes from the top down: each pairs the two lowest nodes not yet
  // paired (at l and l + 1) and goes in front of the leaves of no greater
  // frequency.
  j = kLh1Symbols - 1;
  for (int i = kLh1Nodes - 1, l = kLh1Nodes - 2; i >= 0; l -= 2) {
    while (i >= l && j >= 0) {
      freq[i] = freq[j];
      child[i] = child[j];
      --i;
      --j;
    }
    unsigned f = static_cast<unsigned>(freq[l]) + freq[l + 1];
    // Positions 0..j hold the leaves still to place, in falling frequency.
    int lo = 0, hi = j + 1;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (freq[mid] <= f)
        hi = mid;
      else
        lo = mid + 1;
    }
    while (j >= lo) {
      freq[i] = freq[j];
      child[i] = child[j];
      --i;
      --j;
    }
    freq[i] = static_cast<uint16_t>(f);
    child[i] = static_cast<int16_t>(l + 1);
    --i;
  }
  for (int i = 0; i < kLh1Nodes; ++i) {
    relink(i);
    if (i > 0 && freq[i] == freq[i - 1]) {
      block[i] = block[i - 1];
    } else {
      block[i] = take_block();
      leader[block[i]] = static_cast<uint16_t>(i);
    }
  }
}

Lh1Code Lh1Tree::code(int symbol) const {
  Lh1Code c;
  for (int p = leaf[symbol]; p != 0; p = parent[p]) {
    c.bits |= static_cast<uint32_t>(p & 1) << c.length;
    ++c.length;
  }
  return c;
}

namespace {

constexpr Lh1PositionCode make_position_code() {
  // The first u of each length from 4 to 8; u = 0 has length 3.
  constexpr int first_u[] = {1, 4, 12, 24, 48, 64};
  Lh1PositionCode pc{};
  unsigned len = 3;
  for (int u = 0, k = 0; u < 64; ++u) {
    if (u == first_u[k]) {
      ++len;
      ++k;
    }
    pc.length[u] = static_cast<uint8_t>(len);
  }
  uint32_t code = 0;
  for (int u = 0; u < 64; ++u) {
    pc.code[u] = static_cast<uint16_t>(code);
    code += 1u << (16 - pc.length[u]);
  }
  return pc;
}

constexpr Lh1PositionCode kPositionCode = make_position_code();

}  // namespace

const Lh1PositionCode& lh1_position_code() { return kPositionCode; }

}  // namespace ov
