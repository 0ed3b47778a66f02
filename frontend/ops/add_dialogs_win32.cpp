#include <windows.h>
#include <commdlg.h>

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/ops/add_dialogs.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/ops/simple_dialog.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

constexpr int kFirstFormatId = 121, kLastFormatId = 127, kSettingsId = 111, kOptionId = 110;

// The current driver stands in for its slot's active one, so the dialogs describe the driver
// really in use. The range check lets callers pass the -1 of SlotOfFormatButton or CheckedFormat
// straight in and test just for null.
const ArchiverDriver* SlotRecord(int slot) {
  const DriverState& ds = driverState();
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return ds.currentSlot == slot && ds.currentDriver ? ds.currentDriver : ds.activeDrivers[slot];
}
// Creating and adding are judged by the twin when a driver has one; null passes through, so
// callers still have to test the result.
const ArchiverDriver* Twin(const ArchiverDriver* d) { return d && d->writerTwin ? d->writerTwin : d; }

int SlotOfFormatButton(int id) {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (const ArchiverDriver* d = SlotRecord(slot); d && d->createTypeMenuId == id) return slot;
  return -1;
}

// ---- Adding mode.

struct ModeDialog {
  const ArchiverDriver* w;
  OperationSnapshot* s;
  AddChoices* c;
};

// Ties a check box to the test that enables it. fixedSlot indexes the driver's slots array, not
// the table of archive formats.
struct BoxRule {
  AddModeBox id;
  bool (*enabled)(const ArchiverDriver& w);
  int fixedSlot;  // the slot whose fixed value a disabled box shows, -1: off
};

bool Always(const ArchiverDriver&) { return true; }
bool Paths(const ArchiverDriver& w) { return w.supportsPaths != 0; }
// Both conditions are needed: a format may store paths yet have no switch to turn that on or off,
// and then the box is disabled and shows the fixed value of slots[9].
bool PathSwitch(const ArchiverDriver& w) { return w.supportsPaths && w.slots[9].kind != kSwitchNone; }
bool TimeSwitch(const ArchiverDriver& w) { return w.slots[18].kind != kSwitchNone; }
bool AttributeSwitch(const ArchiverDriver& w) { return w.slots[20].kind != kSwitchNone; }
bool Protect(const ArchiverDriver& w) { return w.slots[21].kind != kSwitchNone; }
bool Move(const ArchiverDriver& w) { return w.canMove != 0; }
bool Freshen(const ArchiverDriver& w) { return w.canFreshen != 0; }
bool Volumes(const ArchiverDriver& w) { return w.supportsVolumes != 0; }
bool Sfx(const ArchiverDriver& w) { return w.sfxWhileAdding != 0; }

// ModeInit and ModeOk both walk this table, so a box is enabled and read back under the same test.
// A new box needs a row here and, to keep its value, a case in ChoiceOf.
constexpr BoxRule kBoxRules[] = {
    {kBoxWildcards, Always, -1},
    {kBoxIgnoreSubDirs, Paths, -1},
    {kBoxR1, Paths, -1},
    {kBoxPaths, PathSwitch, 9},
    {kBoxRootDir, Paths, -1},
    {kBoxParentDir, Paths, -1},
    {kBoxIgnoreTime, TimeSwitch, 18},
    {kBoxAttributes, AttributeSwitch, 20},
    {kBoxMove, Move, -1},
    {kBoxFreshen, Freshen, -1},
    {kBoxMultiVolume, Volumes, -1},
    {kBoxProtect, Protect, 21},
    {kBoxSfx, Sfx, -1},
    {kBoxRecursive, Paths, -1},
};

// Maps a box to the variable behind it, in the snapshot or in the run's choices. Null means the
// box has no variable, which both callers check before they dereference.
bool* ChoiceOf(ModeDialog& d, int id) {
  switch (id) {
    case kBoxPaths: return &d.s->addDirInfo;
    case kBoxRootDir: return &d.s->useAbsDirectory;
    case kBoxParentDir: return &d.s->baseDirMode;
    case kBoxIgnoreTime: return &d.s->addIgnoreTimestamp;
    case kBoxAttributes: return &d.s->addingAttribute;
    case kBoxMove: return &d.c->moving;
    case kBoxFreshen: return &d.c->freshening;
    case kBoxMultiVolume: return &d.s->multiVolume;
    case kBoxProtect: return &d.s->encryptMembers;
    case kBoxSfx: return &d.c->sfxWhileAdding;
    case kBoxRecursive: return &d.c->recursive;
    default: return nullptr;
  }
}

