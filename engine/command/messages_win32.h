// The engine's texts on Windows: overrides from the registry and the
// library's string resources, the language chosen at load time, the language
// exports, and the message box of error reports.
#pragma once
#include <windows.h>

#include "engine/base/text.h"

namespace ov {

// Process attach: installs the report hooks and loads the texts of the user's
// language (Japanese when its primary language is Japanese, else English).
void messages_process_attach(HMODULE self);
// Process detach: frees the loaded override texts.
void messages_process_detach();

// Error reports as a task-modal message box without owner (stop icon, OK),
// with a beep before it when the beep option is on.
void install_win32_report_hooks();

// "Bad Header": the box of a damaged header that is skipped (archive path as
// shown to the user), while message boxes are allowed.
void show_bad_header_box(u16view archive);

}  // namespace ov
