// The text of a library's answer as the result dialog shows it, and whether
// it is shown at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvel {

struct ResultText {
  std::wstring text;
  bool continued;  // cut at the text limit
};

// Every lone CR or LF becomes CR LF; text that reaches `limit` characters is
// cut back to its last complete line and "..." follows; a result of 0x8000
// or more adds the return-code line.
ResultText PrepareResultText(const std::wstring& output, size_t limit, int result);

struct ResultDialogRule {
  wchar_t code;
  bool withDialogs;         // not running without dialogs
  bool noDialog;            // "NoDialog" of the snapshot
  bool fromCommandLine;     // the operation came from the program's command line
  bool showResultLog;       // driver
  bool extractLog, addLog, deleteLog;
  bool commandLineMode;     // adding from the command line counts as logged
};
bool ShouldShowResult(const ResultDialogRule& r);

}  // namespace orvel
