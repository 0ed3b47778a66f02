// Per-call set-up, the command-line run over one or more archives, and the end of a call.
#include "engine/command/command_main_win32.h"

#include <memory>

#include "engine/base/run_state.h"
#include "engine/base/yield.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/call_state.h"
#include "engine/command/command_line.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/command/execute_cmd_win32.h"
#include "engine/base/fatal_error.h"
#include "engine/base/win_handles_win32.h"
#include "engine/command/registry_defaults.h"
#include "engine/command/settings_win32.h"
#include "engine/command/tokenizer.h"
#include "engine/ops/work_buffers.h"
#include "engine/format/destination_rules.h"
#include "engine/format/patterns.h"
#include "engine/ops/archive_check_win32.h"
#include "engine/ops/extract_win32.h"
#include "engine/ops/memory_sink_win32.h"
#include "engine/ops/volume_win32.h"
#include "engine/ui/progress_window_win32.h"

namespace ov {
namespace {

// Carries one call of the engine from set-up to release. Init2 refuses to start while a call runs
// or a handle is open, and Init fills the call state with defaults. command_main then turns the
// command line into options, patterns and an archive name, settles which archives are meant and
// runs the command on them in turn. It is reached through CommandMain, which lets an EngineExit
// pass to its caller, or RunInternalCommand, which turns one into a code. State is shared through
// call_state(), last_error() and g_cmd, so printed_bytes must be read before release_print_output
// frees the buffer.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
const char16_t* U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

// Reads a file as bytes through the system, for response files.
class HandleSource final : public ByteSource {
 public:
  // Takes ownership of the handle, which closes together with this object.
  explicit HandleSource(HANDLE h) : h_(h) {}
  // Loops until n bytes are there or the file ends. A failed read also returns the bytes gathered
  // so far, so a short count alone does not mean end of file; failed() tells the two apart.
  size_t read(uint8_t* dst, size_t n) override {
    size_t total = 0;
    while (total < n) {
      // Reads at most 64 KB at a time: a request for 100000 bytes becomes one of 65536 and one of
      // 34464.
      DWORD want = static_cast<DWORD>(n - total > 65536 ? 65536 : n - total), got = 0;
      if (!ReadFile(h_, dst + total, want, &got, nullptr)) {
        failed_ = true;
        break;
      }
      if (got == 0) break;
      total += got;
    }
    return total;
  }
  bool failed() const override { return failed_; }

