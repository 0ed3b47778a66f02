// The settings table: the integer values of the "Settings" section that are
// loaded in this order at start-up and saved in this order at the end of the
// run, each with the variable it loads into and its default.
#pragma once
#include <cstddef>
#include <cstdint>

namespace orvel {

// The variables of the settings table, in table order.
struct TableSettings {
  int32_t sort;
  int32_t multiSelectMode;
  int32_t rightButtonClick;
  // The command line's directoryPaths override sets this and addDirInfo to the same value for one
  // run; the stored pair comes back when that run ends.
  int32_t extractDir;
  int32_t makeArcNameDir;
  int32_t addDirInfo;
  int32_t useAbsDirectory;
  int32_t forceR1Mode;
  int32_t baseDirMode;
  int32_t makeNtSfx;
  int32_t viewDirectory;
  // Shares a single command-line override with meltingAttribute: ApplyRunOverrides writes one
  // value into both fields.
  int32_t addingAttribute;
  int32_t meltingAttribute;
  int32_t viewMeltDirMode;
  int32_t makeLzh;
  int32_t lzhHeaderMode;
  int32_t lzhMethodMode;
  int32_t lzhHufBufferMode;
  int32_t cabMethodMode;
  int32_t cabMethodLevel;
  int32_t cabVolumeSize;
  int32_t cabMakeMultiVolume;
  int32_t tarMethodMode;
  int32_t gzipMethodLevel;
  int32_t bzipMethodLevel;
  int32_t zipMethodLevel;
  int32_t dummyOpen;
  int32_t largeButton;
  // Three ranges count in ChooseLanguage: 0 looks at the system's default language, a negative
  // value at the user's, and a positive value is taken as the language mode itself (1 Japanese,
  // anything else English). It decides the texts when languageMode is -1, yet a positive value
  // also sets the thread locale whatever languageMode holds.
  int32_t japanese;
  int32_t prevDirMode;
  int32_t overWriteMode;
  int32_t changeAllFile;
  int32_t changeCapital;
  int32_t shareErrorFileSkip;
  int32_t lzhParseDir;
  int32_t smallCapitalExtend;
  int32_t noArcHistory;
  int32_t selArcMode;
  int32_t selArcDropMode;
  int32_t englishSfx;
  // Start-up forces this to 1 after loading when the platform lacks the new shell, so the stored
  // value does not win there.
  int32_t useOldDlg;
  int32_t makeLhd;
  int32_t recovery;
  int32_t useGnSwitch;
  int32_t lzhAutoMethodMode;
  int32_t causeForeground;
  int32_t useLzhTSwitch;
  int32_t ignoreUnrar32;
  int32_t ignoreTar32;
  int32_t prevAddFilterIndex;
  int32_t viewArcDirMode;
  int32_t usePrevAddFilter;
  // When nonzero, opening an archive from the command line also moves openDir to that archive's
  // directory.
  int32_t useParameterHistory;
  int32_t reverseSort;
  int32_t causeEdit;
  int32_t openExplorer;
  int32_t useMsgBeep;
  int32_t useToolbar;
  int32_t useOptDlg;
  int32_t viewToolbar;
  int32_t viewStatusbar;
  int32_t bgaMethodMode;
  int32_t bgaGzipMethodLevel;
  int32_t bgaBzipMethodLevel;
  int32_t createToDesktop;
  int32_t invalidPathCheck;
  int32_t sevenZipZMethodMode;
  int32_t sevenZipZDeflateLevel;
  int32_t sevenZipZDeflate64Level;
  int32_t sevenZipZBzipLevel;
  int32_t causeRelative;
  int32_t causeERelative;
  int32_t listCommand;
  int32_t backGroundMode;
  int32_t useDefaultDir;
  int32_t quick;
  // Fallback for the command line: the noDialog override wins when given, otherwise a nonzero
  // value here starts the operation without its dialog.
  int32_t noDialog;
  int32_t noExtractDialog;
  int32_t addLog;
  int32_t extractLog;
  int32_t deleteLog;
  int32_t addBarView;
  int32_t extractBarView;
  int32_t deleteBarView;
  int32_t runBarView;
  int32_t priority;
  int32_t dllPriority;
  int32_t sevenZipMethodMode;
  int32_t sevenZipLzmaLevel;
  int32_t sevenZipPpmddLevel;
  int32_t sevenZipBzip2Level;
  int32_t sevenZipDeflateLevel;
  int32_t sevenZipBcjLevel;
  int32_t sevenZipBcj2Level;
  int32_t sevenZipUseSolid;
  int32_t sevenZipMakeCompressedHd;
  int32_t sevenZipMakeEncryptedHd;
  int32_t sevenZipVolumeSize;
  int32_t sevenZipZVolumeSize;
  int32_t useHtmlHelp;
  int32_t ignoreUnlzh32;
  int32_t ignoreOvlzh32;
  int32_t ignoreUnzip32;
  int32_t ignore7Zip32ForZip;
  int32_t ignoreIzip32;
  int32_t ignoreIfzip32;
  int32_t ignoreOvzip32;
  int32_t ignore7Zip32For7z;
  int32_t ignoreCab32;
  int32_t ignoreBga32;
  int32_t ignoreIsh32;
  int32_t ignoreUnarj32;
  int32_t ignoreUngca32;
  int32_t ignoreB2e32;
  int32_t ignorePathSort;
};

// One row ties a registry name to a field and a default, so a loop over the rows can load, save or
// reset the fields without naming them.
struct SettingsEntry {
  const wchar_t* name;
  // A pointer to member, not an address: it needs an object, as in values.*field. This lets the
  // same row serve the live settings and a separate copy.
  int32_t TableSettings::*field;
  int32_t defaultValue;
};

// Must move together with TableSettings, whose int32_t fields number 115 as well. Too many rows
// fail to compile, but too few leave trailing rows with a null name and a null field pointer.
inline constexpr size_t kSettingsTableSize = 115;
extern const SettingsEntry kSettingsTable[kSettingsTableSize];

// Every variable of the table set to its default.
void ResetTableSettings(TableSettings& values);

}  // namespace orvel
