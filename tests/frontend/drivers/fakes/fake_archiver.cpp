// A stand-in archiver library of the common interface, for tests only. One
// source builds every fake: FAKE_PREFIX names the exports, FAKE_TAG the
// environment variables that override the reported version
// (OV_FAKE_<TAG>_VERSION, OV_FAKE_<TAG>_SUBVERSION). CheckArchive accepts a
// file holding FAKE_MAGIC at FAKE_MAGIC_OFFSET. FakeCallLog returns the calls
// made so far, so that a test sees which functions were used.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Two steps are needed because ## doesn't expand its operands. With FAKE_PREFIX set to Unlha,
// FN(GetVersion) becomes UnlhaGetVersion; with a single step it would become
// FAKE_PREFIXGetVersion.
#define FAKE_CAT2(a, b) a##b
#define FAKE_CAT(a, b) FAKE_CAT2(a, b)
#define FN(name) FAKE_CAT(FAKE_PREFIX, name)
// The C linkage keeps C++ mangling, and with it the parameter types, out of the exported names.
#define EXPORT extern "C" __declspec(dllexport)

#ifndef FAKE_VERSION
// The build of each fake can override these defaults. FAKE_PREFIX and FAKE_TAG have none and must
// be defined.
#define FAKE_VERSION 100
#endif
#ifndef FAKE_SUBVERSION
#define FAKE_SUBVERSION 0
#endif
#ifndef FAKE_MAGIC
#define FAKE_MAGIC "FAKE"
#endif
#ifndef FAKE_MAGIC_OFFSET
#define FAKE_MAGIC_OFFSET 0
#endif