 private:
  UniqueHandle h_;
  bool failed_ = false;
};

class Win32Host final : public CommandLineHost {
 public:
  u16string current_directory() override {
    wchar_t buf[1024];
    DWORD n = GetCurrentDirectoryW(1024, buf);
    // When the buffer is too small the system returns the size it needs, not a length, so 1024 or
    // more means that buf holds no path. The same test guards the other path calls of this class.
    return n && n < 1024 ? u16string(U(buf), n) : u16string();
  }
  // Resolved without changing the process's current directory, so that a
  // directory that does not exist yet still has its full name.
  bool current_directory_of(u16view dir, u16string& out) override {
    u16string target = shown_path(dir);
    wchar_t buf[1024];
    DWORD n = GetFullPathNameW(W(target.c_str()), 1024, buf, nullptr);
    if (!n || n >= 1024) return false;
    out.assign(U(buf), n);
    return true;
  }
  std::unique_ptr<ByteSource> open_response_file(u16view name) override {
    u16string path = shown_path(name);
    HANDLE h = CreateFileW(W(path.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Taken at once, before another system call can replace the thread's error value.
      last_error().system = GetLastError();
      return nullptr;
    }
    return std::make_unique<HandleSource>(h);
  }
  bool needs_short_names(u16view path) override {
    u16string p = shown_path(path);
    // Only a path that starts with a drive letter and a colon has a root to ask about here; a
    // network path, for instance, answers false.
    if (p.size() < 3 || p[1] != u':') return false;
    wchar_t root[4] = {static_cast<wchar_t>(p[0]), L':', L'\\', 0};
    DWORD maxComponent = 0, flags = 0;
    wchar_t fs[64] = L"";
    if (!GetVolumeInformationW(root, nullptr, 0, nullptr, &maxComponent, &flags, fs, 64)) return false;
    return lstrcmpiW(fs, L"NTFS") != 0 && maxComponent < 13;
  }
  bool short_name(u16view path, u16string& out) override {
    u16string p = shown_path(path);
    wchar_t buf[1024];
    DWORD n = GetShortPathNameW(W(p.c_str()), buf, 1024);
    if (!n || n >= 1024) return false;
    out.assign(U(buf), n);
    return true;
  }
};

// A directory counts as existing too. For a missing name the attributes come back as
// INVALID_FILE_ATTRIBUTES, which has every bit set, so test single bits only after a true result.
bool file_exists(u16view internalPath, DWORD* attributes = nullptr) {
  u16string p = shown_path(internalPath);
  DWORD a = GetFileAttributesW(W(p.c_str()));
  if (attributes) *attributes = a;
  return a != INVALID_FILE_ATTRIBUTES;
}

bool has_wildcard(u16view s) { return s.find_first_of(u"*?") != u16view::npos; }

// The archives a wildcard name stands for, in the system's order; directories skipped.
std::vector<u16string> matching_archives(u16view pattern) {
  std::vector<u16string> names;
  u16string p = shown_path(pattern);
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileW(W(p.c_str()), &fd));
  if (!h) return names;
  size_t cut = pattern.find_last_of(u'/');
  u16string dir(pattern.substr(0, cut == u16view::npos ? 0 : cut + 1));
  do {
    // In a do-while loop, continue goes to the condition, so a skipped directory still moves the
    // search on.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    names.push_back(dir + U(fd.cFileName));
  } while (FindNextFileW(h, &fd));
  return names;
}

// What must outlast a single function during a call: the thread priority to restore and the print
// buffers, which stay allocated until release_print_output.
struct CommandRecord {
  int savedPriority = THREAD_PRIORITY_NORMAL;
  bool prioritySaved = false;
  FILETIME startTime{};
  std::vector<uint16_t> crcTable;
  // Command P: the caller's buffer size, the bytes printed into, and the
  // stand-in log when the caller gave no buffer.
  size_t printCapacity = 0;
  uint8_t* printBuffer = nullptr;
  bool printStarted = false;
  char16_t* discardLog = nullptr;
};
CommandRecord g_cmd;

constexpr size_t kDiscardLogUnits = 65536;

// Command P prints into a byte buffer of the caller's size (unless the
// caller brought its own data buffer); without a caller's buffer the log
// still gets a target, whose text is dropped at the end.
void begin_print_output() {
  auto& cs = call_state();
  // Memory output that is already active belongs to the caller. printStarted stays false then, so
  // release_print_output does not end it.
  if (cs.memOut.bActive) return;
  if (g_cmd.printCapacity)
    g_cmd.printBuffer = static_cast<uint8_t*>(ov_alloc(g_cmd.printCapacity, "GetCommand:g_Api_pbCurrentWritePoint"));
  memory_output_begin(g_cmd.printBuffer, g_cmd.printBuffer ? g_cmd.printCapacity : 0, true);
  g_cmd.printStarted = true;
  if (!cs.log.active()) {
    g_cmd.discardLog = static_cast<char16_t*>(ov_alloc(kDiscardLogUnits * 2, "GetCommand:g_Api_pwcCurrentLogPoint"));
    if (g_cmd.discardLog)
      cs.log.attach(g_cmd.discardLog, kDiscardLogUnits, true, engine_settings().systemCodePage, false);
  }
}

void apply_priority(int priority) {
  if (priority != kNoPriority) SetThreadPriority(GetCurrentThread(), priority);
}

// Extraction's per-command state, from the first archive to the last.
class ExtractionCommand {
 public:
  // A guard object, so that extract_command_end also runs when an EngineExit unwinds through the
  // archive loop.
  explicit ExtractionCommand(bool active) : active_(active) {
    if (active_) extract_command_begin();
  }
  ~ExtractionCommand() {
    if (active_) extract_command_end();
  }
  ExtractionCommand(const ExtractionCommand&) = delete;
  ExtractionCommand& operator=(const ExtractionCommand&) = delete;

