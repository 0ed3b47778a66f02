#include "engine/base/fatal_error.h"

#include <exception>

#include "engine/base/call_state.h"
#include "engine/base/error_codes.h"
#include "engine/command/error_report.h"

namespace ov {
namespace {

ReportHooks g_reportHooks{nullptr, nullptr};

std::string_view routine_or_empty(const char* routine) { return routine ? std::string_view(routine) : std::string_view(); }

// Whether a fatal exit must not start now: an earlier one is being handled, or
// an exception is unwinding and a second throw would end the process.
bool exit_blocked() { return call_state().bInError || std::uncaught_exceptions() > 0; }

}  // namespace

void install_report_hooks(const ReportHooks& hooks) { g_reportHooks = hooks; }

void ReportMessageBox(uint32_t e, u16view file, const char* routine, uint32_t sysError) {
  const CallState& cs = call_state();
  if (!cs.opt.bMessageBox) return;
  if (cs.opt.bBeep && g_reportHooks.beep) g_reportHooks.beep();
  if (!g_reportHooks.message_box) return;
  u16string caption = error_caption(e, routine_or_empty(routine), sysError);
  u16string text = error_box_text(e, file);
  g_reportHooks.message_box(caption.c_str(), text.c_str());
}

void ReportLogLine(uint32_t e, u16view file, const char* routine, uint32_t sysError) {
  CallState& cs = call_state();
  LogWriter& log = cs.log;
  if (cs.command == u'W' || !log.active()) return;
  u16view end = log.line_end();
  u16string text(end);
  text += error_log_line(e, file, routine_or_empty(routine), sysError, end == u"\n");
  text += end;
  log.write(text);
}

void ReportError(uint32_t e, u16view file, const char* routine) {
  if (e < kFirstError) return;
  ReportMessageBox(e, file, routine, last_error().system);
  ReportLogLine(e, file, routine, last_error().system);
}

void FatalError(uint32_t e, u16view file, const char* routine) {
  // A nested call refused as already running must neither wait for nor end
  // the fatal-error handling of the active call.
  if (e == ERR_ALREADY_RUNNING) {
    if (std::uncaught_exceptions() > 0) return;
    ReportError(e, file, routine);
    last_error().engine = e;
    throw EngineExit{e, false};
  }
  if (exit_blocked()) return;
  call_state().bInError = true;
  ReportError(e, file, routine);
  last_error().engine = e;
  throw EngineExit{e, true};
}

void DamagedDataExit(uint32_t e, u16view file, const char* routine) {
  if (exit_blocked()) return;
  CallState& cs = call_state();
  cs.bInError = true;
  last_error().system = SYS_INVALID_DATA;
  if (e >= kFirstError) {
    ReportLogLine(e, file, routine, SYS_INVALID_DATA);
    if (cs.command != u'T') ReportMessageBox(e, file, routine, SYS_INVALID_DATA);
  }
  last_error().engine = e;
  throw EngineExit{e, true};
}

void end_fatal_error(const EngineExit& exit) {
  if (exit.cleanup) call_state().bInError = false;
}

}  // namespace ov
