// The values an archive operation reads: the menu settings copied when the
// operation starts (a dialog of the operation may change them for this run
// alone) and the settings read live at the moment the command is built.
#pragma once
#include <cstdint>
#include <string>

namespace orvel {

struct OrvelSettings;

struct OperationSnapshot {
  // Copied when the operation starts.
  bool overWriteMode;
  bool recovery;
  bool extractDir;
  bool addDirInfo;
  bool useAbsDirectory;
  bool baseDirMode;
  bool extractIgnoreTimestamp;
  bool addIgnoreTimestamp;
  bool meltingAttribute;
  bool addingAttribute;
  bool makeLhd;
  bool multiVolume;  // CABMakeMultiVolume, or the adding dialog's box
  bool causeERelative;
  bool causeRelative;
  bool noDialog;
  bool encryptMembers;  // off for every operation; set by the adding dialogs

  // Compression settings of the formats.
  int32_t lzhHeaderMode;
  int32_t lzhMethodMode;
  int32_t lzhHufBufferMode;
  bool lzhAutoMethodMode;
  // The LZH self-extractor: MakeNTSFX, EnglishSFX, ChangeCapital, ChangeAllFile.
  int32_t makeNtSfx;
  bool englishSfx, changeCapital, changeAllFile;
  int32_t zipMethodLevel;
  int32_t sevenZipZMethodMode;
  int32_t sevenZipZLevelChoice[3];  // Deflate, Deflate64, BZip2
  int32_t sevenZipZVolumeSize;
  int32_t sevenZipMethodMode;
  int32_t sevenZipLevelChoice[7];  // LZMA, PPMd, BZip2, Deflate, BCJ, BCJ2, (Copy)
  bool sevenZipUseSolid;
  bool sevenZipMakeCompressedHd;
  bool sevenZipMakeEncryptedHd;
  int32_t sevenZipVolumeSize;
  int32_t cabMethodMode;
  int32_t cabMethodLevel;
  int32_t cabVolumeSize;
  int32_t tarMethodMode;
  int32_t gzipMethodLevel;
  int32_t bzipMethodLevel;
  int32_t bgaMethodMode;
  int32_t bgaGzipMethodLevel;
  int32_t bgaBzipMethodLevel;

  // Read live.
  bool smallCapitalExtend;
  bool useGnSwitch;
  bool useMsgBeep;
  bool useLzhTSwitch;
  bool causeForeground;
  bool shareErrorFileSkip;
  bool lzhParseDir;
  bool invalidPathCheck;
  bool listCommand;  // verbose listing
  bool noExtractDialog;
  bool addBarView;
  bool extractBarView;
  bool deleteBarView;
  bool runBarView;
  int32_t dllPriority;
  int32_t priority;
  std::wstring workDir;  // without a trailing separator
};

OperationSnapshot TakeSnapshot(const OrvelSettings& s);

}  // namespace orvel
