// Thin wrappers around the system calls the engine makes on paths and
// handles. Each takes the engine's path form ('/' separators), hands the
// system '\' separators, and on failure stores the system's error number as
// the last-error detail (last_error().system). A path with a terminator
// inside is refused (ERROR_INVALID_NAME): the system would see a shorter one.
//
// U+00FF is left alone: in UTF-16 it is the letter 'ÿ', and the LZH name
// separator 0xFF is turned into '/' when a header's name is decoded.
#pragma once
#include <windows.h>

#include <string>

#include "engine/base/text.h"

namespace ov {

// The engine path in the system's form, terminated for the system.
std::wstring system_path(u16view path);
// UTF-16 of the system back into the engine's text type (separators kept).
u16string from_system(const wchar_t* text, size_t n);
inline u16string from_system(const std::wstring& text) { return from_system(text.data(), text.size()); }

// Records GetLastError() (or `code`) as the last-error detail; returns it.
uint32_t record_system_error();
uint32_t record_system_error(uint32_t code);

HANDLE MyCreateFileW(u16view path, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes);
HANDLE MyFindFirstFileW(u16view pattern, WIN32_FIND_DATAW* data);
bool MyFindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);  // false at the end too (error 18)
bool MyFindClose(HANDLE search);
bool MyCreateDirectoryW(u16view path);
bool MySetFileAttributesW(u16view path, DWORD attributes);
DWORD MyGetFileAttributesW(u16view path);  // INVALID_FILE_ATTRIBUTES on failure
bool MyDeleteFileW(u16view path);
bool MyMoveFileW(u16view from, u16view to);
bool MyMoveFileExW(u16view from, u16view to, DWORD flags);
// Marks an open file (opened with DELETE access) to be deleted when its last
// handle closes, or clears that mark; a process that dies leaves no such file.
// Fails with ERROR_CALL_NOT_IMPLEMENTED where the system cannot do it.
bool MySetDeletePending(HANDLE file, bool pending);
bool MySetCurrentDirectoryW(u16view path);
bool MyGetCurrentDirectoryW(u16string& dir);
bool MyGetSystemDirectoryW(u16string& dir);
bool MyGetWindowsDirectoryW(u16string& dir);
bool MyGetShortPathNameW(u16view path, u16string& shortPath);
// A unique file name in dir (the file is created when unique is 0).
bool MyGetTempFileNameW(u16view dir, u16view prefix, UINT unique, u16string& name);
bool MyGetVolumeInformationW(u16view root, u16string* volumeName, DWORD* serial, DWORD* maxComponent, DWORD* flags,
                             u16string* fileSystem);
// Searches for file (with extension ext when it has none) along searchPath,
// or the system's search order when searchPath is empty.
bool MySearchPathW(u16view searchPath, u16view file, u16view ext, u16string& found);
UINT MyGetDriveTypeW(u16view root);  // DRIVE_NO_ROOT_DIR is not an error of the call
bool MyGetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write);
bool MySetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);
bool MyFlushFileBuffers(HANDLE file);
bool MyCloseHandle(HANDLE handle);

}  // namespace ov
