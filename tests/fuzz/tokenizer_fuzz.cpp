// Command lines of any content: tokens never carry a quote, never a control
// character, and the use-registry pre-scan accepts whatever comes out.
#include <cstdint>
#include <cstring>

#include "engine/command/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov::u16string line(size / 2, u'\0');
  if (!line.empty()) std::memcpy(line.data(), data, line.size() * 2);
  const std::vector<ov::u16string> tokens = ov::setarg(line);
  size_t total = 0;
  for (const ov::u16string& t : tokens) {
    for (char16_t c : t)
      if (c == u'"' || c < 32) __builtin_trap();
    total += t.size();
  }
  if (total > line.size()) __builtin_trap();
  ov::prescan_use_registry(tokens, true);
  return 0;
}
