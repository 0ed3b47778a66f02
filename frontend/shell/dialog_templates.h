// Showing dialogs: every template is given the dialog font first; the
// open and save dialogs in the three styles of "UseOldDlg", with the
// program's own file-name box offering the recent names.
#pragma once
#include <windows.h>

#include <commdlg.h>

#include <memory>
#include <vector>

#include "frontend/shell/dialog_template.h"

namespace orvel {

// The dialog font from the stock interface font, and its fixed-pitch twin.
void PrepareDialogFont();
const DialogFont& dialogFont();
HFONT FixedDialogFont();

// The adjusted copy of a template resource; empty when it is missing.
using TemplateCopy = std::vector<uint8_t>;
TemplateCopy LoadDialogTemplate(HMODULE module, const wchar_t* name, bool alternativeFace);

INT_PTR ShowDialog(HMODULE module, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM param);

// The request's lCustData of the newer open dialog: the recent names
// (up to 10, ending at the first empty one).
struct RecentNames {
  const std::wstring* entries;
  size_t count;
};

BOOL RunFileNameDialog(OPENFILENAMEW* request, bool save);
BOOL RunSimpleFileNameDialog(OPENFILENAMEW* request, bool save);

// The open dialog of the newer styles with the own file-name box, or the
// plain one in the "Win3.1" style.
BOOL RunOpenArchiveDialog(HWND owner, wchar_t* file, DWORD fileChars, const wchar_t* filter, const wchar_t* title,
                          const RecentNames& recent);

// Moves a top-level dialog rectangle over the main window inside the work area.
void PlaceDialogRect(RECT* r);

}  // namespace orvel
