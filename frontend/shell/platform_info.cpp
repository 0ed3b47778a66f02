/*
 * Turns the system's platform number and version into yes/no facts, which platformInfo holds in
 * one static record that starts out all zero.
 */
#include "frontend/shell/platform_info.h"

namespace orvel {

PlatformInfo ClassifyPlatform(const SystemVersion& v, bool wineKeyExists) {
  PlatformInfo p{};
  p.win32s = v.platformId == 0;
  p.windows9x = v.platformId == 1;
  // Version 4.0 sets neither flag, 4.10 sets this one, and 4.90 also sets windowsMe.
  p.windows98OrLater = p.windows9x && (v.major > 4 || (v.major == 4 && v.minor > 9));
  p.windowsMe = p.windows9x && (v.major > 4 || v.minor > 89);
  p.ntLine = v.platformId == 2;
  p.nt351OrLater = p.ntLine && ((v.major == 3 && v.minor > 50) || v.major >= 4);
  p.nt4OrLater = p.ntLine && v.major >= 4;
  p.windows2000OrLater = p.ntLine && v.major > 4;
  // 5.0 stops at windows2000OrLater, 5.1 adds this flag, and 6.0 adds vistaOrLater.
  p.windowsXpOrLater = p.windows2000OrLater && (v.major > 5 || v.minor > 0);
  p.vistaOrLater = p.ntLine && v.major > 5;
  p.newShell = p.windows9x || p.nt4OrLater;
  p.wine = !p.win32s && wineKeyExists;
  p.conversionCodePage = p.windows2000OrLater ? 3 : 0;
  return p;
}

PlatformInfo& platformInfo() {
  static PlatformInfo info;
  return info;
}

}  // namespace orvel
