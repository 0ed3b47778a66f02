// The executor: everything around the command line that touches the system.
// The list of names travels in a response file that GetTempFileName creates
// (so it is new and the executor's own) and that is deleted after the call.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/extract_paths.h"
#include "frontend/ops/member_check.h"
#include "frontend/ops/member_text.h"
#include "frontend/ops/member_view.h"
#include "frontend/ops/result_text.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/log_dialog.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {

// Limit for the built command in characters. ExecuteOperation refuses a length equal to it, which
// leaves room for the terminator.
constexpr size_t kCommandBufferChars = 65536;

// True when the call goes to the separate ZIP writer entry instead of the driver's own. The test
// for code 0 is needed because wcschr would find the terminator of the list and report a match.
bool IsWritingZip(const OperationRequest& r) {
  return r.slot == kSlotZip && !r.active->sevenZipBased && r.code != 0 && wcschr(L"djnsuy", r.code) != nullptr;
}

// Text the ANSI code page cannot hold reaches a narrow library with '?' in
// its place: a wildcard that would name other members or archives.
bool ExactInCodePage(const std::wstring& text, UINT codePage) {
  // UTF-8 holds whatever the text contains, and WideCharToMultiByte rejects the used-default
  // argument for this code page, so the call below would fail.
  if (codePage == CP_UTF8) return true;
  BOOL usedDefault = FALSE;
  // Only the size is asked for. Without WC_NO_BEST_FIT_CHARS a similar character could be put in
  // silently and usedDefault would stay false. The count includes the terminator, so an empty text
  // still passes.
  const int n =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
  return n > 0 && !usedDefault;
}

// The code page of the command text, or CP_UTF8 when the library takes wide or UTF-8 text.
UINT CommandCodePage(const OperationRequest& r) {
  // Has to come before the wide test: CallLibrary gives the ZIP writer narrow ANSI text even when
  // the driver has a wide entry. The two functions must agree on this.
  if (IsWritingZip(r)) return systemConditions().conversionCodePage;
  if ((r.active->useWideApi && boundFunctions().commandW) || r.active->useUtf8) return CP_UTF8;
  return systemConditions().conversionCodePage;
}

// Names the list's encoding cannot hold are left out of it.
void DropInexactNames(OperationRequest& r, const ArchiverDriver& w) {
  // A UTF-16 or UTF-8 response file can carry the names as they are. Without a response file mark
  // no such file is written, so the names are measured against the code page of the command
  // itself.
  if (ResponseEncodingOf(w) != ResponseEncoding::kAnsi && w.responseFileMark != 0) return;
  const UINT cp = w.responseFileMark != 0 ? systemConditions().conversionCodePage : CommandCodePage(r);
  for (std::vector<std::wstring>* names : {&r.members, &r.addLines})
    std::erase_if(*names, [cp](const std::wstring& n) { return !ExactInCodePage(n, cp); });
}

bool Windows2000OrLater() {
  const DWORD v = GetVersion();
  // The top bit is set on the Windows 9x line, and the lowest byte is the major version, so NT 4
  // gives 4 and fails.
  return (v & 0x80000000u) == 0 && LOBYTE(LOWORD(v)) >= 5;
}

