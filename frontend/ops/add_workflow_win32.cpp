// Adding, creating, saving and changing archives around the executor.
#include <windows.h>
#include <aclapi.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>

#include <memory>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/add_dialogs.h"
#include "frontend/ops/add_workflow.h"
#include "frontend/ops/member_check.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"

extern "C" UINT_PTR CALLBACK OpenNameHookProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam);

namespace orvel {
namespace {


bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(const std::wstring& p) {
  const DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
void ErrorBox(HWND owner, const std::wstring& text, UINT icon) {
  MessageBoxW(owner, text.c_str(), texts().errorCaption, MB_OK | icon | MB_TASKMODAL);
}
std::wstring FileNameOf(const std::wstring& p) {
  const size_t cut = p.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? p : p.substr(cut + 1);
}
std::wstring DirectoryOf(const std::wstring& p) {
  const size_t cut = p.find_last_of(L"\\/");
  return cut == std::wstring::npos ? L"" : p.substr(0, cut + 1);
}
std::wstring CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring d(n, L'\0');
  d.resize(GetCurrentDirectoryW(n, d.data()));
  return d;
}

// The driver that writes archives of a slot, or null for a slot out of range or without a driver.
// The current driver takes precedence over the active one in its own slot, and a writer twin
// replaces either of them.
const ArchiverDriver* WriterOfSlot(int slot) {
  const DriverState& ds = driverState();
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  const ArchiverDriver* a = ds.activeDrivers[slot];
  if (ds.currentSlot == slot && ds.currentDriver) a = ds.currentDriver;
  return a ? (a->writerTwin ? a->writerTwin : a) : nullptr;
}

// Same twin rule as WriterOfSlot, for the archive now open. Callers must handle null.
const ArchiverDriver* CurrentWriter() {
  const ArchiverDriver* d = driverState().currentDriver;
  return d ? (d->writerTwin ? d->writerTwin : d) : nullptr;
}

std::wstring WithCase(std::wstring ext, bool lower) {
  for (wchar_t& c : ext) c = lower ? static_cast<wchar_t>(towlower(c)) : static_cast<wchar_t>(towupper(c));
  return ext;
}

// The extension of the chosen name in the case of SmallCapitalExtend.
std::wstring ExtensionInCase(const std::wstring& name) {
  // A dot before the last separator belongs to a directory: in "C:\a.b\file" the dot is at 4 and
  // the separator at 6, so the name comes back unchanged. Otherwise only the part from the dot on
  // changes case.
  const size_t dot = name.rfind(L'.');
  const size_t sep = name.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return name;
  return name.substr(0, dot) + WithCase(name.substr(dot), settings().smallCapitalExtend != 0);
}

// The self-extractor of the run's LZH settings: kind MakeNTSFX + 2, the name
// conversions, the message language.
OperationRequest::SfxOptions SfxFromSettings(const OperationSnapshot& st, const std::wstring& name) {
  OperationRequest::SfxOptions o;
  o.kind = st.makeNtSfx + 2;
  o.japanese = interfaceIsJapanese();
  o.convertCapital = st.changeCapital;
  o.convertAll = st.changeAllFile;
  o.name = name;
  return o;
}

// Passes false for `recognised`, so an archive extension does not stop ".exe" from being added. A
// caller that wants the old extension gone strips it first, as ExeName does.
std::wstring SfxName(const std::wstring& archive) {
  return WithArchiveExtension(archive, WithCase(L".exe", settings().smallCapitalExtend != 0), false);
}

// The name with ".exe" in place of its extension.
std::wstring ExeName(const std::wstring& archive) {
  // "C:\d\a.lzh" is cut to "C:\d\a" before SfxName adds the extension. A dot inside a directory
  // name is not a cut point.
  const size_t dot = archive.rfind(L'.');
  const size_t sep = archive.find_last_of(L"\\/");
  const std::wstring stem =
      dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep) ? archive : archive.substr(0, dot);
  return SfxName(stem);
}

// ---- Saving: moves and copies that leave the source whole until the destination is complete.

bool SameDrive(const std::wstring& a, const std::wstring& b) {
  // Compares drive letters only, ignoring case. Network paths have no colon in second place, so
  // they do not match and MoveOne copies them.
  return a.size() >= 2 && b.size() >= 2 && a[1] == L':' && b[1] == L':' && towupper(a[0]) == towupper(b[0]);
}

// The descriptor a new file at `path` receives (read from an empty file made there).
std::unique_ptr<BYTE[]> NewFileSecurity(const std::wstring& path) {
  // An empty file, closed at once.
  if (!UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr))) return nullptr;
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD need = 0;
  GetFileSecurityW(path.c_str(), what, nullptr, 0, &need);
  std::unique_ptr<BYTE[]> sd;
  if (need != 0) {
    sd.reset(new BYTE[need]);
    if (!GetFileSecurityW(path.c_str(), what, sd.get(), need, &need)) sd.reset();
  }
  DeleteFileW(path.c_str());
  return sd;
}

