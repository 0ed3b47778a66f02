// Start-up of Orvel: settings, archiver libraries, the main window and the
// message loop; at the end the settings are saved and the libraries released.
#include <windows.h>

#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/shell/picture_plugin.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/shell/settings.h"
#include "frontend/shell/version_dialog.h"
#include "frontend/window/main_window.h"

namespace {

constexpr wchar_t kErrorCaption[] = L"Orvel Error Report";

void ReportStartupFailure(const wchar_t* what) {
  MessageBoxW(nullptr, what, kErrorCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// No usable archiver library: the version information in its failure form.
void ReportNoArchiverLibrary() {
  MessageBeep(MB_ICONHAND);
  orvel::ShowStartupFailureDialog();
}

void ReleaseAll() {
  orvel::ReleasePicturePlugin();
  orvel::UnloadAllLibraries();
  orvel::FreeDriverRecords();
  orvel::ReleaseSystemLibraries();
}

// The last copy to end stores the settings.
void SaveAtEnd() {
  if (FindWindowW(orvel::kMainWindowClass, nullptr)) return;
  orvel::SaveRecentLists();
  orvel::SaveSettings();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  orvel::ClassifySystemConditions();
  orvel::PrepareLibrarySearch();
  orvel::LoadSettings(orvel::systemConditions().windowsXpOrLater);
  if (!orvel::BindSystemLibraries()) {
    orvel::ReleaseSystemLibraries();
    return 1;
  }
  if (!orvel::CreateDriverRecords()) {
    orvel::ReleaseSystemLibraries();
    return 1;
  }
  if (orvel::ProbeDrivers(orvel::kAllSlots) == 0) {
    ReportNoArchiverLibrary();
    ReleaseAll();
    return 1;
  }
  if (!orvel::LoadRecentLists()) {
    ReleaseAll();
    return 1;
  }
  orvel::StartPicturePlugin();
  if (!orvel::RegisterMainWindowClass(instance)) {
    ReportStartupFailure(L"Could not initialize windows.");
    ReleaseAll();
    return 2;
  }
  if (!orvel::CreateMainWindow(instance, showCommand)) {
    ReleaseAll();
    return 0;
  }
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  SaveAtEnd();
  ReleaseAll();
  return static_cast<int>(msg.wParam);
}
