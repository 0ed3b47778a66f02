// A client of the query interface that binds the engine's exports by name,
// the way a third-party front end does, and the member records as such a
// client declares them.
#pragma once
#include <windows.h>

#include <cstdint>

#include "support/engine_dll.h"

namespace ovtest {

// Opaque to the client: a null value means that the open failed, and the reason is then read with
// Last().
typedef HANDLE HARC;

#pragma pack(push, 1)
// Packed to 1 as the client declares it: the name starts at offset 26 and the record is 558 bytes
// long. Natural alignment would pad the end to 560.
struct ClientInfo {
  DWORD dwOriginalSize;
  DWORD dwCompressedSize;
  DWORD dwCRC;
  UINT uFlag;
  UINT uOSType;
  WORD wRatio;
  WORD wDate;
  WORD wTime;
  char szFileName[513];
  char dummy1[3];
  char szAttribute[8];
  char szMode[8];
};
// The same fields with two-byte characters: the name still starts at 26, and the record is 1090
// bytes long.
struct ClientInfoW {
  DWORD dwOriginalSize;
  DWORD dwCompressedSize;
  DWORD dwCRC;
  UINT uFlag;
  UINT uOSType;
  WORD wRatio;
  WORD wDate;
  WORD wTime;
  wchar_t szFileName[513];
  wchar_t dummy1[3];
  wchar_t szAttribute[8];
  wchar_t szMode[8];
};
#pragma pack(pop)

// Each pointer is named after its export without the OvLzh prefix, and the constructor derives the
// export name from the field name. Renaming a field therefore changes which export is looked up.
// The object holds bare addresses, so the library must stay loaded while they are called.
struct QueryApi {
  HARC(WINAPI* OpenArchive)(HWND, LPCSTR, DWORD);
  HARC(WINAPI* OpenArchiveW)(HWND, LPCWSTR, DWORD);
  HARC(WINAPI* OpenArchive2W)(HWND, LPCWSTR, DWORD, LPCWSTR);
  int(WINAPI* CloseArchive)(HARC);
  // The searches return 0 for a member found, -1 at the end and an error code otherwise. The
  // record pointer may be null when the caller just wants to move on.
  int(WINAPI* FindFirst)(HARC, LPCSTR, ClientInfo*);
  int(WINAPI* FindFirstW)(HARC, LPCWSTR, ClientInfoW*);
  int(WINAPI* FindNext)(HARC, ClientInfo*);
  int(WINAPI* FindNextW)(HARC, ClientInfoW*);
  int(WINAPI* GetArcFileName)(HARC, LPSTR, int);
  // The length counts characters, so a wchar_t[600] is passed as 600 and not as its size in bytes.
  int(WINAPI* GetArcFileNameW)(HARC, LPWSTR, int);
  // The 32-bit size queries return the low half of a larger value and set error 0x804A; 0xFFFFFFFF
  // reports a failure. The Ex forms return success and pass the full 64 bits through the pointer.
  DWORD(WINAPI* GetArcFileSize)(HARC);
  DWORD(WINAPI* GetArcOriginalSize)(HARC);
  DWORD(WINAPI* GetArcCompressedSize)(HARC);
  DWORD(WINAPI* GetArcReadSize)(HARC);
  BOOL(WINAPI* GetArcFileSizeEx)(HARC, ULONGLONG*);
  BOOL(WINAPI* GetArcOriginalSizeEx)(HARC, ULONGLONG*);
  BOOL(WINAPI* GetArcCompressedSizeEx)(HARC, ULONGLONG*);
  BOOL(WINAPI* GetArcReadSizeEx)(HARC, ULONGLONG*);
  WORD(WINAPI* GetArcRatio)(HARC);
  WORD(WINAPI* GetArcDate)(HARC);
  WORD(WINAPI* GetArcTime)(HARC);
  BOOL(WINAPI* GetArcWriteTimeEx)(HARC, FILETIME*);
  BOOL(WINAPI* GetArcCreateTimeEx)(HARC, FILETIME*);
  BOOL(WINAPI* GetArcAccessTimeEx)(HARC, FILETIME*);
  int(WINAPI* GetArcOSType)(HARC);
  int(WINAPI* IsSFXFile)(HARC);
  int(WINAPI* GetFileName)(HARC, LPSTR, int);
  int(WINAPI* GetFileNameW)(HARC, LPWSTR, int);
  int(WINAPI* GetMethod)(HARC, LPSTR, int);
  int(WINAPI* GetMethodW)(HARC, LPWSTR, int);
  DWORD(WINAPI* GetOriginalSize)(HARC);
  DWORD(WINAPI* GetCompressedSize)(HARC);
  BOOL(WINAPI* GetOriginalSizeEx)(HARC, ULONGLONG*);
  BOOL(WINAPI* GetCompressedSizeEx)(HARC, ULONGLONG*);
  WORD(WINAPI* GetRatio)(HARC);
  WORD(WINAPI* GetDate)(HARC);
  WORD(WINAPI* GetTime)(HARC);
  DWORD(WINAPI* GetWriteTime)(HARC);
  DWORD(WINAPI* GetCreateTime)(HARC);
  DWORD(WINAPI* GetAccessTime)(HARC);
  BOOL(WINAPI* GetWriteTimeEx)(HARC, FILETIME*);
  BOOL(WINAPI* GetCreateTimeEx)(HARC, FILETIME*);
  BOOL(WINAPI* GetAccessTimeEx)(HARC, FILETIME*);
  DWORD(WINAPI* GetCRC)(HARC);
  int(WINAPI* GetAttribute)(HARC);
  int(WINAPI* GetAttributes)(HARC);
  UINT(WINAPI* GetOSType)(HARC);
  // Not a plain truth value in spite of its type: mode 8 answers 0x8000 plus the style for a
  // self-extractor, so comparing with TRUE would fail.
  BOOL(WINAPI* CheckArchive)(LPCSTR, int);
  BOOL(WINAPI* CheckArchiveW)(LPCWSTR, int);
  int(WINAPI* GetFileCount)(LPCSTR);
  int(WINAPI* GetFileCountW)(LPCWSTR);
  int(WINAPI* GetLastError)(DWORD*);
  BOOL(WINAPI* GetRunning)();
  // After the buffer and its size come the outputs for time, attributes and bytes written, each of
  // which may be null.
  int(WINAPI* ExtractMem)(HWND, LPCSTR, LPBYTE, DWORD, DWORD*, LPWORD, LPDWORD);
  int(WINAPI* ExtractMemW)(HWND, LPCWSTR, LPBYTE, DWORD, DWORD*, LPWORD, LPDWORD);
  // Takes an untyped pointer so that callbacks of different calling conventions can be passed.
  BOOL(WINAPI* SetEnumMembersProc)(void*);
  BOOL(WINAPI* SetEnumMembersProcW)(void*);
  BOOL(WINAPI* SetEnumMembersProc64)(void*, DWORD);
  BOOL(WINAPI* ClearEnumMembersProc)();
  BOOL(WINAPI* ClearEnumMembersProc64)();

