// OvLzhConfigDialog(W): the engine's settings dialog of the common interface.
// It edits the registry settings that extraction and packing take as their
// defaults (overwrite mode, attributes, folder creation, disk-space check,
// path check, destination folder, Unicode names), stores the changed ones
// and puts them in force for this process at once.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "engine/api/config_dialog_ids.h"
#include "engine/api/export_guard.h"
#include "engine/base/exports.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/win_handles_win32.h"
#include "engine/command/settings_table.h"

namespace ov {

// DllMain sets this at process attach; the dialog template is looked up in this module, not in the
// client's program.
extern HMODULE g_engineModule;

namespace {

// The values the dialog edits.
struct ConfigValues {
  int overWriteMode = 1;       // 0 overwrite, 2 skip, other ask
  int extractAttribute = 0;    // 1 restore
  int makeDirectoryMode = 0;   // 1 without asking
  int diskSpaceCheck = 1;      // 0 off
  int badPathLevel = 1;        // 0, 1, 3
  int directoryMode = -1;      // 0 default folder, other current folder
  std::wstring defaultDir;     // system separators
  int useUnicode = 1;          // 0, 1, 2
};

// One entry of a combo box: the text shown and the settings value it stands for. List position and
// value differ, so fill_combo and combo_value must be given the same table for a control.
struct Choice {
  const wchar_t* text;
  int value;
};

// The value 1 sits at position 0 and the value 0 at position 1, so a list position must not be
// stored as the mode.
constexpr Choice kOverwriteChoices[] = {
    {L"Ask before overwriting", 1},
    {L"Overwrite without asking", 0},
    {L"Keep them (skip the member)", 2},
};
constexpr Choice kBadPathChoices[] = {
    {L"Off", 0},
    {L"Refuse paths that climb out of the folder", 1},
    {L"Also refuse absolute paths", 3},
};
constexpr Choice kUnicodeChoices[] = {
    {L"Neither read nor written", 0},
    {L"Read; written when needed", 1},
    {L"Always written", 2},
};

// Copies the settings in force. The dialog works on this copy, so leaving it with Cancel changes
// nothing in the engine.
ConfigValues current_values() {
  const EngineSettings& s = engine_settings();
  ConfigValues v;
  v.overWriteMode = s.OverWriteMode;
  v.extractAttribute = s.ExtractAttribute;
  v.makeDirectoryMode = s.MakeDirectoryMode;
  v.diskSpaceCheck = s.DiskSpaceCheck;
  v.badPathLevel = s.BadPathLevel;
  v.directoryMode = s.DirectoryMode;
  // wchar_t and char16_t are both 16 bits wide on Windows, so the units are taken over as they
  // are.
  v.defaultDir.assign(reinterpret_cast<const wchar_t*>(s.DefaultDir.c_str()), s.DefaultDir.size());
  // A folder held as C:/work is shown to the user as C:\work.
  for (wchar_t& c : v.defaultDir)
    if (c == L'/') c = L'\\';
  v.useUnicode = s.UseUnicode;
  return v;
}

// Adds the entries in table order, so that list position i is choices[i]; combo_value relies on
// this, and the control must therefore not sort its entries. A value that no entry has selects the
// first one.
template <size_t N>
void fill_combo(HWND dlg, int id, const Choice (&choices)[N], int value) {
  HWND combo = GetDlgItem(dlg, id);
  int selected = 0;
  for (size_t i = 0; i < N; ++i) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choices[i].text));
    if (choices[i].value == value) selected = static_cast<int>(i);
  }
  SendMessageW(combo, CB_SETCURSEL, selected, 0);
}

// Turns the selected position back into its value. CB_GETCURSEL gives -1 when nothing is selected;
// the caller then gets its fallback, which is the old setting.
template <size_t N>
int combo_value(HWND dlg, int id, const Choice (&choices)[N], int fallback) {
  LRESULT i = SendDlgItemMessageW(dlg, id, CB_GETCURSEL, 0, 0);
  return i >= 0 && static_cast<size_t>(i) < N ? choices[i].value : fallback;
}

// The folder field and its browse button can be used only while the default folder is chosen.
// Disabling keeps the text, so read_dialog still picks it up when the current folder is chosen.
void enable_default_dir(HWND dlg) {
  const BOOL on = IsDlgButtonChecked(dlg, IDC_CFG_DIR_DEFAULT) == BST_CHECKED;
  EnableWindow(GetDlgItem(dlg, IDC_CFG_DEFAULTDIR), on);
  EnableWindow(GetDlgItem(dlg, IDC_CFG_BROWSE), on);
}