bool CopyWithTimes(HWND owner, const std::wstring& from, const std::wstring& to) {
  UniqueHandle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!in) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(in, &size);
  ULARGE_INTEGER freeBytes{};
  if (GetDiskFreeSpaceExW(DirectoryOf(to).c_str(), &freeBytes, nullptr, nullptr) &&
      freeBytes.QuadPart <= static_cast<ULONGLONG>(size.QuadPart)) {
    in.reset();
    ErrorBox(owner, texts().notEnoughDiskSpace, MB_ICONEXCLAMATION);
    return false;
  }
  UniqueHandle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  if (!out) return false;
  std::unique_ptr<char[]> block(new char[65536]);
  bool ok = true;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, block.get(), 65536, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    if (!WriteFile(out, block.get(), got, &put, nullptr) || put != got) {
      ok = false;
      break;
    }
  }
  FILETIME c, a, w;
  if (ok && GetFileTime(in, &c, &a, &w)) SetFileTime(out, &c, &a, &w);
  in.reset();
  out.reset();  // closed before a failed copy is deleted
  if (!ok) DeleteFileW(to.c_str());
  return ok;
}

// Tries a rename on the same drive and falls back to copy and delete, also when the rename fails.
// A renamed file keeps its old security descriptor, so the one a new file would get at the
// destination is read beforehand and applied afterwards.
bool MoveOne(HWND owner, const std::wstring& from, const std::wstring& to) {
  if (SameDrive(from, to)) {
    std::unique_ptr<BYTE[]> sd = NewFileSecurity(to);
    if (MoveFileW(from.c_str(), to.c_str())) {
      if (sd)
        SetFileSecurityW(to.c_str(),
                         OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd.get());
      return true;
    }
  }
  if (!CopyWithTimes(owner, from, to)) return false;
  // Reached only after a complete copy; until then the source is the only whole version.
  DeleteFileW(from.c_str());
  return true;
}

// A file to be replaced is set aside until the new one is in place.
class SetAside {
 public:
  // Renames an existing file to a temporary name in its own directory, so the rename stays on one
  // volume. If a step fails the file stays where it is and ok() reports false.
  explicit SetAside(const std::wstring& path) : path_(path) {
    if (!Exists(path)) return;
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(DirectoryOf(path).c_str(), L"OVS", 0, name) == 0) return;
    // GetTempFileNameW with 0 creates the file it names. It has to be removed, or the MoveFileW
    // below would find its destination taken.
    DeleteFileW(name);
    if (MoveFileW(path.c_str(), name)) aside_ = name;
  }
  // Tests that the name is free now, whether it was free from the start or has just been vacated.
  bool ok() const { return !Exists(path_); }
  // Call once the new file is in place: it deletes the old one and clears aside_, so the
  // destructor has nothing to put back.
  void Commit() {
    if (!aside_.empty()) DeleteFileW(aside_.c_str());
    aside_.clear();
  }
  // Without a Commit the old file returns to its name. This needs the name to be free, which is
  // why CopyWithTimes removes a partial destination.
  ~SetAside() {
    if (!aside_.empty()) MoveFileW(aside_.c_str(), path_.c_str());
  }

 private:
  std::wstring path_, aside_;
};

