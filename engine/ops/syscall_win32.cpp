#include "engine/ops/syscall_win32.h"

#include "engine/base/error_codes.h"
#include "engine/ops/fault_hook_win32.h"

namespace ov {
namespace {

// The argument is evaluated first, so GetLastError() is read straight after the call. Path strings
// built inside the same expression are still alive then, so freeing them cannot disturb the error
// number.
bool ok_or_record(BOOL ok) {
  if (!ok) record_system_error();
  return ok != FALSE;
}

// Calls a system function that fills a buffer and returns the length, or
// the size it needs when the buffer is too small.
template <typename F>
bool fill_string(u16string& out, F call) {
  // On success the system returns the length without the terminator, so n is below the buffer
  // size; when the buffer is too small, n includes the terminator. A directory of 300 characters
  // returns 301 against 261, the buffer grows to 302, and the second call returns 300. The retries
  // are bounded because the value can change between calls. On failure `out` keeps its old
  // content.
  std::wstring buf(MAX_PATH + 1, L'\0');
  for (int tries = 0; tries < 4; ++tries) {
    DWORD n = call(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      record_system_error();
      return false;
    }
    if (n < buf.size()) {
      out = from_system(buf.data(), n);
      return true;
    }
    buf.assign(n + 1, L'\0');
  }
  record_system_error(ERROR_INSUFFICIENT_BUFFER);
  return false;
}

// A path with an embedded terminator would name a different file once
// handed to the system: such a path is refused as an invalid name.
bool bad_path(u16view path) {
  if (path.find(u'\0') == u16view::npos) return false;
  record_system_error(ERROR_INVALID_NAME);
  return true;
}

}  // namespace

// The length never changes, as one UTF-16 unit maps to one wchar_t. c_str() of the result supplies
// the terminator.
std::wstring system_path(u16view path) {
  std::wstring out(path.size(), L'\0');
  for (size_t i = 0; i < path.size(); ++i) out[i] = path[i] == u'/' ? L'\\' : static_cast<wchar_t>(path[i]);
  return out;
}

u16string from_system(const wchar_t* text, size_t n) { return u16string(reinterpret_cast<const char16_t*>(text), n); }

uint32_t record_system_error() { return record_system_error(GetLastError()); }

uint32_t record_system_error(uint32_t code) {
  last_error().system = code;
  return code;
}

HANDLE MyCreateFileW(u16view path, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes) {
  if (bad_path(path)) return INVALID_HANDLE_VALUE;
  // A plain read of an existing file bypasses the fault hook. Any other disposition counts as a
  // change even with read access, since it may create or truncate the file.
  constexpr DWORD kChanging = GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | DELETE;
  if (((access & kChanging) || disposition != OPEN_EXISTING) && fault_hit(FaultOp::Create)) {
    record_system_error();
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileW(system_path(path).c_str(), access, share, nullptr, disposition, flagsAndAttributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) record_system_error();
  return h;
}

// The handle returned must be released with MyFindClose, not MyCloseHandle.
HANDLE MyFindFirstFileW(u16view pattern, WIN32_FIND_DATAW* data) {
  if (bad_path(pattern)) return INVALID_HANDLE_VALUE;
  HANDLE h = FindFirstFileW(system_path(pattern).c_str(), data);
  if (h == INVALID_HANDLE_VALUE) record_system_error();
  return h;
}

// Reaching the end of a listing also overwrites the recorded error, so save an earlier one before
// looping.
bool MyFindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) { return ok_or_record(FindNextFileW(search, data)); }
bool MyFindClose(HANDLE search) { return ok_or_record(FindClose(search)); }
bool MyCreateDirectoryW(u16view path) { return !bad_path(path) && ok_or_record(CreateDirectoryW(system_path(path).c_str(), nullptr)); }

bool MySetFileAttributesW(u16view path, DWORD attributes) {
  return !bad_path(path) && ok_or_record(SetFileAttributesW(system_path(path).c_str(), attributes));
}

// Test for INVALID_FILE_ATTRIBUTES before testing single bits: it has all bits set and would pass
// as a directory.
DWORD MyGetFileAttributesW(u16view path) {
  if (bad_path(path)) return INVALID_FILE_ATTRIBUTES;
  DWORD a = GetFileAttributesW(system_path(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) record_system_error();
  return a;
}

bool MyDeleteFileW(u16view path) {
  if (bad_path(path)) return false;
  // A hit on the hook skips the system call and records whatever GetLastError() holds, so callers
  // see it exactly as a real failure.
  if (fault_hit(FaultOp::Delete)) return ok_or_record(FALSE);
  return ok_or_record(DeleteFileW(system_path(path).c_str()));
}

bool MyMoveFileW(u16view from, u16view to) {
  if (bad_path(from) || bad_path(to)) return false;
  if (fault_hit(FaultOp::Rename)) return ok_or_record(FALSE);
  // This form fails when the target already exists; replacing it takes MyMoveFileExW with the
  // matching flag.
  return ok_or_record(MoveFileW(system_path(from).c_str(), system_path(to).c_str()));
}

bool MyMoveFileExW(u16view from, u16view to, DWORD flags) {
  if (bad_path(from) || bad_path(to)) return false;
  if (fault_hit(FaultOp::Rename)) return ok_or_record(FALSE);
  return ok_or_record(MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), flags));
}

