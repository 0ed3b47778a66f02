// The engine's one non-local exit. FatalError reports the error, records it as
// the last error and unwinds to the export that began the call, which returns
// the number; destructors on the way do the cleanup.
#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// Thrown by FatalError and DamagedDataExit; only an export boundary catches it.
// The boundary returns `code`; when `cleanup` is set it does the cleanup of the
// failed command first and then calls end_fatal_error. For 0x801F (already
// running) `cleanup` is clear: the state belongs to the active call.
struct EngineExit {
  uint32_t code;
  bool cleanup = true;
};

// Reports (message box when allowed, log line), records e as the last engine
// error and leaves the export with e. Returns without doing anything while an
// earlier fatal error is being handled or an exception is unwinding (a second
// error inside cleanup is ignored), so callers must not rely on it not returning.
void FatalError(uint32_t e, u16view file, const char* routine);
// The decoders' form: system error 13, log line before message box, no box for
// command T. Records e as the last engine error as well.
void DamagedDataExit(uint32_t e, u16view file, const char* routine);
// Ends the handling of a fatal error once the boundary has cleaned up.
void end_fatal_error(const EngineExit& exit);

// Report without leaving: message box then log line, with the recorded system
// error. Nothing for numbers below 0x8005.
void ReportError(uint32_t e, u16view file, const char* routine);
// The two halves of a report. The box appears only while message boxes are
// allowed (with a beep when the beep option is on); the log line is written
// only for commands other than W and while the log has room.
void ReportMessageBox(uint32_t e, u16view file, const char* routine, uint32_t sysError);
void ReportLogLine(uint32_t e, u16view file, const char* routine, uint32_t sysError);

// How reports reach the user; the DLL installs the message-box form. Natively
// only the log line is written. Either pointer may be null.
struct ReportHooks {
  void (*message_box)(const char16_t* caption, const char16_t* text);
  void (*beep)();
};
void install_report_hooks(const ReportHooks& hooks);

}  // namespace ov