void ModeInit(HWND dialog, ModeDialog& d) {
  for (const BoxRule& rule : kBoxRules) {
    const bool on = rule.enabled(*d.w);
    bool value = false;
    if (bool* choice = ChoiceOf(d, rule.id)) value = *choice;
    if (rule.id == kBoxR1) value = d.c->r1Switch.value_or(settings().forceR1Mode != 0);
    if (!on) value = rule.fixedSlot >= 0 && d.w->slots[rule.fixedSlot].fixedValue != 0;
    CheckDlgButton(dialog, rule.id, value ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, rule.id), on);
  }
}

bool ModeOk(HWND dialog, ModeDialog& d) {
  for (const BoxRule& rule : kBoxRules)
    if (bool* choice = ChoiceOf(d, rule.id); choice && rule.enabled(*d.w))
      *choice = IsDlgButtonChecked(dialog, rule.id) == BST_CHECKED;
  if (IsWindowEnabled(GetDlgItem(dialog, kBoxR1))) d.c->r1Switch = IsDlgButtonChecked(dialog, kBoxR1) == BST_CHECKED;
  return true;
}

// ---- Format of a new archive.

struct FormatDialog {
  int slot;
  bool dropped;
  OperationSnapshot* s;
  AddChoices* c;
};

// Returns a slot, not a button id. It is -1 when no button is checked and also when the checked
// button belongs to no loaded driver.
int CheckedFormat(HWND dialog) {
  for (int id = kFirstFormatId; id <= kLastFormatId; ++id)
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return SlotOfFormatButton(id);
  return -1;
}

// Must run again after each change of the checked button, since both extra buttons depend on the
// selected format. The settings button needs a dialog procedure and a template name, as
// DialogBoxParamW takes both.
void UpdateFormatButtons(HWND dialog, const FormatDialog& f) {
  const ArchiverDriver* d = SlotRecord(CheckedFormat(dialog));
  EnableWindow(GetDlgItem(dialog, kSettingsId), d && d->settingsDialog && d->settingsDialogName);
  EnableWindow(GetDlgItem(dialog, kOptionId), f.dropped && d != nullptr);
}

void FormatInit(HWND dialog, FormatDialog& f) {
  const ArchiverDriver* start = SlotRecord(f.slot);
  // Falls back to button 121 when the start slot has no driver or no button of its own; the loop
  // below then checks that this button can be used.
  int checked = start && start->createTypeMenuId ? start->createTypeMenuId : kFirstFormatId;
  for (int id = kFirstFormatId; id <= kLastFormatId; ++id) {
    const ArchiverDriver* twin = Twin(SlotRecord(SlotOfFormatButton(id)));
    const bool usable = twin && twin->canCreate;
    EnableWindow(GetDlgItem(dialog, id), usable);
    // Zero marks that the wanted button cannot be used. If 123 was wanted but its driver cannot
    // create, checked becomes 0 and the next loop takes the first enabled button, perhaps 121. If
    // none is enabled, nothing gets checked.
    if (id == checked && !usable) checked = 0;
  }
  for (int id = kFirstFormatId; !checked && id <= kLastFormatId; ++id)
    if (IsWindowEnabled(GetDlgItem(dialog, id))) checked = id;
  if (checked) CheckRadioButton(dialog, kFirstFormatId, kLastFormatId, checked);
  UpdateFormatButtons(dialog, f);
}

void FormatCommand(HWND dialog, FormatDialog& f, int id) {
  if (id >= kFirstFormatId && id <= kLastFormatId) {
    UpdateFormatButtons(dialog, f);
    return;
  }
  const ArchiverDriver* d = SlotRecord(CheckedFormat(dialog));
  switch (id) {
    case IDOK:
      f.slot = CheckedFormat(dialog);
      EndDialog(dialog, f.slot >= 0 ? IDOK : IDCANCEL);
      break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case kSettingsId:
      // For the archive about to be made: on this run's values alone.
      if (f.s) RunFormatSettingsOnSnapshot(dialog, CheckedFormat(dialog), *f.s);
      break;
    case kOptionId:
      if (d) ChooseAddingMode(dialog, *Twin(d), f.s, f.c);
      break;
  }
}

