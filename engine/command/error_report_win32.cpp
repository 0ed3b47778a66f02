#include <windows.h>

#include "engine/base/fatal_error.h"
#include "engine/command/messages_win32.h"

namespace ov {
namespace {

void show_error_box(const char16_t* caption, const char16_t* text) {
  MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption),
              MB_TASKMODAL | MB_ICONSTOP | MB_OK);
}

void error_beep() { MessageBeep(MB_ICONHAND); }

}  // namespace

void install_win32_report_hooks() { install_report_hooks({show_error_box, error_beep}); }

}  // namespace ov
