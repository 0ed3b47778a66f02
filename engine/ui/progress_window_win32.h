// The progress dialog ("OvLzh32Dlg3") of an archive command: which archive,
// which member and where it goes, a byte count, a member counter and a bar
// in tenths of a percent, with Cancel. Every call does nothing for commands
// without a progress group, and every call ends with the engine's yield (so
// a pressed Cancel ends the command there with 0x8020).
#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// At the start of an archive command (upper-case command letter).
void progress_open(char16_t command);
// At the end of the command: re-enables the client's window, destroys the dialog.
void progress_close();
// The archive path; the value restarts at 0.
void progress_archive(u16view path);
// The member (file-name part shown) and its destination or source text;
// mode 2 changes nothing.
void progress_member(u16view path, u16view text, int mode);
// The member counter "[done/total]" (or "[done/-]").
void progress_counters(uint64_t done, uint64_t total);
// A progress report: update 0 only stores the value.
void progress_update(int update, uint64_t total, uint64_t done);
// The closing phase: check true "Check file", false copying the temporary archive.
void progress_phase(bool check);

// The whole-command bar (TotalBar): the command's total and the bytes of the
// members already finished; progress_update adds them when the command's
// group asks for a whole-command bar.
void progress_whole(uint64_t total, uint64_t finished);

// The dialog while it exists (an HWND), else null.
void* progress_dialog();

// The engine's own bar window class "BarWindow" (process attach and detach).
bool register_bar_window_class();
void unregister_bar_window_class();

// Opens the dialog for a command and closes it when the command ends, also
// when a fatal error unwinds through it.
class ProgressScope {
 public:
  explicit ProgressScope(char16_t command) { progress_open(command); }
  ~ProgressScope() { progress_close(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
};

}  // namespace ov
