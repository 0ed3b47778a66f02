// What a test of the assembled main window leaves behind, undone: the
// operations plugged in, the archive listed, the window and its quit
// message, the member chain and the recent archives.
#pragma once
#include <windows.h>

#include "frontend/ops/run_operation.h"
#include "frontend/shell/recent_lists.h"
#include "frontend/window/main_window.h"
#include "frontend/window/member_list.h"

namespace ovtest {

inline void TearDownMainWindow(HWND main) {
  using orvel::CommandAction;
  for (CommandAction a : {CommandAction::kOpen, CommandAction::kRun, CommandAction::kCompress, CommandAction::kCreate,
                          CommandAction::kCreateType, CommandAction::kSave, CommandAction::kMakeSfx,
                          CommandAction::kConvert, CommandAction::kEdit, CommandAction::kChooseProgram,
                          CommandAction::kSetOption, CommandAction::kSetReference, CommandAction::kFormatSettings})
    orvel::SetCommandHandler(a, nullptr);
  orvel::operationHooks() = {};
  orvel::CloseArchiveList(false);
  if (main && IsWindow(main)) DestroyWindow(main);
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  orvel::memberList().chain.Clear();
  orvel::memberList().archivePath.clear();
  orvel::recentLists().archives = {};
}

}  // namespace ovtest
