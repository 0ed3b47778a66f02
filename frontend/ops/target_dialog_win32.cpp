// The directory dialog of extraction: a combo box with the history, the
// folder browser, the switch between the start value and its alternative,
// the make-directory dialog and the run's check boxes.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/simple_dialog.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

constexpr int kComboId = 501, kReferenceId = 502, kMakeDirId = 503, kPreviousId = 504, kUseDirId = 505,
              kIgnoreTimeId = 506, kAttributeId = 507, kToggleId = 1043, kMakeDirEditId = 511;

struct DirDialog {
  std::wstring start, alternative, chosen, archiveDirectory;
  bool showingStart = true;
  OperationSnapshot* snapshot;
  bool previous;
  const wchar_t* title;  // null: the template's
};

// Holds up to 1536 characters plus the terminator; longer text is cut.
std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[1537] = {};
  GetDlgItemTextW(dialog, id, text, 1537);
  return text;
}

void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void ShowValue(HWND dialog, DirDialog& d) {
  SetDlgItemTextW(dialog, kComboId, (d.showingStart ? d.start : d.alternative).c_str());
  // The button names the directory it switches to.
  const std::wstring& other = d.showingStart ? d.alternative : d.start;
  SetDlgItemTextW(dialog, kToggleId,
                  other == d.archiveDirectory ? texts().archiveDirectoryButton : texts().defaultDirectoryButton);
}

// The entry as a full directory ending in '\'; false keeps the dialog open.
bool AcceptEntry(HWND dialog, std::wstring entry, std::wstring* out) {
  if (entry.empty() || entry == L".\\" || entry == L"./") entry = L".";
  wchar_t full[1537];
  const DWORD n = GetFullPathNameW(entry.c_str(), 1537, full, nullptr);
  if (n == 0 || n >= 1537) return false;
  std::wstring dir = full;
  const DWORD a = GetFileAttributesW(dir.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    const std::wstring text = FormatText(texts().createDirectoryQuestion, dir.c_str());
    if (MessageBoxW(dialog, text.c_str(), texts().errorCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (!CreateDirectoryLevels(dir)) return false;
  }
  if (dir.back() != L'\\') dir += L'\\';
  *out = dir;
  return true;
}

void MakeDirInit(HWND dialog, void* data) {
  SetDlgItemTextW(dialog, kMakeDirEditId, static_cast<std::wstring*>(data)->c_str());
}

// The directory is made when OK is pressed; the dialog stays open when that fails.
bool MakeDirOk(HWND dialog, void* data) {
  // The string is the caller's and is overwritten even when creation fails; the caller copies it
  // to the combo box only after IDOK.
  auto* base = static_cast<std::wstring*>(data);
  *base = ItemText(dialog, kMakeDirEditId);
  return CreateDirectoryLevels(*base);
}

void Browse(HWND dialog) {
  BROWSEINFOW bi{};
  wchar_t name[MAX_PATH] = {};
  bi.hwndOwner = dialog;
  bi.pszDisplayName = name;
  bi.lpszTitle = texts().extractingDirectory;
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  if (LPITEMIDLIST item = SHBrowseForFolderW(&bi)) {
    wchar_t path[MAX_PATH];
    if (SHGetPathFromIDListW(item, path)) SetDlgItemTextW(dialog, kComboId, path);
    CoTaskMemFree(item);
  }
}

void OnInit(HWND dialog, DirDialog& d) {
  SetWindowTextW(dialog, d.title ? d.title : texts().extractDirectoryTitle);
  for (const std::wstring& h : targetDirectoryHistory())
    SendDlgItemMessageW(dialog, kComboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.c_str()));
  SendDlgItemMessageW(dialog, kComboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.start.c_str()));
  ShowValue(dialog, d);
  SetCheck(dialog, kPreviousId, d.previous);
  SetCheck(dialog, kUseDirId, d.snapshot->extractDir);
  SetCheck(dialog, kIgnoreTimeId, d.snapshot->extractIgnoreTimestamp);
  SetCheck(dialog, kAttributeId, d.snapshot->meltingAttribute);
}

// The options are written only once the directory is accepted, so Cancel or a refused entry leaves
// the snapshot and `previous` as they were.
void OnOk(HWND dialog, DirDialog& d) {
  if (!AcceptEntry(dialog, ItemText(dialog, kComboId), &d.chosen)) return;
  d.snapshot->extractDir = Checked(dialog, kUseDirId);
  d.snapshot->extractIgnoreTimestamp = Checked(dialog, kIgnoreTimeId);
  d.snapshot->meltingAttribute = Checked(dialog, kAttributeId);
  d.previous = Checked(dialog, kPreviousId);
  EndDialog(dialog, IDOK);
}

