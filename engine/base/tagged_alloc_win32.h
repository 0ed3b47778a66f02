// The Win32 leak report of the tagged allocator.
#pragma once

namespace ov {

// HeapCheck 2: a "Memory Leak" message box per block an export call left
// behind; HeapCheck 1: the same text as a line of debugger output.
void install_win32_leak_reporter();

}  // namespace ov
