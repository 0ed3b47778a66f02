// Process attach and detach of the engine library.
#include <windows.h>

#include "engine/api/exports.h"
#include "engine/command/messages_win32.h"
#include "engine/command/settings_win32.h"
#include "engine/command/system_hooks_win32.h"

namespace ov {
HMODULE g_engineModule = nullptr;
}  // namespace ov

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      ov::g_engineModule = instance;
      DisableThreadLibraryCalls(instance);
      if (!ov::load_engine_settings()) return FALSE;
      ov::install_win32_system_hooks();
      ov::messages_process_attach(instance);
      break;
    case DLL_PROCESS_DETACH:
      ov::messages_process_detach();
      break;
    default:
      break;
  }
  return TRUE;
}
