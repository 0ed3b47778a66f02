// Helpers for the tests of Orvel's dialogs: answering a dialog of this
// thread from inside its modal loop, the clipboard text, and the lines of a
// control.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace ovtest {

// Runs `inspect` once the first visible dialog of this thread is open, then
// ends it with IDOK. Call before the code that shows the dialog.
void AnswerNextDialog(std::function<void(HWND)> inspect);

std::wstring ClipboardText();
// Presses the dialog's button and reads the clipboard text it put there;
// pressed again when another window took the clipboard in between.
std::wstring CopiedByButton(HWND dialog, int buttonId);
std::wstring ControlText(HWND dialog, int id);
// Text split at CR LF; a final line break gives no empty line.
std::vector<std::wstring> Lines(const std::wstring& text);

}  // namespace ovtest
