// Process attach and detach of the engine library.
#include <windows.h>

#include "engine/base/exports.h"
#include "engine/command/messages_win32.h"
#include "engine/command/settings_win32.h"
#include "engine/command/system_hooks_win32.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/tagged_alloc_win32.h"
#include "engine/ui/progress_window_win32.h"
#include "engine/ui/question_dialogs_win32.h"

namespace ov {
void install_win32_time_zone_hooks();
HMODULE g_engineModule = nullptr;
}  // namespace ov

// FALSE at attach makes the load fail. For a library loaded with LoadLibrary the system then calls
// the detach case at once, so the detach steps must also cope with an attach that stopped halfway.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // Set before the other steps, so that code looking for the engine's resources finds the
      // module.
      ov::g_engineModule = instance;
      // The switch has no work for single threads, so their attach and detach calls are turned
      // off.
      DisableThreadLibraryCalls(instance);
      if (!ov::load_engine_settings()) return FALSE;
      ov::install_win32_system_hooks();
      ov::install_win32_time_zone_hooks();
      ov::install_win32_leak_reporter();
      if (!ov::register_bar_window_class()) return FALSE;
      ov::messages_process_attach(instance);
      ov::init_dialog_font();
      ov::install_questions(&ov::dialog_questions());
      break;
    case DLL_PROCESS_DETACH:
      ov::unregister_bar_window_class();
      ov::messages_process_detach();
      ov::alloc_release_tracked();
      break;
    default:
      break;
  }
  return TRUE;
}
