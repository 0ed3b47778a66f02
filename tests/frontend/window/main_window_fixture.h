// What the tests of the assembled main window undo after each test: the
// commands the operations plugged in, and the window with its listed archive.
#pragma once
#include <windows.h>

#include "frontend/ops/run_operation.h"
#include "frontend/window/command_table.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"

namespace ovtest {

inline void UnplugArchiveCommands() {
  using orvel::CommandAction;
  for (CommandAction a : {CommandAction::kOpen, CommandAction::kRun, CommandAction::kCompress, CommandAction::kCreate,
                          CommandAction::kCreateType, CommandAction::kSave, CommandAction::kMakeSfx,
                          CommandAction::kConvert, CommandAction::kEdit, CommandAction::kChooseProgram,
                          CommandAction::kSetOption, CommandAction::kSetReference, CommandAction::kFormatSettings})
    orvel::SetCommandHandler(a, nullptr);
  orvel::SetActivationHandler(nullptr);
  orvel::SetOpenMemberHandler(nullptr);
  orvel::operationHooks() = {};
}

inline void CloseMainWindowAndList(HWND main) {
  orvel::CloseArchiveList(false);
  if (main && IsWindow(main)) DestroyWindow(main);
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  orvel::memberList().chain.Clear();
  orvel::memberList().archivePath.clear();
}

}  // namespace ovtest
