/*
 * Gathers the versions of the program, of Windows and of the archiver libraries, and shows them in
 * a dialog that can also copy them to the clipboard. GatherVersionFacts reads the facts and
 * BuildVersionText turns them into text, one layout for each of the three fields and layout 0 for
 * the clipboard. On opening, the fields are filled, measured and moved, and then the window,
 * buttons and picture are fitted around them. One dialog procedure passes paint and timer messages
 * to the picture plug-in, the other does not; both share the opening and the commands. They also
 * share one static state, which serves a single dialog at a time.
 */
#include "frontend/shell/version_dialog.h"

#include <algorithm>
#include <vector>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

// Kept outside the dialog because the dialog procedures are given no context of their own.
struct VersionDialogState {
  // Null means that the templates come from the program itself.
  HINSTANCE resources;
  HWND mainWindow;
  bool failure;
  // True from a successful bmpInit until the dialog is closed; only then does the plug-in get
  // messages and the final bmpEnd.
  bool pictureActive;
};

VersionDialogState& S() {
  static VersionDialogState state{};
  return state;
}

// wchar_t and char16_t are both 16 bits wide on Windows, which is what lets the pointer be
// reinterpreted. Null gives an empty string.
VersionString ToVersionString(const wchar_t* s) {
  return s ? VersionString(reinterpret_cast<const char16_t*>(s)) : VersionString();
}

// --- Facts of this process.

bool ReadProductVersion(uint16_t out[4]) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and reported as MAX_PATH, so that value counts as a failure
  // too.
  if (n == 0 || n >= MAX_PATH) return false;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return false;
  // VerQueryValueW points this into data, so the numbers are copied out before data goes.
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof *info)
    return false;
  // Each 32-bit half holds two parts of the number: 0x00020005 gives 2 and 5.
  out[0] = HIWORD(info->dwProductVersionMS);
  out[1] = LOWORD(info->dwProductVersionMS);
  out[2] = HIWORD(info->dwProductVersionLS);
  out[3] = LOWORD(info->dwProductVersionLS);
  return true;
}

// Finds an entry in a module that is already loaded; nothing is loaded and no reference is taken.
// Null stands for a missing module as well as a missing entry, so callers test the result before
// calling.
template <typename Fn>
Fn SystemEntry(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name))) : nullptr;
}

VersionString ReadCsdVersion() {
  wchar_t text[513] = L"";
  // 1024 of the 1026 bytes: the last character is held back for the terminator set below. A longer
  // value makes the call fail and the text comes back empty.
  DWORD bytes = sizeof text - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CSDVersion",
                   RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
    return {};
  text[512] = 0;
  return ToVersionString(text);
}

SystemFacts ReadSystemFacts() {
  SystemFacts s;
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  // Systems that do not know the longer structure refuse its size, so the call is repeated with
  // the short one. The extra fields then stay 0. Unlike the start-up code, this takes the version
  // as GetVersionExW reports it, which compatibility settings can change.
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) {
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v));
  }
  // Any platform other than Win32s and Windows 9x counts as NT.
  s.line = v.dwPlatformId == VER_PLATFORM_WIN32s        ? PlatformLine::kWin32s
           : v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? PlatformLine::kWindows9x
                                                          : PlatformLine::kNt;
  s.major = v.dwMajorVersion;
  s.minor = v.dwMinorVersion;
  s.build = v.dwBuildNumber;
  s.servicePackText = ToVersionString(v.szCSDVersion);
  // 0 means that the product type was not filled in, and such a system is not called a server.
  s.server = v.wProductType != 0 && v.wProductType != VER_NT_WORKSTATION;
  s.suiteMask = v.wSuiteMask;
  using ProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
  if (auto productInfo = SystemEntry<ProductInfoFn>(L"kernel32.dll", "GetProductInfo")) {
    DWORD kind = 0;
    if (productInfo(v.dwMajorVersion, v.dwMinorVersion, v.wServicePackMajor, v.wServicePackMinor, &kind))
      s.productKind = kind;
  }
  s.mediaCenter = GetSystemMetrics(SM_MEDIACENTER) != 0;
  s.tabletPc = GetSystemMetrics(SM_TABLETPC) != 0;
  s.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
  s.starter = GetSystemMetrics(SM_STARTER) != 0;
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, BOOL*);
  // Both the call and its answer must be true; a missing entry leaves the field at its default.
  if (auto isWow64 = SystemEntry<IsWow64Fn>(L"kernel32.dll", "IsWow64Process")) {
    BOOL wow = FALSE;
    s.wow64 = isWow64(GetCurrentProcess(), &wow) && wow;
  }
  // Only Wine's ntdll exports this name, so finding it is enough and it is not called.
  s.wine = SystemEntry<FARPROC>(L"ntdll.dll", "wine_get_version") != nullptr;
  if (s.line == PlatformLine::kNt) s.csdVersion = ReadCsdVersion();
  return s;
}

