// Each archive command makes one call into its workflow with the selection
// as member paths and a snapshot of the settings; the list follows the
// archive afterwards.
#include "frontend/window/archive_commands.h"

#include "frontend/drivers/driver_choice.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/ops/add_dialogs.h"
#include "frontend/ops/add_names.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/add_workflow.h"
#include "frontend/ops/edit_watch.h"
#include "frontend/ops/member_view.h"
#include "frontend/ops/open_member.h"
#include "frontend/ops/run_operation.h"
#include "frontend/ops/settings_dialogs.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_line.h"
#include "frontend/window/member_list.h"

namespace orvel {
namespace {

// True while the archive shown has not been saved yet. ShownArchive passes it on to the
// operations, and LeaveShownArchive uses it to decide whether to offer saving, so code that
// changes the archive shown must keep it in step.
bool g_shownIsNew = false;

// Reads selection and settings at the moment of the call. Handlers that first write back edits or
// narrow the selection must build the run after that step.
OperationRun RunForSelection() {
  OperationRun run;
  run.members = SelectedMembers();
  run.snapshot = TakeSnapshot(settings());
  return run;
}

// Command handlers end here on success and on cancel alike, so that menu states and keyboard focus
// match the list again. The list box may not exist.
void FocusList() {
  RefreshMenuStates();
  if (HWND box = ListBox()) SetFocus(box);
}

// The archive an operation wrote, listed again (it may be another file than before).
void ShowArchive(const std::wstring& path, bool isNew) {
  // Set before the path is looked at, so the flag changes even when the path is empty or already
  // shown.
  g_shownIsNew = isNew;
  if (path.empty()) return;
  // A path that is already open is not listed again. A caller that needs a fresh listing of the
  // same file closes the list first, as OnSaveCommand does.
  if (path != memberList().archivePath || !memberList().archiveOpen) {
    if (OpenArchiveList(path.c_str(), kOpenReload) && !isNew) AddArchiveToRecentList(memberList().archivePath);
  }
  FocusList();
}

void OnRunCommand(HWND window, const CommandEntry& entry) {
  if (!memberList().archiveOpen) return;
  const wchar_t code = static_cast<wchar_t>(entry.argument);
  const ArchiveView view = ShownArchive();
  OperationRun run = RunForSelection();
  // The codes 'd' and 'n' stop without a selection; the other codes go on with an empty member
  // list.
  if ((code == L'd' || code == L'n') && run.members.empty()) return FocusList();
  if (code == L'x') ExtractMembers(window, view, run, nullptr);
  else if (code == L't') TestArchive(window, view, run);
  else {
    // StartArchiveOperation receives only the window, so code, view and run have to be put into
    // the operation state just before it.
    PrepareOperationState(code, view, run);
    StartArchiveOperation(window);
  }
  FocusList();
}

// "Open archives": the chosen archive leaves the one shown and heads the recent list.
void OnOpenCommand(HWND window, const CommandEntry&) {
  const DriverState& ds = driverState();
  const ArchiverDriver* slots[kSlotCount];
  // The driver in use stands in for the active one of its own slot, so the filter describes the
  // library that is really serving the list.
  for (int i = 0; i < kSlotCount; ++i) slots[i] = i == ds.currentSlot && ds.currentDriver ? ds.currentDriver : ds.activeDrivers[i];
  // A Windows filter list is a row of strings, each ended by a null, with one more null after the
  // last. The appended '|' becomes the first of the two closing nulls, and the string's own
  // terminator is the second.
  std::wstring filter = ArchiveFilterList(slots, kSlotCount, driverState().availableFormats) + L'|';
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  wchar_t file[1537] = {};
  const RecentList& recent = recentLists().archives;
  // The dialog comes before LeaveShownArchive, so cancelling it raises no questions about edits or
  // saving.
  if (!RunOpenArchiveDialog(window, file, 1537, filter.c_str(), texts().openArchives, {recent.data(), recent.size()}) ||
      !LeaveShownArchive(window))
    return FocusList();
  if (OpenArchiveList(file, kOpenInteractive)) AddArchiveToRecentList(memberList().archivePath);
  FocusList();
}

// "Compress": the chooser's boxes are the run's choices.
void OnCompressCommand(HWND window, const CommandEntry&) {
  std::vector<std::wstring> paths;
  const ArchiverDriver* d = driverState().currentDriver;
  const ArchiverDriver* writer = d && d->writerTwin ? d->writerTwin : d;
  // The chooser works on this snapshot and the same one goes on to the run, so its boxes reach the
  // operation without passing through the settings.
  OperationSnapshot snapshot = TakeSnapshot(settings());
  AddChoices choices;
  if (ChooseFilesToAdd(window, writer, &snapshot, &choices, &paths) && !paths.empty())
    AddPathsToShownArchive(window, paths, false, &snapshot, &choices);
  FocusList();
}

// A new, empty archive of the slot in the work folder's rules; files come with Add.
void StartNewArchive(int slot) {
  // The order matters: the write-back inside LeaveShownArchive runs through the current driver, so
  // another driver may be selected only after it. A negative slot stops before anything is asked.
  if (slot < 0 || !LeaveShownArchive(MainWindow()) || !SelectDriver(slot)) return;
  const OperationSnapshot snapshot = TakeSnapshot(settings());
  const std::wstring name = NewArchiveName(L"", slot, L"", &snapshot);
  if (OpenArchiveList(name.c_str(), kOpenReload)) {
    memberList().archiveType = slot;
    // Set only after a successful opening, because LeaveShownArchive has just cleared the flag for
    // the previous archive.
    g_shownIsNew = true;
  }
  FocusList();
}

// "Make &SFX": the self-extractor of the archive shown (into a directory, or
// the archive turned into ".exe", which the list then shows).
void OnMakeSfxCommand(HWND window, const CommandEntry&) {
  if (!memberList().archiveOpen) return;
  // Edited members go back first, so that the self-extractor is built from their new contents.
  WriteBackEdits(window);
  const ArchiveView view = ShownArchive();
  std::wstring shown;
  // The list moves only when the result is another file; an extractor written elsewhere leaves the
  // path, and so the list, as it was.
  if (MakeSelfExtracting(window, view, RunForSelection(), L"", &shown) && shown != view.archivePath)
    ShowArchive(shown, false);
  FocusList();
}

// "conve&Rt": a self-extracting file becomes a plain archive beside it, which the list then shows.
void OnConvertCommand(HWND window, const CommandEntry&) {
  if (!memberList().archiveOpen) return;
  WriteBackEdits(window);
  const ArchiveView view = ShownArchive();
  std::wstring converted;
  if (ConvertArchive(window, view, RunForSelection(), &converted) && !converted.empty() &&
      converted != view.archivePath)
    ShowArchive(converted, false);
  FocusList();
}

void OnCreateCommand(HWND, const CommandEntry&) { StartNewArchive(DefaultCreateSlot(settings().makeLzh)); }
void OnCreateTypeCommand(HWND, const CommandEntry& entry) { StartNewArchive(entry.argument); }

void OnSaveCommand(HWND window, const CommandEntry&) {
  if (!memberList().archiveOpen) return;
  WriteBackEdits(window);
  ArchiveView view = ShownArchive();
  EnterBusy();
  // The view goes in by pointer and its path is read again afterwards, since saving may settle on
  // another name. The mode is 1 for a new archive and 2 for one that already has a file.
  const int saved = SaveArchive(window, view.isNew ? 1 : 2, &view, L"", settings().cabMakeMultiVolume != 0);
  LeaveBusy();
  if (saved == 1) {
    // Closing first makes ShowArchive list the file again even when it was saved under the same
    // path.
    CloseArchiveList(false);
    ShowArchive(view.archivePath, false);
  }
  FocusList();
}

// The line to open: the caret line when it is selected, else the first
// selected one; the selection becomes that line alone. Empty without a selection.
std::wstring MemberToOpen() {
  HWND box = ListBox();
  const std::vector<std::wstring> selected = SelectedMembers();
  if (!box || selected.empty()) return L"";
  LRESULT line = SendMessageW(box, LB_GETCARETINDEX, 0, 0);
  // The caret can rest on a line that is not selected. LB_GETSEL is positive only for a selected
  // line; 0 means unselected and a negative value means an error.
  if (line < 0 || SendMessageW(box, LB_GETSEL, static_cast<WPARAM>(line), 0) <= 0) {
    const LRESULT n = SendMessageW(box, LB_GETCOUNT, 0, 0);
    for (line = 0; line < n && SendMessageW(box, LB_GETSEL, static_cast<WPARAM>(line), 0) <= 0; ++line) {
    }
  }
  const LRESULT length = SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
  // The member path starts at kNameColumn, after the other columns. The test also catches LB_ERR,
  // which is -1, should the search above have run past the last line.
  if (length <= static_cast<LRESULT>(kNameColumn)) return L"";
  // One character more than the length, because LB_GETTEXT also writes the terminating null; the
  // resize to the returned count drops it again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()))));
  if (selected.size() > 1) {
    // Index -1 clears the whole selection. A selection changed by message sends no LBN_SELCHANGE,
    // so the parent is notified by hand and can follow the new selection.
    SendMessageW(box, LB_SETSEL, FALSE, -1);
    SendMessageW(box, LB_SETSEL, TRUE, line);
    SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), LBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  }
  return text.substr(kNameColumn);
}

// The member at the caret extracted into the scratch place and started in
// its program; `ask` offers the program dialog first.
void OpenSelectedMember(HWND window, bool edit, bool ask) {
  if (!memberList().archiveOpen) return;
  const std::wstring chosenMember = MemberToOpen();
  if (chosenMember.empty()) return;
  const std::vector<std::wstring> members{chosenMember};
  ProgramEntry chosen;
  // Asked before extraction, so cancelling leaves no extracted file behind.
  if (ask && !ChooseProgram(window, &chosen)) return FocusList();
  const std::wstring& member = members.front();
  if (!MayOpenMember(window, member, ask)) return FocusList();
  const ArchiveView view = ShownArchive();
  OperationRun run = RunForSelection();
  std::wstring dir;
  if (!ScratchDirectory(run.snapshot.workDir, view.archivePath, &dir)) return FocusList();
  run.members = {member};
  // Without a separator find_last_of returns npos, and adding 1 wraps to 0, so the whole name is
  // kept; "docs/a.txt" gives "a.txt".
  const std::wstring name = member.substr(member.find_last_of(L"/\\") + 1);
  // The usual route extracts into the shared scratch directory. When a watched copy of that name
  // is there, a new folder replaces dir, and the launch path built below follows it.
  if (IsEditWatched(dir + name)) {
    // A copy of that name is open for editing: this member must not replace it.
    if (!NewScratchFolder(run.snapshot.workDir, view.archivePath, &dir)) return FocusList();
    run.targetDirectory = dir;
    PrepareOperationState(L'r', view, run);
    if (!StartArchiveOperation(window)) return FocusList();
  } else if (!DragOutMembers(window, view, run, L'r', nullptr)) {
    return FocusList();
  }
  LaunchRequest request;
  request.owner = window;
  request.memberPath = member;
  request.extractedPath = dir + name;
  request.chosen = ask ? &chosen : nullptr;
  const ArchiverDriver* writer = driverState().currentWriter;
  // Editing needs a writer that can both edit and modify; otherwise the member is still started,
  // just not for editing.
  request.edit = edit && writer && writer->canEdit && writer->canModify;
  // Without a program for the file the user may pick one, and the second start reuses the file
  // already extracted. If the dialog was shown beforehand, it is not offered again.
  if (StartExtractedMember(request) == LaunchResult::kNoProgram && !ask && ChooseProgram(window, &chosen)) {
    request.chosen = &chosen;
    StartExtractedMember(request);
  }
  FocusList();
}

void OnEditCommand(HWND window, const CommandEntry&) { OpenSelectedMember(window, true, false); }
void OnOpenMember(HWND window, bool edit) { OpenSelectedMember(window, edit, false); }
void OnChooseProgramCommand(HWND window, const CommandEntry&) { OpenSelectedMember(window, false, true); }

void OnSetOptionCommand(HWND window, const CommandEntry&) {
  OpenOptionSettings(window);
  FocusList();
}

void OnSetReferenceCommand(HWND window, const CommandEntry&) {
  const std::vector<std::wstring> members = SelectedMembers();
  if (!members.empty()) SetRelation(window, members.front());
  FocusList();
}

void OnFormatSettingsCommand(HWND window, const CommandEntry& entry) {
  OpenFormatSettings(window, entry.argument);
  FocusList();
}

void ShowStatus(const wchar_t* text) { SetStatusMessage(text); }

// The write-back's call into the library serving the archive shown (the LZH one: only it edits).
int RunWriteBackCommand(void*, const std::wstring& command) {
  const ArchiverDriver* d = driverState().currentDriver;
  const BoundFunctions& b = boundFunctions();
  constexpr DWORD kOutputChars = 4096;
  // The wide entry is used only when the driver asks for it and the function is bound. Otherwise
  // the command is converted, and -1 is returned without a call when there is no driver, no entry
  // or no conversion.
  if (d && d->useWideApi && b.commandW) {
    std::vector<wchar_t> out(kOutputChars);
    return b.commandW(MainWindow(), command.c_str(), out.data(), kOutputChars);
  }
  std::string narrow;
  if (!d || !b.command || !ToLibraryText(*d, command.c_str(), &narrow)) return -1;
  std::vector<char> out(kOutputChars);
  return b.command(MainWindow(), narrow.c_str(), out.data(), kOutputChars);
}

void ReloadShownList() {
  if (memberList().archiveOpen) ReloadArchiveList();
  RefreshMenuStates();
}

}  // namespace

