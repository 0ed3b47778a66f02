#include "frontend/ops/format_settings.h"

namespace orvel {

namespace {

// Both records hold the same fields under the same names.
template <typename From, typename To>
void CopyCompression(const From& a, To& b) {
  // Serves both directions of copying, so a field missing here would be lost on loading as well as
  // on storing. A field that one of the records lacks stops the build.
  b.lzhHeaderMode = a.lzhHeaderMode;
  b.lzhMethodMode = a.lzhMethodMode;
  b.lzhHufBufferMode = a.lzhHufBufferMode;
  b.zipMethodLevel = a.zipMethodLevel;
  b.sevenZipZMethodMode = a.sevenZipZMethodMode;
  b.sevenZipZVolumeSize = a.sevenZipZVolumeSize;
  b.sevenZipMethodMode = a.sevenZipMethodMode;
  b.sevenZipVolumeSize = a.sevenZipVolumeSize;
  b.cabMethodMode = a.cabMethodMode;
  b.cabMethodLevel = a.cabMethodLevel;
  b.cabVolumeSize = a.cabVolumeSize;
  b.tarMethodMode = a.tarMethodMode;
  b.gzipMethodLevel = a.gzipMethodLevel;
  b.bzipMethodLevel = a.bzipMethodLevel;
  b.bgaMethodMode = a.bgaMethodMode;
  b.bgaGzipMethodLevel = a.bgaGzipMethodLevel;
  b.bgaBzipMethodLevel = a.bgaBzipMethodLevel;
  b.lzhAutoMethodMode = a.lzhAutoMethodMode;
  b.sevenZipUseSolid = a.sevenZipUseSolid;
  b.sevenZipMakeCompressedHd = a.sevenZipMakeCompressedHd;
  b.sevenZipMakeEncryptedHd = a.sevenZipMakeEncryptedHd;
}

std::vector<std::wstring> Numbered(int first, int last, int marked, const wchar_t* mark, const wchar_t* firstMark,
                                   const wchar_t* lastMark) {
  std::vector<std::wstring> items;
  for (int i = first; i <= last; ++i) {
    std::wstring t = std::to_wstring(i);
    // The mark of the default wins over those of the ends, so a value that is both gets one text
    // only; a null end mark leaves the bare number.
    if (i == marked) t += mark;
    else if (i == first && firstMark) t += firstMark;
    else if (i == last && lastMark) t += lastMark;
    items.push_back(t);
  }
  return items;
}

}  // namespace

FormatValues FormatValuesOf(const TableSettings& s) {
  FormatValues v{};
  CopyCompression(s, v);
  v.makeNtSfx = s.makeNtSfx;
  v.englishSfx = s.englishSfx;
  v.changeCapital = s.changeCapital;
  v.changeAllFile = s.changeAllFile;
  // The array positions are fixed: StoreFormatValues reads them back in this order, and the
  // snapshot's arrays are copied index by index.
  v.sevenZipZLevel[0] = s.sevenZipZDeflateLevel;
  v.sevenZipZLevel[1] = s.sevenZipZDeflate64Level;
  v.sevenZipZLevel[2] = s.sevenZipZBzipLevel;
  v.sevenZipLevel[0] = s.sevenZipLzmaLevel;
  v.sevenZipLevel[1] = s.sevenZipPpmddLevel;
  v.sevenZipLevel[2] = s.sevenZipBzip2Level;
  v.sevenZipLevel[3] = s.sevenZipDeflateLevel;
  v.sevenZipLevel[4] = s.sevenZipBcjLevel;
  v.sevenZipLevel[5] = s.sevenZipBcj2Level;
  return v;
}

void StoreFormatValues(const FormatValues& v, TableSettings& s) {
  // Writes only the fields that FormatValuesOf reads; other settings in s keep their values.
  CopyCompression(v, s);
  s.makeNtSfx = v.makeNtSfx;
  s.englishSfx = v.englishSfx;
  s.changeCapital = v.changeCapital;
  s.changeAllFile = v.changeAllFile;
  s.sevenZipZDeflateLevel = v.sevenZipZLevel[0];
  s.sevenZipZDeflate64Level = v.sevenZipZLevel[1];
  s.sevenZipZBzipLevel = v.sevenZipZLevel[2];
  s.sevenZipLzmaLevel = v.sevenZipLevel[0];
  s.sevenZipPpmddLevel = v.sevenZipLevel[1];
  s.sevenZipBzip2Level = v.sevenZipLevel[2];
  s.sevenZipDeflateLevel = v.sevenZipLevel[3];
  s.sevenZipBcjLevel = v.sevenZipLevel[4];
  s.sevenZipBcj2Level = v.sevenZipLevel[5];
}

FormatValues FormatValuesOf(const OperationSnapshot& s, const TableSettings& stored) {
  FormatValues v = FormatValuesOf(stored);
  CopyCompression(s, v);
  v.makeNtSfx = s.makeNtSfx;
  v.englishSfx = s.englishSfx;
  v.changeCapital = s.changeCapital;
  v.changeAllFile = s.changeAllFile;
  for (int i = 0; i < 3; ++i) v.sevenZipZLevel[i] = s.sevenZipZLevelChoice[i];
  for (int i = 0; i < 6; ++i) v.sevenZipLevel[i] = s.sevenZipLevelChoice[i];
  return v;
}

void ApplyFormatValues(const FormatValues& v, OperationSnapshot& s) {
  CopyCompression(v, s);
  s.makeNtSfx = v.makeNtSfx;
  s.englishSfx = v.englishSfx != 0;
  s.changeCapital = v.changeCapital != 0;
  s.changeAllFile = v.changeAllFile != 0;
  for (int i = 0; i < 3; ++i) s.sevenZipZLevelChoice[i] = v.sevenZipZLevel[i];
  for (int i = 0; i < 6; ++i) s.sevenZipLevelChoice[i] = v.sevenZipLevel[i];
}

int32_t ClampValue(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// Reads digits after leading blanks and stops at the first other character: " 12MB" gives 12,
// while "", "abc" and "-5" give 0.
int32_t LeadingNumber(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  int64_t n = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    n = n * 10 + (text[i] - L'0');
    // Checked after each digit, so the 64-bit n cannot overflow however long the text is; larger
    // numbers end at INT32_MAX.
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

std::vector<std::wstring> LzhHeaderItems() { return {L"h0 (LHarc)", L"h1 (LHa)", L"h2 (default)"}; }

std::vector<std::wstring> LzhMethodItems(const LzhDialogFacts& f) {
  std::vector<std::wstring> items{L"lh0 (store)", L"lh1 (LHarc)", L"lh5 (default:8KB)", L"lh6 (32KB)"};
  // The optional item comes last, so the positions of the others do not depend on the driver.
  if (f.extraMethod) items.push_back(L"lh7 (64KB)");
  return items;
}

std::vector<std::wstring> LzhBufferItems() { return {L"8KB", L"16KB (default)", L"32KB"}; }

std::vector<std::wstring> LzhSfxItems(const LzhDialogFacts& f) {
  std::vector<std::wstring> items{L"WinSFX (for Win3.1)", L"WinSFXM (for Win3.1)", L"WinSFX32 (default)"};
  if (f.unlha && f.version >= 72) items.push_back(L"WinSFX32M");
  return items;
}

// Values 0 to 2 are list positions. 3 and above give -1, which matches no item, and negative
// values give 0.
int LzhHeaderChoice(int32_t stored) { return ClampValue(stored, 0, 3) == 3 ? -1 : ClampValue(stored, 0, 3); }

int LzhMethodChoice(int32_t stored, const LzhDialogFacts& f) {
  const int last = static_cast<int>(LzhMethodItems(f).size()) - 1;
  // Stored 3 is item 0 and stored 5 is item 2, "lh5". Without the extra method, a stored 7 is
  // limited to item 3, "lh6"; values below 3 give item 0.
  return ClampValue(stored - 3, 0, last);
}

int LzhBufferChoice(int32_t stored) { return ClampValue(stored, 0, 2); }

int LzhSfxChoice(int32_t stored) { return ClampValue(stored, 0, 3); }

LzhControlState LzhControls(const LzhDialogFacts& f, bool autoChecked, int sfxChoice) {
  LzhControlState c{};
  c.headerEnabled = true;
  c.autoEnabled = f.autoMethodSwitch;
  // A checked box counts only if the driver has the switch; otherwise the method list would be
  // locked with no automatic choice in effect.
  const bool automatic = c.autoEnabled && autoChecked;
  c.methodEnabled = !automatic;
  c.bufferEnabled = !automatic && f.unlha && f.huffmanBufferSwitch;
  c.fileTimeEnabled = false;
  if (!f.unlha) return c;  // OVLZH32 makes no self-extracting archives
  c.sfxTypeEnabled = true;
  // The first two SFX types are those for Win3.1, the only ones for which the name conversions are
  // offered.
  const bool win32Sfx = sfxChoice >= 2;
  // Joins both parts into one comparable number: version 155 with sub-version 7 gives 1550007,
  // just above the limit for type 2. The 64-bit product cannot overflow.
  const int64_t v = static_cast<int64_t>(f.version) * 10000 + f.subVersion;
  const bool languageFixed = (sfxChoice == 2 && v > 1550006) || (sfxChoice == 3 && v > 1540203);
  c.japaneseSfxEnabled = f.sfxLanguageSwitch && !languageFixed;
  c.convertCapitalEnabled = f.convertCapitalSwitch && !win32Sfx;
  c.convertAllEnabled = f.convertAllSwitch && !win32Sfx;
  return c;
}

bool LzhStoresAutoMethod(const LzhDialogFacts& f) { return f.unlha; }

std::vector<std::wstring> ZipWriterLevelItems() { return Numbered(0, 9, 6, L" (default)", L" (store)", L" (max)"); }

// Positions 0, 1 and 2 stand for levels 0, 5 and 9, so a position is not a level here.
std::vector<std::wstring> SevenZipZipLevelItems() { return {L"0 (store)", L"5 (default)", L"9 (max)"}; }

bool SevenZipTakesVolumeSize(int32_t version) { return version >= 423; }

int32_t SevenZipVolumeSizeFrom(const std::wstring& text) {
  const int32_t n = LeadingNumber(text);
  // Empty text, text without a leading number and 0 all fall back to 1469.
  return n < 1 ? 1469 : n;
}

std::vector<std::wstring> SevenZipLevelItems() {
  return {L"0 (store)", L"1 (min)", L"5 (default)", L"7 (high)", L"9 (max)"};
}

int SevenZipRadioOfMethod(int32_t stored) {
  // Seven values remain after clamping but there are five buttons, so some stored methods match
  // none and give -1.
  const int32_t m = ClampValue(stored, 0, 6);
  for (int i = 0; i < 5; ++i)
    if (kSevenZipRadioMethods[i] == m) return i;
  return -1;
}

// The lowest level is also the default and carries that mark, so no mark for the first item is
// passed.
std::vector<std::wstring> CabLevelItems() { return Numbered(15, 21, 15, L" (default)", nullptr, L" (max)"); }

std::vector<std::wstring> CabQuantumItems() { return Numbered(1, 7, 1, L" (default)", nullptr, L" (max)"); }

int CabRadioOfMethod(int32_t stored) {
  switch (stored) {
    case 0: return 0;
    case 3: return 3;
    default: return 1;  // LZX, and Quantum, which no longer can be chosen
  }
}

std::vector<std::wstring> GzipLevelItems() { return Numbered(1, 9, 6, L" (default)", L" (min)", L" (max)"); }

std::vector<std::wstring> BzipLevelItems() { return Numbered(1, 9, 9, L" (default:max)", L" (min)", nullptr); }

// Turns a level into a position in a list that starts at 1: level 6 gives 5, which is "6
// (default)" in the gzip list. A stored 0 selects the first item.
int TarLevelChoice(int32_t stored) { return ClampValue(stored, 1, 9) - 1; }

std::vector<std::wstring> PriorityItems() {
  return {L"Highest(+2)", L"Above normal(+1)", L"Normal(default)", L"Below normal(-1)", L"Lowest(-2)", L"Idle"};
}

}  // namespace orvel
