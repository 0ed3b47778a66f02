/*
 * Runs the two dialogs that ask for a program, one for a single opening and one for a member's
 * extension. ChooseProgram and SetRelation each put a ProgramDialogData on the stack and pass its
 * address to the dialog, where ProgramDialog fills the controls from it and writes the answer back
 * on OK. They store the result after the dialog has ended with 1, so a cancelled dialog leaves the
 * history and the stored programs unchanged.
 */
#include <windows.h>

#include <commdlg.h>

#include "frontend/ops/open_member.h"
#include "frontend/ops/program_table.h"
#include "frontend/ops/settings_dialog_ids.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/shell/interface_texts.h"

namespace orvel {

namespace {

// What a program dialog edits; the extension only for "Set relation".
struct ProgramDialogData {
  ProgramEntry entry;
  std::wstring extension;
};

// Control ids of one dialog, so that the same procedure can serve both templates.
struct ProgramControls {
  int program, reference, noQuote, dosName;
};
constexpr ProgramControls kExeControls{IDC_EXE_PROGRAM, IDC_EXE_REFERENCE, IDC_EXE_NO_QUOTE, IDC_EXE_DOS_NAME};
constexpr ProgramControls kRelationControls{IDC_REL_PROGRAM, IDC_REL_REFERENCE, IDC_REL_NO_QUOTE, IDC_REL_DOS_NAME};

std::wstring ControlText(HWND dialog, int id) {
  // Room for 519 characters and the terminator; a longer text is cut.
  wchar_t text[MAX_PATH * 2] = L"";
  GetDlgItemTextW(dialog, id, text, MAX_PATH * 2);
  return text;
}

// Two check boxes show three modes: both clear stands for kLaunchQuoted.
void ShowEntry(HWND dialog, const ProgramControls& c, const ProgramEntry& e) {
  SetDlgItemTextW(dialog, c.program, e.program.c_str());
  CheckDlgButton(dialog, c.noQuote, e.mode == kLaunchUnquoted ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, c.dosName, e.mode == kLaunchShortPath ? BST_CHECKED : BST_UNCHECKED);
}

ProgramEntry ReadEntry(HWND dialog, const ProgramControls& c) {
  ProgramEntry e;
  e.program = ControlText(dialog, c.program);
  // The short path box wins when both are ticked.
  e.mode = IsDlgButtonChecked(dialog, c.dosName)   ? kLaunchShortPath
           : IsDlgButtonChecked(dialog, c.noQuote) ? kLaunchUnquoted
                                                   : kLaunchQuoted;
  return e;
}

// "&Reference": the file dialog for programs.
void Reference(HWND dialog, int programId) {
  wchar_t file[MAX_PATH] = L"";
  // A filter list ends with two zeros: the written one and the one that closes the literal.
  static const wchar_t kFilter[] = L"EXE Files(*.exe)\0*.exe\0";
  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = dialog;
  o.lpstrFilter = kFilter;
  o.lpstrFile = file;
  o.nMaxFile = MAX_PATH;
  o.lpstrTitle = texts().referenceFile;
  o.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameW(&o)) SetDlgItemTextW(dialog, programId, file);
}

INT_PTR ProgramDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const ProgramControls& c,
                      void (*init)(HWND, ProgramDialogData&)) {
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before the controls are filled, since filling them can already send WM_COMMAND,
      // whose branch reads this pointer.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      NoteCurrentSettingsDialog(dialog);
      ProgramDialogData& d = *reinterpret_cast<ProgramDialogData*>(lParam);
      // init chooses the entry, so it has to come before ShowEntry.
      init(dialog, d);
      ShowEntry(dialog, c, d.entry);
      return TRUE;
    }
    case WM_COMMAND: {
      auto& d = *reinterpret_cast<ProgramDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
      const int id = LOWORD(wParam);
      if (id == c.reference) Reference(dialog, c.program);
      else if (id == IDOK) d.entry = ReadEntry(dialog, c), EndDialog(dialog, 1);
      else if (id == IDCANCEL) EndDialog(dialog, 0);
      else return FALSE;
      return TRUE;
    }
    default: return FALSE;
  }
}

void InitExe(HWND dialog, ProgramDialogData& d) {
  const std::vector<std::wstring> history = ReadProgramHistory();
  for (const std::wstring& h : history)
    SendDlgItemMessageW(dialog, IDC_EXE_PROGRAM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ParseProgramEntry(h).program.c_str()));
  // The newest choice is preset together with its mode; with an empty history the entry keeps its
  // defaults.
  if (!history.empty()) d.entry = ParseProgramEntry(history.front());
}

void InitRelation(HWND dialog, ProgramDialogData& d) {
  // The dot is for display; programs are stored under the extension without it.
  SetDlgItemTextW(dialog, IDC_REL_EXTENSION, (L"." + d.extension).c_str());
  d.entry = StoredProgramFor(d.extension);
}

}  // namespace

INT_PTR CALLBACK ExeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ProgramDialog(dialog, message, wParam, lParam, kExeControls, InitExe);
}

INT_PTR CALLBACK SetReratedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return ProgramDialog(dialog, message, wParam, lParam, kRelationControls, InitRelation);
}

bool ChooseProgram(HWND owner, ProgramEntry* chosen) {
  ProgramDialogData d;
  if (RunSettingsDialog(owner, SettingsTemplateName(L"ExeDialog").c_str(), ExeDialogProc, reinterpret_cast<LPARAM>(&d)) != 1 ||
      d.entry.program.empty())
    return false;
  // The history is read again here, after the dialog, and saved with the new entry pushed onto it.
  SaveProgramHistory(PushProgramHistory(ReadProgramHistory(), FormatProgramEntry(d.entry)));
  *chosen = d.entry;
  return true;
}

bool SetRelation(HWND owner, const std::wstring& memberPath) {
  ProgramDialogData d;
  d.extension = MemberExtension(memberPath);
  // Without an extension there is nothing to store the program under, so no dialog opens.
  if (d.extension.empty()) return false;
  if (RunSettingsDialog(owner, SettingsTemplateName(L"SetRerated").c_str(), SetReratedDlgProc,
                        reinterpret_cast<LPARAM>(&d)) != 1)
    return false;
  // An empty program is accepted here, unlike in ChooseProgram: StartExtractedMember then falls
  // back to the shell's association.
  StoreProgramFor(d.extension, d.entry);
  return true;
}

}  // namespace orvel
