// The state of the command call in progress (one per process: the engine runs
// one command at a time).
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/engine_options.h"
#include "engine/base/log_output.h"

namespace ov {

// Memory-output mode of commands P and I: member data go into a receiving
// buffer instead of files (P: the buffer that replaces the log; I: the
// caller's own buffer). See engine/ops/memory_sink_win32.h.
struct MemoryOutput {
  bool bActive = false;        // the command writes member data to memory
  bool bPrint = false;         // P: a zero byte follows the copied bytes
  uint8_t* start = nullptr;    // the receiving buffer; null: data are dropped
  uint8_t* next = nullptr;     // next free byte
  size_t freeBytes = 0;        // bytes still free
};

struct CallState {
  EngineOptions opt;
  char16_t command = 0;        // upper-case command letter, 0 before parsing
  bool bModifying = false;     // A U M F D N C J Y
  bool bWideExport = false;    // the call came through a W export
  bool bRunning = false;       // a command is being executed
  bool bHandleOpen = false;    // an archive handle is open
  bool bInError = false;       // a fatal error is being handled
  void* hwndOwner = nullptr;   // owner of the engine's dialogs
  unsigned archiveCodePage = 0;
  char16_t decimalSep = u'.';
  char16_t thousandsSep = u',';
  const char* exportName = "";  // the export that began the call
  CallerLog log;
  MemoryOutput memOut;
};

CallState& call_state();

}  // namespace ov