ArchiveView ShownArchive() {
  const MemberList& l = memberList();
  ArchiveView v;
  v.archivePath = l.archivePath;
  v.isNew = g_shownIsNew;
  // Also true when no archive is open, so operations can rely on this flag alone.
  v.isEmpty = !l.archiveOpen || l.noMembers || l.memberCount == 0;
  v.pathFlags = static_cast<int32_t>(l.pathFlags);
  v.multiTopLevel = l.multiTopLevel;
  v.listLineCount = l.memberCount;
  if (l.filterActive) v.folderFilter = l.filter;
  return v;
}

void SetShownArchiveNew(bool isNew) { g_shownIsNew = isNew; }

bool WriteBackEdits(HWND window) {
  // Nothing to write back counts as success.
  if (editWatch().empty() || !memberList().archiveOpen) return true;
  return CheckEditedFiles(EditWriteBackContext(window, memberList().archivePath, RunWriteBackCommand, nullptr));
}

namespace {

constexpr UINT_PTR kEditWatchTimer = 0x4F57;

bool ArchiveWriteTime(FILETIME* t) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  // Fails when the file cannot be read, for example a new archive with nothing on disk; the caller
  // then skips the comparison.
  if (!GetFileAttributesExW(memberList().archivePath.c_str(), GetFileExInfoStandard, &a)) return false;
  *t = a.ftLastWriteTime;
  return true;
}