namespace {

// Grows for as long as the library stays loaded and is never cleared, so a test has to allow for
// earlier calls. Each entry ends in ";", as in "OpenArchive;FindFirst;".
std::string g_log;

void Log(const char* call) {
  g_log += call;
  g_log += ';';
}

// Reads the environment at each call, so a test can change the reported number while the library
// is loaded.
WORD EnvNumber(const char* what, WORD fallback) {
  char name[96], value[32];
  std::snprintf(name, sizeof name, "OV_FAKE_%s_%s", FAKE_TAG, what);
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // Zero means unset or empty. A result of at least the buffer size means that the value did not
  // fit and the buffer can't be used.
  if (n == 0 || n >= sizeof value) return fallback;
  return static_cast<WORD>(std::atoi(value));
}

// The first bytes of a file.
std::string Head(HANDLE file) {
  // Only 64 bytes are read, so FAKE_MAGIC_OFFSET plus the length of the magic must not exceed
  // that, or no file will ever match.
  char bytes[64] = {};
  DWORD got = 0;
  // The function takes over the handle and closes it. A file that couldn't be opened gives an
  // empty head, which the checks below treat as no archive.
  if (file == INVALID_HANDLE_VALUE) return std::string();
  ReadFile(file, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(file);
  return std::string(bytes, got);
}

bool g_unicodeMode = false;

// Narrow names are UTF-8 once the library was switched into Unicode mode.
std::string HeadA(LPCSTR path) {
  wchar_t wide[MAX_PATH];
  // The length -1 converts the terminator too. A name that is invalid or longer than MAX_PATH
  // yields 0 and counts as an unreadable file.
  if (!MultiByteToWideChar(g_unicodeMode ? CP_UTF8 : CP_ACP, 0, path, -1, wide, MAX_PATH)) return std::string();
  return Head(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::string HeadW(LPCWSTR path) {
  return Head(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

bool HasMagic(const std::string& head) {
  const std::string magic = FAKE_MAGIC;
  // The length test must come first: compare throws when its start lies beyond the end of a short
  // file's head.
  return head.size() >= FAKE_MAGIC_OFFSET + magic.size() && head.compare(FAKE_MAGIC_OFFSET, magic.size(), magic) == 0;
}

// 1 ZIP, 2 7z, 0 otherwise (7-zip32.dll's archive types).
int SevenZipType(const std::string& head) {
  // Starting at 0 is valid even for an empty head, which simply compares unequal and falls through
  // to 0.
  if (head.compare(0, 2, "PK") == 0) return 1;
  if (head.compare(0, 2, "7z") == 0) return 2;
  return 0;
}

// Only its address matters, as a handle that is not null. All open archives share it, and with it
// the g_found counter.
int g_handleCookie = 0;
int g_found = 0;

// The one member a listing finds: named by OV_FAKE_<TAG>_MEMBER (10 bytes),
// or left blank. Both record forms hold the name at offset 26.
void FillMember(void* info, bool wide) {
  char name[96], member[256];
  std::snprintf(name, sizeof name, "OV_FAKE_%s_MEMBER", FAKE_TAG);
  DWORD n = GetEnvironmentVariableA(name, member, sizeof member);
  if (!info || n == 0 || n >= sizeof member) return;
  const DWORD size = 10;
  std::memcpy(info, &size, 4);
  char* at = static_cast<char*>(info) + 26;
  if (wide)
    MultiByteToWideChar(CP_UTF8, 0, member, -1, reinterpret_cast<wchar_t*>(at), 256);
  else
    std::memcpy(at, member, n + 1);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
#ifdef FAKE_FAIL_LOAD
  // Refusing the attach makes LoadLibrary fail, which gives tests a library that exists but can't
  // be loaded.
  if (reason == DLL_PROCESS_ATTACH) return FALSE;
#else
  (void)reason;
#endif
  return TRUE;
}

// Points into the live log, so the caller must copy the text before the next logged call, which
// may move it.
EXPORT const char* WINAPI FakeCallLog() { return g_log.c_str(); }

// The last command line (UTF-8 for the wide entry) and the bytes of the
// response file it named, read while the call ran.
std::string g_lastCommand;
std::string g_lastResponse;
void Remember(const std::string& command) {
  g_lastCommand = command;
  // Cleared before any early return, so a command without a response file doesn't show the
  // previous one's contents.
  g_lastResponse.clear();
  const size_t at = command.find('@');
  if (at == std::string::npos) return;
  // The path runs from the first "@" to the next quote or space: in "e @list.txt out" it is
  // "list.txt". A response path containing a space would be cut short.
  const size_t end = command.find_first_of("\" ", at);
  const std::string path = command.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  wchar_t wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, MAX_PATH)) return;
  HANDLE f = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  char bytes[4096];
  DWORD got = 0;
  ReadFile(f, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(f);
  g_lastResponse.assign(bytes, got);
}
EXPORT const char* WINAPI FakeLastCommand() { return g_lastCommand.c_str(); }
EXPORT int WINAPI FakeLastResponse(char* buffer, int size) {
  // Copies at most size bytes and adds no terminator; the return value is the only length the
  // caller gets.
  const int n = static_cast<int>(g_lastResponse.size()) < size ? static_cast<int>(g_lastResponse.size()) : size;
  std::memcpy(buffer, g_lastResponse.data(), n);
  return n;
}

#ifndef FAKE_NO_GETVERSION
EXPORT WORD WINAPI FN(GetVersion)() { return EnvNumber("VERSION", FAKE_VERSION); }
#endif
#ifndef FAKE_NO_SUBVERSION
EXPORT WORD WINAPI FN(GetSubVersion)() { return EnvNumber("SUBVERSION", FAKE_SUBVERSION); }
#endif

// A text output: the file named by OV_FAKE_<TAG>_OUTPUT when set (a listing
// a test wants the front end to read), else nothing.
int WriteOutput(LPSTR output, DWORD size) {
  if (!output || !size) return 0;
  // Terminated at once, so every return below leaves a valid string.
  output[0] = 0;
  char name[96], file[MAX_PATH];
  std::snprintf(name, sizeof name, "OV_FAKE_%s_OUTPUT", FAKE_TAG);
  DWORD n = GetEnvironmentVariableA(name, file, sizeof file);
  if (n == 0 || n >= sizeof file) return 0;
  HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that was named but can't be opened gives a non-zero result, so a wrong path in a test
  // differs from an empty listing.
  if (h == INVALID_HANDLE_VALUE) return 0x8000;
  DWORD got = 0;
  // One byte is held back for the terminator; a failed read leaves got at 0 and the output empty.
  ReadFile(h, output, size - 1, &got, nullptr);
  output[got] = 0;
  CloseHandle(h);
  return 0;
}

// An extraction: the file named by OV_FAKE_<TAG>_MEMBER is copied into the
// quoted directory of the command (the argument ending in '\\'), under the last
// part of the first name in its response file.
void ExtractNamedMember(const std::string& command) {
  char name[96], source[MAX_PATH];
  std::snprintf(name, sizeof name, "OV_FAKE_%s_MEMBER", FAKE_TAG);
  DWORD n = GetEnvironmentVariableA(name, source, sizeof source);
  if (n == 0 || n >= sizeof source) return;
  const size_t close = command.rfind("\\\" ");
  const size_t open = close == std::string::npos ? close : command.rfind('"', close);
  if (open == std::string::npos) return;
  std::string member = g_lastResponse.substr(0, g_lastResponse.find_first_of("\r\n"));
  std::erase(member, '"');
  member = member.substr(member.find_last_of("/\\") + 1);
  const std::string target = command.substr(open + 1, close - open) + member;
  CopyFileA(source, target.c_str(), FALSE);
}

EXPORT int WINAPI FAKE_PREFIX(HWND, LPCSTR command, LPSTR output, DWORD size) {
  Log("Command");
  Remember(command ? command : "");
  ExtractNamedMember(g_lastCommand);
  return WriteOutput(output, size);
}

#ifdef FAKE_ISH
EXPORT int WINAPI IshFileList(LPCSTR, LPSTR output, DWORD size) {
  Log("IshFileList");
  return WriteOutput(output, size);
}
#endif
EXPORT BOOL WINAPI FN(CheckArchive)(LPCSTR path, int mode) {
  Log(mode ? "CheckArchive(mode)" : "CheckArchive");
  std::string head = HeadA(path);
#ifdef FAKE_SEVENZIP
  return SevenZipType(head) != 0;
#else
  return HasMagic(head);
#endif
}
EXPORT BOOL WINAPI FN(ConfigDialog)(HWND, LPSTR, int) { return FALSE; }
EXPORT BOOL WINAPI FN(GetRunning)() { return FALSE; }
EXPORT HANDLE WINAPI FN(OpenArchive)(HWND, LPCSTR path, DWORD) {
  Log("OpenArchive");
  g_found = 0;
  return HasMagic(HeadA(path)) ? reinterpret_cast<HANDLE>(&g_handleCookie) : nullptr;
}
EXPORT int WINAPI FN(CloseArchive)(HANDLE) { return 0; }
EXPORT int WINAPI FN(FindFirst)(HANDLE, LPCSTR, void* info) {
  Log("FindFirst");
  if (g_found != 0) return -1;
  ++g_found;
  FillMember(info, false);
  return 0;
}
EXPORT int WINAPI FN(FindNext)(HANDLE, void*) { return -1; }

#ifndef FAKE_NARROW_ONLY
EXPORT int WINAPI FN(W)(HWND, LPCWSTR command, LPWSTR output, DWORD size) {
  Log("CommandW");
  char utf8[8192] = {};
  if (command) WideCharToMultiByte(CP_UTF8, 0, command, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
  Remember(utf8);
  if (output && size) output[0] = 0;
  return 0;
}
EXPORT BOOL WINAPI FN(CheckArchiveW)(LPCWSTR path, int mode) {
  Log(mode ? "CheckArchiveW(mode)" : "CheckArchiveW");
  std::string head = HeadW(path);
#ifdef FAKE_SEVENZIP
  return SevenZipType(head) != 0;
#else
  return HasMagic(head);
#endif
}
EXPORT BOOL WINAPI FN(ConfigDialogW)(HWND, LPWSTR, int) { return FALSE; }
EXPORT HANDLE WINAPI FN(OpenArchiveW)(HWND, LPCWSTR path, DWORD) {
  Log("OpenArchiveW");
  g_found = 0;
  return HasMagic(HeadW(path)) ? reinterpret_cast<HANDLE>(&g_handleCookie) : nullptr;
}
EXPORT int WINAPI FN(FindFirstW)(HANDLE, LPCWSTR, void* info) {
  Log("FindFirstW");
  if (g_found != 0) return -1;
  ++g_found;
  FillMember(info, true);
  return 0;
}
EXPORT int WINAPI FN(FindNextW)(HANDLE, void*) { return -1; }
#endif

#ifndef FAKE_NO_OPTIONAL
EXPORT BOOL WINAPI FN(SetBackGroundMode)(BOOL on) {
  Log(on ? "SetBackGroundMode(1)" : "SetBackGroundMode(0)");
  return TRUE;
}
EXPORT BOOL WINAPI FN(GetCursorMode)() { return FALSE; }
EXPORT BOOL WINAPI FN(SetCursorMode)(BOOL on) {
  Log(on ? "SetCursorMode(1)" : "SetCursorMode(0)");
  return TRUE;
}
EXPORT int WINAPI FN(GetAttribute)(HANDLE) { return 0; }
EXPORT int WINAPI FN(GetMethod)(HANDLE, LPSTR, int) { return 0; }
EXPORT BOOL WINAPI FN(GetWriteTimeEx)(HANDLE, FILETIME*) { return FALSE; }
EXPORT BOOL WINAPI FN(GetOriginalSizeEx)(HANDLE, ULARGE_INTEGER*) { return FALSE; }
EXPORT BOOL WINAPI FN(GetCompressedSizeEx)(HANDLE, ULARGE_INTEGER*) { return FALSE; }
EXPORT BOOL WINAPI FN(GetArcFileSizeEx)(HANDLE, ULARGE_INTEGER*) { return FALSE; }
EXPORT int WINAPI FN(GetFileCount)(LPCSTR) { return 0; }
EXPORT int WINAPI FN(ExtractMem)(HWND, LPCSTR, LPBYTE, DWORD, void*, LPWORD, LPDWORD) { return 0; }
#ifndef FAKE_NARROW_ONLY
EXPORT int WINAPI FN(GetMethodW)(HANDLE, LPWSTR, int) { return 0; }
EXPORT int WINAPI FN(GetFileCountW)(LPCWSTR) { return 0; }
EXPORT int WINAPI FN(ExtractMemW)(HWND, LPCWSTR, LPBYTE, DWORD, void*, LPWORD, LPDWORD) { return 0; }
#endif
#endif

#if defined(FAKE_SEVENZIP) || defined(FAKE_TAR)
EXPORT int WINAPI FN(GetArchiveType)(LPCSTR path) {
  Log("GetArchiveType");
#ifdef FAKE_SEVENZIP
  return SevenZipType(HeadA(path));
#else
  return HasMagic(HeadA(path)) ? 1 : 0;
#endif
}
#endif

#if defined(FAKE_SEVENZIP) || defined(FAKE_UNICODE_MODE)
EXPORT BOOL WINAPI FN(SetUnicodeMode)(BOOL on) {
  Log(on ? "SetUnicodeMode(1)" : "SetUnicodeMode(0)");
  g_unicodeMode = on != FALSE;
  return TRUE;
}
#endif

#ifdef FAKE_ZIP_WRITER
EXPORT int WINAPI Zip(HWND, LPCSTR, LPSTR output, DWORD size) {
  Log("Zip");
  if (output && size) output[0] = 0;
  return 0;
}
#endif
