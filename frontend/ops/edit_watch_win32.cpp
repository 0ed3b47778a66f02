#include "frontend/ops/edit_watch.h"

#include <vector>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/command_line.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/work_directory.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {

namespace {

// The date fills the high word and the time the low word, so a plain unsigned comparison puts two
// times in order: midnight of 1 January 2024 gives 0x58210000. One step of the time word is two
// seconds. A time that DOS format cannot hold gives 0, which is older than every real time.
uint32_t Pack(const FILETIME& local) {
  WORD date = 0, time = 0;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return 0;
  return static_cast<uint32_t>(date) << 16 | time;
}

// A null handle counts as ended, and so does one whose exit code cannot be read, so such entries
// do not wait for a process.
bool Ended(HANDLE process) {
  DWORD code = 0;
  return !process || !GetExitCodeProcess(process, &code) || code != STILL_ACTIVE;
}

// A file whose time cannot be read is reported as not existing and therefore as unchanged.
bool Changed(const EditWatchEntry& e, bool* exists) {
  uint32_t t = 0;
  *exists = PackedLocalWriteTime(e.extractedPath, &t);
  return *exists && t > e.launchTime;
}

void Drop(EditWatchEntry& e) {
  if (e.process) CloseHandle(e.process);
  e.process = nullptr;
  // DeleteFileW refuses a read-only file, so the attributes are reset first.
  SetFileAttributesW(e.extractedPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(e.extractedPath.c_str());
}

// The list file in the work directory ("OVW" prefix); empty on failure.
std::wstring WriteList(const WriteBackContext& c, const std::wstring& text) {
  wchar_t name[MAX_PATH];
  if (!GetTempFileNameW(c.command.workDir.c_str(), L"OVW", 0, name)) return L"";
  std::string bytes;
  if (c.wideList) {
    bytes = "\xFF\xFE" + EncodeUtf16Le(text);
  } else {
    const int n = WideCharToMultiByte(c.codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0) WideCharToMultiByte(c.codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  }
  UniqueHandle h(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return L"";
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  h.reset();  // closed before a failed file is deleted
  if (!ok) {
    DeleteFileW(name);
    return L"";
  }
  return name;
}

// Members in folders were extracted without them: the library finds the
// file by the member path below the line's folder, so a copy is laid out
// that way in a folder of the work directory ("OVB" prefix).
class StagedCopies {
 public:
  explicit StagedCopies(const std::wstring& workDir) : workDir_(workDir) {}
  ~StagedCopies() {
    if (!folder_.empty()) DeleteTree(folder_.substr(0, folder_.size() - 1));
  }
  // The path whose list line names the member; empty when no copy could be made.
  std::wstring PathFor(const EditWatchEntry& e) {
    if (ExtractedUnderMemberPath(e.extractedPath, e.memberPath) || e.memberPath.find_first_of(L"/\\") == std::wstring::npos)
      return e.extractedPath;
    if (!IsPlainMemberPath(e.memberPath) || (folder_.empty() && !MakeFolder())) return L"";
    std::wstring target = folder_ + e.memberPath;
    for (wchar_t& ch : target)
      if (ch == L'/') ch = L'\\';
    if (!CreateDirectoryLevels(target.substr(0, target.find_last_of(L'\\'))) ||
        !CopyFileW(e.extractedPath.c_str(), target.c_str(), FALSE))
      return L"";
    return target;
  }

 private:
  bool MakeFolder() {
    for (unsigned n = 0; n < 0x1000; ++n) {
      wchar_t name[16];
      wsprintfW(name, L"OVB%03x", n);
      if (CreateDirectoryW((workDir_ + name).c_str(), nullptr)) {
        folder_ = workDir_ + name + L'\\';
        return true;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
  }
  std::wstring workDir_;
  std::wstring folder_;
};

// True when the library wrote every marked file back.
bool WriteBack(const WriteBackContext& c, const std::vector<EditWatchEntry*>& marked) {
  StagedCopies staged(c.command.workDir);
  std::wstring text;
  for (const EditWatchEntry* e : marked) {
    const std::wstring path = staged.PathFor(*e);
    if (path.empty()) return false;
    text += WriteBackListLine(path, e->memberPath);
  }
  const std::wstring list = WriteList(c, text);
  if (list.empty()) {
    MessageBoxW(c.owner, texts().cannotCreateWorkFile, texts().errorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return false;
  }
  WriteBackRequest r = c.command;
  r.listFile = list;
  if (c.showStatus) c.showStatus(texts().writeBackEditedFile);
  const int result = c.runCommand(c.context, WriteBackCommand(r));
  DeleteFileW(list.c_str());
  // A failed write-back keeps the edited files and their entries.
  return result == 0;
}

}  // namespace

bool AskAboutFile(HWND owner, const wchar_t* format, const std::wstring& name, const wchar_t* title) {
  std::wstring text = format;
  const size_t at = text.find(L"%s");
  // Only the first "%s" is replaced, as plain text; percent signs inside the name are not
  // interpreted.
  if (at != std::wstring::npos) text.replace(at, 2, name);
  return MessageBoxW(owner, text.c_str(), title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

WriteBackContext EditWriteBackContext(HWND owner, const std::wstring& archivePath,
                                      int (*runCommand)(void* context, const std::wstring& command), void* context) {
  WriteBackContext c{};
  c.owner = owner;
  c.runCommand = runCommand;
  c.context = context;
  c.codePage = systemConditions().conversionCodePage;
  const OrvelSettings& s = settings();
  c.command.archivePath = archivePath;
  c.command.workDir = s.workDir;
  if (!c.command.workDir.empty() && c.command.workDir.back() != L'\\') c.command.workDir += L'\\';
  c.command.useLzhTSwitch = s.useLzhTSwitch != 0;
  c.command.addOption = ReadSettingString(kSectionSettings, L"LZHAddOption", L"", kDriverOptionChars);
  c.command.quoteWorkDir = true;
  const ArchiverDriver* lzh = driverState().activeDrivers[kSlotLzh];
  if (!lzh) return c;
  c.wideList = lzh->useWideApi != 0;
  const bool unlha = driverState().slotDriver[kSlotLzh] == kDriverL1;
  c.command.quoteWorkDir = !unlha || lzh->version >= 37;
  OperationRequest q;
  q.code = L'u';
  q.active = lzh;
  q.slot = kSlotLzh;
  q.snapshot = TakeSnapshot(s);
  q.facts.lzhHuffmanBufferSwitch = libraryState().lzh.lzhHuffmanBufferSwitch;
  c.command.compressionSwitches = CompressionSwitchText(q);
  c.command.pathsSwitch = SwitchText(*lzh, 9, true);
  return c;
}

std::list<EditWatchEntry>& editWatch() {
  // A std::list keeps pointers and iterators to other entries valid when one is added or erased;
  // CheckEditedFiles relies on this for its marked pointers.
  static std::list<EditWatchEntry> entries;
  return entries;
}

uint32_t PackedLocalTimeNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  // This conversion applies no time zone, so the value stays local and comparable with
  // PackedLocalWriteTime.
  SystemTimeToFileTime(&st, &ft);
  return Pack(ft);
}

bool PackedLocalWriteTime(const std::wstring& path, uint32_t* packed) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return false;
  FILETIME local;
  if (!FileTimeToLocalFileTime(&a.ftLastWriteTime, &local)) return false;
  *packed = Pack(local);
  return true;
}

bool IsEditWatched(const std::wstring& path) {
  for (const EditWatchEntry& e : editWatch())
    if (lstrcmpiW(e.extractedPath.c_str(), path.c_str()) == 0) return true;
  return false;
}

void AddEditWatch(HANDLE process, const std::wstring& extractedPath, const std::wstring& memberPath) {
  // The stored time is one step ahead and Changed tests with ">": after a launch at step T, a file
  // stamped T or T+1 is unchanged and T+2 is the first that counts.
  editWatch().push_back({process, PackedLocalTimeNow() + 1, extractedPath, memberPath, false});
}

bool CheckEditedFiles(const WriteBackContext& c) {
  std::list<EditWatchEntry>& list = editWatch();
  std::vector<EditWatchEntry*> marked;
  for (EditWatchEntry& e : list) {
    if (!Ended(e.process)) continue;
    bool exists = false;
    if (Changed(e, &exists) &&
        AskAboutFile(c.owner, texts().editedAddQuestion, e.extractedPath, texts().savingEditedFile))
      e.writeBack = true;
    if (!exists && e.process) {
      CloseHandle(e.process);
      e.process = nullptr;
    }
    if (e.writeBack) marked.push_back(&e);
  }
  bool ok = true;
  if (!marked.empty()) ok = WriteBack(c, marked);
  // Finished entries go, with their files; marked ones once they were written back.
  for (auto it = list.begin(); it != list.end();) {
    if (Ended(it->process) && (!it->writeBack || ok)) {
      Drop(*it);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return ok;
}

bool ConfirmLeavingEdits(HWND owner) {
  std::list<EditWatchEntry>& list = editWatch();
  for (auto it = list.begin(); it != list.end();) {
    bool exists = false;
    if (Changed(*it, &exists) &&
        !AskAboutFile(owner, texts().editedDeleteQuestion, it->extractedPath, texts().deletingConfirmation))
      return false;
    Drop(*it);
    it = list.erase(it);
  }
  return true;
}

}  // namespace orvel
