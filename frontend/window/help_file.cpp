/*
 * Picks the kind of help from the platform flags and the user's setting, and builds the path of
 * the matching file.
 */
#include "frontend/window/help_file.h"

#include "frontend/shell/platform_info.h"

namespace orvel {

HtmlHelpSupport HtmlHelpSupportOf(const PlatformInfo& p) {
  if (p.vistaOrLater) return HtmlHelpSupport::kAlwaysOn;
  return p.windows98OrLater || p.windows2000OrLater ? HtmlHelpSupport::kAvailable : HtmlHelpSupport::kUnavailable;
}

bool UsesCompiledHelp(HtmlHelpSupport support, bool useHtmlHelp) {
  return support == HtmlHelpSupport::kAlwaysOn || (support == HtmlHelpSupport::kAvailable && useHtmlHelp);
}

std::wstring HelpFilePath(const std::wstring& programPath, bool compiled) {
  // The cut drops the separator and the return line adds it back: "C:\A\X.EXE" gives
  // "C:\A\ORVEL.HLP".
  const size_t cut = programPath.find_last_of(L"\\/");
  std::wstring path = cut == std::wstring::npos ? std::wstring() : programPath.substr(0, cut);
  return path + L"\\ORVEL." + (compiled ? L"CHM" : L"HLP");
}

}  // namespace orvel