// --- Library and companion lines.

VersionLine LineOf(const wchar_t* name, int32_t version, int32_t subVersion, int32_t known, int32_t style,
                   int32_t status) {
  return VersionLine{ToVersionString(name), version, subVersion, known, style, status};
}

VersionLine CompanionLine(const wchar_t* name, const CompanionLibrary& c, int32_t known, int32_t style) {
  return LineOf(name, c.version, c.subVersion, known, style, c.loadStatus);
}

VersionLine DriverLine(const ArchiverDriver& d) {
  std::wstring name = d.libraryFile ? d.libraryFile : L"";
  // Label and mark are added only when a version was read. A substitute for "X.DLL" then shows as
  // "X.DLL'".
  if (d.version != 0) {
    if (d.sevenZipBased && d.libraryLabel) name += d.libraryLabel;
    if (d.substitute) name += L"'";
  }
  return LineOf(name.c_str(), d.version, d.subVersion, d.knownVersion, d.versionStyle, d.loadStatus);
}

// "installed." when the companion is there, else a status text.
VersionLine PresenceLine(const wchar_t* name, bool present, int32_t absentStatus) {
  // The version is 1 or 0 merely to say present or absent; absentStatus picks the text for the
  // second case.
  return LineOf(name, present ? 1 : 0, 0, 0, kStyleInstalled, absentStatus);
}

void AppendZipCompanions(std::vector<VersionLine>& lines, const ArchiverDriver& zip) {
  if (zip.sevenZipBased) return;
  const LibraryState& lib = libraryState();
  // The writing side may be a separate driver record; without one the ZIP driver answers for
  // itself.
  const ArchiverDriver* twin = zip.writerTwin ? zip.writerTwin : &zip;
  // With the program's own writer only its library is listed, as the zip32j family is not in use.
  if (twin->useOwnZipWriter) {
    lines.push_back(CompanionLine(L"ovzip32.dll", lib.ovzip32, 120, 21));
    return;
  }
  lines.push_back(CompanionLine(lib.zip32jIsSubstitute ? L"zip32j.dll'" : L"zip32j.dll", lib.zip32j, 37,
                                zip.versionStyle));
  const CompanionLibrary& engine = lib.zipEngineIsZip32 ? lib.zip32 : lib.izip32j;
  // The engine and its encryption library are listed only below a genuine zip32j whose engine
  // reported a version. A substitute gets neither line.
  const bool engineLines = !lib.zip32jIsSubstitute && engine.version != 0;
  if (engineLines) {
    if (lib.zipEngineIsZip32)
      lines.push_back(CompanionLine(L"   zip32.dll", engine, 232, 32));
    else
      lines.push_back(CompanionLine(L"   izip32j.dll", engine, 6, 21));
    lines.push_back(CompanionLine(L"   zcrypt32.dll", lib.zcrypt32, 1, 21));
  }
  if (engineLines || lib.zip32jIsSubstitute) {
    // The status shown when the file is missing: 0 for zip32j versions 1 to 23, otherwise 2. So 23
    // gives 0, while 24 or a version of 0 gives 2.
    const int32_t absent = lib.zip32j.version != 0 && lib.zip32j.version < 24 ? 0 : 2;
    lines.push_back(PresenceLine(L"   sfx32gui.dat", twin->canMakeSfx != 0, absent));
  }
}

// Lines follow the slot order, and companions come right after their library with a name indented
// by three spaces.
std::vector<VersionLine> LibraryLines() {
  std::vector<VersionLine> lines;
  const DriverState& ds = driverState();
  const LibraryState& lib = libraryState();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ArchiverDriver* d = ds.activeDrivers[slot];
    // Slots without an active driver give no line at all.
    if (!d) continue;
    lines.push_back(DriverLine(*d));
    if (slot == kSlotZip) AppendZipCompanions(lines, *d);
    // Only a loaded TAR library below version 200 gets this companion line; version 0 means none
    // was read.
    if (slot == kSlotTar && d->version != 0 && d->version < 200)
      lines.push_back(CompanionLine(L"   bz2lib.dll", lib.bz2lib, 3, 21));
    if (slot == kSlotRar)
      lines.push_back(PresenceLine(L"   unrar.dll", lib.unrar.loadStatus == kLoadUsable && lib.unrar.version != 0, 2));
  }
  return lines;
}