 private:
  bool active_;
};

uint32_t command_main(const char16_t* commandLine, bool anyCommandLetter, unsigned checkMode, CommandOutcome& out);

}  // namespace

uint32_t Init2(HWND owner) {
  auto& cs = call_state();
  // Tested before anything is written, so a refused call leaves the state of the running one as it
  // was.
  if (cs.bRunning || cs.bHandleOpen) {
    last_error().system = SYS_BUSY;
    return ERR_ALREADY_RUNNING;
  }
  cs.hwndOwner = owner;
  if (uint32_t e = Init()) return e;
  return 0;
}

uint32_t Init() {
  auto& cs = call_state();
  // Starts from default options, then lays the run-wide work directory, priority and yield factor
  // over them. The owner window is not touched, which lets Init2 set it beforehand.
  cs.opt = EngineOptions{};
  cs.opt.wszWorkDir = default_work_directory();
  cs.opt.nPriority = run_state().priority;
  cs.opt.nYieldFactor = run_state().yieldFactor;
  cs.command = 0;
  cs.bModifying = false;
  cs.bInError = false;
  last_error() = LastError{};
  cs.archiveCodePage = archive_code_page();
  read_number_format(cs.decimalSep, cs.thousandsSep);
  cs.bRunning = true;
  run_state_begin_call();
  HANDLE thread = GetCurrentThread();
  int p = GetThreadPriority(thread);
  // The old priority has to be read before apply_priority changes it, since EndCall puts this
  // value back. If it cannot be read, normal priority is restored instead.
  g_cmd.savedPriority = p == THREAD_PRIORITY_ERROR_RETURN ? THREAD_PRIORITY_NORMAL : p;
  g_cmd.prioritySaved = true;
  apply_priority(run_state().priority);
  GetSystemTimeAsFileTime(&g_cmd.startTime);
  return 0;
}

void EndCall() {
  auto& cs = call_state();
  if (g_cmd.prioritySaved) SetThreadPriority(GetCurrentThread(), g_cmd.savedPriority);
  // Cleared so that a second EndCall does not set a priority that no Init saved.
  g_cmd.prioritySaved = false;
  freepat(command_search_names());
  cs.log.detach();
  cs.bRunning = false;
  cs.bInError = false;
  run_state_end_call();
}

void set_print_capacity(size_t bytes) { g_cmd.printCapacity = bytes; }

// The view points into the print buffer without copying, so it is valid only until
// release_print_output.
std::string_view printed_bytes() {
  if (!g_cmd.printStarted || !g_cmd.printBuffer) return {};
  return std::string_view(reinterpret_cast<const char*>(g_cmd.printBuffer), memory_output_written());
}

void release_print_output() {
  auto& cs = call_state();
  if (g_cmd.printStarted) memory_output_end();
  if (g_cmd.discardLog) cs.log.detach();
  mfree(g_cmd.printBuffer);
  mfree(g_cmd.discardLog);
  g_cmd.printBuffer = nullptr;
  g_cmd.discardLog = nullptr;
  g_cmd.printStarted = false;
  g_cmd.printCapacity = 0;
}

void CleanupAfterFatal() {
  auto& cs = call_state();
  if (cs.hwndOwner && cs.opt.bMessageBox) EnableWindow(static_cast<HWND>(cs.hwndOwner), TRUE);
  freepat(command_search_names());
}

uint32_t CommandMain(const char16_t* commandLine, bool anyCommandLetter) {
  CommandOutcome unused;
  return command_main(commandLine, anyCommandLetter, 0, unused);
}

CommandOutcome RunInternalCommand(const char16_t* commandLine, unsigned checkMode) {
  CommandOutcome out;
  // out lives outside the try block and is filled by reference, so a check record or member stored
  // before the exit survives it.
  try {
    out.code = command_main(commandLine, true, checkMode, out);
  } catch (const EngineExit& exit) {
    out.code = exit.code;
    if (exit.cleanup) CleanupAfterFatal();
    end_fatal_error(exit);
  }
  return out;
}

namespace {

uint32_t command_main(const char16_t* commandLine, bool anyCommandLetter, unsigned checkMode, CommandOutcome& out) {
  auto& cs = call_state();
  auto& patterns = command_search_names();
  initpat(patterns);
  int perCallPriority = cs.opt.nPriority;
  (void)perCallPriority;

  if (!commandLine) {
    last_error().system = SYS_INVALID_PARAMETER;
    FatalError(ERR_INVALID_PARAMS, u"<NULL>", "GetCommand");
    return ERR_INVALID_PARAMS;
  }
  std::vector<u16string> tokens = setarg(commandLine);
  // The registry switch is looked for ahead of the real parse because the registry defaults must
  // be in place before GetCommand applies the other switches on top of them.
  cs.opt.bUseRegistry = prescan_use_registry(tokens, cs.opt.bUseRegistry);
  apply_registry_defaults(cs.opt, engine_settings());

  Win32Host host;
  CommandLineInput in;
  in.tokens = &tokens;
  in.wideExport = cs.bWideExport;
  in.anyCommandLetter = anyCommandLetter;
  in.ansiCodePage = engine_settings().systemCodePage;
  ParsedCommand parsed;
  CommandLineError err;
  u16view initialBase = cs.opt.bUseRegistry && cs.opt.bUseDefaultDir ? u16view(engine_settings().DefaultDir) : u16view();
  uint32_t rc = GetCommand(in, cs.opt, patterns, host, cs.log, parsed, err, initialBase);
  cs.command = parsed.command;
  cs.bModifying = parsed.bModifying;
  // Applied a second time, after Init, because the parsed line may have changed the priority;
  // kNoPriority leaves the thread as it is.
  apply_priority(cs.opt.nPriority);
  if (rc) {
    last_error().system = err.systemError;
    FatalError(rc, err.name, "GetCommand");
    return rc;
  }

  if (parsed.command == u'P') begin_print_output();

  if (parsed.command == u'X' && cs.opt.bUseRegistry && cs.opt.bJunkDirectory) {
    // Both copies of the letter change together, since the code below reads parsed.command and
    // other code reads cs.command.
    parsed.command = cs.command = u'E';
    cs.opt.bUseDirNames = false;
  }
  // A reference, so an extension added below also reaches execute_cmd through parsed.
  u16string& archive = parsed.archiveName;
  bool wildcard = has_wildcard(archive);
  size_t lastMark = archive.find_last_of(u"\\/.");
  DWORD stemAttributes = 0;
  // A folder of the stem's name is no archive: the extension is still added.
  if ((lastMark == u16string::npos || archive[lastMark] != u'.') &&
      (!file_exists(archive, &stemAttributes) || (stemAttributes & FILE_ATTRIBUTE_DIRECTORY)))
    archive += cs.opt.bLowerCase ? u".lzh" : u".LZH";
  if (parsed.bModifying && wildcard) {
    // A command that changes an archive works on exactly one, so a pattern is refused even if it
    // would match a single file.
    last_error().system = SYS_FILE_NOT_FOUND;
    FatalError(ERR_ARCHIVE_NOT_FOUND, shown_path(archive), "CommandMain");
    return ERR_ARCHIVE_NOT_FOUND;
  }
  std::vector<u16string> archives;
  if (wildcard) {
    archives = matching_archives(archive);
  } else {
    DWORD attrs = 0;
    if (!file_exists(archive, &attrs)) {
      // A, U, M and J may go on without an existing archive; every other letter needs one.
      if (u16view(u"AUMJ").find(parsed.command) == u16view::npos) {
        last_error().system = SYS_FILE_NOT_FOUND;
        FatalError(ERR_ARCHIVE_NOT_FOUND, shown_path(archive), "CommandMain");
        return ERR_ARCHIVE_NOT_FOUND;
      }
    } else if (parsed.bModifying && (attrs & FILE_ATTRIBUTE_READONLY)) {
      // Refused before any work starts. Commands that do not modify still accept a read-only
      // archive.
      last_error().system = SYS_ACCESS_DENIED;
      FatalError(ERR_ARCHIVE_READ_ONLY, shown_path(archive), "CommandMain");
      return ERR_ARCHIVE_READ_ONLY;
    }
    archives.push_back(archive);
  }
  // Only a pattern without matches gets here, as the other branch has added its one name.
  if (archives.empty()) {
    last_error().system = SYS_FILE_NOT_FOUND;
    FatalError(ERR_ARCHIVE_NOT_FOUND, shown_path(archive), "CommandMain");
    return ERR_ARCHIVE_NOT_FOUND;
  }

  uint32_t result = 0;
  {
    // These three live for the whole archive loop and end in reverse order. extract_damage_result
    // is asked inside the block because the extraction state ends with it.
    ScopedWorkBuffers buffers;
    ExtractionCommand extraction(is_extraction_command(parsed.command));
    ProgressScope progress(parsed.command);
    for (const u16string& name : archives) {
      // Each archive's stop test reads only what this archive recorded.
      last_error().system = 0;
      // The total-size pre-scan is not worth a second pass over a floppy disk.
      uint64_t capacity = 0;
      if (engine_settings().FDDCheck && volume_capacity(name, capacity) && capacity <= kFloppyCapacityMax)
        cs.opt.bTotalProgress = false;
      if (parsed.command == u'W') {
        // W bypasses execute_cmd; its full record goes to the caller and only the result code is
        // used here.
        out.check = check_archive_file(name, checkMode);
        result = out.check.result;
      } else {
        result = execute_cmd(parsed, name, &out.lastInMemory);
      }
      // Modifying commands and W stop after one archive, so W with a pattern checks the first
      // match only.
      if (parsed.bModifying || parsed.command == u'W') break;
      // An engine error ends the run only when a system error came with it. Otherwise the next
      // archive follows, and its result replaces this one.
      if (result >= 0x8000 && last_error().system) break;
      if (cs.log.active() && parsed.command != u'P' && parsed.command != u'I') cs.log.write(cs.log.line_end());
    }
    // A damaged member that the command went past still makes it fail; the
    // log already says which.
    if (result == 0 && command_in(parsed.command, u"ETX")) result = extract_damage_result();
  }
  pump_pending_messages();

  if (result >= 0x8000 && last_error().engine) ReportError(result, u"", "CommandMain");
  // A call that succeeded leaves no system error of the operations that
  // failed on the way as expected (end of file, no more files).
  if (result == 0 && last_error().engine == 0) last_error().system = 0;
  return result;
}

}  // namespace
}  // namespace ov
