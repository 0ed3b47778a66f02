// The format settings dialogs and the option dialogs ("Option setting",
// "Setting DLL switches", "Set reporting", "Priority setting").
#pragma once
#include <windows.h>

#include "frontend/ops/format_settings.h"

namespace orvel {

INT_PTR CALLBACK SetLZHDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetZIPDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetSevenZipDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetCABDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetTARDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetBGADialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetOptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetSWDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetLogOptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SetPriorityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Points the driver records' settings dialogs at the procedures above; called
// before the records are initialised.
void RegisterFormatDialogs();

// The template of a dialog in the interface language: base name + "_E" or "_J".
std::wstring SettingsTemplateName(const wchar_t* base);
// Runs a settings dialog modally from its template; its result (-1 when it could not be shown).
INT_PTR RunSettingsDialog(HWND owner, const wchar_t* templateName, DLGPROC proc, LPARAM param);

// "Set &Archive" and "&Arc. Set>>": the slot's dialog on a copy of the stored
// values, stored back on OK. False when the slot has no dialog or it was cancelled.
bool OpenFormatSettings(HWND owner, int slot);
// The adding dialogs: the slot's dialog on the operation's snapshot alone.
bool RunFormatSettingsOnSnapshot(HWND owner, int slot, OperationSnapshot& snapshot);

// "Set &Option...": the "Option setting" dialog for the current driver.
INT_PTR OpenOptionSettings(HWND owner);

// The settings or program dialog open at the moment, null when none; each
// dialog notes itself when it starts.
HWND CurrentSettingsDialog();
void NoteCurrentSettingsDialog(HWND dialog);

}  // namespace orvel
