// The platform facts kept for the whole run, classified from the system's
// version numbers; many parts of Orvel test them.
#pragma once
#include <cstdint>

namespace orvel {

struct SystemVersion {
  uint32_t platformId;  // 0 Win32s, 1 the 9x line, 2 the NT line
  uint32_t major;
  uint32_t minor;
};

struct PlatformInfo {
  bool win32s;
  bool windows9x;
  bool windows98OrLater;
  bool windowsMe;
  bool ntLine;
  bool nt351OrLater;
  bool nt4OrLater;
  bool windows2000OrLater;
  bool windowsXpOrLater;
  bool vistaOrLater;
  bool newShell;
  bool wine;
  uint32_t conversionCodePage;  // 3 (the thread's ANSI page) from Windows 2000, else 0
  uint16_t servicePackMajor;
  uint16_t suiteMask;
  uint8_t productType;
  uint32_t vistaProductType;
  wchar_t servicePack[128];
};

PlatformInfo ClassifyPlatform(const SystemVersion& v, bool wineKeyExists);

PlatformInfo& platformInfo();

}  // namespace orvel
