// The texts of an error report: message-box caption and text, and the error
// line of the log. Formatting only; fatal_error.h shows and writes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/text.h"

namespace ov {

// Longest part of an error message taken into a log line.
inline constexpr size_t kMaxLogMessageChars = 592;

// A routine name as the report shows it: ASCII as it is, other bytes through
// the archive code page; "-ERR-" when the text does not convert.
u16string routine_text(std::string_view routine);

// "<title> (on <routine>)", or "<title> (on <routine> : <sysError>)" for
// errors that show the system number.
u16string error_caption(uint32_t e, std::string_view routine, uint32_t sysError);
// "<message> : '<file>'", or the message alone when file is empty.
u16string error_box_text(uint32_t e, u16view file);
// The log line without its line ends: the message (at most 592 characters;
// CR LF becomes LF when lfOnly), " (on <routine>[ : <sysError>])" and
// " : '<file>'" with invisible format characters removed.
u16string error_log_line(uint32_t e, u16view file, std::string_view routine, uint32_t sysError, bool lfOnly);

}  // namespace ov
