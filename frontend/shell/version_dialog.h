// The version information dialog ("About Orveling") and its clipboard copy;
// also the report shown when start-up finds no usable archiver library.
#pragma once
#include <windows.h>

#include <string>

#include "frontend/shell/version_text.h"

namespace orvel {

// Control ids of "VerDialog_E" / "VerDialog2_E" (and "_J").
enum VersionDialogIds : int {
  kVerCopyButton = 100,
  kVerHeaderField = 101,
  kVerNamesField = 102,
  kVerValuesField = 103,
  kVerIcon = 104,
};
inline constexpr int kCommandVersionInfo = 302;
inline constexpr int kCommandReloadPicturePlugin = 346;

// The facts of this process and the probed libraries.
VersionFacts GatherVersionFacts();
// Appends the text in the layout (0 full, 1 header, 2 names, 3 values).
void BuildVersionText(std::wstring& dest, bool failure, int layout);

// The module that holds the dialog templates (the program's own by default).
void SetVersionDialogResources(HINSTANCE module);
// Shows the picture form when the plug-in is present and the display has
// more than 7 bits per pixel, else the icon form; returns the dialog's result.
INT_PTR ShowVersionDialog(HWND owner);
// The icon form in its failure mode (no usable library at start-up).
INT_PTR ShowStartupFailureDialog();

extern "C" INT_PTR CALLBACK VerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR CALLBACK VerDlgProc2(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace orvel
