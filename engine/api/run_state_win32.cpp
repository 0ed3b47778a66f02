// Run state on Win32: the background, cursor and priority exports, the
// running query, the sub-version, the engine's cursor and the yield routine.
#include <windows.h>

#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/run_state.h"
#include "engine/base/yield.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"

namespace ov {

extern HMODULE g_engineModule;

namespace {

constexpr WORD kSubVersion = 102;

// The Win32 side of the run state: the cursors and the progress dialog
// that the yield routine serves.
struct RunWindows {
  HCURSOR engine = nullptr;  // "OvLzhCSR"
  HCURSOR saved = nullptr;   // the client's cursor while the engine's is up
  bool loaded = false;
  bool isSaved = false;
  HWND progressDialog = nullptr;
};

RunWindows& run_windows() {
  static RunWindows w;
  return w;
}

HCURSOR engine_cursor() {
  RunWindows& c = run_windows();
  if (!c.loaded) {
    c.loaded = true;
    c.engine = LoadCursorW(g_engineModule, L"OvLzhCSR");
    if (!c.engine) c.engine = LoadCursorW(nullptr, IDC_APPSTARTING);
  }
  return c.engine;
}

bool command_running() { return call_state().bRunning; }

// CauseLoop: the client's pending messages are handled before the answer.
void cause_loop() {
  if (engine_settings().CauseLoop == 1) pump_pending_messages();
}

}  // namespace

void pump_pending_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The client's own loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    HWND dialog = run_windows().progressDialog;
    if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void set_yield_dialog(void* dialog) { run_windows().progressDialog = static_cast<HWND>(dialog); }

int yield_pause_ms(int backgroundMode, int yieldFactor) {
  if (backgroundMode == 0 && yieldFactor <= 8) return -1;
  return yieldFactor > 0 ? yieldFactor / 8 : 0;
}

void engine_yield() {
  RunState& rs = run_state();
  CallState& cs = call_state();
  if (rs.cancel) {
    rs.cancel = false;
    last_error().system = 1223;  // ERROR_CANCELLED
    FatalError(ERR_USER_CANCEL, u"", "OvLzhPrtBarDlgProc");
  }
  pump_pending_messages();
  if (cs.bRunning && rs.cursorMode == 1) {
    HCURSOR engine = engine_cursor();
    if (engine && GetCursor() != engine) SetCursor(engine);
  }
  const int factor = cs.bRunning ? cs.opt.nYieldFactor : rs.yieldFactor;
  const int pause = yield_pause_ms(rs.backgroundMode, factor);
  if (pause >= 0) Sleep(static_cast<DWORD>(pause));
}

void run_state_begin_call() {
  RunState& rs = run_state();
  RunWindows& c = run_windows();
  rs.cancel = false;
  if (rs.cursorMode != 1) return;
  HCURSOR engine = engine_cursor();
  if (!engine) return;
  // While a handle is open the cursor saved when it was opened stays saved.
  if (!(c.isSaved && call_state().bHandleOpen)) {
    c.saved = GetCursor();
    c.isSaved = true;
  }
  SetCursor(engine);
}

void run_state_end_call() {
  RunWindows& c = run_windows();
  if (!c.isSaved || call_state().bHandleOpen) return;
  SetCursor(c.saved);
  c.isSaved = false;
  c.saved = nullptr;
}

}  // namespace ov

OV_ENTRY WORD OVAPI OvLzhGetSubVersion() {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    return ov::kSubVersion;
  });
}

OV_ENTRY BOOL OVAPI OvLzhGetRunning() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    ov::cause_loop();
    return ov::call_state().bRunning || ov::call_state().bHandleOpen;
  });
}

OV_ENTRY BOOL OVAPI OvLzhGetBackGroundMode() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::run_state().backgroundMode;
  });
}

OV_ENTRY BOOL OVAPI OvLzhSetBackGroundMode(BOOL mode) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    ov::last_error() = ov::LastError{};
    if (OvLzhGetRunning()) return FALSE;
    ov::run_state().backgroundMode = mode;
    return TRUE;
  });
}

OV_ENTRY BOOL OVAPI OvLzhGetCursorMode() {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    return ov::run_state().cursorMode;
  });
}

OV_ENTRY BOOL OVAPI OvLzhSetCursorMode(BOOL mode) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    ov::last_error() = ov::LastError{};
    if (OvLzhGetRunning()) return FALSE;
    ov::run_state().cursorMode = mode;
    return TRUE;
  });
}

OV_ENTRY WORD OVAPI OvLzhGetCursorInterval() {
  return ov::export_guard(WORD{0xFFFF}, [&]() -> WORD {
    return ov::run_state().cursorInterval;
  });
}

OV_ENTRY BOOL OVAPI OvLzhSetCursorInterval(WORD interval) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    ov::last_error() = ov::LastError{};
    if (OvLzhGetRunning()) return FALSE;
    ov::run_state().cursorInterval = interval;
    return TRUE;
  });
}

// Asks only whether a command runs: a priority may be set while a handle is open.
OV_ENTRY BOOL OVAPI OvLzhSetPriority(int priority) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    ov::last_error() = ov::LastError{};
    ov::cause_loop();
    if (ov::command_running()) return FALSE;
    const ov::PriorityChoice c = ov::priority_choice(priority);
    ov::run_state().priority = c.priority;
    ov::run_state().yieldFactor = c.yieldFactor;
    return TRUE;
  });
}
