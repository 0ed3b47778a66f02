#include "frontend/ops/settings_dialogs.h"

#include <string>
#include <vector>

#include "frontend/drivers/driver_table.h"
#include "frontend/drivers/library_binding.h"
#include "frontend/ops/settings_dialog_ids.h"
#include "frontend/shell/dialog_templates.h"
#include "frontend/shell/interface_texts.h"
#include "frontend/shell/settings.h"

namespace orvel {

namespace {

// One instance for the whole process. Begin overwrites `current` as each dialog starts, and
// RunSettingsDialog puts the earlier handle back when it ends.
struct SettingsDialogState {
  HWND current = nullptr;
  bool noDllDialog = false;  // "Do not s&How DLL dialog": kept for the run
};
SettingsDialogState& dialogState() {
  static SettingsDialogState s;
  return s;
}

bool Japanese() { return driverState().japaneseInterface; }

// Returns the pointer Begin stored. The cast is unchecked, so T must be the type whose address was
// passed as the dialog's param.
template <typename T>
T* Param(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Windows passes the creation parameter with WM_INITDIALOG alone, so it is kept in DWLP_USER for
// the later WM_COMMAND that stores the values. It has to run before Param is used.
void Begin(HWND dialog, LPARAM param) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  dialogState().current = dialog;
}

// `choice` is a zero-based index into `items`. The stored values rely on list positions, so the
// combo must keep the order of insertion. An index past the end selects nothing, and Choice then
// returns its fallback.
void FillCombo(HWND dialog, int id, const std::vector<std::wstring>& items, int choice) {
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& t : items) SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
}

// The selected entry; `keep` when none is selected.
int32_t Choice(HWND dialog, int id, int32_t keep) {
  const LRESULT r = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  return r == CB_ERR ? keep : static_cast<int32_t>(r);
}

// A nonzero value of whatever size ticks the box, while Checked gives back only 0 or 1: a stored 2
// comes back as 1 after OK.
void Check(HWND dialog, int id, int32_t on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
int32_t Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// The index of the checked radio button of ids, -1 when none is.
int CheckedRadio(HWND dialog, const int* ids, int count) {
  for (int i = 0; i < count; ++i)
    if (Checked(dialog, ids[i])) return i;
  return -1;
}
// Sets every button explicitly because CheckDlgButton does not clear the others of a group. An
// index outside the array leaves them all clear, which CheckedRadio reports as -1.
void CheckRadio(HWND dialog, const int* ids, int count, int index) {
  for (int i = 0; i < count; ++i) Check(dialog, ids[i], i == index);
}

// The size passed counts the terminator, so at most kDriverOptionChars - 1 characters come back
// and longer text is cut.
std::wstring Text(HWND dialog, int id) {
  wchar_t buffer[kDriverOptionChars];
  GetDlgItemTextW(dialog, id, buffer, static_cast<int>(kDriverOptionChars));
  return buffer;
}

// EndDialog only marks the dialog for closing; it is destroyed after the procedure has returned.
// The constant true lets callers end the dialog and report the message as handled in one
// statement.
bool End(HWND dialog, INT_PTR result) {
  EndDialog(dialog, result);
  return true;
}

// Null both for a slot outside 0 to kSlotCount - 1 and for a slot without an active driver, so
// callers need a single test.
const ArchiverDriver* SlotRecord(int slot) {
  return slot >= 0 && slot < kSlotCount ? driverState().activeDrivers[slot] : nullptr;
}
// An empty slot counts as version 0 in the volume size checks.
int32_t SlotVersion(int slot) {
  const ArchiverDriver* d = SlotRecord(slot);
  return d ? d->version : 0;
}

// Collected afresh on each call, so loading, updating and storing each judge by the driver and
// library flags of that moment. Without a driver in the LZH slot the version fields stay zero from
// the value initialisation.
LzhDialogFacts LzhFactsNow() {
  const LzhFeatureFlags& l = libraryState().lzh;
  LzhDialogFacts f{};
  f.unlha = driverState().slotDriver[kSlotLzh] == kDriverL1;
  if (const ArchiverDriver* d = SlotRecord(kSlotLzh)) {
    f.version = d->version;
    f.subVersion = d->subVersion;
  }
  f.huffmanBufferSwitch = l.lzhHuffmanBufferSwitch;
  f.extraMethod = l.lzhExtraMethod;
  f.autoMethodSwitch = l.lzhAutoMethodSwitch;
  f.sfxLanguageSwitch = l.lzhSfxLanguageSwitch;
  f.convertCapitalSwitch = l.lzhConvertCapitalSwitch;
  f.convertAllSwitch = l.lzhConvertAllSwitch;
  return f;
}

// --- LZH.
void UpdateLzh(HWND dialog) {
  // LzhControls holds the rules for what may be used; this function only feeds it the two controls
  // that influence the others and applies the answer. An SFX type of -1 means that no entry is
  // selected.
  const LzhControlState c =
      LzhControls(LzhFactsNow(), Checked(dialog, IDC_LZH_AUTO), Choice(dialog, IDC_LZH_SFX_TYPE, -1));
  Enable(dialog, IDC_LZH_HEADER, c.headerEnabled);
  Enable(dialog, IDC_LZH_FILETIME, c.fileTimeEnabled);
  Enable(dialog, IDC_LZH_METHOD, c.methodEnabled);
  Enable(dialog, IDC_LZH_BUFFER, c.bufferEnabled);
  Enable(dialog, IDC_LZH_AUTO, c.autoEnabled);
  for (int id : {IDC_LZH_SFX_GROUP, IDC_LZH_SFX_LABEL, IDC_LZH_SFX_TYPE}) Enable(dialog, id, c.sfxTypeEnabled);
  Enable(dialog, IDC_LZH_JAPANESE_SFX, c.japaneseSfxEnabled);
  Enable(dialog, IDC_LZH_CAPITAL, c.convertCapitalEnabled);
  Enable(dialog, IDC_LZH_ALL_FILE, c.convertAllEnabled);
}

void InitLzh(HWND dialog, const FormatValues& v) {
  const LzhDialogFacts f = LzhFactsNow();
  FillCombo(dialog, IDC_LZH_HEADER, LzhHeaderItems(), LzhHeaderChoice(v.lzhHeaderMode));
  FillCombo(dialog, IDC_LZH_METHOD, LzhMethodItems(f), LzhMethodChoice(v.lzhMethodMode, f));
  FillCombo(dialog, IDC_LZH_BUFFER, LzhBufferItems(), LzhBufferChoice(v.lzhHufBufferMode));
  FillCombo(dialog, IDC_LZH_SFX_TYPE, LzhSfxItems(f), LzhSfxChoice(v.makeNtSfx));
  Check(dialog, IDC_LZH_AUTO, v.lzhAutoMethodMode);
  Check(dialog, IDC_LZH_JAPANESE_SFX, v.englishSfx);
  Check(dialog, IDC_LZH_CAPITAL, v.changeCapital);
  Check(dialog, IDC_LZH_ALL_FILE, v.changeAllFile);
  // Has to come last: UpdateLzh reads the automatic box and the SFX type back from the controls
  // filled above.
  UpdateLzh(dialog);
}

void StoreLzh(HWND dialog, FormatValues& v) {
  const LzhDialogFacts f = LzhFactsNow();
  v.lzhHeaderMode = Choice(dialog, IDC_LZH_HEADER, v.lzhHeaderMode);
  v.lzhMethodMode = Choice(dialog, IDC_LZH_METHOD, v.lzhMethodMode - 3) + 3;
  v.lzhHufBufferMode = Choice(dialog, IDC_LZH_BUFFER, v.lzhHufBufferMode);
  if (LzhStoresAutoMethod(f)) v.lzhAutoMethodMode = Checked(dialog, IDC_LZH_AUTO);
  v.makeNtSfx = Choice(dialog, IDC_LZH_SFX_TYPE, v.makeNtSfx);
  v.englishSfx = Checked(dialog, IDC_LZH_JAPANESE_SFX);
  v.changeCapital = Checked(dialog, IDC_LZH_CAPITAL);
  int32_t all = Checked(dialog, IDC_LZH_ALL_FILE);
  if (all && !v.changeAllFile && Japanese() &&
      MessageBoxW(dialog, texts().convertAllWarning, texts().warningCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    all = 0;
  v.changeAllFile = all;
}

// --- ZIP.
constexpr int kZipRadios[3] = {IDC_ZIP_DEFLATE, IDC_ZIP_DEFLATE64, IDC_ZIP_BZIP2};
// Parallel to kZipRadios: position i names the same method in both arrays, in sevenZipZLevel and
// as the value of sevenZipZMethodMode. Reordering one alone would attach levels to the wrong
// method.
constexpr int kZipLevels[3] = {IDC_ZIP_LEVEL_DEFLATE, IDC_ZIP_LEVEL_DEFLATE64, IDC_ZIP_LEVEL_BZIP2};

// Chooses which set of ZIP values the dialog edits. InitZip and StoreZip both ask it, and they
// must agree, because the first level combo holds 0 to 9 in one case and 0 to 2 in the other.
bool ZipThroughSevenZip() { return settings().use7ZipForZip != 0; }

void InitZip(HWND dialog, const FormatValues& v) {
  // Without 7-Zip only the first level combo is live. The radios, the other levels and the volume
  // size are disabled, and StoreZip leaves their stored values alone.
  if (!ZipThroughSevenZip()) {
    FillCombo(dialog, kZipLevels[0], ZipWriterLevelItems(), ClampValue(v.zipMethodLevel, 0, 9));
    for (int id : kZipRadios) Enable(dialog, id, false);
    for (int id : {IDC_ZIP_LEVEL_DEFLATE64, IDC_ZIP_LEVEL_BZIP2, IDC_ZIP_VOLUME}) Enable(dialog, id, false);
    return;
  }
  CheckRadio(dialog, kZipRadios, 3, ClampValue(v.sevenZipZMethodMode, 0, 2));
  // Clamping keeps an out-of-range stored level selectable: a 7 is shown as entry 2, and OK then
  // stores 2.
  for (int i = 0; i < 3; ++i) FillCombo(dialog, kZipLevels[i], SevenZipZipLevelItems(), ClampValue(v.sevenZipZLevel[i], 0, 2));
  // The cast to UINT keeps the bits and TRUE makes the call read them as signed, so a negative
  // size would be shown with its minus sign.
  SetDlgItemInt(dialog, IDC_ZIP_VOLUME, static_cast<UINT>(v.sevenZipZVolumeSize), TRUE);
  Enable(dialog, IDC_ZIP_VOLUME, SevenZipTakesVolumeSize(SlotVersion(kSlotZip)));
}

void StoreZip(HWND dialog, FormatValues& v) {
  if (!ZipThroughSevenZip()) {
    v.zipMethodLevel = Choice(dialog, kZipLevels[0], v.zipMethodLevel);
    return;
  }
  const int m = CheckedRadio(dialog, kZipRadios, 3);
  // With no radio checked the result is -1, and the stored method stays as it was.
  if (m >= 0) v.sevenZipZMethodMode = m;
  for (int i = 0; i < 3; ++i) v.sevenZipZLevel[i] = Choice(dialog, kZipLevels[i], v.sevenZipZLevel[i]);
  // The enabled state carries the version test from InitZip over to here: a box disabled there
  // leaves the stored size untouched.
  if (IsWindowEnabled(GetDlgItem(dialog, IDC_ZIP_VOLUME)))
    v.sevenZipZVolumeSize = SevenZipVolumeSizeFrom(Text(dialog, IDC_ZIP_VOLUME));
}

// --- 7z.
constexpr int k7zRadios[5] = {IDC_7Z_LZMA, IDC_7Z_PPMD, IDC_7Z_BZIP2, IDC_7Z_DEFLATE, IDC_7Z_COPY};
// One entry fewer than the radios, because the copy method has no level. The first four positions
// match k7zRadios.
constexpr int k7zLevels[4] = {IDC_7Z_LEVEL_LZMA, IDC_7Z_LEVEL_PPMD, IDC_7Z_LEVEL_BZIP2, IDC_7Z_LEVEL_DEFLATE};

void InitSevenZip(HWND dialog, const FormatValues& v) {
  // Stored 7z method numbers are not radio positions. SevenZipRadioOfMethod translates on the way
  // in, and StoreSevenZip goes back through kSevenZipRadioMethods.
  CheckRadio(dialog, k7zRadios, 5, SevenZipRadioOfMethod(v.sevenZipMethodMode));
  for (int i = 0; i < 4; ++i) FillCombo(dialog, k7zLevels[i], SevenZipLevelItems(), ClampValue(v.sevenZipLevel[i], 0, 4));
  Check(dialog, IDC_7Z_SOLID, v.sevenZipUseSolid);
  Check(dialog, IDC_7Z_COMPRESS_HEADER, v.sevenZipMakeCompressedHd);
  Check(dialog, IDC_7Z_ENCRYPT_HEADER, v.sevenZipMakeEncryptedHd);
  // A single fixed entry shown for information: the combo is disabled and StoreSevenZip does not
  // read it.
  FillCombo(dialog, IDC_7Z_SFX_TYPE, {L"built-in SFX"}, 0);
  Enable(dialog, IDC_7Z_SFX_TYPE, false);
  SetDlgItemInt(dialog, IDC_7Z_VOLUME, static_cast<UINT>(v.sevenZipVolumeSize), TRUE);
  Enable(dialog, IDC_7Z_VOLUME, SevenZipTakesVolumeSize(SlotVersion(kSlot7z)));
}

void StoreSevenZip(HWND dialog, FormatValues& v) {
  const int r = CheckedRadio(dialog, k7zRadios, 5);
  // The fallback is limited to 0 to 6, so a stored number outside that range is brought into it
  // even when no radio is checked.
  v.sevenZipMethodMode = r >= 0 ? kSevenZipRadioMethods[r] : ClampValue(v.sevenZipMethodMode, 0, 6);
  for (int i = 0; i < 4; ++i) v.sevenZipLevel[i] = Choice(dialog, k7zLevels[i], ClampValue(v.sevenZipLevel[i], 0, 4));
  v.sevenZipUseSolid = Checked(dialog, IDC_7Z_SOLID);
  v.sevenZipMakeCompressedHd = Checked(dialog, IDC_7Z_COMPRESS_HEADER);
  v.sevenZipMakeEncryptedHd = Checked(dialog, IDC_7Z_ENCRYPT_HEADER);
  if (IsWindowEnabled(GetDlgItem(dialog, IDC_7Z_VOLUME)))
    v.sevenZipVolumeSize = SevenZipVolumeSizeFrom(Text(dialog, IDC_7Z_VOLUME));
}

// --- CAB.
constexpr int kCabRadios[4] = {IDC_CAB_MSZIP, IDC_CAB_LZX, IDC_CAB_QUANTUM, IDC_CAB_NONE};

void InitCab(HWND dialog, const FormatValues& v) {
  CheckRadio(dialog, kCabRadios, 4, CabRadioOfMethod(v.cabMethodMode));
  // The Quantum radio and its level stay disabled whatever the stored values are, and StoreCab
  // does not read that level.
  Enable(dialog, IDC_CAB_QUANTUM, false);
  // Levels 15 to 21 map to entries 0 to 6: a stored 18 selects entry 3, and a stored 9 is raised
  // to 15 and selects entry 0. StoreCab adds the 15 back.
  FillCombo(dialog, IDC_CAB_LEVEL, CabLevelItems(), ClampValue(v.cabMethodLevel, 15, 21) - 15);
  FillCombo(dialog, IDC_CAB_QUANTUM_LEVEL, CabQuantumItems(), 0);
  Enable(dialog, IDC_CAB_QUANTUM_LEVEL, false);
  SetDlgItemInt(dialog, IDC_CAB_VOLUME, static_cast<UINT>(v.cabVolumeSize), TRUE);
}

void StoreCab(HWND dialog, FormatValues& v) {
  const int r = CheckedRadio(dialog, kCabRadios, 4);
  if (r >= 0) v.cabMethodMode = kCabRadioMethods[r];
  v.cabMethodLevel = Choice(dialog, IDC_CAB_LEVEL, ClampValue(v.cabMethodLevel, 15, 21) - 15) + 15;
  v.cabVolumeSize = LeadingNumber(Text(dialog, IDC_CAB_VOLUME));
}

// --- TAR and BGA on one template.
constexpr int kTarRadios[3] = {IDC_TAR_GZIP, IDC_TAR_BZIP2, IDC_TAR_TAR};

// Pointers to members let InitTar and StoreTar serve both formats on one template. `methods`
// counts the usable radios from the front of kTarRadios.
struct TarFields {
  int32_t FormatValues::*method;
  int32_t FormatValues::*gzip;
  int32_t FormatValues::*bzip;
  int methods;
};
constexpr TarFields kTarFields{&FormatValues::tarMethodMode, &FormatValues::gzipMethodLevel,
                               &FormatValues::bzipMethodLevel, 3};
// With two methods the third radio, plain TAR, is out of reach for BGA: InitTar hides it, the
// clamp turns a stored 2 into 1, and StoreTar examines only the first two buttons.
constexpr TarFields kBgaFields{&FormatValues::bgaMethodMode, &FormatValues::bgaGzipMethodLevel,
                               &FormatValues::bgaBzipMethodLevel, 2};

void InitTar(HWND dialog, const FormatValues& v, const TarFields& f, bool bga) {
  if (bga) {
    SetWindowTextW(dialog, texts().setBgaFile);
    ShowWindow(GetDlgItem(dialog, IDC_TAR_TAR), SW_HIDE);
  }
  CheckRadio(dialog, kTarRadios, 3, ClampValue(v.*f.method, 0, f.methods - 1));
  FillCombo(dialog, IDC_TAR_GZIP_LEVEL, bga ? BzipLevelItems() : GzipLevelItems(), TarLevelChoice(v.*f.gzip));
  FillCombo(dialog, IDC_TAR_BZIP2_LEVEL, BzipLevelItems(), TarLevelChoice(v.*f.bzip));
}

void StoreTar(HWND dialog, FormatValues& v, const TarFields& f) {
  const int r = CheckedRadio(dialog, kTarRadios, f.methods);
  if (r >= 0) v.*f.method = r;
  // Levels are stored one above their list position, so entry 0 is stored as 1 and entry 8 as 9.
  // The fallback goes through TarLevelChoice first so that it is a position as well.
  v.*f.gzip = Choice(dialog, IDC_TAR_GZIP_LEVEL, TarLevelChoice(v.*f.gzip)) + 1;
  v.*f.bzip = Choice(dialog, IDC_TAR_BZIP2_LEVEL, TarLevelChoice(v.*f.bzip)) + 1;
}

// One procedure body for every format dialog: values in at WM_INITDIALOG,
// back on OK, the update hook on every command.
INT_PTR FormatDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void (*init)(HWND, const FormatValues&),
                     void (*store)(HWND, FormatValues&), void (*update)(HWND)) {
  switch (message) {
    case WM_INITDIALOG:
      Begin(dialog, lParam);
      // lParam points at the copy held by RunFormatDialog, which stays alive because that function
      // waits until the dialog has closed.
      init(dialog, *reinterpret_cast<FormatValues*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Writes into the caller's copy before the dialog ends; the result 1 is what makes
          // RunFormatDialog accept that copy.
          store(dialog, *Param<FormatValues>(dialog));
          return End(dialog, 1);
        // Esc and the close box arrive here too, since the dialog manager turns them into
        // IDCANCEL. The caller's copy is left unedited.
        case IDCANCEL: return End(dialog, 0);
        default:
          // Returning FALSE leaves the command to default handling after the enabled states have
          // been refreshed.
          if (update) update(dialog);
          return FALSE;
      }
    default: return FALSE;
  }
}

// --- Option setting and its sub-dialogs.
constexpr struct {
  int id;
  int32_t TableSettings::*field;
} kOptionChecks[] = {
    {IDC_OPT_LIST_COMMAND, &TableSettings::listCommand},   {IDC_OPT_BACKGROUND, &TableSettings::backGroundMode},
    {IDC_OPT_USE_DEFAULT_DIR, &TableSettings::useDefaultDir}, {IDC_OPT_EXTRACT_DIR, &TableSettings::extractDir},
    {IDC_OPT_QUICK, &TableSettings::quick},                {IDC_OPT_NO_DIALOG, &TableSettings::noDialog},
    {IDC_OPT_INVALID_PATH, &TableSettings::invalidPathCheck},
};
constexpr struct {
  int id;
  int32_t TableSettings::*field;
} kReportChecks[] = {
    {IDC_LOG_ADD, &TableSettings::addLog},         {IDC_LOG_EXTRACT, &TableSettings::extractLog},
    {IDC_LOG_DELETE, &TableSettings::deleteLog},   {IDC_BAR_ADD, &TableSettings::addBarView},
    {IDC_BAR_EXTRACT, &TableSettings::extractBarView}, {IDC_BAR_DELETE, &TableSettings::deleteBarView},
    {IDC_BAR_RUN, &TableSettings::runBarView},
};
constexpr struct {
  // The suffix is appended to the driver name to form the setting's key: a driver named "Abc"
  // keeps its adding switches under "AbcAddOption".
  int id;
  const wchar_t* suffix;
} kTypedOptions[] = {
    {IDC_SW_ADD, L"AddOption"},   {IDC_SW_EXTRACT, L"ExtractOption"}, {IDC_SW_DELETE, L"DeleteOption"},
    {IDC_SW_RUN, L"RunOption"},   {IDC_SW_LIST, L"ListOption"},       {IDC_SW_GET, L"GetOption"},
};
// Characters the user may type, without the terminator, hence the + 1 where InitTyped reads the
// stored text.
constexpr size_t kTypedOptionChars = 1024;

const ArchiverDriver* CurrentDriver() { return driverState().currentDriver; }
// Empty without a driver, which would reduce the option keys to bare suffixes. InitOptions
// therefore disables the typed switches button, and StoreOptions skips its write.
std::wstring DriverName() {
  const ArchiverDriver* d = CurrentDriver();
  return d && d->driverName ? d->driverName : L"";
}

// Does nothing unless a driver is current, it declares a background mode and the library function
// is bound; the last test prevents a call through a null pointer.
void SetBackground(bool on) {
  const ArchiverDriver* d = CurrentDriver();
  if (d && d->hasBackgroundMode && boundFunctions().setBackGroundMode) boundFunctions().setBackGroundMode(on);
}

bool HasConfigDialog() { return boundFunctions().configDialog || boundFunctions().configDialogW; }

// The library's own settings dialog; ISH edits its stored parameter text.
void RunLibraryConfigDialog(HWND owner) {
  const ArchiverDriver* d = CurrentDriver();
  if (!d) return;
  // The buffer goes both ways: it starts with the ISH parameter text, the library's dialog may
  // change it, and the result is copied back at the end. Other drivers get an empty string and
  // what comes back is dropped.
  wchar_t* ish = d->ishParameters;
  wchar_t wide[kDriverOptionChars] = L"";
  if (ish) lstrcpynW(wide, ish, static_cast<int>(kIshParamChars));
  if (boundFunctions().configDialogW && d->useWideApi) {
    boundFunctions().configDialogW(owner, wide, d->configDialogMode);
  } else if (boundFunctions().configDialog) {
    // The same code page has to serve both conversions, or text outside ASCII would change on its
    // way through the narrow call.
    const UINT cp = systemConditions().conversionCodePage;
    char narrow[kDriverOptionChars] = "";
    WideCharToMultiByte(cp, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    boundFunctions().configDialog(owner, narrow, d->configDialogMode);
    MultiByteToWideChar(cp, 0, narrow, -1, wide, static_cast<int>(kDriverOptionChars));
  }
  if (ish) lstrcpynW(ish, wide, static_cast<int>(kIshParamChars));
}

void InitOptions(HWND dialog) {
  const ArchiverDriver* d = CurrentDriver();
  SetWindowTextW(dialog, FormatText(texts().setOptionTitle, d && d->libraryFile ? d->libraryFile : L"").c_str());
  SendDlgItemMessageW(dialog, IDC_OPT_DEFAULT_DIR, EM_LIMITTEXT, kPathSettingChars - 2, 0);
  SetDlgItemTextW(dialog, IDC_OPT_DEFAULT_DIR, settings().defaultDir);
  for (const auto& c : kOptionChecks) Check(dialog, c.id, settings().*c.field);
  Check(dialog, IDC_OPT_NO_DLL_DIALOG, dialogState().noDllDialog);
  SendDlgItemMessageW(dialog, IDC_OPT_STANDARD, EM_LIMITTEXT, kDriverOptionChars - 1, 0);
  const std::wstring option = ReadSettingString(kSectionSettings, (DriverName() + L"Option").c_str(), L"",
                                                kDriverOptionChars);
  SetDlgItemTextW(dialog, IDC_OPT_STANDARD, option.c_str());
  Enable(dialog, IDC_OPT_TYPED, d != nullptr);
  Enable(dialog, IDC_OPT_ARC_SET, d && d->settingsDialog);
  Enable(dialog, IDC_OPT_SET_DLL, d && HasConfigDialog());
}

void StoreOptions(HWND dialog) {
  for (const auto& c : kOptionChecks) settings().*c.field = Checked(dialog, c.id);
  dialogState().noDllDialog = Checked(dialog, IDC_OPT_NO_DLL_DIALOG);
  std::wstring dir = Text(dialog, IDC_OPT_DEFAULT_DIR);
  // An empty box stays empty: no default directory, not the root.
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L':') dir += L'\\';
  lstrcpynW(settings().defaultDir, dir.c_str(), static_cast<int>(kPathSettingChars));
  WriteSettingString(kSectionSettings, L"DefaultDir", settings().defaultDir, L"");
  // The text belongs to the current driver's key; without a driver there is no key to write it
  // under.
  if (CurrentDriver())
    WriteSettingString(kSectionSettings, (DriverName() + L"Option").c_str(), Text(dialog, IDC_OPT_STANDARD).c_str(),
                       L"");
  WriteSettingString(kSectionSettings, L"IshStoreParam", settings().ishStoreParam, L"/m /sn");
}

bool OnOptionCommand(HWND dialog, int id) {
  switch (id) {
    case IDOK:
      StoreOptions(dialog);
      return End(dialog, 1);
    case IDCANCEL: return End(dialog, 0);
    // Takes effect in the library at the click, whereas settings().backGroundMode changes only on
    // OK.
    case IDC_OPT_BACKGROUND: SetBackground(Checked(dialog, IDC_OPT_BACKGROUND)); return true;
    case IDC_OPT_TYPED:
      // The temporary template name lives until the end of the full expression, and so for as long
      // as the modal dialog runs.
      RunSettingsDialog(dialog, SettingsTemplateName(L"SetSWDialog").c_str(), SetSWDialogProc, 0);
      return true;
    // The format dialog stores its values on its own OK, so cancelling the option dialog
    // afterwards does not undo them.
    case IDC_OPT_ARC_SET: OpenFormatSettings(dialog, driverState().currentSlot); return true;
    case IDC_OPT_SET_DLL: RunLibraryConfigDialog(dialog); return true;
    case IDC_OPT_EXTEND:
      RunSettingsDialog(dialog, SettingsTemplateName(L"SetLogDialog").c_str(), SetLogOptDialogProc, 0);
      return true;
    case IDC_OPT_PRIORITY:
      RunSettingsDialog(dialog, SettingsTemplateName(L"SetPriority").c_str(), SetPriorityDialogProc, 0);
      return true;
    default: return false;
  }
}

// A dialog procedure whose OK runs `store` and whose Cancel changes nothing.
INT_PTR SimpleDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void (*init)(HWND),
                     void (*store)(HWND)) {
  // Unlike in FormatDialog, init and store get no values pointer; they work on settings() and the
  // setting strings directly.
  switch (message) {
    case WM_INITDIALOG:
      Begin(dialog, lParam);
      init(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        store(dialog);
        return End(dialog, 1);
      }
      if (LOWORD(wParam) == IDCANCEL) return End(dialog, 0);
      return FALSE;
    default: return FALSE;
  }
}

void InitTyped(HWND dialog) {
  const std::wstring name = DriverName();
  for (const auto& t : kTypedOptions) {
    SendDlgItemMessageW(dialog, t.id, EM_LIMITTEXT, kTypedOptionChars, 0);
    SetDlgItemTextW(dialog, t.id,
                    ReadSettingString(kSectionSettings, (name + t.suffix).c_str(), L"", kTypedOptionChars + 1).c_str());
  }
}
void StoreTyped(HWND dialog) {
  const std::wstring name = DriverName();
  for (const auto& t : kTypedOptions)
    WriteSettingString(kSectionSettings, (name + t.suffix).c_str(), Text(dialog, t.id).c_str(), L"");
}

void InitReporting(HWND dialog) {
  for (const auto& c : kReportChecks) Check(dialog, c.id, settings().*c.field);
  Check(dialog, IDC_BAR_VIEW, !settings().noExtractDialog);
}
void StoreReporting(HWND dialog) {
  for (const auto& c : kReportChecks) settings().*c.field = Checked(dialog, c.id);
}

void InitPriority(HWND dialog) {
  // The stored priority is the list position itself, 0 to 5. A stored 9 is shown as entry 5, and
  // StorePriority then writes 5.
  FillCombo(dialog, IDC_PRIORITY_PROGRAM, PriorityItems(), ClampValue(settings().priority, 0, 5));
  FillCombo(dialog, IDC_PRIORITY_DLL, PriorityItems(), ClampValue(settings().dllPriority, 0, 5));
}
void StorePriority(HWND dialog) {
  settings().priority = Choice(dialog, IDC_PRIORITY_PROGRAM, ClampValue(settings().priority, 0, 5));
  settings().dllPriority = Choice(dialog, IDC_PRIORITY_DLL, ClampValue(settings().dllPriority, 0, 5));
}

bool RunFormatDialog(HWND owner, int slot, FormatValues& values) {
  const ArchiverDriver* d = SlotRecord(slot);
  if (!d || !d->settingsDialog || !d->settingsDialogName) return false;
  // The dialog edits this copy, so `values` changes only on result 1. Cancel, which gives 0, and a
  // dialog that could not be shown, -1, both leave it as it was.
  FormatValues edited = values;
  if (RunSettingsDialog(owner, d->settingsDialogName, d->settingsDialog, reinterpret_cast<LPARAM>(&edited)) != 1)
    return false;
  values = edited;
  return true;
}

}  // namespace

INT_PTR CALLBACK SetLZHDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FormatDialog(dialog, message, wParam, lParam, InitLzh, StoreLzh, UpdateLzh);
}
INT_PTR CALLBACK SetZIPDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // No update hook: InitZip settles which controls are enabled, and no later choice in the dialog
  // changes that.
  return FormatDialog(dialog, message, wParam, lParam, InitZip, StoreZip, nullptr);
}
INT_PTR CALLBACK SetSevenZipDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FormatDialog(dialog, message, wParam, lParam, InitSevenZip, StoreSevenZip, nullptr);
}
INT_PTR CALLBACK SetCABDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FormatDialog(dialog, message, wParam, lParam, InitCab, StoreCab, nullptr);
}
INT_PTR CALLBACK SetTARDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The lambdas capture nothing, which is what lets them convert to the plain function pointers
  // FormatDialog takes; the field table is therefore named inside each body.
  return FormatDialog(
      dialog, message, wParam, lParam, [](HWND d, const FormatValues& v) { InitTar(d, v, kTarFields, false); },
      [](HWND d, FormatValues& v) { StoreTar(d, v, kTarFields); }, nullptr);
}
INT_PTR CALLBACK SetBGADialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return FormatDialog(
      dialog, message, wParam, lParam, [](HWND d, const FormatValues& v) { InitTar(d, v, kBgaFields, true); },
      [](HWND d, FormatValues& v) { StoreTar(d, v, kBgaFields); }, nullptr);
}