// --- The dialog.

bool UseJapaneseTexts() { return driverState().japaneseInterface || settings().languageMode == 1; }

// The text is built anew for each field, facts included, so the three fields do not depend on one
// another.
void SetFieldText(HWND dialog, int id, int layout, bool failure) {
  std::wstring text;
  BuildVersionText(text, failure, layout);
  SetDlgItemTextW(dialog, id, text.c_str());
}

RECT ChildRect(HWND dialog, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // Turns screen coordinates into the dialog's client coordinates, which SetWindowPos expects for
  // a child. The rectangle is passed as its two corner points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Width of the widest line of a field in the dialog's font.
int WidestLine(HWND dialog, HWND field) {
  const int present = ChildRect(dialog, field).right - ChildRect(dialog, field).left;
  int length = GetWindowTextLengthW(field);
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
  GetWindowTextW(field, text.data(), length + 1);
  WindowDc dc(dialog);
  // A fresh device context starts with the system font; measuring without this would give widths
  // that do not match the field.
  SelectedObject selected(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  int widest = 0;
  // Every character below 0x20 ends a line, so CR LF yields an empty piece of width 0 between two
  // lines: "ab\r\ncd" is measured as "ab", "" and "cd". If measuring fails, the field's present
  // width counts.
  for (int start = 0; start <= length;) {
    int end = start;
    while (end < length && text[end] >= 0x20) ++end;
    SIZE size{};
    int width = GetTextExtentPoint32W(dc, text.data() + start, end - start, &size) ? size.cx : present;
    widest = std::max(widest, width);
    start = end + 1;
  }
  return widest;
}

// Converts dialog units to pixels, so the results follow the size of the dialog's font.
POINT DialogUnits(HWND dialog, int x, int y) {
  RECT r{0, 0, x, y};
  MapDialogRect(dialog, &r);
  return POINT{r.right, r.bottom};
}

// Centres over the main window (the work area without one), kept inside the work area.
void CenterOverOwner(HWND dialog, int width, int height) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT over = work;
  if (S().mainWindow && IsWindowVisible(S().mainWindow)) GetWindowRect(S().mainWindow, &over);
  int x = (over.left + over.right - width) / 2;
  int y = (over.top + over.bottom - height) / 2;
  // The lower limit is applied last, so a dialog wider than the work area starts at its left edge
  // and keeps its caption in reach. The next line does the same for the top.
  x = std::max<int>(work.left, std::min<int>(x, work.right - width));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the picture's size, or 32 by 32 without one. FitFields and SizeWindow take 32 as the
// width the template already allows for, so that value moves nothing sideways.
SIZE StartPicture(HWND dialog, WPARAM wParam, LPARAM lParam) {
  VersionDialogState& st = S();
  PicturePlugin& p = picturePlugin();
  st.pictureActive = false;
  if (!p.present) return SIZE{32, 32};
  if (p.reloadRequested) {
    FindPicturePlugin();
    if (LoadPicturePlugin(true, st.mainWindow)) p.bmpEnd(dialog, 0, 0, 0);
  }
  if (!p.module) return SIZE{32, 32};
  RECT* picture = p.bmpInit(dialog, WM_INITDIALOG, wParam, lParam);
  // Null means there is no picture; pictureActive stays false and closing will not call bmpEnd.
  if (!picture) return SIZE{32, 32};
  st.pictureActive = true;
  p.bmpInit2(dialog, WM_INITDIALOG, wParam, lParam);
  return SIZE{picture->right, picture->bottom};
}

void FitFields(HWND dialog, SIZE picture, int widths[3]) {
  // What the picture needs beyond the template's 32 pixels: a width of 100 moves the fields by 68.
  const int shift = picture.cx - 32;
  const int ids[3] = {kVerHeaderField, kVerNamesField, kVerValuesField};
  // All widths are measured before anything moves, because the values field is placed by the width
  // of the names field. A missing field counts as 0.
  for (int i = 0; i < 3; ++i) {
    HWND field = GetDlgItem(dialog, ids[i]);
    widths[i] = field ? WidestLine(dialog, field) : 0;
  }
  for (int i = 0; i < 3; ++i) {
    HWND field = GetDlgItem(dialog, ids[i]);
    if (!field) continue;
    RECT r = ChildRect(dialog, field);
    int x = r.left + shift + (ids[i] == kVerValuesField ? widths[1] + 10 : 0);
    SetWindowPos(field, nullptr, x, r.top, widths[i], r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void SizeWindow(HWND dialog, SIZE picture, const int widths[3]) {
  RECT before;
  GetWindowRect(dialog, &before);
  const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  const POINT units = DialogUnits(dialog, 39, 244);
  // The header stands above the two columns, so the wider of the two rows counts. Widths of 200,
  // 120 and 90 give max(200, 120 + 90 + 10) = 220 before frame, margins and picture are added.
  int width = std::max(widths[0], widths[1] + widths[2] + 10) + 2 * frame + units.x +
              (picture.cx > 32 ? picture.cx - 32 : 0) + 15;
  int height = units.y + caption + 2 * frame;
  // How far a tall picture exceeds the window's height before resizing. With caption 20, frame 4,
  // picture 290 and an old height of 300 this is 20 + 8 + 290 + 10 - 300 = 28, which is added. A
  // negative result changes nothing.
  const int grow = caption + 2 * frame + picture.cy + 10 - (before.bottom - before.top);
  if (grow > 0) height += grow;
  CenterOverOwner(dialog, width, height);
}

void PlaceButtons(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  HWND ok = GetDlgItem(dialog, IDOK), copy = GetDlgItem(dialog, kVerCopyButton);
  if (!ok || !copy) return;
  RECT r = ChildRect(dialog, ok);
  const int w = r.right - r.left;
  // Three equal gaps, measured in the client area that SizeWindow has just set. A width of 400 and
  // buttons of 80 give 80: OK starts at 80 and the copy button ends at 320.
  const int x = (client.right - 2 * w) / 3;
  SetWindowPos(ok, nullptr, x, r.top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT c = ChildRect(dialog, copy);
  SetWindowPos(copy, nullptr, client.right - x - (c.right - c.left), c.top, 0, 0,
               SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PlacePicture(HWND dialog, SIZE picture) {
  if (!S().pictureActive) return;
  RECT client;
  GetClientRect(dialog, &client);
  const int y = client.bottom / 2 - DialogUnits(dialog, 0, 20).y - picture.cy / 2;
  picturePlugin().bmpInit3(5, y, picture.cx, picture.cy);
}

// The order is needed: the texts must stand before the fields are measured, the picture's size is
// known before the fields shift, and the window has its final size before buttons and picture are
// placed in it. TRUE lets Windows set the first focus.
INT_PTR OnInitDialog(HWND dialog, WPARAM wParam, LPARAM lParam) {
  // The failure report is shown in the header field and the caption.
  SetFieldText(dialog, kVerHeaderField, 1, S().failure);
  SetFieldText(dialog, kVerNamesField, 2, false);
  SetFieldText(dialog, kVerValuesField, 3, false);
  if (S().failure) SetWindowTextW(dialog, texts().errorCaption);
  const SIZE picture = StartPicture(dialog, wParam, lParam);
  int widths[3];
  FitFields(dialog, picture, widths);
  SizeWindow(dialog, picture, widths);
  PlaceButtons(dialog);
  PlacePicture(dialog, picture);
  return TRUE;
}

void CopyToClipboard(HWND dialog) {
  std::wstring text;
  BuildVersionText(text, S().failure, 0);
  if (S().failure) SetWindowTextW(dialog, texts().errorCaption);
  // NT takes UTF-16 text; other systems get the ANSI code page as CF_TEXT.
  const bool wide = systemConditions().ntLine;
  // The clipboard wants movable memory. Two bytes per character also suffice for a double-byte
  // code page, and the zeroed rest ends the text in either form, so the copies below write no
  // terminator.
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 2 * (text.size() + 1)));
  if (!memory) return;
  void* p = GlobalLock(memory);
  if (!p) return;
  if (wide)
    memcpy(p, text.c_str(), 2 * text.size());
  else
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), static_cast<char*>(p),
                        static_cast<int>(2 * text.size()), nullptr, nullptr);
  GlobalUnlock(memory);
  if (!OpenClipboard(dialog)) return;
  // Makes the dialog the clipboard's owner and drops the old contents; new data is set only after
  // that.
  EmptyClipboard();
  // The clipboard owns the block once it takes it.
  if (SetClipboardData(wide ? CF_UNICODETEXT : CF_TEXT, memory)) memory.release();
  CloseClipboard();
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    // Esc and the caption's close button arrive as IDCANCEL and end the dialog just as OK does.
    case IDOK:
    case IDCANCEL:
      if (S().pictureActive) {
        // The plug-in finishes while the window still exists, and the flag is cleared so that no
        // later message reaches it.
        picturePlugin().bmpEnd(dialog, WM_COMMAND, wParam, lParam);
        S().pictureActive = false;
      }
      EndDialog(dialog, 1);
      return TRUE;
    case kVerCopyButton:
      CopyToClipboard(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// Paint and timer messages go to the plug-in while its picture is shown.
INT_PTR ForwardToPicture(PluginCallFn fn, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // FALSE leaves the message to the standard dialog handling.
  if (!S().pictureActive || !fn) return FALSE;
  fn(dialog, message, wParam, lParam);
  // The message is reported as handled, so the area has to be marked as painted here; otherwise
  // Windows would keep sending WM_PAINT.
  if (message == WM_PAINT) ValidateRect(dialog, nullptr);
  return TRUE;
}

INT_PTR ShowTemplate(const wchar_t* english, const wchar_t* japanese, DLGPROC proc, HWND owner) {
  HINSTANCE module = S().resources ? S().resources : GetModuleHandleW(nullptr);
  // Stored before the dialog starts, because the opening steps use it for centring and for loading
  // the plug-in. Null centres over the work area.
  S().mainWindow = owner;
  return ShowDialog(module, UseJapaneseTexts() ? japanese : english, owner, proc, 0);
}

}  // namespace

// Reads everything afresh on each call, so the text follows the libraries' present state. When
// hasProductVersion is false, the productVersion numbers were not filled in.
VersionFacts GatherVersionFacts() {
  VersionFacts f;
  f.hasProductVersion = ReadProductVersion(f.productVersion);
  f.system = ReadSystemFacts();
  f.lines = LibraryLines();
  return f;
}

// Appends to dest and does not clear it, so callers pass an empty string for a text of its own.
void BuildVersionText(std::wstring& dest, bool failure, int layout) {
  VersionString text;
  AppendVersionText(text, GatherVersionFacts(), failure, static_cast<VersionLayout>(layout));
  dest.append(reinterpret_cast<const wchar_t*>(text.c_str()), text.size());
}

void SetVersionDialogResources(HINSTANCE module) { S().resources = module; }

INT_PTR ShowVersionDialog(HWND owner) {
  WindowDc screen(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  // The picture needs at least 8 bits per pixel, that is 256 colours. A 16-colour screen with 4
  // planes of 1 bit gives 4 and gets the plain template.
  if (picturePlugin().present && bits > 7) return ShowTemplate(L"VerDialog_E", L"VerDialog_J", VerDlgProc, owner);
  return ShowTemplate(L"VerDialog2_E", L"VerDialog2_J", VerDlgProc2, owner);
}

// Used when the probe finds no usable library, before a main window exists. The flag holds only
// while the dialog is open, so a later ShowVersionDialog is an ordinary one.
INT_PTR ShowStartupFailureDialog() {
  S().failure = true;
  INT_PTR result = ShowTemplate(L"VerDialog2_E", L"VerDialog2_J", VerDlgProc2, nullptr);
  S().failure = false;
  return result;
}

extern "C" __attribute__((force_align_arg_pointer)) INT_PTR CALLBACK VerDlgProc(HWND dialog, UINT message,
                                                                               WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, wParam, lParam);
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return ForwardToPicture(picturePlugin().bmpPaint, dialog, message, wParam, lParam);
    case WM_TIMER:
      return ForwardToPicture(picturePlugin().bmpTimer, dialog, message, wParam, lParam);
    case WM_PALETTECHANGED:
      // After a palette change the colours on screen no longer fit, so the whole dialog is
      // repainted at once.
      InvalidateRect(dialog, nullptr, TRUE);
      UpdateWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      return OnCommand(dialog, wParam, lParam);
    default:
      return FALSE;
  }
}

// For the templates without a picture: paint and timer messages stay with the standard handling.
extern "C" __attribute__((force_align_arg_pointer)) INT_PTR CALLBACK VerDlgProc2(HWND dialog, UINT message,
                                                                                WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, wParam, lParam);
    case WM_COMMAND:
      return OnCommand(dialog, wParam, lParam);
    default:
      return FALSE;
  }
}

}  // namespace orvel