bool MySetDeletePending(HANDLE file, bool pending) {
  typedef BOOL(WINAPI * SetInfoFn)(HANDLE, int, void*, DWORD);
  // Looked up once, on the first call, and kept for the life of the process. Resolving the
  // function by name lets the module load on systems whose kernel32 lacks it.
  static const SetInfoFn setInfo = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<SetInfoFn>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")))
                  : nullptr;
  }();
  // The error is set before ok_or_record runs, so the missing function is reported like a failed
  // call.
  if (!setInfo) return ok_or_record((SetLastError(ERROR_CALL_NOT_IMPLEMENTED), FALSE));
  if (fault_hit(FaultOp::Delete)) return ok_or_record(FALSE);
  // Matches the layout of the system's FILE_DISPOSITION_INFO, a single BOOLEAN; the size passed
  // below must agree with it.
  struct {
    BOOLEAN deleteFile;
  } info{static_cast<BOOLEAN>(pending)};
  constexpr int kFileDispositionInfo = 4;
  return ok_or_record(setInfo(file, kFileDispositionInfo, &info, sizeof info));
}

// The current directory belongs to the whole process, so this changes how relative paths resolve
// on every thread.
bool MySetCurrentDirectoryW(u16view path) { return !bad_path(path) && ok_or_record(SetCurrentDirectoryW(system_path(path).c_str())); }

bool MyGetCurrentDirectoryW(u16string& dir) {
  // GetCurrentDirectoryW takes the size before the buffer, the two functions below the buffer
  // first; the lambdas hide that difference from fill_string.
  return fill_string(dir, [](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); });
}

bool MyGetSystemDirectoryW(u16string& dir) {
  return fill_string(dir, [](wchar_t* b, DWORD n) { return static_cast<DWORD>(GetSystemDirectoryW(b, n)); });
}

bool MyGetWindowsDirectoryW(u16string& dir) {
  return fill_string(dir, [](wchar_t* b, DWORD n) { return static_cast<DWORD>(GetWindowsDirectoryW(b, n)); });
}

bool MyGetShortPathNameW(u16view path, u16string& shortPath) {
  if (bad_path(path)) return false;
  // Converted once and kept outside the lambda, because fill_string may call it several times.
  const std::wstring p = system_path(path);
  return fill_string(shortPath, [&p](wchar_t* b, DWORD n) { return GetShortPathNameW(p.c_str(), b, n); });
}

bool MyGetTempFileNameW(u16view dir, u16view prefix, UINT unique, u16string& name) {
  if (bad_path(dir) || bad_path(prefix)) return false;
  // Only unique 0 creates a file, so only then does the create fault apply; other values just
  // compose a name.
  if (unique == 0 && fault_hit(FaultOp::Create)) return ok_or_record(FALSE);
  wchar_t buf[MAX_PATH + 1] = {};
  if (GetTempFileNameW(system_path(dir).c_str(), system_path(prefix).c_str(), unique, buf) == 0) {
    record_system_error();
    return false;
  }
  name = from_system(buf, wcsnlen(buf, MAX_PATH));
  return true;
}

bool MyGetVolumeInformationW(u16view root, u16string* volumeName, DWORD* serial, DWORD* maxComponent, DWORD* flags,
                             u16string* fileSystem) {
  if (bad_path(root)) return false;
  // The names go through local buffers so that either output may be null; the numeric outputs are
  // handed to the system as they are.
  wchar_t vol[MAX_PATH + 1] = {}, fs[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(system_path(root).c_str(), vol, MAX_PATH + 1, serial, maxComponent, flags, fs,
                             MAX_PATH + 1)) {
    record_system_error();
    return false;
  }
  if (volumeName) *volumeName = from_system(vol, wcsnlen(vol, MAX_PATH));
  if (fileSystem) *fileSystem = from_system(fs, wcsnlen(fs, MAX_PATH));
  return true;
}

bool MySearchPathW(u16view searchPath, u16view file, u16view ext, u16string& found) {
  if (bad_path(searchPath) || bad_path(file) || bad_path(ext)) return false;
  const std::wstring sp = system_path(searchPath), f = system_path(file), e = system_path(ext);
  return fill_string(found, [&](wchar_t* b, DWORD n) {
    // An empty search path or extension must become null, which is how the system is told that
    // none was given.
    return SearchPathW(sp.empty() ? nullptr : sp.c_str(), f.c_str(), e.empty() ? nullptr : e.c_str(), n, b, nullptr);
  });
}

UINT MyGetDriveTypeW(u16view root) { return bad_path(root) ? DRIVE_NO_ROOT_DIR : GetDriveTypeW(system_path(root).c_str()); }

bool MyGetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write) {
  return ok_or_record(GetFileTime(file, creation, access, write));
}

// A null time pointer leaves that time of the file unchanged.
bool MySetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
  if (fault_hit(FaultOp::Times)) return ok_or_record(FALSE);
  return ok_or_record(SetFileTime(file, creation, access, write));
}

bool MyFlushFileBuffers(HANDLE file) {
  if (fault_hit(FaultOp::Flush)) return ok_or_record(FALSE);
  return ok_or_record(FlushFileBuffers(file));
}
// Closing after an earlier failure keeps the recorded error unless the close fails as well.
bool MyCloseHandle(HANDLE handle) { return ok_or_record(CloseHandle(handle)); }

}  // namespace ov
