// Settings dialogs driven from inside their own modal loop, and pictures of
// them drawn from the windows themselves.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ovtest {

// Steps run one per tick of a thread timer, inside the message loop of the
// dialog the test opened itself: each step gets the dialog `current` names
// at that moment (a step that opens another dialog posts the command, and the
// next step then gets the new one). A dialog still open after the last step
// gets `closeCommand`.
struct DialogScript {
  std::vector<std::function<void(HWND)>> steps;
  HWND (*current)() = nullptr;
  UINT closeCommand = IDCANCEL;
  size_t next = 0;
  int idleTicks = 0;
};
// Runs `open` (which shows the dialog modally) with the script's timer set.
void RunDialogScript(DialogScript& script, const std::function<void()>& open);


}  // namespace ovtest