INT_PTR CALLBACK SetOptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Begin(dialog, lParam);
      InitOptions(dialog);
      return TRUE;
    // The bool becomes the procedure's result: true marks the command as handled, false passes it
    // on to default handling.
    case WM_COMMAND: return OnOptionCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}
INT_PTR CALLBACK SetSWDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return SimpleDialog(dialog, message, wParam, lParam, InitTyped, StoreTyped);
}
INT_PTR CALLBACK SetLogOptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return SimpleDialog(dialog, message, wParam, lParam, InitReporting, StoreReporting);
}
INT_PTR CALLBACK SetPriorityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return SimpleDialog(dialog, message, wParam, lParam, InitPriority, StorePriority);
}

void RegisterFormatDialogs() {
  DriverRoutines& r = driverRoutines();
  r.setLzhDialog = SetLZHDialogProc;
  r.setZipDialog = SetZIPDialogProc;
  r.setSevenZipDialog = SetSevenZipDialogProc;
  r.setCabDialog = SetCABDialogProc;
  r.setTarDialog = SetTARDialogProc;
  r.setBgaDialog = SetBGADialogProc;
}

// "SetDialog" gives "SetDialog_J" with the Japanese interface and "SetDialog_E" otherwise. Format
// dialogs bypass this and use the name in the driver record.
std::wstring SettingsTemplateName(const wchar_t* base) { return std::wstring(base) + (Japanese() ? L"_J" : L"_E"); }

