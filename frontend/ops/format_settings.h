// The values the format settings dialogs edit, the lists their combo boxes
// show and the rules that turn stored values into control states and back.
// No system calls: the dialogs only move these states in and out of controls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ops/operation_snapshot.h"
#include "frontend/shell/settings_table.h"

namespace orvel {

// The stored values of every format dialog, as one record the dialogs edit.
struct FormatValues {
  int32_t lzhHeaderMode, lzhMethodMode, lzhHufBufferMode, lzhAutoMethodMode;
  int32_t makeNtSfx, englishSfx, changeCapital, changeAllFile;
  int32_t zipMethodLevel;
  int32_t sevenZipZMethodMode, sevenZipZLevel[3], sevenZipZVolumeSize;
  int32_t sevenZipMethodMode, sevenZipLevel[6];  // LZMA, PPMd, BZip2, Deflate, BCJ, BCJ2
  int32_t sevenZipUseSolid, sevenZipMakeCompressedHd, sevenZipMakeEncryptedHd, sevenZipVolumeSize;
  int32_t cabMethodMode, cabMethodLevel, cabVolumeSize;
  int32_t tarMethodMode, gzipMethodLevel, bzipMethodLevel;
  int32_t bgaMethodMode, bgaGzipMethodLevel, bgaBzipMethodLevel;
};

FormatValues FormatValuesOf(const TableSettings& s);
void StoreFormatValues(const FormatValues& v, TableSettings& s);
// The adding dialogs run the format dialogs on the operation's copy alone.
FormatValues FormatValuesOf(const OperationSnapshot& s, const TableSettings& stored);
void ApplyFormatValues(const FormatValues& v, OperationSnapshot& s);

int32_t ClampValue(int32_t v, int32_t low, int32_t high);
// The digits a volume-size box starts with, as a number (0 without digits).
int32_t LeadingNumber(const std::wstring& text);

// --- LZH.
struct LzhDialogFacts {
  bool unlha;  // unlha32.dll serves LZH (else OVLZH32)
  int32_t version, subVersion;
  bool huffmanBufferSwitch, extraMethod, autoMethodSwitch, sfxLanguageSwitch, convertCapitalSwitch, convertAllSwitch;
};
std::vector<std::wstring> LzhHeaderItems();
std::vector<std::wstring> LzhMethodItems(const LzhDialogFacts& f);
std::vector<std::wstring> LzhBufferItems();
std::vector<std::wstring> LzhSfxItems(const LzhDialogFacts& f);
// Combo selections shown for the stored values (-1: none, the stored value stays).
int LzhHeaderChoice(int32_t stored);
int LzhMethodChoice(int32_t stored, const LzhDialogFacts& f);
int LzhBufferChoice(int32_t stored);
int LzhSfxChoice(int32_t stored);

struct LzhControlState {
  bool headerEnabled, methodEnabled, bufferEnabled, autoEnabled, fileTimeEnabled;
  bool sfxTypeEnabled, japaneseSfxEnabled, convertCapitalEnabled, convertAllEnabled;
};
LzhControlState LzhControls(const LzhDialogFacts& f, bool autoChecked, int sfxChoice);
// "Use '-jm&A' switch" is kept only while unlha32.dll serves LZH.
bool LzhStoresAutoMethod(const LzhDialogFacts& f);

// --- ZIP.
std::vector<std::wstring> ZipWriterLevelItems();   // "0 (store)" .. "9 (max)"
std::vector<std::wstring> SevenZipZipLevelItems(); // "0 (store)", "5 (default)", "9 (max)"
// 7-zip32.dll 4.23 or later accepts a volume size.
bool SevenZipTakesVolumeSize(int32_t version);
// A 7-zip volume size below 1 is stored as 1469.
int32_t SevenZipVolumeSizeFrom(const std::wstring& text);

// --- 7z.
inline constexpr int32_t kSevenZipRadioMethods[5] = {0, 1, 2, 3, 6};  // LZMA, PPMd, BZip2, Deflate, Copy
std::vector<std::wstring> SevenZipLevelItems();
int SevenZipRadioOfMethod(int32_t stored);  // -1 for BCJ and BCJ2

// --- CAB.
inline constexpr int32_t kCabRadioMethods[4] = {0, 1, 2, 3};  // MSZIP, LZX, QUANTUM, None
std::vector<std::wstring> CabLevelItems();
std::vector<std::wstring> CabQuantumItems();
int CabRadioOfMethod(int32_t stored);  // Quantum shows as LZX

// --- TAR and BGA.
std::vector<std::wstring> GzipLevelItems();
std::vector<std::wstring> BzipLevelItems();
int TarLevelChoice(int32_t stored);

// --- Priority setting.
std::vector<std::wstring> PriorityItems();

}  // namespace orvel
