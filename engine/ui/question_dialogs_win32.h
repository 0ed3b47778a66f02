// The engine's question dialog ("OvLzh32OWDlg") in its seven variants and the
// file-name dialog ("GetFNameDlg32"), behind the Questions interface.
// With message boxes off every question answers as the unattended engine.
#pragma once
#include <windows.h>

#include <vector>

#include "engine/base/text.h"
#include "engine/ui/questions.h"

namespace ov {

// Reads the engine's dialog font from the system (once, at process attach).
void init_dialog_font();
// The dialog-backed questions, put in force at process attach.
Questions& dialog_questions();
// The file-name dialog: true with the new name when OK was pressed with a
// non-empty name; the member path is its initial text.
bool ask_file_name_dialog(u16view memberPath, u16string& newName);
// The owner of the engine's dialogs: the progress dialog when one is open,
// else the client's window.
HWND dialog_owner();
// Loads an engine template with the engine's dialog font put in (empty on failure).
bool load_dialog_template(const wchar_t* name, std::vector<unsigned char>& out);
// Centres a dialog over the client's window, else over the work area, and
// keeps it inside that area.
void centre_dialog(HWND dialog);

}  // namespace ov

extern "C" {
INT_PTR CALLBACK OverWriteMsgDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OWReadOnlyMsgDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MakeDirMsgDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK GetFileNameDlgProc(HWND, UINT, WPARAM, LPARAM);
}