INT_PTR RunSettingsDialog(HWND owner, const wchar_t* templateName, DLGPROC proc, LPARAM param) {
  const HWND previous = dialogState().current;
  const HMODULE module = GetModuleHandleW(nullptr);
  const TemplateCopy copy = LoadDialogTemplate(module, templateName, false);  // with the dialog font
  const INT_PTR r =
      copy.empty() ? -1
                   : DialogBoxIndirectParamW(module, reinterpret_cast<const DLGTEMPLATE*>(copy.data()), owner, proc, param);
  dialogState().current = previous;
  return r;
}

bool OpenFormatSettings(HWND owner, int slot) {
  // The values are taken from the settings at each opening, and they are written back only after
  // OK.
  FormatValues v = FormatValuesOf(settings());
  if (!RunFormatDialog(owner, slot, v)) return false;
  StoreFormatValues(v, settings());
  return true;
}

bool RunFormatSettingsOnSnapshot(HWND owner, int slot, OperationSnapshot& snapshot) {
  // Starts from the snapshot together with the settings, but the edited values go into the
  // snapshot alone, so they hold for this operation and the stored settings keep theirs.
  FormatValues v = FormatValuesOf(snapshot, settings());
  if (!RunFormatDialog(owner, slot, v)) return false;
  ApplyFormatValues(v, snapshot);
  return true;
}

INT_PTR OpenOptionSettings(HWND owner) {
  return RunSettingsDialog(owner, SettingsTemplateName(L"SetDialog").c_str(), SetOptDialogProc, 0);
}

HWND CurrentSettingsDialog() { return dialogState().current; }
void NoteCurrentSettingsDialog(HWND dialog) { dialogState().current = dialog; }

}  // namespace orvel