// The attribute realigns the stack on entry, because 32-bit Windows may call back with only 4-byte
// alignment while the compiler may assume 16.
__attribute__((force_align_arg_pointer)) INT_PTR CALLBACK GetArcModeDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                                            LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, and messages such as WM_SETFONT arrive before
  // that, so f may be used only in the command branch.
  auto* f = reinterpret_cast<FormatDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      FormatInit(dialog, *reinterpret_cast<FormatDialog*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        FormatCommand(dialog, *f, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// The common dialogs want pairs of strings, each ended by a null, and one more null after the
// last. "A|*.a|" becomes A, null, *.a, null, and the added null closes the list.
std::wstring SystemFilter(std::wstring list) {
  for (wchar_t& c : list)
    if (c == L'|') c = L'\0';
  return list + L'\0';
}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A name typed without extension takes the first slot extension for which a file exists.
std::wstring CompletedArchiveName(const std::wstring& name) {
  const size_t sep = name.find_last_of(L"\\/");
  // The search starts at the last separator, so a dot in a directory does not count:
  // "C:\my.dir\data" is still completed, while "C:\my.dir\data.x" is returned as it is.
  if (name.find(L'.', sep == std::wstring::npos ? 0 : sep) != std::wstring::npos) return name;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ArchiverDriver* d = SlotRecord(slot);
    // The extensions are null-terminated strings laid end to end, closed by an empty one. Slot
    // order decides when files with several extensions exist.
    for (const wchar_t* e = d ? d->extensions : nullptr; e && *e; e += wcslen(e) + 1)
      if (Exists(name + L"." + e)) return name + L"." + e;
  }
  return name;
}

bool ChooseArchiveFile(HWND owner, const std::vector<AddSource>& dropped, std::wstring* name) {
  const OrvelSettings& st = settings();
  std::wstring dir;
  if ((st.viewArcDirMode & 1) && !dropped.empty()) {
    dir = dropped[0].path.substr(0, dropped[0].path.find_last_of(L"\\/") + 1);
  } else if (st.createToDesktop) {
    wchar_t desktop[MAX_PATH];
    if (GetEnvironmentVariableW(L"USERPROFILE", desktop, MAX_PATH)) dir = std::wstring(desktop) + L"\\Desktop";
  } else {
    dir = st.openDir;
  }
  const ArchiverDriver* slots[kSlotCount];
  for (int i = 0; i < kSlotCount; ++i) slots[i] = SlotRecord(i);
  const std::wstring filter = SystemFilter(ArchiveFilterList(slots, kSlotCount, driverState().availableFormats));
  wchar_t file[1537] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = 1537;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrTitle = texts().specifyArchiveForAdding;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) return false;
  *name = CompletedArchiveName(file);
  return true;
}

constexpr int kFirstSfxId = 401, kSfxNameId = 406;

void SfxInit(HWND dialog, void* data) {
  const auto* start = static_cast<OperationRequest::SfxOptions*>(data);
  // A kind outside 1 to 5 selects 4, which checks button 401 + 4 - 1 = 404.
  const int kind = start->kind >= 1 && start->kind <= 5 ? start->kind : 4;
  CheckRadioButton(dialog, kFirstSfxId, kFirstSfxId + 4, kFirstSfxId + kind - 1);
  SendDlgItemMessageW(dialog, kSfxNameId, EM_LIMITTEXT, 512, 0);
  SetDlgItemTextW(dialog, kSfxNameId, start->name.c_str());
}

bool SfxOk(HWND dialog, void* data) {
  auto* sfx = static_cast<OperationRequest::SfxOptions*>(data);
  for (int i = 0; i < 5; ++i)
    if (IsDlgButtonChecked(dialog, kFirstSfxId + i) == BST_CHECKED) sfx->kind = i + 1;
  // Holds the 512 characters that SfxInit lets the user type, plus the terminating null.
  wchar_t name[513] = {};
  GetDlgItemTextW(dialog, kSfxNameId, name, 513);
  sfx->name = name;
  return true;
}

// ---- The file chooser: its boxes are those of the adding mode.

constexpr wchar_t kModeProp[] = L"OrvelAddingMode";