  int missing = 0;  // exports that were not found

  // Binds everything even if some exports are absent, so a test must check that missing is 0
  // before it calls through a pointer.
  explicit QueryApi(const EngineDll& dll) {
// One argument serves as both text and field: OV_BIND(FindFirst) looks up "OvLzhFindFirst" and
// stores it in FindFirst.
#define OV_BIND(name) bind(dll, #name, name)
    OV_BIND(OpenArchive); OV_BIND(OpenArchiveW); OV_BIND(OpenArchive2W); OV_BIND(CloseArchive);
    OV_BIND(FindFirst); OV_BIND(FindFirstW); OV_BIND(FindNext); OV_BIND(FindNextW);
    OV_BIND(GetArcFileName); OV_BIND(GetArcFileNameW); OV_BIND(GetArcFileSize); OV_BIND(GetArcOriginalSize);
    OV_BIND(GetArcCompressedSize); OV_BIND(GetArcReadSize); OV_BIND(GetArcFileSizeEx);
    OV_BIND(GetArcOriginalSizeEx); OV_BIND(GetArcCompressedSizeEx); OV_BIND(GetArcReadSizeEx);
    OV_BIND(GetArcRatio); OV_BIND(GetArcDate); OV_BIND(GetArcTime); OV_BIND(GetArcWriteTimeEx);
    OV_BIND(GetArcCreateTimeEx); OV_BIND(GetArcAccessTimeEx); OV_BIND(GetArcOSType); OV_BIND(IsSFXFile);
    OV_BIND(GetFileName); OV_BIND(GetFileNameW); OV_BIND(GetMethod); OV_BIND(GetMethodW);
    OV_BIND(GetOriginalSize); OV_BIND(GetCompressedSize); OV_BIND(GetOriginalSizeEx);
    OV_BIND(GetCompressedSizeEx); OV_BIND(GetRatio); OV_BIND(GetDate); OV_BIND(GetTime);
    OV_BIND(GetWriteTime); OV_BIND(GetCreateTime); OV_BIND(GetAccessTime); OV_BIND(GetWriteTimeEx);
    OV_BIND(GetCreateTimeEx); OV_BIND(GetAccessTimeEx); OV_BIND(GetCRC); OV_BIND(GetAttribute);
    OV_BIND(GetAttributes); OV_BIND(GetOSType); OV_BIND(CheckArchive); OV_BIND(CheckArchiveW);
    OV_BIND(GetFileCount); OV_BIND(GetFileCountW); OV_BIND(GetLastError); OV_BIND(GetRunning);
    OV_BIND(ExtractMem); OV_BIND(ExtractMemW); OV_BIND(SetEnumMembersProc); OV_BIND(SetEnumMembersProcW);
    OV_BIND(SetEnumMembersProc64); OV_BIND(ClearEnumMembersProc); OV_BIND(ClearEnumMembersProc64);
#undef OV_BIND
  }

  // OvLzhGetLastError with its system error.
  int Last(DWORD* sys = nullptr) {
    // A local variable takes the system error, so the engine gets a valid pointer even when the
    // caller passes none.
    DWORD s = 0;
    // Inside this struct the name means the bound engine export, which hides the Win32 function of
    // the same name.
    int e = GetLastError(&s);
    if (sys) *sys = s;
    return e;
  }

 private:
  // The field's own type is deduced as F, so each address is cast to exactly the signature
  // declared above.
  template <typename F>
  void bind(const EngineDll& dll, const char* name, F& f) {
    std::string full = std::string("OvLzh") + name;
    f = reinterpret_cast<F>(dll.proc(full.c_str()));
    if (!f) ++missing;
  }
};

// Mode flag of the open functions that turns the engine's message boxes off.
inline constexpr DWORD kNoMessageBoxes = 0x800000;

}  // namespace ovtest
