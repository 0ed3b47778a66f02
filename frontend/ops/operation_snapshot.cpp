/*
 * Copies the stored settings into one plain record that an archive operation then reads. Switches
 * kept as numbers become bools, with a non-zero value counting as on, while modes, levels and
 * volume sizes keep their numbers. Since the record holds copies, a dialog can change it for one
 * run without touching the settings.
 */
#include "frontend/ops/operation_snapshot.h"

#include "frontend/shell/settings.h"

namespace orvel {

OperationSnapshot TakeSnapshot(const OrvelSettings& s) {
  // Value initialisation starts the fields at false, 0 or empty, so a field added to the record
  // without a line here reads as off.
  OperationSnapshot o{};
  o.overWriteMode = s.overWriteMode != 0;
  o.recovery = s.recovery != 0;
  o.extractDir = s.extractDir != 0;
  o.addDirInfo = s.addDirInfo != 0;
  o.useAbsDirectory = s.useAbsDirectory != 0;
  o.baseDirMode = s.baseDirMode != 0;
  // Turned round: the setting asks for a time check, the record says to ignore times. A
  // meltingTimeCheck of 0 gives true.
  o.extractIgnoreTimestamp = s.meltingTimeCheck == 0;
  o.addIgnoreTimestamp = s.addingTimeCheck == 0;
  o.meltingAttribute = s.meltingAttribute != 0;
  o.addingAttribute = s.addingAttribute != 0;
  o.makeLhd = s.makeLhd != 0;
  o.multiVolume = s.cabMakeMultiVolume != 0;
  o.causeERelative = s.causeERelative != 0;
  o.causeRelative = s.causeRelative != 0;
  o.noDialog = s.noDialog != 0;
  o.encryptMembers = false;

  o.lzhHeaderMode = s.lzhHeaderMode;
  o.lzhMethodMode = s.lzhMethodMode;
  o.lzhHufBufferMode = s.lzhHufBufferMode;
  o.lzhAutoMethodMode = s.lzhAutoMethodMode != 0;
  o.makeNtSfx = s.makeNtSfx;
  o.englishSfx = s.englishSfx != 0;
  o.changeCapital = s.changeCapital != 0;
  o.changeAllFile = s.changeAllFile != 0;
  o.zipMethodLevel = s.zipMethodLevel;
  o.sevenZipZMethodMode = s.sevenZipZMethodMode;
  // Separate level settings become an array, and the index has to keep the order given in the
  // header: 0 Deflate, 1 Deflate64, 2 BZip2.
  o.sevenZipZLevelChoice[0] = s.sevenZipZDeflateLevel;
  o.sevenZipZLevelChoice[1] = s.sevenZipZDeflate64Level;
  o.sevenZipZLevelChoice[2] = s.sevenZipZBzipLevel;
  o.sevenZipZVolumeSize = s.sevenZipZVolumeSize;
  o.sevenZipMethodMode = s.sevenZipMethodMode;
  o.sevenZipLevelChoice[0] = s.sevenZipLzmaLevel;
  o.sevenZipLevelChoice[1] = s.sevenZipPpmddLevel;
  o.sevenZipLevelChoice[2] = s.sevenZipBzip2Level;
  o.sevenZipLevelChoice[3] = s.sevenZipDeflateLevel;
  o.sevenZipLevelChoice[4] = s.sevenZipBcjLevel;
  o.sevenZipLevelChoice[5] = s.sevenZipBcj2Level;
  // The last place, for Copy, takes no level setting and is fixed at 0.
  o.sevenZipLevelChoice[6] = 0;
  o.sevenZipUseSolid = s.sevenZipUseSolid != 0;
  o.sevenZipMakeCompressedHd = s.sevenZipMakeCompressedHd != 0;
  o.sevenZipMakeEncryptedHd = s.sevenZipMakeEncryptedHd != 0;
  o.sevenZipVolumeSize = s.sevenZipVolumeSize;
  o.cabMethodMode = s.cabMethodMode;
  o.cabMethodLevel = s.cabMethodLevel;
  o.cabVolumeSize = s.cabVolumeSize;
  o.tarMethodMode = s.tarMethodMode;
  o.gzipMethodLevel = s.gzipMethodLevel;
  o.bzipMethodLevel = s.bzipMethodLevel;
  o.bgaMethodMode = s.bgaMethodMode;
  o.bgaGzipMethodLevel = s.bgaGzipMethodLevel;
  o.bgaBzipMethodLevel = s.bgaBzipMethodLevel;

  o.smallCapitalExtend = s.smallCapitalExtend != 0;
  o.useGnSwitch = s.useGnSwitch != 0;
  o.useMsgBeep = s.useMsgBeep != 0;
  o.useLzhTSwitch = s.useLzhTSwitch != 0;
  o.causeForeground = s.causeForeground != 0;
  o.shareErrorFileSkip = s.shareErrorFileSkip != 0;
  o.lzhParseDir = s.lzhParseDir != 0;
  o.invalidPathCheck = s.invalidPathCheck != 0;
  o.listCommand = s.listCommand != 0;
  o.noExtractDialog = s.noExtractDialog != 0;
  o.addBarView = s.addBarView != 0;
  o.extractBarView = s.extractBarView != 0;
  o.deleteBarView = s.deleteBarView != 0;
  o.runBarView = s.runBarView != 0;
  o.dllPriority = s.dllPriority;
  o.priority = s.priority;
  // Several trailing separators go as well: "D:\tmp\\" becomes "D:\tmp", and a value made of
  // separators alone becomes empty.
  o.workDir = s.workDir;
  while (!o.workDir.empty() && (o.workDir.back() == L'\\' || o.workDir.back() == L'/')) o.workDir.pop_back();
  return o;
}

}  // namespace orvel
