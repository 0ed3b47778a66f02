// The ISH executor: the "Ish" entry without an output buffer, the progress
// text in the status bar, no result dialog.
#include <windows.h>

#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/extract_workflow.h"
#include "frontend/ops/ish_command.h"
#include "frontend/ops/run_operation.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {
namespace {

// Gives -1 both when no command entry is bound and when the line cannot be converted for the
// library, so callers test for zero alone.
int CallIsh(HWND window, const ArchiverDriver& d, const std::wstring& line) {
  const BoundFunctions& b = boundFunctions();
  std::string narrow;
  if (!b.command || !ToLibraryText(d, line.c_str(), &narrow)) return -1;
  return b.command(window, narrow.c_str(), nullptr, 0);
}

}  // namespace

bool RunIshOperation(HWND mainWindow) {
  const OperationState& s = operationState();
  const ArchiverDriver* d = driverState().currentDriver;
  if (!d || (s.archiveIsEmpty && s.code != L'u')) return false;
  const OperationRequest request = RequestFromState(s, s.withDialogs);
  IshRequest r;
  r.code = s.code;
  r.ishPath = s.archivePath;
  r.options = ComposeOptions(request);
  r.ignoreTimestamp = s.snapshot.extractIgnoreTimestamp;
  r.restoreParam = settings().ishRestoreParam;
  r.storeParam = settings().ishStoreParam;
  r.targetDirectory = s.targetDirectory;
  if (s.code == L'p' || s.code == L'r' || s.code == L'R') {
    if (!ScratchDirectory(s.snapshot.workDir, s.archivePath, &r.targetDirectory)) return false;
  }
  r.members = s.members;
  r.partial = !s.members.empty() && s.members.size() != s.listLineCount;
  HWND owner = s.withDialogs ? mainWindow : nullptr;
  if (operationHooks().showStatus) operationHooks().showStatus(texts().processing);
  bool ok = true;
  if (s.code == L'u') {
    r.files = s.addLines;  // the names of the first group; the current directory is its base
    for (const std::wstring& line : IshEncodeCommands(r)) ok = CallIsh(owner, *d, line) == 0 && ok;
    if (r.files.empty()) ok = false;
  } else {
    const int result = CallIsh(owner, *d, IshReadingCommand(r));
    ok = result == 0;
    if (ok && s.code == L'x' && settings().openExplorer && !r.targetDirectory.empty())
      OpenExplorerOn(r.targetDirectory);
  }
  if (s.code != L'l' && operationHooks().reloadList) operationHooks().reloadList();
  return ok;
}

}  // namespace orvel
