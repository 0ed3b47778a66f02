/*
 * Finds one plug-in library by name pattern, loads it and keeps its entry points in a single
 * shared PicturePlugin. FindPicturePlugin records the name, LoadPicturePlugin binds it, and
 * StartPicturePlugin does both and sets the present flag. A load is all or nothing: one missing
 * entry unloads the library again.
 */
#include "frontend/shell/picture_plugin.h"

#include <cwchar>

#include "frontend/base/win_handles.h"
#include "frontend/drivers/library_binding.h"

namespace orvel {
namespace {

template <typename Fn>
Fn Entry(HMODULE m, const char* name) {
  // A missing export gives null, which BindEntries turns into a failed load.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

void ClearEntries(PicturePlugin& p) {
  p.module = nullptr;
  p.bmpInit = nullptr;
  p.bmpInit2 = nullptr;
  p.bmpInit3 = nullptr;
  p.bmpPaint = nullptr;
  p.bmpTimer = nullptr;
  p.bmpEnd = nullptr;
  p.bmpIcon = nullptr;
}

bool BindEntries(PicturePlugin& p) {
  p.bmpInit = Entry<PluginWindowFn>(p.module, "BmpInit");
  p.bmpInit2 = Entry<PluginCallFn>(p.module, "BmpInit2");
  p.bmpInit3 = Entry<PluginPlaceFn>(p.module, "BmpInit3");
  p.bmpPaint = Entry<PluginCallFn>(p.module, "BmpPaint");
  p.bmpTimer = Entry<PluginCallFn>(p.module, "BmpTimer");
  p.bmpEnd = Entry<PluginCallFn>(p.module, "BmpEnd");
  p.bmpIcon = Entry<PluginIconFn>(p.module, "BmpIcon");
  return p.bmpInit && p.bmpInit2 && p.bmpInit3 && p.bmpPaint && p.bmpTimer && p.bmpEnd && p.bmpIcon;
}

// The pointers are cleared with the module because they lead into code that is no longer mapped.
// The file name stays, so a later load can use it.
void Unload(PicturePlugin& p) {
  if (p.module) FreeLibrary(p.module);
  ClearEntries(p);
}

}  // namespace

PicturePlugin& picturePlugin() {
  static PicturePlugin plugin{};
  return plugin;
}

void FindPicturePlugin() {
  PicturePlugin& p = picturePlugin();
  p.fileName[0] = 0;
  wchar_t pattern[MAX_PATH + 16];
  DWORD n = GetModuleFileNameW(nullptr, pattern, MAX_PATH);
  // A result of MAX_PATH means a cut path. The 16 extra characters of the buffer leave room for
  // the pattern even when the last backslash ends the path.
  if (n == 0 || n >= MAX_PATH) return;
  wchar_t* slash = std::wcsrchr(pattern, L'\\');
  if (!slash) return;
  wcscpy(slash, L"\\OvBmp*.dll");
  WIN32_FIND_DATAW found;
  if (!UniqueFindHandle(FindFirstFileW(pattern, &found))) return;
  wcsncpy(p.fileName, found.cFileName, 512);
  p.fileName[512] = 0;
}

bool LoadPicturePlugin(bool setIcon, HWND mainWindow) {
  PicturePlugin& p = picturePlugin();
  p.reloadRequested = false;
  Unload(p);
  if (p.fileName[0] == 0) return false;
  UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  DWORD error = 0;
  p.module = LoadArchiverLibrary(p.fileName, &error);
  // The error mode belongs to the whole process, so it is put back before either outcome is
  // handled.
  SetErrorMode(previousMode);
  if (!p.module) return false;
  if (!BindEntries(p)) {
    Unload(p);
    return false;
  }
  if (setIcon && mainWindow) {
    auto previous = reinterpret_cast<HICON>(
        SetClassLongPtrW(mainWindow, GCLP_HICON, reinterpret_cast<LONG_PTR>(p.bmpIcon())));
    if (previous) DestroyIcon(previous);
  }
  return true;
}

bool StartPicturePlugin() {
  FindPicturePlugin();
  PicturePlugin& p = picturePlugin();
  p.present = LoadPicturePlugin(false, nullptr);
  return p.present;
}

HICON MainWindowClassIcon(HINSTANCE instance) {
  PicturePlugin& p = picturePlugin();
  if (p.present && p.bmpIcon) return p.bmpIcon();
  return LoadIconW(instance, MAKEINTRESOURCEW(1));
}

void PicturePluginColorsChanged() {
  PicturePlugin& p = picturePlugin();
  // A later failed reload leaves present set but module null, hence both tests.
  if (!p.present || !p.module) return;
  p.bmpEnd(nullptr, 0, 0, 0);
  p.bmpInit(nullptr, 0, 0, 0);
}

void RequestPicturePluginReload() { picturePlugin().reloadRequested = true; }

void ReleasePicturePlugin() { Unload(picturePlugin()); }

}  // namespace orvel