ModeDialog* ModeOf(HWND dialog) { return static_cast<ModeDialog*>(GetPropW(dialog, kModeProp)); }

void ChooserInit(HWND dialog, LPARAM lParam) {
  auto* mode = reinterpret_cast<ModeDialog*>(reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
  SetPropW(dialog, kModeProp, mode);
  if (mode && mode->w) ModeInit(dialog, *mode);
}

void ChooserOk(HWND dialog) {
  if (ModeDialog* mode = ModeOf(dialog); mode && mode->w) ModeOk(dialog, *mode);
}

// The old style: the boxes lie in the dialog itself; they are read at each OK
// (the last one, which ends the dialog, counts).
__attribute__((force_align_arg_pointer)) UINT_PTR CALLBACK GetAddFileProc(HWND dialog, UINT message, WPARAM wParam,
                                                                          LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: ChooserInit(dialog, lParam); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) ChooserOk(dialog);
      return FALSE;
    case WM_DESTROY: RemovePropW(dialog, kModeProp); return FALSE;
  }
  return FALSE;
}

// The newer style: the boxes lie in the child template below the system's controls.
__attribute__((force_align_arg_pointer)) UINT_PTR CALLBACK GetAddFileProc2(HWND child, UINT message, WPARAM,
                                                                           LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: ChooserInit(child, lParam); return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == CDN_FILEOK) ChooserOk(child);
      return 0;
    case WM_DESTROY: RemovePropW(child, kModeProp); return 0;
  }
  return 0;
}

std::wstring WithTrailingSeparator(std::wstring dir) {
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  return dir;
}

// The chosen files as full paths; the directory they lie in comes back. The
// old style separates the names by blanks (short names), the newer by zeros.
std::wstring ChosenFiles(const wchar_t* buffer, bool oldStyle, std::vector<std::wstring>* paths) {
  paths->clear();
  std::vector<std::wstring> parts;
  const DWORD whole = GetFileAttributesW(buffer);
  if (oldStyle && whole != INVALID_FILE_ATTRIBUTES && !(whole & FILE_ATTRIBUTE_DIRECTORY)) {
    parts.push_back(buffer);  // one file, its path may hold blanks
  } else if (oldStyle) {
    std::wstring all = buffer;
    for (size_t at = 0; at < all.size();) {
      const size_t blank = all.find(L' ', at);
      const size_t end = blank == std::wstring::npos ? all.size() : blank;
      if (end > at) parts.push_back(all.substr(at, end - at));
      at = end + 1;
    }
  } else {
    for (const wchar_t* next = buffer; *next; next += wcslen(next) + 1) parts.push_back(next);
  }
  if (parts.empty()) return L"";
  if (parts.size() == 1) {
    paths->push_back(parts[0]);
    return parts[0].substr(0, parts[0].find_last_of(L"\\/"));
  }
  const std::wstring dir = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    std::wstring full = WithTrailingSeparator(dir) + parts[i];
    wchar_t longName[1537];
    const DWORD n = oldStyle ? GetLongPathNameW(full.c_str(), longName, 1537) : 0;
    paths->push_back(n > 0 && n < 1537 ? std::wstring(longName) : full);
  }
  return dir;
}

}  // namespace

bool ChooseSfxType(HWND owner, OperationRequest::SfxOptions* sfx) {
  return RunSimpleDialog(owner, texts().selectSfx, SimpleDialog{SfxInit, SfxOk, sfx}) == IDOK;
}

bool ChooseAddingMode(HWND owner, const ArchiverDriver& w, OperationSnapshot* snapshot, AddChoices* choices) {
  ModeDialog d{&w, snapshot, choices};
  const auto init = [](HWND dialog, void* data) { ModeInit(dialog, *static_cast<ModeDialog*>(data)); };
  const auto ok = [](HWND dialog, void* data) { return ModeOk(dialog, *static_cast<ModeDialog*>(data)); };
  return RunSimpleDialog(owner, texts().getaddl, SimpleDialog{init, ok, &d}) == IDOK;
}

int ChooseNewArchiveFormat(HWND owner, int startSlot, bool dropped, OperationSnapshot* snapshot, AddChoices* choices) {
  FormatDialog f{startSlot, dropped, snapshot, choices};
  if (ShowDialog(GetModuleHandleW(nullptr), texts().getarcmode, owner, GetArcModeDlgProc, reinterpret_cast<LPARAM>(&f)) !=
      IDOK)
    return -1;
  return f.slot;
}

