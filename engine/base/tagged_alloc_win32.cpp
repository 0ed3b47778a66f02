#include "engine/base/tagged_alloc_win32.h"

#include <windows.h>

#include <cstdio>

#include "engine/base/tagged_alloc.h"
#include "engine/base/engine_settings.h"

namespace ov {
namespace {

void report_leaks(const char* exportName, const std::vector<LeakRecord>& leaks) {
  const int mode = engine_settings().HeapCheck;
  if (mode != 1 && mode != 2) return;
  for (const LeakRecord& leak : leaks) {
    // Room for the fixed wording plus a name cut at 100 characters, a tag of at most 99 and eight
    // hex digits.
    char text[64 + 128 + kAllocTagMax];
    std::snprintf(text, sizeof text, " <leak>\r\n  API  : %.100s\r\n  func : %s\r\n         %08x", exportName,
                  leak.tag.c_str(), static_cast<unsigned>(leak.check));
    if (mode == 2) {
      MessageBoxA(nullptr, text, "Memory Leak", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    } else {
      OutputDebugStringA(text);
      OutputDebugStringA("\r\n");
    }
  }
}

}  // namespace

void install_win32_leak_reporter() { install_leak_reporter(report_leaks); }

}  // namespace ov
