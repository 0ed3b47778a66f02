// Process-wide settings read when the library is loaded: platform facts and
// the registry values of the "Common" and "OVLZH32" sections, with defaults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/text.h"

namespace ov {

enum class PlatformClass : int { Win32s = 0, Win9x = 1, NT3 = 2, NT4 = 3 };

struct ProgramVersion {
  std::string program;  // upper-cased base name, at most 8 characters
  uint32_t version = 0;
};

struct EngineSettings {
  // Platform.
  PlatformClass platform = PlatformClass::NT4;
  bool bNewPlatform = true;   // Windows 98+ in class 1, NT 5+ in class 3
  bool bNT6 = true;
  bool bNT351 = false;
  bool bWow64 = false;        // 32-bit process on a 64-bit system

  // Name conversion.
  unsigned systemCodePage = 1252;
  bool bNoBestFit = true;
  bool bSystemDefaultChar = false;  // the system's default character instead of '_'

  // Time zone of the system: UTC = local time + bias.
  int32_t tzBiasMinutes = 0;
  int64_t tzBias100ns = 0;

  // System functions present (probed at load).
  bool bHasDiskFreeSpaceEx = true;
  bool bHasMoveFileEx = true;
  bool bHasFileSecurity = true;

  // Section "Common".
  int DirectoryMode = -1;          // 0: default directory; other: current directory
  int BadPathLevel = 1;            // 0, 1, 3
  int OverWriteMode = 1;           // 0 always, 2 skip, other ask
  int ExtractAttribute = 0;        // 1: restore stored attributes
  int JunkDirectory = 0;           // 1: X works as E
  u16string DefaultDir;            // '\\' stored as '/'

  // Section "OVLZH32".
  uint32_t OvLzh32Version = 267;
  uint32_t FileBufferSize = 0x40000;
  int ForceUseAllPath = 0;
  int DiskSpaceCheck = 1;
  int MakeDirectoryMode = 0;
  int TotalBar = 0;
  int FVMode = 0;
  int FDDCheck = 1;
  int RegardlessAllPathMode = 0;
  int AlwaysOpen = 1;
  int CauseLoop = 0;
  int FlushBuffer = 0;
  int Use2106 = 0;
  int CauseDenyNoOpen = 0;
  int FreeSpaceErrorMode = 0;
  int UseMsgBeep = 0;
  int NoEndExData = 1;
  int UseMFile = 1;
  int UseDefaultChar = 0;
  int MFNoFlush = 1;
  int UseUnicode = 1;
  int SpecialDirectory = 0;  // 1: "%WinDir%" and the like at the start of a stored path name those directories
  int HeapCheck = 0;

  // Program lists.
  std::vector<ProgramVersion> versionList;
  std::vector<std::string> oldLogList;
};

EngineSettings& engine_settings();

}  // namespace ov
