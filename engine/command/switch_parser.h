// Switch arguments: whether an argument is a switch, and the walk over its
// letters that changes EngineOptions.
#pragma once
#include "engine/base/text.h"
#include "engine/base/engine_options.h"
#include "engine/base/log_output.h"

namespace ov {

enum class SwitchResult { NotSwitch = 0, Switch = 1, LiteralName = 2 };

// Tries one argument as a switch. NotSwitch leaves opt untouched. Switch means
// the argument was consumed; letters outside their family's set write an
// "invalid switch" line to log and end the argument, which is not an error.
// LiteralName is a -gc/-gb argument: the caller takes arg.substr(3) as a
// plain name that is never a base directory.
SwitchResult ParseSwitchArgument(u16view arg, EngineOptions& opt, LogWriter& log);

}  // namespace ov
