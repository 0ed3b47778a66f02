/*
 * Drives modal dialogs from a thread timer while RunDialogScript is blocked in `open`. The tick
 * finds its script through a file global, which is put back afterwards so that runs can nest.
 */
#include "support/dialog_script.h"

#include <cstdio>

#include "support/gui.h"

namespace ovtest {




namespace {
DialogScript* g_dialogScript = nullptr;

void CALLBACK DialogScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  DialogScript& s = *g_dialogScript;
  HWND dialog = s.current();
  if (!dialog || !IsWindowVisible(dialog)) {
    // Idle ticks add up over the whole run: past 200, about 4 seconds at 20 ms, the quit message
    // ends the modal loop.
    if (++s.idleTicks > 200) PostQuitMessage(0);  // no dialog came: give up
    return;
  }
  if (s.next < s.steps.size()) {
    // `next` moves on before the step runs, so a tick arriving inside the step cannot repeat it.
    s.steps[s.next++](dialog);
    return;
  }
  PostMessageW(dialog, WM_COMMAND, s.closeCommand, 0);
}
}  // namespace

void RunDialogScript(DialogScript& script, const std::function<void()>& open) {
  DialogScript* outer = g_dialogScript;
  g_dialogScript = &script;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, DialogScriptTick);
  open();
  KillTimer(nullptr, timer);
  g_dialogScript = outer;
}

}  // namespace ovtest
