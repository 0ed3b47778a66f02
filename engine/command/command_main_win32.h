#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// Reentry guard and per-call set-up. Returns 0 or 0x801F / 0x801D.
uint32_t Init2(HWND owner);
// Resets every per-call value.
uint32_t Init();
// Ends the call: priority, cursor, buffers, running flag.
void EndCall();

// Parses and runs one command line (the narrow export has converted it).
// The engine's own callers (memory extraction, archive check) allow any letter.
uint32_t CommandMain(const char16_t* commandLine, bool anyCommandLetter);

// Cleanup after a fatal exit: open files, temporary archive, owner window.
void CleanupAfterFatal();

}  // namespace ov
