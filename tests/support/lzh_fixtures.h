// Small packed streams that tests put into hand-made archives.
#pragma once
#include <cstdint>
#include <string>

namespace ovtest {

// Bytes that no packer can shrink, the same on every run.
inline std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

// Bytes a packer shrinks somewhat (two of three low nibbles), the same on every run.
inline std::string PartlyPackable(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>((seed >> 16) & (i % 3 ? 0x0F : 0xFF));
  }
  return s;
}

// A -lh5- stream whose pre-code lengths (all 1) do not form a code.
inline std::string BrokenLh5() {
  std::string bits;
  auto put = [&](unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) bits += ((v >> i) & 1) ? '1' : '0';
  };
  put(1, 16);  // block size
  put(19, 5);  // pre-code count
  for (int i = 0; i < 3; ++i) put(1, 3);
  put(0, 2);  // no zero run
  for (int i = 0; i < 16; ++i) put(1, 3);
  while (bits.size() % 8) bits += '0';
  std::string bytes;
  for (size_t i = 0; i < bits.size(); i += 8) bytes += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  return bytes + std::string(8, '\0');
}

}  // namespace ovtest
