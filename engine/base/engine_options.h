// The per-call record of the command and every switch value. Reset by Init at
// the start of each call, then registry defaults, then switches in order.
#pragma once
#include <cstdint>

#include "engine/base/text.h"

namespace ov {

// Compression method chosen for new members (-jm).
enum class PackMethod : uint8_t { Auto, Lh0, Lh1, Lh5, Lh6, Lh7 };

inline constexpr int kNoPriority = -100;  // no thread priority set

struct EngineOptions {
  bool bUseRegistry = true;
  char16_t wResponsePrefix = u'@';
  char16_t wSwitchChar = 0;
  int nAttrMode = 0;
  bool bTimeCheck = true;
  bool bMessageBox = true;
  bool bProgressToFront = false;
  uint64_t qwSearchLimit = 0;
  int nHeaderLevel = 2;
  bool bProgress = true;
  bool bMatchFullPath = false;
  int nRecurse = 0;
  bool bArcTimeNewest = false;
  u16string wszWorkDir;  // at most 512 characters; empty = beside the archive
  bool bUseDirNames = false;
  u16string pwszBasePath;
  bool bSkipBadHeader = false;
  bool bStrictHeader = true;
  int nRootMode = 1;
  PackMethod nMethod = PackMethod::Lh5;
  bool bNoNewFiles = false;
  bool bBeep = false;
  bool bSkipShareError = false;
  bool bLowerCase = false;
  int nPriority = kNoPriority;
  int nYieldFactor = 8;
  bool bNoAskOverwrite = false;
  bool bNoAskMkdir = false;
  bool bNoAskDelete = true;
  bool bDiskSpaceCheck = true;
  bool bNoAskRename = true;

  // Effects of registry values that have no switch of their own.
  bool bSkipExisting = false;      // OverWriteMode "skip" (extraction skips existing files)
  bool bUseDefaultDir = false;     // DirectoryMode "default directory"
  bool bJunkDirectory = false;     // JunkDirectory: X works as E
  bool bTotalProgress = false;     // TotalBar in force for this call
  bool bFVMode = false;            // FVMode in force for this call
};

// Process-wide path-check bits (-jsp, BadPathLevel): not reset per call.
struct PathCheckState {
  int nBadPathLevel = 1;
  bool bSetBySwitch = false;  // a -jsp switch replaced the registry value
  bool bSeeded = false;       // BadPathLevel has been taken for this process
};
PathCheckState& path_check_state();

}  // namespace ov