// Replaces `to` with `from` as one step for the caller. Any return without success lets the
// destructor of `old` restore the previous file.
bool Transfer(HWND owner, const std::wstring& from, const std::wstring& to, bool move) {
  SetAside old(to);
  if (!old.ok()) return false;
  const bool ok = move ? MoveOne(owner, from, to) : CopyWithTimes(owner, from, to);
  if (ok) old.Commit();
  return ok;
}

// Remembers the file type picked in the save dialog, for the life of the process. slot is -1
// before the first save, so it matches no real slot.
struct LastSave {
  int slot = -1;
  // pendingIndex holds the dialog's choice until SaveArchive succeeds; only then does it become
  // filterIndex. A failed save therefore does not change the next preselection.
  DWORD filterIndex = 1, pendingIndex = 1;
};
LastSave& lastSave() {
  static LastSave last;
  return last;
}

// The save dialog's own box: the recent names (the shared hook) and "Mu&Lti volume".
constexpr int kSaveNameBox = 1151, kMultiVolumeBox = 1153;
struct SaveBoxes {
  bool volumesPossible = false;
  bool multiVolume = false;  // in: the start state; out: the state at OK
  std::wstring startName;
};
SaveBoxes* g_saveBoxes = nullptr;

// The child lies under the frame's controls and covers the frame, so that its
// name box shows where the frame's hidden name field was; the frame grows by
// a strip below the file types that takes the multi-volume box.
void MoveOnto(HWND child, HWND what, HWND target, int dy = 0) {
  if (!what || !target) return;
  RECT r, own;
  GetWindowRect(target, &r);
  GetWindowRect(what, &own);
  POINT at{r.left, r.bottom + dy};
  if (dy == 0) at.y = r.top;
  ScreenToClient(child, &at);
  const int width = dy == 0 ? r.right - r.left : own.right - own.left;
  const int height = dy == 0 ? std::max<LONG>(r.bottom - r.top, 200) : own.bottom - own.top;
  MoveWindow(what, at.x, at.y, width, height, TRUE);
}

