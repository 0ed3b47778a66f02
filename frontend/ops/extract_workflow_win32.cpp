// Extraction around the executor: the target, the directory named after the
// archive, the path question, and the codes that extract into a scratch place.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/extract_paths.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/interface_texts.h"

namespace orvel {
namespace {


bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(const std::wstring& p) {
  const DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
std::wstring WithSeparator(std::wstring p) {
  if (!p.empty() && p.back() != L'\\' && p.back() != L'/') p += L'\\';
  return p;
}

// Creates the missing parents before the directory itself. For "C:\a\b" it first calls itself with
// "C:\a", whose parent is a bare drive and ends the recursion, then creates "C:\a" and "C:\a\b".
bool CreateDirectoriesOf(const std::wstring& dir) {
  std::wstring path = dir;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  // An empty path, such as one made of separators only, counts as existing.
  if (path.empty() || IsDirectory(path)) return true;
  const size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':' && !CreateDirectoriesOf(path.substr(0, cut)))
    return false;
  // A failed creation is still a success when the directory is there now, for instance because
  // another process made it meanwhile. A file of the same name leaves it a failure.
  return CreateDirectoryW(path.c_str(), nullptr) || IsDirectory(path);
}

std::wstring FullPath(const std::wstring& p) {
  // The first call returns the size including the terminator, the second the length without it,
  // hence the final resize. If the path cannot be resolved, it is returned unchanged.
  const DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
  if (n == 0) return p;
  std::wstring out(n, L'\0');
  const DWORD m = GetFullPathNameW(p.c_str(), n, out.data(), nullptr);
  out.resize(m);
  return out;
}

std::wstring DirectoryOf(const std::wstring& path) {
  // The separator stays at the end of the result; a bare file name gives an empty string.
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? L"" : path.substr(0, cut + 1);
}

// wcschr also finds the terminator, so code 0 has to be excluded first. Case matters, and a code
// not listed here, such as 'u', counts as writing.
bool IsReadingCode(wchar_t c) { return c != 0 && wcschr(L"exlvsrptER", c) != nullptr; }

bool IsWriteProtected(const std::wstring& archive) {
  const DWORD a = GetFileAttributesW(archive.c_str());
  // An archive that does not exist yet is not protected, so writing codes can create it.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// The question about member paths, before anything is extracted.
bool PathsAccepted(HWND owner, const ArchiveView& view, const OperationRun& run, const std::wstring& target) {
  const int32_t check = settings().invalidPathCheck;
  int32_t flags = view.pathFlags;
  for (const std::wstring& m : run.members) flags |= MemberPathFlags(m, check);
  if (!InvalidPathWarningDue(flags, check, IsRootDirectory(target))) return true;
  // Nobody can answer: nothing is extracted.
  if (!run.withDialogs) return false;
  return MessageBoxW(owner,
                     texts().invalidPathQuestion, texts().invalidPathWarning, MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDYES;
}

// A valid, full target ending in '\'; false (after the warning) otherwise. A
// missing one is made by the library (it reports when it cannot).
bool ValidTarget(HWND owner, const OperationRun& run, std::wstring* target) {
  std::wstring normal;
  // The entry as given is judged; ".." may not climb above where it starts.
  if (target->empty() || !NormalizeTargetDirectory(*target, settings().invalidPathCheck, &normal)) {
    if (run.withDialogs)
      MessageBoxW(owner, texts().invalidDirectory, texts().invalidDirectoryWarning,
                  MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return false;
  }
  *target = WithSeparator(FullPath(normal.empty() ? L"." : normal));
  return true;
}

}  // namespace

bool CreateDirectoryLevels(const std::wstring& dir) { return CreateDirectoriesOf(dir); }

void PrepareOperationState(wchar_t code, const ArchiveView& view, const OperationRun& run) {
  OperationState& s = operationState();
  // Replaces the shared state as a whole, so nothing of an earlier operation remains. This has to
  // come before StartArchiveOperation, which takes its code, archive and dialog choice from that
  // state.
  s = OperationState{};
  s.code = code;
  s.archivePath = view.archivePath;
  s.targetDirectory = run.targetDirectory;
  s.members = run.members;
  s.listLineCount = view.listLineCount;
  s.archiveIsEmpty = view.isEmpty;
  // Without dialogs a selection would otherwise widen to every member.
  s.fromCommandLine = run.fromCommandLine || (!run.withDialogs && !run.members.empty());
  s.withDialogs = run.withDialogs;
  s.folderFilter = view.folderFilter;
  s.extraSwitches = run.extraSwitches;
  s.snapshot = run.snapshot;
}

bool StartArchiveOperation(HWND mainWindow) {
  OperationState& s = operationState();
  if (!IsReadingCode(s.code) && IsWriteProtected(s.archivePath)) {
    if (s.withDialogs)
      MessageBoxW(mainWindow, texts().writeProtectedArchive, texts().errorCaption,
                  MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return false;
  }
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring saved(n, L'\0');
  saved.resize(GetCurrentDirectoryW(n, saved.data()));
  SetThreadPriority(GetCurrentThread(), PriorityValue(settings().priority));
  const ArchiverDriver* d = driverState().currentDriver;
  RunOperationProc run = d && d->runOperation ? d->runOperation : RunArchiveOperation;
  const bool ok = d != nullptr && run(mainWindow);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  if (!saved.empty()) SetCurrentDirectoryW(saved.c_str());
  return ok;
}

std::vector<std::wstring>& targetDirectoryHistory() {
  static std::vector<std::wstring> history;
  return history;
}

void RememberTargetDirectory(const std::wstring& dir) {
  std::vector<std::wstring>& h = targetDirectoryHistory();
  // Entries that differ only in case are the same directory. Removing the old one first means a
  // directory used again moves to the front instead of appearing twice.
  std::erase_if(h, [&](const std::wstring& e) { return lstrcmpiW(e.c_str(), dir.c_str()) == 0; });
  h.insert(h.begin(), dir);
  if (h.size() > 10) h.resize(10);
}

void TargetDirectoryStart(const std::wstring& archivePath, std::wstring* start, std::wstring* alternative) {
  const OrvelSettings& st = settings();
  *start = st.prevDirMode ? st.prevMeltDir : st.defaultDir;
  *alternative = st.prevDirMode ? st.defaultDir : st.prevMeltDir;
  // The archive's own directory becomes the start value and the former start moves to the
  // alternative, replacing the one chosen above. If there was no start, the alternative ends up
  // empty as well.
  if (st.viewMeltDirMode || start->empty()) {
    *alternative = *start;
    *start = DirectoryOf(FullPath(archivePath));
  }
  if (!start->empty()) *start = FullPath(*start);
  if (!alternative->empty()) *alternative = FullPath(*alternative);
}

bool MakeArchiveNamedDirectory(std::wstring* dir, int32_t flags, const std::wstring& archivePath, bool archiveIsNew) {
  const std::wstring base = WithSeparator(*dir) + ArchiveDirectoryName(archivePath);
  std::wstring chosen = base;
  // A number is added only when the plain name is taken: with "pack" and "pack.000" present,
  // "pack.001" is chosen. If ".000" to ".999" are all in use, the plain name stays chosen and the
  // existing directory is used.
  if (ArchiveDirectoryNumbered(flags, archiveIsNew) && Exists(base)) {
    for (int i = 0; i < 1000; ++i) {
      wchar_t number[8];
      std::swprintf(number, 8, L".%03d", i);
      if (!Exists(base + number)) {
        chosen = base + number;
        break;
      }
    }
  }
  // *dir is changed only after creation succeeded, so on failure the caller still has the parent
  // directory.
  if (!CreateDirectoryLevels(chosen)) return false;
  *dir = chosen + L'\\';
  return true;
}

bool ScratchDirectory(const std::wstring& workDir, const std::wstring& archivePath, std::wstring* dir) {
  *dir = workDir;
  // Without the plural bit no number is added, so the same archive name leads to the same scratch
  // directory on each call.
  return MakeArchiveNamedDirectory(dir, kArcDirCreate, archivePath, false);
}

bool ExtractMembers(HWND mainWindow, const ArchiveView& view, const OperationRun& in, std::wstring* usedTarget) {
  // Works on a copy, because the target and, through the dialog, the snapshot are filled in below.
  OperationRun run = in;
  const OrvelSettings& st = settings();
  if (run.targetDirectory.empty()) {
    if (st.useDefaultDir || !run.withDialogs) {
      run.targetDirectory = st.defaultDir;
    } else {
      if (!ChooseTargetDirectory(mainWindow, view.archivePath, &run.snapshot, &run.targetDirectory)) return false;
    }
  }
  // The target chosen by the user must already exist, so it is checked before the archive-named
  // directory is appended; that one is created on demand.
  if (!ValidTarget(mainWindow, run, &run.targetDirectory)) return false;
  // An empty selection means the whole archive, so its count and top-level fact come from the
  // view; otherwise both are worked out from the selected names.
  const size_t names = run.members.empty() ? view.listLineCount : run.members.size();
  const bool multiTop = run.members.empty() ? view.multiTopLevel : MultipleTopLevels(run.members);
  if (ArchiveDirectoryWanted(st.makeArcNameDir, multiTop, names) &&
      !MakeArchiveNamedDirectory(&run.targetDirectory, st.makeArcNameDir, view.archivePath, view.isNew))
    return false;
  // The target tested here includes the archive-named directory. Extraction to "C:\" with such a
  // directory is no longer extraction to a root, so absolute member paths then raise the question.
  if (st.invalidPathCheck && !PathsAccepted(mainWindow, view, run, run.targetDirectory)) return false;
  // Set before the operation starts, so the caller learns the directory even if the operation
  // fails; an earlier return leaves it alone.
  if (usedTarget) *usedTarget = run.targetDirectory;
  PrepareOperationState(L'x', view, run);
  return StartArchiveOperation(mainWindow);
}

bool TestArchive(HWND mainWindow, const ArchiveView& view, const OperationRun& in) {
  OperationRun run = in;
  // The target only fills in the state here; it is not checked for existence, as nothing calls
  // ValidTarget for 't'.
  if (run.targetDirectory.empty())
    run.targetDirectory = settings().prevDirMode ? settings().prevMeltDir : settings().defaultDir;
  PrepareOperationState(L't', view, run);
  return StartArchiveOperation(mainWindow);
}

bool DragOutMembers(HWND mainWindow, const ArchiveView& view, const OperationRun& in, wchar_t code,
                    std::wstring* dragList) {
  OperationRun run = in;
  if (code == L'E') {
    if (!ValidTarget(mainWindow, run, &run.targetDirectory)) return false;
  } else if (!ScratchDirectory(run.snapshot.workDir, view.archivePath, &run.targetDirectory)) {
    return false;
  }
  PrepareOperationState(code, view, run);
  if (!StartArchiveOperation(mainWindow)) return false;
  if (code != L'R' || !dragList) return true;
  if (dragList->empty()) {
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(run.snapshot.workDir.c_str(), L"OVD", 0, name) == 0) return false;
    *dragList = name;
  }
  UniqueHandle f(CreateFileW(dragList->c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!f) return false;
  bool ok = true;
  // The scratch extraction has no paths: each member lies there under its own name.
  for (const std::wstring& m : run.members) {
    std::wstring line = run.targetDirectory + m.substr(m.find_last_of(L"/\\") + 1) + L"\r\n";
    for (wchar_t& c : line)
      if (c == L'/') c = L'\\';
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(line.size() * sizeof(wchar_t));
    ok = ok && WriteFile(f, line.data(), bytes, &written, nullptr) && written == bytes;
  }
  return ok;
}

bool QuickExtractMember(HWND mainWindow, const ArchiveView& view, const std::wstring& member,
                        const std::wstring& targetDirectory) {
  const ArchiverDriver* d = driverState().currentDriver;
  // A name that could change what the line says is not sent.
  if (!d || !d->directExtractCommand || !IsDirectory(targetDirectory) || !IsSafeMemberName(member)) return false;
  const std::wstring q = d->quoteNames ? L"\"" : L"";
  const std::wstring prefix = d->switchPrefix ? d->switchPrefix : L"";
  // The order is command, archive, target, member. Without slot switches and with quotes, a
  // command "x" gives: x "C:\a.lzh" "C:\out\" "b.txt".
  std::wstring line = std::wstring(d->directExtractCommand) + L" ";
  // A slot's switch stands directly before its argument, with no blank between them.
  if (d->slots[0].kind != kSwitchNone && d->slots[0].name) line += prefix + d->slots[0].name;
  line += q + view.archivePath + q + L" ";
  if (d->slots[1].kind != kSwitchNone && d->slots[1].name) line += prefix + d->slots[1].name;
  line += q + WithSeparator(targetDirectory) + q + L" " + q + member + q;
  const BoundFunctions& b = boundFunctions();
  const size_t size = OutputBufferChars();
  // The wide function is used only if the driver asks for it and it is bound. Otherwise the line
  // is converted to the library's text, and a failed conversion ends the call before anything is
  // run.
  if (d->useWideApi && b.commandW) {
    // The parentheses fill the buffer with zeros, so it holds a terminated string even if the
    // library writes nothing.
    std::unique_ptr<wchar_t[]> out(new wchar_t[size]());
    return b.commandW(mainWindow, line.c_str(), out.get(), static_cast<DWORD>(size)) == 0;
  }
  std::string narrow;
  if (!b.command || !ToLibraryText(*d, line.c_str(), &narrow)) return false;
  std::unique_ptr<char[]> out(new char[size]());
  return b.command(mainWindow, narrow.c_str(), out.get(), static_cast<DWORD>(size)) == 0;
}

}  // namespace orvel