__attribute__((force_align_arg_pointer)) INT_PTR CALLBACK GetDirDlgProc2(HWND dialog, UINT message, WPARAM wParam,
                                                                         LPARAM lParam) {
  auto* d = reinterpret_cast<DirDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      OnInit(dialog, *reinterpret_cast<DirDialog*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: OnOk(dialog, *d); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kReferenceId: Browse(dialog); return TRUE;
        case kToggleId:
          d->showingStart = !d->showingStart;
          ShowValue(dialog, *d);
          return TRUE;
        case kMakeDirId: {
          std::wstring base = ItemText(dialog, kComboId);
          if (RunSimpleDialog(dialog, texts().makeDirDlg, SimpleDialog{MakeDirInit, MakeDirOk, &base}) == IDOK)
            SetDlgItemTextW(dialog, kComboId, base.c_str());
          return TRUE;
        }
      }
      break;
  }
  return FALSE;
}

// The old style ("&Old(Win3.1) type"): a file dialog whose dummy file
// "work.txt" names the directory it was confirmed in; a directory picked
// from the history becomes the dummy file's folder.
constexpr wchar_t kDummyFile[] = L"work.txt";

__attribute__((force_align_arg_pointer)) UINT_PTR CALLBACK GetDirDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                                         LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* request = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    const auto* d = reinterpret_cast<const DirDialog*>(request->lCustData);
    HWND history = GetDlgItem(dialog, kComboId);
    for (const std::wstring& h : targetDirectoryHistory())
      SendMessageW(history, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.c_str()));
    if (d && !d->start.empty() && SendMessageW(history, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(d->start.c_str())) == CB_ERR)
      SendMessageW(history, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d->start.c_str()));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kComboId && HIWORD(wParam) == CBN_SELCHANGE) {
    std::wstring dir = ItemText(dialog, kComboId);
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    SetDlgItemTextW(dialog, edt1, (dir + kDummyFile).c_str());
    return TRUE;
  }
  return FALSE;
}

bool OldStyleDirectory(HWND owner, const DirDialog& d, std::wstring* dir) {
  wchar_t file[1537];
  lstrcpynW(file, kDummyFile, 1537);
  const wchar_t filter[] = L"All\0*.*\0";
  OPENFILENAMEW ofn{};
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 1537;
  ofn.lpstrInitialDir = d.start.c_str();
  ofn.lpstrTitle = d.title ? d.title : texts().extractDirectoryTitle;
  ofn.Flags = OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
  ofn.lpTemplateName = texts().getdir;
  ofn.lpfnHook = GetDirDlgProc;
  ofn.lCustData = reinterpret_cast<LPARAM>(&d);
  if (!RunFileNameDialog(&ofn, false)) return false;
  std::wstring chosen = file;
  chosen.resize(chosen.find_last_of(L"\\/") + 1);
  *dir = chosen;
  return !chosen.empty();
}

}  // namespace

bool ChooseTargetDirectory(HWND owner, const std::wstring& archivePath, OperationSnapshot* snapshot,
                           std::wstring* target, const wchar_t* title) {
  DirDialog d;
  d.title = title;
  TargetDirectoryStart(archivePath, &d.start, &d.alternative);
  wchar_t full[1537];
  const DWORD n = GetFullPathNameW(archivePath.c_str(), 1537, full, nullptr);
  if (n > 0 && n < 1537) {
    d.archiveDirectory = full;
    d.archiveDirectory.resize(d.archiveDirectory.find_last_of(L"\\/") + 1);
  }
  d.snapshot = snapshot;
  d.previous = settings().prevDirMode != 0;
  if (settings().useOldDlg == 1) {
    if (!OldStyleDirectory(owner, d, &d.chosen)) return false;
  } else if (ShowDialog(GetModuleHandleW(nullptr), texts().getdir2, owner, GetDirDlgProc2, reinterpret_cast<LPARAM>(&d)) !=
             IDOK) {
    return false;
  }
  RememberTargetDirectory(d.chosen);
  OrvelSettings& st = settings();
  st.prevDirMode = d.previous ? 1 : 0;
  lstrcpynW(st.prevMeltDir, d.chosen.c_str(), static_cast<int>(kPathSettingChars));
  *target = d.chosen;
  return true;
}

}  // namespace orvel