void LayOutSaveBoxes(HWND frame, HWND child) {
  HWND box = GetDlgItem(child, kMultiVolumeBox);
  RECT f, own;
  GetWindowRect(frame, &f);
  GetWindowRect(box, &own);
  SetWindowPos(frame, nullptr, 0, 0, f.right - f.left, f.bottom - f.top + (own.bottom - own.top) + 10,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(frame, &client);
  SetWindowPos(child, HWND_BOTTOM, 0, 0, client.right, client.bottom, SWP_NOACTIVATE);
  HWND name = GetDlgItem(frame, cmb13) ? GetDlgItem(frame, cmb13) : GetDlgItem(frame, edt1);
  MoveOnto(child, GetDlgItem(child, kSaveNameBox), name);
  MoveOnto(child, GetDlgItem(child, 1152), GetDlgItem(frame, stc3));
  RECT t;
  GetWindowRect(GetDlgItem(frame, cmb1), &t);
  POINT at{t.left, t.bottom + 4};
  ScreenToClient(child, &at);
  SetWindowPos(box, nullptr, at.x, at.y, own.right - own.left, own.bottom - own.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

__attribute__((force_align_arg_pointer)) UINT_PTR CALLBACK SaveNameHookProc(HWND child, UINT message, WPARAM wParam,
                                                                            LPARAM lParam) {
  const UINT_PTR r = OpenNameHookProc(child, message, wParam, lParam);
  SaveBoxes* b = g_saveBoxes;
  if (!b) return r;
  HWND frame = GetParent(child);
  if (message == WM_INITDIALOG) {
    SetDlgItemTextW(child, kSaveNameBox, b->startName.c_str());
    CheckDlgButton(child, kMultiVolumeBox, b->volumesPossible && b->multiVolume ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(child, kMultiVolumeBox), b->volumesPossible);
  } else if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
    LayOutSaveBoxes(frame, child);
  } else if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_FILEOK) {
    b->multiVolume = b->volumesPossible && IsDlgButtonChecked(child, kMultiVolumeBox) == BST_CHECKED;
  }
  return r;
}

// The archive's name is that of a first volume.
bool IsFirstVolumeName(const ArchiverDriver& d, const std::wstring& name) {
  const std::wstring suffix = d.sevenZipBased ? L".001" : L"01.CAB";
  return name.size() >= suffix.size() && lstrcmpiW(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

// *multiVolume: in the stored setting, out the run's flag (the box's state in the newer styles).
bool ChooseSaveName(HWND owner, const ArchiveView& view, std::wstring* chosen, bool* multiVolume) {
  wchar_t file[1537] = {};
  lstrcpynW(file, FileNameOf(view.archivePath).c_str(), 1536);
  const RecentList& recent = recentLists().archives;
  const std::wstring dir = DirectoryOf(recent[0].empty() ? view.archivePath : recent[0]);
  const ArchiverDriver* d = driverState().currentDriver;
  const ArchiverDriver* slots[kSlotCount] = {};
  if (d) slots[driverState().currentSlot] = d;
  std::wstring filter = ArchiveFilterList(slots, kSlotCount, d ? d->formatBit : 0);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter += L'\0';
  std::wstring ext = d && d->extensions ? d->extensions : L"";
  const RecentNames names{recent.data(), recent.size()};
  SaveBoxes boxes;
  boxes.volumesPossible = d && d->supportsVolumes;
  boxes.multiVolume = d && IsFirstVolumeName(*d, view.archivePath);
  boxes.startName = file;
  OPENFILENAMEW ofn{};
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  // The entry chosen at the last save, while the format is the one saved last.
  ofn.nFilterIndex = lastSave().slot == driverState().currentSlot ? lastSave().filterIndex : 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 1537;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrTitle = texts().savingArchivesTitle;
  ofn.lpstrDefExt = ext.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  BOOL ok;
  if (settings().useOldDlg == 1) {
    ok = RunSimpleFileNameDialog(&ofn, true);
  } else {
    ofn.Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn.lpTemplateName = texts().getfilename2;
    ofn.lpfnHook = SaveNameHookProc;
    ofn.lCustData = reinterpret_cast<LPARAM>(&names);
    g_saveBoxes = &boxes;
    ok = RunFileNameDialog(&ofn, true);
    g_saveBoxes = nullptr;
    if (ok) *multiVolume = boxes.multiVolume;
  }
  if (!ok) return false;
  *chosen = file;
  lastSave().pendingIndex = ofn.nFilterIndex;
  return true;
}

// Transfers the volumes by number, starting at 1, until a source is missing. If there is no first
// volume nothing is transferred and the result is false, which SaveArchive reports as a failed
// save.
bool SaveVolumes(HWND owner, const ArchiveView& view, const std::wstring& chosen, bool move, std::wstring* shown) {
  const ArchiverDriver* d = driverState().currentDriver;
  const VolumeStyle style = VolumeStyleOf(*d, driverState().currentSlot);
  bool any = false;
  for (int n = 1;; ++n) {
    const std::wstring from = VolumeName(view.archivePath, style, n, false);
    if (!Exists(from)) break;
    // The destination is named with `always` set, so a chosen name without volume digits still
    // gets a numbered suffix.
    if (!Transfer(owner, from, VolumeName(chosen, style, n, true), move)) return false;
    any = true;
    if (from == view.archivePath && n > 1) break;
  }
  *shown = orvel::FirstVolumeName(chosen, style);
  return any;
}

}  // namespace

bool& interfaceIsJapanese() {
  static bool japanese = false;
  return japanese;
}

std::vector<AddSource> AddSourcesFromPaths(const std::vector<std::wstring>& paths) {
  std::vector<AddSource> out;
  for (const std::wstring& p : paths) out.push_back(AddSource{p, IsDirectory(p)});
  return out;
}

// Turns each dropped item into its long path, so that short 8.3 names do not end up as the names
// to add. The drop handle is not released here.
std::vector<AddSource> AddSourcesFromDrop(HDROP drop) {
  std::vector<std::wstring> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length returned excludes the terminator, hence the buffer of n + 1 and the resize to
    // what was really copied.
    const UINT n = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring p(n + 1, L'\0');
    p.resize(DragQueryFileW(drop, i, p.data(), n + 1));
    wchar_t full[1537];
    const DWORD m = GetLongPathNameW(p.c_str(), full, 1537);
    // 0 means failure and a value of 1537 or more means the buffer was too small; in both cases
    // the dropped name is used as it came.
    paths.push_back(m > 0 && m < 1537 ? std::wstring(full) : p);
  }
  return AddSourcesFromPaths(paths);
}

// The compression method comes from the run's snapshot when there is one, else from the settings.
// The name is returned unchanged when the slot has no driver.
std::wstring SetArchiveExtension(const std::wstring& name, int slot, const OperationSnapshot* snapshot) {
  const ArchiverDriver* d = WriterOfSlot(slot);
  if (!d) return name;
  const OrvelSettings& st = settings();
  const int32_t tar = snapshot ? snapshot->tarMethodMode : st.tarMethodMode;
  const int32_t bga = snapshot ? snapshot->bgaMethodMode : st.bgaMethodMode;
  const std::wstring ext = SlotExtension(*d, slot, tar, bga, st.smallCapitalExtend != 0);
  const int guess = GuessArchiveType(name.c_str());
  const bool exe = name.size() >= 4 && lstrcmpiW(name.c_str() + name.size() - 4, L".exe") == 0;
  // A name of a known archive type keeps its extension. ".exe" is excluded from that, so with
  // ".lzh" as the extension "a.exe" becomes "a.lzh" and not "a.exe" again.
  return WithArchiveExtension(name, ext, guess >= 0 && guess < kSlotCount && !exe);
}

std::wstring NewArchiveName(const std::wstring& directory, int slot, const std::wstring& firstDropped,
                            const OperationSnapshot* snapshot) {
  std::wstring dir = directory;
  if (dir.empty()) dir = ReadSettingString(kSectionSettings, L"NewArchiveDir", L"", kNewArchiveDirChars);
  if (dir.empty()) dir = snapshot && !snapshot->workDir.empty() ? snapshot->workDir : settings().workDir;
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  std::wstring base = texts().newArchiveName;
  if ((settings().viewArcDirMode & 2) && !firstDropped.empty()) {
    std::wstring name = FileNameOf(firstDropped);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    while (!name.empty() && name.back() == L'.') name.pop_back();
    if (!name.empty()) base = name;
  }
  return SetArchiveExtension(dir + base, slot, snapshot);
}

std::wstring FirstVolumeName(const std::wstring& name) {
  const ArchiverDriver* d = driverState().currentDriver;
  return d ? orvel::FirstVolumeName(name, VolumeStyleOf(*d, driverState().currentSlot)) : name;
}

bool AddFiles(HWND mainWindow, const ArchiveView& view, const std::vector<AddSource>& sources, const OperationRun& run,
              const AddChoices& choices, std::wstring* shownArchive) {
  const ArchiverDriver* w = CurrentWriter();
  if (!w || sources.empty()) return false;
  const int slot = driverState().currentSlot;
  const CollectedNames names = CollectAddNames(sources, *w, slot, run.snapshot);
  const AddList list = AddResponseList(names.groups, *w, run.snapshot, choices.freshening);
  OperationRun r = run;
  r.targetDirectory = list.targetDirectory;
  r.members.clear();
  PrepareOperationState(L'u', view, r);
  OperationState& s = operationState();
  s.addLines = list.lines;
  s.moving = choices.moving;
  s.freshening = choices.freshening;
  s.recursive = choices.recursive || names.recursive;
  s.forceR1Mode = choices.r1Switch.value_or(settings().forceR1Mode != 0);
  s.sfxWhileAdding = choices.sfxWhileAdding && w->sfxWhileAdding;
  if (s.sfxWhileAdding) {
    s.sfx = SfxFromSettings(run.snapshot, L"");
    // The LZH self-extractor is chosen in its dialog while adding too.
    if (slot == kSlotLzh && run.withDialogs && !ChooseSfxType(mainWindow, &s.sfx)) return false;
  }
  const std::wstring saved = CurrentDirectory();
  if (!list.currentDirectory.empty()) SetCurrentDirectoryW(list.currentDirectory.c_str());
  const bool ok = StartArchiveOperation(mainWindow);
  SetCurrentDirectoryW(saved.c_str());
  if (shownArchive) {
    *shownArchive = view.archivePath;
    if (ok && run.snapshot.multiVolume && w->supportsVolumes) *shownArchive = FirstVolumeName(view.archivePath);
    if (ok && s.sfxWhileAdding) *shownArchive = ExeName(view.archivePath);
  }
  return ok;
}

int SaveArchive(HWND owner, int mode, ArchiveView* view, const std::wstring& chosenName, bool multiVolume) {
  if (mode == 0) {
    if (!Exists(view->archivePath)) return 2;
    const int answer = MessageBoxW(owner, texts().saveNewArchiveQuestion, texts().savingConfirmation,
                                   MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return 0;
    if (answer == IDNO) {
      DeleteFileW(view->archivePath.c_str());
      view->isNew = false;
      return 2;
    }
  }
  std::wstring chosen = chosenName;
  if (chosen.empty() && !ChooseSaveName(owner, *view, &chosen, &multiVolume)) return 0;
  chosen = ExtensionInCase(chosen);
  if (!Exists(view->archivePath) || lstrcmpiW(chosen.c_str(), view->archivePath.c_str()) == 0) return 0;
  if (operationHooks().showStatus) operationHooks().showStatus(texts().savingArchives);
  const DWORD attributes = GetFileAttributesW(chosen.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ErrorBox(owner, texts().writeProtectedFile, MB_ICONEXCLAMATION);
    return 0;
  }
  const bool move = mode != 2;
  const ArchiverDriver* d = driverState().currentDriver;
  std::wstring shown = chosen;
  const bool ok = multiVolume && d && d->supportsVolumes ? SaveVolumes(owner, *view, chosen, move, &shown)
                                                         : Transfer(owner, view->archivePath, chosen, move);
  if (!ok) {
    ErrorBox(owner, FormatText(texts().cannotSaveArchives, FileNameOf(view->archivePath).c_str()), MB_ICONSTOP);
    return 0;
  }
  view->archivePath = shown;
  view->isNew = false;
  lastSave().slot = driverState().currentSlot;
  lastSave().filterIndex = lastSave().pendingIndex;
  return 1;
}

bool DeleteMembers(HWND mainWindow, const ArchiveView& view, const OperationRun& run) {
  PrepareOperationState(L'd', view, run);
  return StartArchiveOperation(mainWindow);
}

bool RenameMember(HWND mainWindow, const ArchiveView& view, const OperationRun& run, const std::wstring& oldPath,
                  const std::wstring& newPath) {
  const ArchiverDriver* d = driverState().currentDriver;
  if (!d || newPath.empty() || !IsSafeMemberName(newPath)) return false;
  // Must stay alive until StartArchiveOperation returns, since it supplies the new name during the
  // run. As a local it ends with this function.
  RenameScope rename(*d, oldPath, newPath);
  // Without the callback the library would ask for the name itself.
  if (!rename.active()) return false;
  OperationRun r = run;
  // The library is given the old path as the only member; the new path reaches it through the
  // rename scope.
  r.members = {oldPath};
  PrepareOperationState(L'n', view, r);
  return StartArchiveOperation(mainWindow);
}

bool MakeSelfExtracting(HWND mainWindow, const ArchiveView& view, const OperationRun& run, const std::wstring& sfxName,
                        std::wstring* shownArchive) {
  const ArchiverDriver* w = CurrentWriter();
  if (!w || !w->canMakeSfx) return false;
  if (view.isNew || view.isEmpty) return false;
  OperationRun r = run;
  OperationRequest::SfxOptions sfx = SfxFromSettings(r.snapshot, sfxName);
  if (w->sfxNeedsDialog && r.withDialogs && !ChooseSfxType(mainWindow, &sfx)) return false;
  if (w->sfxToDirectory && r.targetDirectory.empty() &&
      !(r.withDialogs &&
        ChooseTargetDirectory(mainWindow, view.archivePath, &r.snapshot, &r.targetDirectory, texts().sfxDirectoryTitle)))
    return false;
  PrepareOperationState(L's', view, r);
  operationState().sfx = sfx;
  const bool ok = StartArchiveOperation(mainWindow);
  if (shownArchive) *shownArchive = ok && !w->sfxToDirectory ? ExeName(view.archivePath) : view.archivePath;
  return ok;
}

bool ConvertArchive(HWND mainWindow, const ArchiveView& view, const OperationRun& run, std::wstring* newArchive) {
  const ArchiverDriver* w = CurrentWriter();
  if (!w || !w->canConvert) return false;
  if (run.withDialogs &&
      MessageBoxW(mainWindow, texts().convertArchivesQuestion, texts().convertingConfirmation, MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
    return false;
  const int guess = GuessArchiveType(view.archivePath.c_str());
  const bool exe =
      view.archivePath.size() >= 4 && lstrcmpiW(view.archivePath.c_str() + view.archivePath.size() - 4, L".exe") == 0;
  if (guess >= 0 && guess < kSlotCount && !exe) {
    PrepareOperationState(L'y', view, run);
    return StartArchiveOperation(mainWindow);
  }
  const std::wstring target = SetArchiveExtension(view.archivePath, kSlotLzh, &run.snapshot);
  if (Exists(target)) {
    const std::wstring text = FormatText(texts().archiveWillBeDeleted, target.c_str());
    if (!run.withDialogs ||
        MessageBoxW(mainWindow, text.c_str(), texts().deleteArchiveFile, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    if (!DeleteFileW(target.c_str())) return false;
  }
  ArchiveView next = view;
  next.archivePath = target;
  PrepareOperationState(L'j', next, run);
  operationState().convertSource = view.archivePath;
  if (newArchive) *newArchive = target;
  return StartArchiveOperation(mainWindow);
}

bool AskAddNonArchive(HWND owner, const std::wstring& path) {
  const std::wstring text = FormatText(texts().notArchiveAddQuestion, FileNameOf(path).c_str());
  return MessageBoxW(owner, text.c_str(), texts().addingConfirmationCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool RunDirectMode(HWND mainWindow, const DirectOptions& o, ArchiveView* view) {
  OperationRun run;
  run.withDialogs = !o.noDialog;
  run.fromCommandLine = true;
  run.snapshot = TakeSnapshot(settings());
  run.snapshot.noDialog = o.noDialog;
  const std::wstring cur = o.currentDirectory.empty() ? CurrentDirectory() : o.currentDirectory;
  if (o.addingMode || o.operation == L'u') {
    const auto read = [](const std::wstring& path, std::string* bytes) {
      UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!f) return false;
      LARGE_INTEGER size{};
      bool ok = GetFileSizeEx(f, &size) && size.QuadPart < (64 << 20);
      if (ok) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(f, bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) && got == bytes->size();
      }
      return ok;
    };
    const auto ansi = [](const std::string& b) {
      const UINT cp = systemConditions().conversionCodePage;
      const int n = MultiByteToWideChar(cp, 0, b.data(), static_cast<int>(b.size()), nullptr, 0);
      std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
      if (n > 0) MultiByteToWideChar(cp, 0, b.data(), static_cast<int>(b.size()), w.data(), n);
      return w;
    };
    const std::wstring base = o.baseDirectory.empty() ? cur : o.baseDirectory;
    const std::vector<std::wstring> names = CommandLineAddNames(o.items, base, read, ansi);
    AddChoices choices;
    choices.recursive = o.recursive;
    std::wstring shown;
    const bool ok = AddFiles(mainWindow, *view, AddSourcesFromPaths(names), run, choices, &shown);
    if (ok) view->archivePath = shown;
    return ok;
  }
  std::vector<std::wstring> items = o.items;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (!it->empty() && (it->back() == L'\\' || it->back() == L'/')) {
      run.targetDirectory = *it;
      items.erase(it);
      break;
    }
  }
  for (std::wstring& m : items)
    for (wchar_t& c : m)
      if (c == L'\\') c = L'/';
  run.members = items;
  const wchar_t code = o.operation ? o.operation : L'x';
  if (code == L'x') {
    if (!run.targetDirectory.empty() && run.targetDirectory.find(L':') == std::wstring::npos &&
        run.targetDirectory[0] != L'\\' && run.targetDirectory[0] != L'/')
      run.targetDirectory = cur + L"\\" + run.targetDirectory;
    return ExtractMembers(mainWindow, *view, run, nullptr);
  }
  if (code == L't') return TestArchive(mainWindow, *view, run);
  PrepareOperationState(code, *view, run);
  return StartArchiveOperation(mainWindow);
}

}  // namespace orvel