void OnInitDialog(HWND dlg, const ConfigValues& v) {
  // Every mode except 0 and 2 means asking and is folded to 1 to find its entry: a stored 5 shows
  // as asking, and read_dialog puts the 5 back if the entry stays selected.
  fill_combo(dlg, IDC_CFG_OVERWRITE, kOverwriteChoices, v.overWriteMode == 0 || v.overWriteMode == 2 ? v.overWriteMode : 1);
  fill_combo(dlg, IDC_CFG_BADPATH, kBadPathChoices, v.badPathLevel);
  fill_combo(dlg, IDC_CFG_UNICODE, kUnicodeChoices, v.useUnicode);
  CheckDlgButton(dlg, IDC_CFG_ATTRIBUTES, v.extractAttribute == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, IDC_CFG_MAKEDIR, v.makeDirectoryMode == 1 ? BST_CHECKED : BST_UNCHECKED);
  // Here any value but 0 counts as on, while the two boxes above are checked for exactly 1.
  CheckDlgButton(dlg, IDC_CFG_DISKSPACE, v.diskSpaceCheck != 0 ? BST_CHECKED : BST_UNCHECKED);
  // CheckRadioButton clears the whole id range before it checks one button, so the two ids must
  // stay next to each other and in this order.
  CheckRadioButton(dlg, IDC_CFG_DIR_CURRENT, IDC_CFG_DIR_DEFAULT,
                   v.directoryMode == 0 ? IDC_CFG_DIR_DEFAULT : IDC_CFG_DIR_CURRENT);
  // Limits what the user can type to what read_dialog's buffer holds. The limit does not apply to
  // text set by the program.
  SendDlgItemMessageW(dlg, IDC_CFG_DEFAULTDIR, EM_LIMITTEXT, kDefaultDirMax, 0);
  SetDlgItemTextW(dlg, IDC_CFG_DEFAULTDIR, v.defaultDir.c_str());
  // Reads the radio buttons, so it has to come after they are set.
  enable_default_dir(dlg);
}

// Starts from the old values, so a setting that its control cannot express exactly can be carried
// over. store later compares the result with the same old values and skips each setting that came
// back equal.
ConfigValues read_dialog(HWND dlg, const ConfigValues& old) {
  ConfigValues v = old;
  v.overWriteMode = combo_value(dlg, IDC_CFG_OVERWRITE, kOverwriteChoices, old.overWriteMode);
  // An "ask" value other than 1 that the registry held stays as it was.
  if (v.overWriteMode == 1 && old.overWriteMode != 0 && old.overWriteMode != 2) v.overWriteMode = old.overWriteMode;
  v.badPathLevel = combo_value(dlg, IDC_CFG_BADPATH, kBadPathChoices, old.badPathLevel);
  v.useUnicode = combo_value(dlg, IDC_CFG_UNICODE, kUnicodeChoices, old.useUnicode);
  v.extractAttribute = IsDlgButtonChecked(dlg, IDC_CFG_ATTRIBUTES) == BST_CHECKED ? 1 : 0;
  v.makeDirectoryMode = IsDlgButtonChecked(dlg, IDC_CFG_MAKEDIR) == BST_CHECKED ? 1 : 0;
  v.diskSpaceCheck = IsDlgButtonChecked(dlg, IDC_CFG_DISKSPACE) == BST_CHECKED ? 1 : 0;
  // The button for the current folder stands for every mode but 0. An old -1 is therefore kept,
  // and only a switch away from 0 writes 1.
  if (IsDlgButtonChecked(dlg, IDC_CFG_DIR_DEFAULT) == BST_CHECKED)
    v.directoryMode = 0;
  else if (old.directoryMode == 0)
    v.directoryMode = 1;
  // One unit more than the field's limit, for the terminator; GetDlgItemTextW cuts longer text to
  // fit. An empty field gives an empty folder.
  wchar_t dir[kDefaultDirMax + 1] = L"";
  GetDlgItemTextW(dlg, IDC_CFG_DEFAULTDIR, dir, static_cast<int>(kDefaultDirMax + 1));
  v.defaultDir = dir;
  return v;
}

// Puts the chosen folder into the text field only; the setting itself changes when the dialog is
// closed with OK. Cancelling the folder picker leaves the field as it was.
void OnBrowse(HWND dlg) {
  BROWSEINFOW bi{};
  bi.hwndOwner = dlg;
  bi.lpszTitle = L"Default folder for extraction";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST item = SHBrowseForFolderW(&bi);
  if (!item) return;
  // SHGetPathFromIDListW takes no size and expects room for MAX_PATH characters.
  wchar_t path[MAX_PATH];
  if (SHGetPathFromIDListW(item, path)) SetDlgItemTextW(dlg, IDC_CFG_DEFAULTDIR, path);
  // The shell allocated the item list and the caller owns it, so it is freed whether or not it had
  // a path.
  CoTaskMemFree(item);
}

// Carries the starting values into the dialog procedure and the edited ones out. It lives on the
// stack of config_dialog, which waits in DialogBoxParamW until the dialog has closed.
struct DialogContext {
  ConfigValues values;
};

