// Which help the Index command opens: the compiled help file or the older
// one, both beside the program.
#pragma once
#include <string>

#include "frontend/window/menu_state.h"

namespace orvel {

struct PlatformInfo;

// Always on Windows Vista and later; on Windows 98, Me and 2000 or later as
// "UseHtmlHelp" says; never elsewhere.
HtmlHelpSupport HtmlHelpSupportOf(const PlatformInfo& platform);
bool UsesCompiledHelp(HtmlHelpSupport support, bool useHtmlHelp);

// The program's folder with "\ORVEL.CHM" (compiled) or "\ORVEL.HLP".
std::wstring HelpFilePath(const std::wstring& programPath, bool compiled);

}  // namespace orvel
