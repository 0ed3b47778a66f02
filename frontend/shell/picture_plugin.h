// The optional picture plug-in "OvBmp*.dll" beside the program: it supplies
// the main window's icon and draws a picture into the version dialog.
#pragma once
#include <windows.h>

namespace orvel {

using PluginWindowFn = RECT*(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using PluginCallFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using PluginPlaceFn = LRESULT(WINAPI*)(int x, int y, int width, int height);
using PluginIconFn = HICON(WINAPI*)();

struct PicturePlugin {
  wchar_t fileName[513];  // file name only; empty when none was found
  HMODULE module;
  PluginWindowFn bmpInit;
  PluginCallFn bmpInit2;
  PluginPlaceFn bmpInit3;
  PluginCallFn bmpPaint;
  PluginCallFn bmpTimer;
  PluginCallFn bmpEnd;
  PluginIconFn bmpIcon;
  bool present;           // all seven entries bound at start-up
  bool reloadRequested;   // command 346: load again at the next version dialog
};
PicturePlugin& picturePlugin();

// The first "OvBmp*.dll" in the program's folder.
void FindPicturePlugin();
// Unloads a loaded plug-in, loads the named one and binds its entries; with
// setIcon its icon becomes the main window's class icon. Clears the reload request.
bool LoadPicturePlugin(bool setIcon, HWND mainWindow);
// Start-up: find and load; the result is the "present" flag.
bool StartPicturePlugin();
// The icon of the main window class: the plug-in's when present, else resource 1.
HICON MainWindowClassIcon(HINSTANCE instance);
// WM_SYSCOLORCHANGE of the main window.
void PicturePluginColorsChanged();
// Command 346.
void RequestPicturePluginReload();
// End of run: FreeLibrary without BmpEnd.
void ReleasePicturePlugin();

}  // namespace orvel