// Back in the window: programs of edited members that have ended are asked
// about now, outside the activation itself; the list follows a write-back.
void CALLBACK EditWatchTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  // A window timer repeats until it is killed, so this makes it fire once per activation.
  KillTimer(window, id);
  static bool running = false;
  // A question shown by the write-back runs its own message loop, in which this timer can fire
  // again; the flag keeps the check from nesting. A check given up here is not rescheduled but
  // waits for the next activation.
  if (running || IsBusy() || memberList().listingBusy || !IsWindowEnabled(window)) return;
  running = true;
  FILETIME before{}, after{};
  const bool known = ArchiveWriteTime(&before);
  WriteBackEdits(window);
  // Compares write times because asking alone does not change the archive; the list is read again
  // only when the file did change.
  if (known && ArchiveWriteTime(&after) && CompareFileTime(&before, &after) != 0) ReloadShownList();
  running = false;
}

void OnMainActivated(HWND window) {
  // Setting a timer with the same window and id replaces the pending one, so quick repeated
  // activations lead to a single check.
  if (!editWatch().empty() && memberList().archiveOpen) SetTimer(window, kEditWatchTimer, 1, EditWatchTimer);
}

}  // namespace

bool LeaveShownArchive(HWND window) {
  // Written back before the offer to save, so that a new archive is saved with the edits in it.
  WriteBackEdits(window);
  if (!editWatch().empty() && !ConfirmLeavingEdits(window)) return false;
  // A new archive with members is offered for saving first.
  if (g_shownIsNew && memberList().archiveOpen && !memberList().noMembers) {
    ArchiveView view = ShownArchive();
    // A result of 0 keeps the archive open and the flag set; any other result lets the caller
    // leave.
    if (SaveArchive(window, 0, &view, L"", settings().cabMakeMultiVolume != 0) == 0) return false;
  }
  g_shownIsNew = false;
  return true;
}

