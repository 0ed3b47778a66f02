/*
 * Seeds the process-wide path check once, then copies settings into the options of the call. Apart
 * from the beep, which is set either way, an option changes only on the values tested here and
 * otherwise keeps what opt held on entry.
 */
#include "engine/command/registry_defaults.h"

namespace ov {

void apply_registry_defaults(EngineOptions& opt, const EngineSettings& s) {
  // Seeded once: later calls keep what -jsp or the invalid-path answer set.
  PathCheckState& pc = path_check_state();
  if (!pc.bSeeded) {
    if (!pc.bSetBySwitch) {
      const int level = s.BadPathLevel;
      // A level outside 0, 1 and 3 becomes 1, so a 2 is stored as 1.
      pc.nBadPathLevel = level == 0 || level == 1 || level == 3 ? level : 1;
    }
    pc.bSeeded = true;
  }

  opt.bBeep = s.UseMsgBeep == 1;

  if (!opt.bUseRegistry) {
    if (s.TotalBar == -1) opt.bTotalProgress = true;
    if (s.FVMode == -1) opt.bFVMode = true;
    return;
  }
  if (s.DirectoryMode == 0) {
    opt.nRootMode = 0;
    opt.bUseDefaultDir = true;
  }
  if (s.OverWriteMode == 0) opt.bNoAskOverwrite = true;
  if (s.OverWriteMode == 2) opt.bSkipExisting = true;
  if (s.ExtractAttribute == 1) opt.nAttrMode = 1;
  if (s.JunkDirectory == 1) opt.bJunkDirectory = true;
  if (s.DiskSpaceCheck == 0) opt.bDiskSpaceCheck = false;
  if (s.MakeDirectoryMode == 1) opt.bNoAskMkdir = true;
  if (s.TotalBar == 1 || s.TotalBar == -1) opt.bTotalProgress = true;
  if (s.FVMode == 1 || s.FVMode == -1) opt.bFVMode = true;
}

}  // namespace ov