bool ChooseFilesToAdd(HWND owner, const ArchiverDriver* writer, OperationSnapshot* snapshot, AddChoices* choices,
                      std::vector<std::wstring>* paths) {
  OrvelSettings& st = settings();
  const std::wstring previous = st.usePrevAddFilter ? st.prevAddFilter : L"";
  const std::wstring filter = SystemFilter(AddFilterList(previous));
  std::wstring startDir = ReadSettingString(kSectionSettings, L"PackedFileDir", L"", kPathSettingChars);
  std::vector<wchar_t> buffer(65536, L'\0');
  lstrcpynW(buffer.data(), previous.empty() ? L"*.*" : previous.c_str(), 512);
  const bool oldStyle = st.useOldDlg == 1;
  ModeDialog mode{writer, snapshot, choices};
  OPENFILENAMEW ofn{};
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = !previous.empty() && st.prevAddFilterIndex == 1 ? 1 : (previous.empty() ? 1 : 2);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = startDir.c_str();
  ofn.lpstrTitle = texts().specifyAddingFiles;
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE |
              OFN_ENABLEHOOK | (oldStyle ? 0 : OFN_EXPLORER);
  ofn.lpTemplateName = oldStyle ? texts().getadd : texts().getadd2;
  ofn.lpfnHook = oldStyle ? GetAddFileProc : GetAddFileProc2;
  ofn.lCustData = reinterpret_cast<LPARAM>(&mode);
  if (!RunFileNameDialog(&ofn, false)) return false;
  st.prevAddFilterIndex = static_cast<int32_t>(ofn.nFilterIndex);
  const std::wstring dir = ChosenFiles(buffer.data(), oldStyle, paths);
  WriteSettingString(kSectionSettings, L"PackedFileDir", dir.c_str(), L"");
  RememberTargetDirectory(WithTrailingSeparator(dir));
  return true;
}

bool ChooseAddTarget(HWND owner, const ArchiveView& current, bool archiveOpen, bool fromCreateFlow,
                     const std::vector<AddSource>& dropped, OperationSnapshot* snapshot, AddChoices* choices,
                     ArchiveView* view) {
  const OrvelSettings& st = settings();
  const bool newAndEmpty = archiveOpen && current.isNew && current.isEmpty;
  // A new, still empty archive may be replaced by one of another format, but only with selArcMode
  // set and either the create flow or selArcDropMode. An open archive with contents goes straight
  // to being the target.
  const bool askFormat = !archiveOpen || (newAndEmpty && st.selArcMode && (fromCreateFlow || st.selArcDropMode));
  // With no archive open and dummyOpen off, this branch is passed over and the user picks an
  // archive file instead.
  if (askFormat && (st.dummyOpen || archiveOpen)) {
    MessageBeep(MB_OK);
    const int slot = ChooseNewArchiveFormat(owner, driverState().currentSlot, !dropped.empty(), snapshot, choices);
    if (slot < 0 || !SelectDriver(slot)) return false;
    *view = ArchiveView{};
    view->archivePath = NewArchiveName(L"", slot, dropped.empty() ? L"" : dropped[0].path, snapshot);
    view->isNew = view->isEmpty = !Exists(view->archivePath);
    return true;
  }
  if (!archiveOpen) {
    std::wstring name;
    if (!ChooseArchiveFile(owner, dropped, &name)) return false;
    const bool exists = Exists(name);
    // An existing file is matched to a driver through ChooseDriver; a name without a file goes
    // through CreatableType. Either way the driver is current before the view is filled.
    if (exists ? !ChooseDriver(name.c_str()) : !SelectDriver(CreatableType(name.c_str()))) return false;
    *view = ArchiveView{};
    view->archivePath = name;
    view->isEmpty = !exists;
    view->isNew = false;
  } else {
    *view = current;
  }
  // Has to follow the driver selection above, since the boxes depend on the current driver. A
  // cancel here returns false after *view has been written, so callers must go by the result and
  // not by the view.
  if (!dropped.empty() && st.useOptDlg) {
    const ArchiverDriver* d = Twin(driverState().currentDriver);
    if (d && !ChooseAddingMode(owner, *d, snapshot, choices)) return false;
  }
  return true;
}

}  // namespace orvel