bool AddPathsToShownArchive(HWND window, const std::vector<std::wstring>& paths, bool dropped,
                            const OperationSnapshot* snapshot, const AddChoices* chosen) {
  const std::vector<AddSource> sources = AddSourcesFromPaths(paths);
  OperationRun run = RunForSelection();
  // The files to add come from the paths, so the members selected in the list are dropped from the
  // run.
  run.members.clear();
  if (snapshot) run.snapshot = *snapshot;
  AddChoices choices = chosen ? *chosen : AddChoices{};
  ArchiveView target;
  // Snapshot and choices go in by pointer, so what is settled here holds for the AddFiles call
  // below. The sources are handed over only for a drop.
  if (!ChooseAddTarget(window, ShownArchive(), memberList().archiveOpen, false,
                       dropped ? sources : std::vector<AddSource>{}, &run.snapshot, &choices, &target))
    return false;
  std::wstring shown;
  if (!AddFiles(window, target, sources, run, choices, &shown)) return false;
  // AddFiles may report another file than the target; an empty answer means the target itself.
  ShowArchive(shown.empty() ? target.archivePath : shown, target.isNew);
  return true;
}

// The handlers are local to this file, so the window can reach them only through this
// registration, which has to run before the first command arrives.
void InstallArchiveCommands() {
  operationHooks().showStatus = ShowStatus;
  operationHooks().reloadList = ReloadShownList;
  SetCommandHandler(CommandAction::kOpen, OnOpenCommand);
  SetCommandHandler(CommandAction::kRun, OnRunCommand);
  SetCommandHandler(CommandAction::kCompress, OnCompressCommand);
  SetCommandHandler(CommandAction::kCreate, OnCreateCommand);
  SetCommandHandler(CommandAction::kCreateType, OnCreateTypeCommand);
  SetCommandHandler(CommandAction::kSave, OnSaveCommand);
  SetCommandHandler(CommandAction::kMakeSfx, OnMakeSfxCommand);
  SetCommandHandler(CommandAction::kConvert, OnConvertCommand);
  SetCommandHandler(CommandAction::kEdit, OnEditCommand);
  SetCommandHandler(CommandAction::kChooseProgram, OnChooseProgramCommand);
  SetCommandHandler(CommandAction::kSetOption, OnSetOptionCommand);
  SetCommandHandler(CommandAction::kSetReference, OnSetReferenceCommand);
  SetCommandHandler(CommandAction::kFormatSettings, OnFormatSettingsCommand);
  SetActivationHandler(OnMainActivated);
  SetOpenMemberHandler(OnOpenMember);
}

}  // namespace orvel