void ErrorBox(HWND owner, const wchar_t* text) {
  MessageBoxW(owner, text, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

bool IsDirectory(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // The failure value has all bits set and would pass the directory test alone.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Codes whose target directory must name an existing directory.
bool NeedsValidDirectory(const OperationRequest& r) {
  const wchar_t c = r.code;
  // These codes skip the check even when a target directory is set. Codes in neither list are
  // checked when they name one.
  if (c == L'd' || c == L'l' || c == L'n' || c == L'p' || c == L'r' || c == L't') return false;
  if (c == L'x' || c == L'E' || c == L'R') return true;
  return !r.targetDirectory.empty();
}

std::string ResponseBytes(const ArchiverDriver& d, const std::wstring& text) {
  switch (ResponseEncodingOf(d)) {
    // The UTF-16 list begins with its byte order mark; the UTF-8 list is written without one.
    case ResponseEncoding::kUtf16: return "\xFF\xFE" + EncodeUtf16Le(text);
    case ResponseEncoding::kUtf8: return EncodeUtf8(text);
    case ResponseEncoding::kAnsi: break;
  }
  std::string narrow;
  if (!ToLibraryText(d, text.c_str(), &narrow)) narrow.clear();
  return narrow;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // TRUNCATE_EXISTING succeeds only on a file that is already there, which ResponseFile::Create
  // has seen to. The handle closes on return, so the library can open the file afterwards.
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!f) return false;
  DWORD written = 0;
  return WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

// The response file, created empty by GetTempFileName and deleted on every way out.
class ResponseFile {
 public:
  ~ResponseFile() {
    // The path stays empty until Create has succeeded, so a failed or unused object deletes
    // nothing.
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  bool Create(const std::wstring& workDir) {
    wchar_t name[MAX_PATH];
    // The number 0 makes the system pick a free name and create the file, which reserves it.
    if (workDir.empty() || GetTempFileNameW(workDir.c_str(), L"OVR", 0, name) == 0) return false;
    path_ = name;
    return true;
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Thread priority for the call, normal again afterwards.
class PriorityScope {
 public:
  explicit PriorityScope(int32_t setting) { SetThreadPriority(GetCurrentThread(), PriorityValue(setting)); }
  ~PriorityScope() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL); }
};

class DisabledWindow {
 public:
  // A null handle records that nothing was disabled, so the destructor leaves the window alone.
  DisabledWindow(HWND w, bool disable) : w_(disable ? w : nullptr) {
    if (w_) EnableWindow(w_, FALSE);
  }
  ~DisabledWindow() {
    if (w_) EnableWindow(w_, TRUE);
  }

 private:
  HWND w_;
};

// B2E scripts for paths on ("X") or off ("E") live beside the library.
void SetB2eScriptDirectory(const ArchiverDriver& d, bool paths) {
  const BoundFunctions& b = boundFunctions();
  if (!b.setScriptDirectory || !d.module) return;
  wchar_t file[MAX_PATH];
  const DWORD n = GetModuleFileNameW(d.module, file, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  std::wstring dir(file, n);
  // Keeps the separator: "C:\App\x.dll" becomes "C:\App\", and with paths on the result is
  // "C:\App\B2E\X".
  dir.resize(dir.find_last_of(L"\\/") + 1);
  dir += paths ? L"B2E\\X" : L"B2E\\E";
  // Without that folder the library keeps the script directory it has.
  if (!IsDirectory(dir)) return;
  std::string narrow;
  if (ToLibraryText(d, dir.c_str(), &narrow)) b.setScriptDirectory(narrow.c_str());
}

// One call into the library with its string mode; the answer comes back as text.
// Viewing without a temporary file: the member's bytes come back in memory.
int CallExtractMem(HWND window, const ArchiverDriver& d, const std::wstring& command, std::string* bytes) {
  const BoundFunctions& b = boundFunctions();
  const size_t size = OutputBufferChars();
  bytes->assign(size, '\0');
  DWORD written = 0;
  // Stays -1 when neither entry is bound, which ExecuteOperation takes as a call that did not run.
  int result = -1;
  if (d.useWideApi && b.extractMemW) {
    result = b.extractMemW(window, command.c_str(), reinterpret_cast<LPBYTE>(bytes->data()), static_cast<DWORD>(size),
                           nullptr, nullptr, &written);
  } else if (b.extractMem) {
    std::string narrow;
    // Reported without calling the library: as a value of 0x8000 or more it counts as a failure,
    // yet differs from -1.
    if (!ToLibraryText(d, command.c_str(), &narrow)) return 0x801D;
    result = b.extractMem(window, narrow.c_str(), reinterpret_cast<LPBYTE>(bytes->data()), static_cast<DWORD>(size),
                          nullptr, nullptr, &written);
  }
  // Cuts the buffer to the bytes delivered; a count beyond the buffer is not believed and gives no
  // bytes.
  bytes->resize(written <= size ? written : 0);
  return result;
}

int CallLibrary(HWND window, const OperationRequest& r, const std::wstring& command, std::wstring* output,
                std::string* memberBytes) {
  const ArchiverDriver& d = *r.active;
  const BoundFunctions& b = boundFunctions();
  const size_t size = OutputBufferChars();
  const bool zipWriter = IsWritingZip(r);
  // Comes first, so a view through memory does not use the text entries or their answer buffer.
  if (r.code == L'p' && d.hasExtractMem) return CallExtractMem(window, d, command, memberBytes);
  if (d.useWideApi && b.commandW && !zipWriter) {
    std::unique_ptr<wchar_t[]> out(new (std::nothrow) wchar_t[size]());
    if (!out) return -1;
    const int result = b.commandW(window, command.c_str(), out.get(), static_cast<DWORD>(size));
    // Ends the text even when the library has filled the whole buffer.
    out[size - 1] = 0;
    *output = out.get();
    return result;
  }
  // There is no fallback from one entry to the other: a missing ZIP writer gives -1 even if the
  // plain command entry is bound.
  CommandFnA fn = zipWriter ? b.zipWriter : b.command;
  if (!fn) return -1;
  // The ZIP writer takes ANSI text.
  ArchiverDriver textMode = d;
  // textMode is a copy, so the driver record itself keeps its UTF-8 mark.
  if (zipWriter) textMode.useUtf8 = 0;
  std::string narrow;
  if (!ToLibraryText(textMode, command.c_str(), &narrow)) return 0x801D;
  std::unique_ptr<char[]> out(new (std::nothrow) char[size]());
  if (!out) return -1;
  const int result = fn(window, narrow.c_str(), out.get(), static_cast<DWORD>(size));
  out[size - 1] = 0;
  // A printed member comes as bytes: they are decoded as a member's text.
  if (r.code == L'p') memberBytes->assign(out.get());
  // The answer is read in the same encoding as the command was sent, hence textMode and not d.
  const UINT codePage = textMode.useUtf8 ? CP_UTF8 : systemConditions().conversionCodePage;
  const int n = MultiByteToWideChar(codePage, 0, out.get(), -1, nullptr, 0);
  if (n > 0) {
    output->assign(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, out.get(), -1, output->data(), n);
    // n counts the terminator: "OK" gives 3, and the string is cut back to 2.
    output->resize(static_cast<size_t>(n - 1));
  }
  return result;
}

// Creating an archive that failed leaves an empty file behind.
void DeleteEmptyArchive(const OperationRequest& r, const std::wstring& archive) {
  // Set from the state before the call, so an archive that already had members is not deleted
  // after a failure.
  if (!r.archiveIsEmpty) return;
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(archive.c_str(), GetFileExInfoStandard, &a)) return;
  if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
  const unsigned long long bytes = (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  // For 7z a file of up to 32 bytes counts as empty, for the others only one of 0 bytes.
  const unsigned long long emptyUpTo = r.slot == kSlot7z ? 32 : 0;
  if (bytes <= emptyUpTo) DeleteFileW(archive.c_str());
}


// The ending of a settings name, put after the driver's name: a driver called "Abc" with code x
// reads "AbcExtractOption". An empty ending means that this code has no option of its own.
std::wstring OperationOptionName(wchar_t code) {
  switch (code) {
    case L'u': return L"AddOption";
    case L'x': return L"ExtractOption";
    case L'd': return L"DeleteOption";
    case L'l': return L"ListOption";
    case L'p':
    case L'r': return L"RunOption";
    default: return L"";
  }
}

}  // namespace

void OpenExplorerOn(const std::wstring& dir) {
  wchar_t explorer[MAX_PATH];
  if (SearchPathW(nullptr, L"explorer.exe", nullptr, MAX_PATH, explorer, nullptr) == 0) return;
  std::wstring line = L"\"" + std::wstring(explorer) + L"\" \"" + dir + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The command line has to be writable for CreateProcessW. Both handles are closed at once, which
  // does not end the program.
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    UniqueHandle thread(pi.hThread), process(pi.hProcess);  // not waited for
}

void RegisterArchiveOperation() {
  driverRoutines().runArchiveOperation = RunArchiveOperation;
  driverRoutines().runIshOperation = RunIshOperation;
}

size_t ResultTextLimit() { return Windows2000OrLater() ? 2097152 : 65500; }
// Larger than ResultTextLimit on the same system, so an answer can exceed the limit and
// PrepareResultText can cut it and mark it as continued.
size_t OutputBufferChars() { return Windows2000OrLater() ? 3145728 : 131072; }

// One state for the whole program, made at the first call. The window fills it before
// RunArchiveOperation reads it.
OperationState& operationState() {
  static OperationState state;
  return state;
}

OperationHooks& operationHooks() {
  static OperationHooks hooks{nullptr, nullptr};
  return hooks;
}

// Gathers the operation state, the current driver and the facts about library and system into one
// request of copies. The driver is held by pointer and may be null, which ExecuteOperation
// refuses.
OperationRequest RequestFromState(const OperationState& s, bool withDialogs) {
  const DriverState& ds = driverState();
  const LibraryState& lib = libraryState();
  const SystemConditions& sys = systemConditions();
  OperationRequest r;
  r.code = s.code;
  r.active = ds.currentDriver;
  r.slot = ds.currentSlot;
  r.snapshot = s.snapshot;
  r.facts.lzhSkipSharedSwitch = lib.lzh.lzhSkipSharedSwitch;
  r.facts.lzhSpecialDirSwitch = lib.lzh.lzhSpecialDirSwitch;
  r.facts.lzhHuffmanBufferSwitch = lib.lzh.lzhHuffmanBufferSwitch;
  r.facts.tarU2Switch = lib.tarU2Switch;
  r.facts.tarArchiveType = ds.tarArchiveType;
  // Leaves Windows 95 and NT before Windows 2000: the first test drops Win32s, the second the
  // later 9x systems, the third Windows 2000 and up.
  r.facts.foregroundSwitchApplies = !sys.win32s && !(sys.windows9x && !sys.windows95) && !Windows2000OrLater();
  r.archivePath = s.archivePath;
  r.targetDirectory = s.targetDirectory;
  r.members = s.members;
  r.listLineCount = s.listLineCount;
  r.archiveIsEmpty = s.archiveIsEmpty;
  r.withDialogs = withDialogs;
  r.membersFromCommandLine = s.fromCommandLine;
  r.folderFilter = s.folderFilter;
  r.addLines = s.addLines;
  r.moving = s.moving;
  r.freshening = s.freshening;
  r.recursive = s.recursive;
  r.forceR1Mode = s.forceR1Mode;
  r.sfxWhileAdding = s.sfxWhileAdding;
  r.convertSource = s.convertSource;
  r.sfx = s.sfx;
  r.facts.lzhSfxLanguageSwitch = lib.lzh.lzhSfxLanguageSwitch;
  r.facts.lzhConvertCapitalSwitch = lib.lzh.lzhConvertCapitalSwitch;
  r.facts.lzhConvertAllSwitch = lib.lzh.lzhConvertAllSwitch;
  r.extraSwitches = s.extraSwitches;
  if (r.active) {
    // A driver without a name reads the bare names, such as "Option".
    const std::wstring name = r.active->driverName ? r.active->driverName : L"";
    r.driverOption = ReadSettingString(kSectionSettings, (name + L"Option").c_str(), L"", kDriverOptionChars);
    const std::wstring op = OperationOptionName(r.code);
    if (!op.empty())
      r.operationOption = ReadSettingString(kSectionSettings, (name + op).c_str(), L"", kDriverOptionChars);
  }
  return r;
}

// The request comes by value because the steps below change its names, target directory and
// response file path. Every check before CallLibrary returns false with ran still false, and the
// response file goes with its object.
bool ExecuteOperation(HWND mainWindow, OperationRequest r, bool withDialogs, OperationOutcome* outcome) {
  OperationOutcome local;
  OperationOutcome& o = outcome ? *outcome : local;
  // Clears what an earlier run may have left in the caller's record.
  o = OperationOutcome{};
  if (!r.active || !OperationPermitted(r)) return false;
  // Without dialogs the library gets no owner window either.
  HWND owner = withDialogs ? mainWindow : nullptr;
  // Without dialogs the deletion goes ahead unasked.
  if (r.code == L'd' && withDialogs &&
      MessageBoxW(owner, texts().deleteFilesQuestion, texts().deletingConfirmationCaption, MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
    return false;
  // On success the normalised path replaces the target directory and is the one used from here on.
  if (NeedsValidDirectory(r) &&
      !NormalizeTargetDirectory(r.targetDirectory, settings().invalidPathCheck, &r.targetDirectory)) {
    if (withDialogs)
      MessageBoxW(owner, texts().invalidDirectory, texts().invalidDirectoryWarning,
                  MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return false;
  }
  const ArchiverDriver& w = WriterRecordFor(r);
  // Counted before names are dropped. If three names were given and none fits the encoding, the
  // operation stops instead of running without names; a request that had none from the start goes
  // on.
  const size_t named = r.members.size() + r.addLines.size();
  if (UsesListMode(r)) DropInexactNames(r, w);
  if (named != 0 && r.members.size() + r.addLines.size() == 0) return false;
  ResponseFile response;
  const bool listMode = UsesListMode(r);
  // The file has to exist before BuildCommandLine runs, since its path is part of the request. Its
  // contents follow later, because the lines come out of that same call.
  if (listMode && w.responseFileMark != 0) {
    if (!response.Create(r.snapshot.workDir)) {
      if (withDialogs) ErrorBox(owner, texts().cannotCreateWorkFile);
      return false;
    }
    r.responseFilePath = response.path();
  }
  // The new folder replaces the target directory, so the command extracts there and
  // FinishMemberView finds the file.
  if (r.code == L'p' && ViewReadsBackFromFile(WriterRecordFor(r)) &&
      !NewScratchFolder(r.snapshot.workDir, r.archivePath, &r.targetDirectory))
    return false;
  if (r.slot == kSlotB2e && r.active->slots[9].kind == kSwitchNone) {
    // Viewing and running use the scripts without paths whatever extractDir says.
    const bool paths = r.code != L'p' && r.code != L'r' && r.code != L'R' && r.snapshot.extractDir;
    SetB2eScriptDirectory(*r.active, paths);
  }
  const BuiltCommand built = BuildCommandLine(r);
  if (built.refusal != Refusal::kNone || built.commandLine.size() >= kCommandBufferChars) return false;
  // Covers the finished command, including parts that DropInexactNames does not look at, such as
  // the archive path. One character that does not fit refuses the whole operation.
  if (!ExactInCodePage(built.commandLine, CommandCodePage(r))) return false;
  if (!response.path().empty() &&
      !WriteWholeFile(response.path(), ResponseBytes(w, ResponseFileText(built.responseLines)))) {
    if (withDialogs) ErrorBox(owner, texts().cannotCreateWorkFile);
    return false;
  }
  o.commandLine = built.commandLine;
  o.listMode = built.listMode;
  if (operationHooks().showStatus) operationHooks().showStatus(texts().processing);
  {
    // This block ends right after the call, so the window is enabled and the priority normal again
    // before any of the dialogs below opens.
    DisabledWindow disabled(mainWindow, !r.active->keepWindowEnabled);
    PriorityScope priority(r.snapshot.priority);
    MemberCheckScope memberCheck(r, owner);
    o.result = CallLibrary(owner, r, built.commandLine, &o.output, &o.memberBytes);
  }
  // -1: the entry is missing or its buffer could not be had; nothing ran.
  o.ran = o.result != -1;
  if (!o.ran) return false;
  // Covers the codes u, j and y, and any result but 0, including those below 0x8000.
  if (o.result != 0 && (r.code == L'u' || r.code == L'j' || r.code == L'y')) DeleteEmptyArchive(r, built.archiveName);
  // Replaces the output with the decoded member, so it has to come before PrepareResultText.
  if (r.code == L'p') FinishMemberView(r, built.readBackFromFile, &o);

  // Results from 1 to 0x7FFF count as good enough to open the folder, although the function
  // returns false for them.
  if (o.result >= 0 && o.result < 0x8000) {
    if (r.code == L'x' && settings().openExplorer && !r.targetDirectory.empty()) OpenExplorerOn(r.targetDirectory);
  } else if ((r.code == L'x' || r.code == L'p') && withDialogs) {
    wchar_t text[80];
    // The code is shown in hexadecimal with at least four digits: 0x801D appears as [801D].
    std::swprintf(text, 80, L"%ls [%04X]", texts().cannotExtractFiles, static_cast<unsigned>(o.result));
    ErrorBox(owner, text);
  }
  o.shown = PrepareResultText(o.output, ResultTextLimit(), o.result);
  const OrvelSettings& st = settings();
  // Filled by position, so the order has to follow the fields of ResultDialogRule.
  const ResultDialogRule rule{r.code,         withDialogs,        r.snapshot.noDialog,
                              r.membersFromCommandLine, r.active->showResultLog != 0, st.extractLog != 0,
                              st.addLog != 0, st.deleteLog != 0, false};
  if (ShouldShowResult(rule) && withDialogs) {
    o.resultShown = true;
    ShowLogDialog(mainWindow, r.code, o.shown.text, o.shown.continued, ResultTextLimit());
  }
  return o.result == 0;
}

bool RunArchiveOperation(HWND mainWindow) {
  const OperationState& s = operationState();
  // s refers to the shared state, so the code is kept aside for the tests after the operation and
  // the reload.
  const wchar_t code = s.code;
  const bool ok = ExecuteOperation(mainWindow, RequestFromState(s, s.withDialogs), s.withDialogs, nullptr);
  // The list is reloaded after a failure too, since ok is not asked.
  if (code != L'l' && operationHooks().reloadList) operationHooks().reloadList();
  if (code != L'r' && mainWindow) SetFocus(mainWindow);
  return ok;
}

}  // namespace orvel