// The context pointer arrives with WM_INITDIALOG and is kept in DWLP_USER for later messages. Some
// messages come before that one and find null there, so ctx must not be used unchecked. FALSE
// leaves a message to the system's default handling.
OV_CALLBACK INT_PTR CALLBACK ConfigDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ctx = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      OnInitDialog(dlg, reinterpret_cast<DialogContext*>(lParam)->values);
      // TRUE lets the system set the keyboard focus to the first control.
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // The only place where the context changes; after Cancel it still holds the starting
          // values.
          if (ctx) ctx->values = read_dialog(dlg, ctx->values);
          EndDialog(dlg, IDOK);
          return TRUE;
        // The Esc key and the title bar's close button arrive here too.
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        case IDC_CFG_DIR_CURRENT:
        case IDC_CFG_DIR_DEFAULT:
          enable_default_dir(dlg);
          return TRUE;
        case IDC_CFG_BROWSE:
          OnBrowse(dlg);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

class RegSection {
 public:
  explicit RegSection(const wchar_t* section)
      : key_(create_key(HKEY_CURRENT_USER, (std::wstring(L"Software\\DodavudaDur\\") + section).c_str(), KEY_SET_VALUE)) {}
  void dword(const wchar_t* name, int value) {
    DWORD v = static_cast<DWORD>(value);
    if (key_) RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  void string(const wchar_t* name, const std::wstring& value) {
    if (key_)
      RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

 private:
  UniqueHKey key_;
};

// Writes the values that changed and puts them in force.
void store(const ConfigValues& old, const ConfigValues& v) {
  EngineSettings& s = engine_settings();
  // Both keys are opened, and created if absent, even when no value has changed; they close when
  // the function returns.
  RegSection common(L"Common");
  RegSection own(L"OVLZH32");
  // The assignment inside the call updates the setting in memory and hands the same value to the
  // registry, so the two cannot differ. The lines below use the same form.
  if (v.overWriteMode != old.overWriteMode) common.dword(L"OverWriteMode", s.OverWriteMode = v.overWriteMode);
  if (v.extractAttribute != old.extractAttribute)
    common.dword(L"ExtractAttribute", s.ExtractAttribute = v.extractAttribute);
  if (v.directoryMode != old.directoryMode) common.dword(L"DirectoryMode", s.DirectoryMode = v.directoryMode);
  if (v.badPathLevel != old.badPathLevel) {
    common.dword(L"BadPathLevel", s.BadPathLevel = v.badPathLevel);
    // The path check holds its own copy of the level. While bSetBySwitch is set that copy stays,
    // and only the setting and the registry take the new level.
    PathCheckState& pc = path_check_state();
    if (!pc.bSetBySwitch) pc.nBadPathLevel = v.badPathLevel;
  }
  if (v.defaultDir != old.defaultDir) {
    common.string(L"DefaultDir", v.defaultDir);
    // The registry gets the text as it stood in the dialog; the setting in memory goes through
    // apply_default_dir, starting from an empty folder.
    s.DefaultDir.clear();
    apply_default_dir(s, u16view(reinterpret_cast<const char16_t*>(v.defaultDir.c_str()), v.defaultDir.size()));
  }
  if (v.diskSpaceCheck != old.diskSpaceCheck) own.dword(L"DiskSpaceCheck", s.DiskSpaceCheck = v.diskSpaceCheck);
  if (v.makeDirectoryMode != old.makeDirectoryMode)
    own.dword(L"MakeDirectoryMode", s.MakeDirectoryMode = v.makeDirectoryMode);
  if (v.useUnicode != old.useUnicode) own.dword(L"UseUnicode", s.UseUnicode = v.useUnicode);
}

// Refuses while a command runs or a handle is open, because store would change the settings in the
// middle of that work. TRUE means that the user pressed OK, even if nothing was changed; only the
// busy case sets the last error here.
BOOL config_dialog(HWND owner) {
  const CallState& cs = call_state();
  if (cs.bRunning || cs.bHandleOpen) {
    last_error() = LastError{ERR_ALREADY_RUNNING, SYS_BUSY};
    return FALSE;
  }
  DialogContext ctx{current_values()};
  // The dialog procedure overwrites ctx.values on OK, so store needs this copy to tell what
  // changed.
  const ConfigValues old = ctx.values;
  INT_PTR r = DialogBoxParamW(g_engineModule, MAKEINTRESOURCEW(IDD_OVLZH_CONFIG), owner, ConfigDlgProc,
                              reinterpret_cast<LPARAM>(&ctx));
  // Covers Cancel as well as the 0 or -1 that DialogBoxParamW returns when the dialog could not be
  // created.
  if (r != IDOK) return FALSE;
  store(old, ctx.values);
  return TRUE;
}

}  // namespace
}  // namespace ov

// The text buffer of the common interface comes without a size, so nothing
// is written into it; the mode selects no page of this single dialog.
OV_ENTRY BOOL OVAPI OvLzhConfigDialog(HWND owner, LPSTR buffer, int mode) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    (void)buffer, (void)mode;
    return ov::config_dialog(owner);
  });
}

// Neither export touches its text buffer, so the narrow and the wide form behave the same.
OV_ENTRY BOOL OVAPI OvLzhConfigDialogW(HWND owner, LPWSTR buffer, int mode) {
  return ov::export_guard(FALSE, [&]() -> BOOL {
    (void)buffer, (void)mode;
    return ov::config_dialog(owner);
  });
}
