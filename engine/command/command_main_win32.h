#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/text.h"
#include "engine/ops/archive_check_win32.h"
#include "engine/ops/extract_win32.h"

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

// What a command of the engine's own exports hands back besides its code.
struct CommandOutcome {
  uint32_t code = 0;
  ArchiveCheckRecord check;   // W
  MemoryMember lastInMemory;  // I: the last member extracted into memory
};

// Runs a command line of the engine's own exports (archive check, memory
// extraction) with any command letter and, for W, the check mode. A fatal
// exit is cleaned up here and its code returned; what the command found
// before it stays in the record.
CommandOutcome RunInternalCommand(const char16_t* commandLine, unsigned checkMode = 0);

// Command P: member data are printed into a byte buffer of the caller's
// size, which the export copies over the log. The export tells the size
// (bytes or characters of its buffer, 0 for none) before CommandMain.
void set_print_capacity(size_t bytes);
// What the last P command printed (empty when nothing or no P).
std::string_view printed_bytes();
// Frees the print buffer and ends memory output; at the end of every call.
void release_print_output();

// Cleanup after a fatal exit: open files, temporary archive, owner window.
void CleanupAfterFatal();

}  // namespace ov
