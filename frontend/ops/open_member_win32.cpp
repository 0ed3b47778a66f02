/*
 * Asks before a member is opened and starts a program on its extracted copy. MayOpenMember belongs
 * before the extraction, StartExtractedMember after it. A chosen or stored program is started
 * directly with a command line of its own; without one the shell's association is used. Either way
 * can yield a process handle, which goes to the edit watch or is closed.
 */
#include "frontend/ops/open_member.h"

#include <shellapi.h>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/edit_watch.h"
#include "frontend/ops/program_table.h"
#include "frontend/shell/interface_texts.h"

namespace orvel {

namespace {

// A bare program name is looked up along the search path.
std::wstring FullProgramPath(const std::wstring& program) {
  if (program.find_first_of(L"\\/:") != std::wstring::npos) return program;
  wchar_t found[MAX_PATH];
  const DWORD n = SearchPathW(nullptr, program.c_str(), nullptr, MAX_PATH, found, nullptr);
  // A result of MAX_PATH or more is the size needed, not a path, so the bare name is kept.
  return n > 0 && n < MAX_PATH ? found : program;
}

HANDLE StartDirectly(const ProgramEntry& p, const std::wstring& path) {
  wchar_t shortPath[MAX_PATH] = L"";
  if (p.mode == kLaunchShortPath) GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  std::wstring line = DirectCommandLine(FullProgramPath(p.program), path, shortPath, p.mode, systemConditions().win32s);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. The caller
  // owns the process handle returned below.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &si, &pi))
    return nullptr;
  UniqueHandle thread(pi.hThread);  // only the process is watched
  return pi.hProcess;
}

// Through the shell's association; the process handle when the shell gives one.
bool StartThroughShell(const LaunchRequest& r, HANDLE* process) {
  SHELLEXECUTEINFOW e{};
  e.cbSize = sizeof e;
  // Asks for the process handle. It can still be null after a good start, for instance when a
  // program that is already running takes the file.
  e.fMask = SEE_MASK_NOCLOSEPROCESS;
  e.hwnd = r.owner;
  e.lpVerb = r.edit ? L"open" : nullptr;
  e.lpFile = r.extractedPath.c_str();
  e.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&e)) return false;
  *process = e.hProcess;
  return true;
}

}  // namespace

bool MayOpenMember(HWND owner, const std::wstring& memberPath, bool programChosen) {
  if (programChosen) return true;
  const OpenQuestions q = MemberOpenQuestions(memberPath);
  if (q.askDanger && !AskAboutFile(owner, texts().dangerMemberQuestion, memberPath, texts().dangerFileWarning))
    return false;
  if (q.noExtension) return false;
  if (q.askExecutable &&
      !AskAboutFile(owner, texts().executableMemberQuestion, memberPath, texts().executableFileWarning))
    return false;
  return true;
}

LaunchResult StartExtractedMember(const LaunchRequest& r) {
  ProgramEntry program = r.chosen ? *r.chosen : StoredProgramFor(MemberExtension(r.memberPath));
  HANDLE process = nullptr;
  bool started = false;
  if (!program.program.empty()) {
    process = StartDirectly(program, r.extractedPath);
    started = process != nullptr;
  } else {
    wchar_t found[MAX_PATH] = L"";
    // FindExecutableW reports success with values above 32. Without an association the extracted
    // file stays, so that the caller can start it with a program from the dialog.
    const bool associated = reinterpret_cast<INT_PTR>(FindExecutableW(r.extractedPath.c_str(), nullptr, found)) > 32;
    if (!associated) return LaunchResult::kNoProgram;
    started = StartThroughShell(r, &process);
  }
  if (!started) {
    MessageBoxW(r.owner, texts().cannotExecute, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    DeleteFileW(r.extractedPath.c_str());
    return LaunchResult::kFailed;
  }
  // The handle may be null here after a start through the shell. A watched process is handed over
  // and not closed here.
  if (r.edit) AddEditWatch(process, r.extractedPath, r.memberPath);
  else if (process) CloseHandle(process);
  return LaunchResult::kStarted;
}

}  // namespace orvel
