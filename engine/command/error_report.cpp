/*
 * Builds the texts of an error report from an error code, a file name, a routine name and a system
 * error number, without showing or writing them. Caption and log line share append_place, so both
 * name the routine alike and add the number only for codes that carry one.
 */
#include "engine/command/error_report.h"

#include <string>

#include "engine/base/system_hooks.h"
#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/message_table.h"
#include "engine/format/path_check.h"

namespace ov {
namespace {

void append_number(u16string& out, uint32_t n) { out += ascii_to_u16(std::to_string(n)); }

// " (on <routine>[ : <sysError>])"
void append_place(u16string& out, uint32_t e, std::string_view routine, uint32_t sysError) {
  out += u" (on ";
  out += routine_text(routine);
  if (error_has_system_number(e)) {
    out += u" : ";
    append_number(out, sysError);
  }
  out += u')';
}

}  // namespace

u16string routine_text(std::string_view routine) {
  bool ascii = true;
  for (unsigned char c : routine) ascii = ascii && c < 0x80;
  if (ascii) return ascii_to_u16(routine);
  // An archive code page of 0 means none is set, and the system's is used.
  unsigned cp = call_state().archiveCodePage ? call_state().archiveCodePage : engine_settings().systemCodePage;
  u16string out;
  if (!system_hooks().to_utf16(cp, routine, out)) return u"-ERR-";
  return out;
}

u16string error_caption(uint32_t e, std::string_view routine, uint32_t sysError) {
  u16string out = msg(MSG_ERROR_TITLE);
  append_place(out, e, routine, sysError);
  return out;
}

u16string error_box_text(uint32_t e, u16view file) {
  u16string out = error_text(e);
  if (!file.empty()) {
    out += u" : '";
    out += file;
    out += u'\'';
  }
  return out;
}

u16string error_log_line(uint32_t e, u16view file, std::string_view routine, uint32_t sysError, bool lfOnly) {
  u16view message = error_text(e);
  // The cut comes before the line-end conversion, so dropped CRs still count towards the limit.
  message = message.substr(0, kMaxLogMessageChars);
  u16string out;
  out.reserve(message.size() + file.size() + 48);
  for (size_t i = 0; i < message.size(); ++i) {
    // Skips a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (lfOnly && message[i] == u'\r' && i + 1 < message.size() && message[i + 1] == u'\n') continue;
    out.push_back(message[i]);
  }
  append_place(out, e, routine, sysError);
  if (!file.empty()) {
    out += u" : '";
    out += strip_invisible_format_chars(file);
    out += u'\'';
  }
  return out;
}

}  // namespace ov
