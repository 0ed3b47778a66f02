// The yield routine that the engine's long loops call between members and
// inside the codecs: it ends the command when the progress dialog's Cancel
// was pressed, lets the thread's pending window messages be handled, keeps
// the engine's cursor up and pauses as the background mode and the CPU-yield
// factor ask. (Win32 only; the OS-free core reaches it through its progress
// callbacks.)
#pragma once

namespace ov {

// One yield. With the cancel flag set it leaves through FatalError 0x8020
// "Break signaled." (routine "OvLzhPrtBarDlgProc"), so callers must be
// inside a call's fatal-error unwinding point.
void engine_yield();

// The progress dialog that receives its own messages during a yield (null
// when there is none). The progress window sets it while it exists.
void set_yield_dialog(void* dialog);

// Handles every pending message of the thread (the progress dialog's go to
// it; a quit message is left for the client's loop) without pausing.
void pump_pending_messages();

// The pause of one yield: milliseconds to sleep (0: the rest of the time
// slice), or -1 for none.
int yield_pause_ms(int backgroundMode, int yieldFactor);

}  // namespace ov
