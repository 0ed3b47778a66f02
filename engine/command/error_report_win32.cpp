/*
 * Puts error reports on screen and supplies the box and beep functions that
 * install_win32_report_hooks registers; until that call the report code does not have them.
 */
#include <windows.h>

#include "engine/base/fatal_error.h"
#include "engine/base/call_state.h"
#include "engine/base/message_table.h"
#include "engine/command/messages_win32.h"

namespace ov {
namespace {

void show_error_box(const char16_t* caption, const char16_t* text) {
  MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption),
              MB_TASKMODAL | MB_ICONSTOP | MB_OK);
}

void error_beep() { MessageBeep(MB_ICONHAND); }

}  // namespace

void show_bad_header_box(u16view archive) {
  constexpr uint32_t kMsgBadHeaderTitle = 2121;
  constexpr uint32_t kMsgBadHeaderText = 2122;  // "[%s]..."
  const CallState& cs = call_state();
  // With message boxes switched off, the beep is left out too.
  if (!cs.opt.bMessageBox) return;
  u16string text(msg(kMsgBadHeaderText));
  // Plain replacement of the first "%s" rather than formatting, so percent signs in the archive
  // name appear unchanged.
  if (const size_t at = text.find(u"%s"); at != u16string::npos) text.replace(at, 2, archive);
  if (cs.opt.bBeep) MessageBeep(MB_ICONEXCLAMATION);
  MessageBoxW(static_cast<HWND>(cs.hwndOwner), reinterpret_cast<LPCWSTR>(text.c_str()),
              reinterpret_cast<LPCWSTR>(msg(kMsgBadHeaderTitle)), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

void install_win32_report_hooks() { install_report_hooks({show_error_box, error_beep}); }

}  // namespace ov
