// The state of the command call in progress (one per process: the engine runs
// one command at a time).
#pragma once
#include <cstdint>

#include "engine/command/engine_options.h"
#include "engine/command/log_output.h"

namespace ov {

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
  unsigned checkMode = 0;       // mode of the archive check (command W)
  uint32_t checkMembers = 0;    // headers the archive check read
  int checkStyle = 0;           // archive style the archive check found
  CallerLog log;
};

CallState& call_state();

}  // namespace ov
