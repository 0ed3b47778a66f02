/*
 * Keeps the program's settings in one in-memory structure and moves them to and from the registry
 * under HKEY_CURRENT_USER. Each value is described once by name, field and default, and the same
 * description drives resetting, loading and saving. Reads fall back to the default when a value is
 * missing or doesn't fit, and writes are skipped when the registry already yields the same value.
 * Registry failures while writing are silent. LoadSettings replaces the whole structure, so
 * changes not yet saved are lost when it runs.
 */
#include "frontend/shell/settings.h"

#include <cwchar>
#include <vector>

#include "frontend/base/win_handles.h"

namespace orvel {
namespace {

struct SettingsState {
  // The values hold their defaults before LoadSettings has run. ResetSettings gets the structure
  // as an argument because state() can't be entered again while its static object is still being
  // constructed.
  SettingsState() { ResetSettings(values); }
  OrvelSettings values;
  const wchar_t* keyClass = L"(standard)";
};

SettingsState& state() {
  static SettingsState s;
  return s;
}

// Root plus section; false when the path would pass the key path limit.
bool BuildKeyPath(const wchar_t* section, std::wstring* path) {
  *path = kSettingsRoot;
  *path += section;
  // A path of exactly kMaxKeyPath characters still passes. For a longer one, reads give the
  // default and writes do nothing.
  return path->size() <= kMaxKeyPath;
}

UniqueHKey OpenForQuery(const wchar_t* section) {
  std::wstring path;
  if (!BuildKeyPath(section, &path)) return UniqueHKey();
  return OpenKey(HKEY_CURRENT_USER, path.c_str(), KEY_QUERY_VALUE);
}

UniqueHKey CreateForWrite(const wchar_t* section, const wchar_t* classText) {
  std::wstring path;
  UniqueHKey key;
  if (!BuildKeyPath(section, &path)) return key;
  // Creates missing keys along the path too. The class text matters only when the key is new; an
  // existing key keeps its class.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, const_cast<wchar_t*>(classText), REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    key.release();
  return key;
}

// The stored text when it fits in capacity - 1 characters.
bool TryReadString(const wchar_t* section, const wchar_t* name, size_t capacity, std::wstring* text) {
  if (capacity == 0) return false;
  UniqueHKey key = OpenForQuery(section);
  if (!key) return false;
  std::vector<wchar_t> buffer(capacity, 0);
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(capacity * sizeof(wchar_t));
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  // A value larger than the buffer makes the query fail, so the caller gets the default and not a
  // shortened text. REG_EXPAND_SZ is accepted, but its variables stay unexpanded.
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  size_t chars = bytes / sizeof(wchar_t);
  // The stored data may lack a terminator, so the length is bounded by the bytes received. With
  // capacity 4, "abc" with its terminator gives 3 and is accepted, while four characters without
  // one give 4 and are refused.
  size_t length = wcsnlen(buffer.data(), chars);
  if (length >= capacity) return false;  // no room for the terminator
  text->assign(buffer.data(), length);
  return true;
}

// Cuts the text to fit and always terminates it: "abcdef" into a capacity of 4 becomes "abc". A
// capacity of 0 leaves the buffer untouched.
void CopyBounded(const wchar_t* text, size_t length, wchar_t* buffer, size_t capacity) {
  if (capacity == 0) return;
  if (length > capacity - 1) length = capacity - 1;
  wmemcpy(buffer, text, length);
  buffer[length] = 0;
}

}  // namespace

bool TryReadSettingInt(const wchar_t* section, const wchar_t* name, int32_t* value) {
  UniqueHKey key = OpenForQuery(section);
  if (!key) return false;
  DWORD data = 0, type = 0, bytes = sizeof data;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes);
  // The size must be exactly four bytes; the type isn't compared. The output is written only on
  // success, so the caller's value survives a failure.
  if (rc != ERROR_SUCCESS || bytes != sizeof data) return false;
  *value = static_cast<int32_t>(data);
  return true;
}

int32_t ReadSettingInt(const wchar_t* section, const wchar_t* name, int32_t defaultValue) {
  int32_t value = defaultValue;
  return TryReadSettingInt(section, name, &value) ? value : defaultValue;
}

std::wstring ReadSettingString(const wchar_t* section, const wchar_t* name, const wchar_t* defaultValue,
                               size_t capacity) {
  std::wstring text;
  if (TryReadString(section, name, capacity, &text)) return text;
  text = defaultValue ? defaultValue : L"";
  if (capacity == 0) return std::wstring();
  // Unlike a stored text, a default that is too long is shortened to capacity - 1 characters.
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  return text;
}

void ReadSettingString(const wchar_t* section, const wchar_t* name, const wchar_t* defaultValue, wchar_t* buffer,
                       size_t capacity) {
  std::wstring text = ReadSettingString(section, name, defaultValue, capacity);
  CopyBounded(text.c_str(), text.size(), buffer, capacity);
}

void WriteSettingInt(const wchar_t* section, const wchar_t* name, int32_t value, int32_t defaultValue) {
  // With default 1 and nothing stored, writing 1 creates no key or value, while writing 0 does. If
  // 0 is stored, writing 1 replaces it, although 1 is the default.
  if (ReadSettingInt(section, name, defaultValue) == value) return;
  UniqueHKey key = CreateForWrite(section, nullptr);
  if (!key) return;
  DWORD data = static_cast<DWORD>(value);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

void WriteSettingString(const wchar_t* section, const wchar_t* name, const wchar_t* text,
                        const wchar_t* defaultValue) {
  if (!text) text = L"";
  // The comparison reads at most kCompareReadChars - 1 characters, so a longer text never compares
  // equal and is written each time.
  if (ReadSettingString(section, name, defaultValue, kCompareReadChars) == text) return;
  UniqueHKey key = CreateForWrite(section, state().keyClass);
  if (!key) return;
  // The byte count includes the terminator, as REG_SZ requires: "ab" takes 6 bytes.
  DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

// Only the pointer is kept, so the text must stay valid as long as settings may be written. It
// affects keys created by WriteSettingString after this call.
void SetSettingsKeyClass(const wchar_t* classText) { state().keyClass = classText ? classText : L""; }

// Hands out the live structure; changes made through it stay in memory until they are saved.
OrvelSettings& settings() { return state().values; }

namespace {

// The named integer values beside the table: name, variable, default.
struct NamedInt {
  const wchar_t* name;
  int32_t OrvelSettings::*field;
  int32_t defaultValue;
};

constexpr NamedInt kUse7ZipForZip{L"Use7ZipForZip", &OrvelSettings::use7ZipForZip, 0};
constexpr NamedInt kUse7ZipUtf8{L"Use7ZipUTF8", &OrvelSettings::use7ZipUtf8, 0};
constexpr NamedInt kUseUnlhaUtf8{L"UseUnlhaUTF8", &OrvelSettings::useUnlhaUtf8, 0};
constexpr NamedInt kLanguageMode{L"LanguageMode", &OrvelSettings::languageMode, -1};
constexpr NamedInt kAddingTimeCheck{L"AddingTimeCheck", &OrvelSettings::addingTimeCheck, 1};
constexpr NamedInt kMeltingTimeCheck{L"MeltingTimeCheck", &OrvelSettings::meltingTimeCheck, 1};
constexpr NamedInt kInstanceMode{L"InstanceMode", &OrvelSettings::instanceMode, 1};
constexpr NamedInt kDirectMeltMode{L"DirectMeltMode", &OrvelSettings::directMeltMode, 0};
constexpr NamedInt kMoveSel{L"MoveSel", &OrvelSettings::moveSel, 0};
constexpr NamedInt kToLower{L"ToLower", &OrvelSettings::toLower, 0};
constexpr NamedInt kCanUnZipFindFirstVer{L"CanUnZipFindFirstVer", &OrvelSettings::canUnZipFindFirstVer, 80};
constexpr NamedInt kUseJpeg{L"UseJpeg", &OrvelSettings::useJpeg, 0};

constexpr NamedInt kFontHeight{L"FontHeight", &OrvelSettings::fontHeight, -9};
constexpr NamedInt kFontWeight{L"FontWeight", &OrvelSettings::fontWeight, 400};
constexpr NamedInt kFontItalic{L"FontItalic", &OrvelSettings::fontItalic, 0};

// ResetSettings walks this list, so a new NamedInt belongs here as well as in the load and save
// functions.
constexpr const NamedInt* kAllNamedInts[] = {
    &kUse7ZipForZip, &kUse7ZipUtf8,  &kUseUnlhaUtf8,         &kLanguageMode, &kAddingTimeCheck,
    &kMeltingTimeCheck, &kInstanceMode, &kDirectMeltMode,      &kMoveSel,      &kToLower,
    &kCanUnZipFindFirstVer, &kUseJpeg, &kFontHeight, &kFontWeight, &kFontItalic};

// The string values the program keeps for the run: name, buffer, default.
template <size_t N>
struct NamedText {
  const wchar_t* name;
  wchar_t (OrvelSettings::*field)[N];
  const wchar_t* defaultValue;
};

constexpr NamedText<kPathSettingChars> kPrevAddFilter{L"PrevAddFilter", &OrvelSettings::prevAddFilter, L""};
constexpr NamedText<kPathSettingChars> kOpenDir{L"OpenDir", &OrvelSettings::openDir, L""};
constexpr NamedText<kPathSettingChars> kDefaultDir{L"DefaultDir", &OrvelSettings::defaultDir, L""};
constexpr NamedText<kIshParamChars> kIshStoreParam{L"IshStoreParam", &OrvelSettings::ishStoreParam, L"/m /sn"};
constexpr NamedText<kIshParamChars> kIshRestoreParam{L"IshRestoreParam", &OrvelSettings::ishRestoreParam, L"/m"};
constexpr NamedText<kPathSettingChars> kPrevMeltDir{L"PrevMeltDir", &OrvelSettings::prevMeltDir, L""};
constexpr NamedText<kPathSettingChars> kWorkDir{L"WorkDir", &OrvelSettings::workDir, L""};
constexpr NamedText<kFontFaceChars> kFontFaceName{L"FontFaceName", &OrvelSettings::fontFaceName, L""};

void Load(OrvelSettings& s, const NamedInt& v, const wchar_t* section = kSectionSettings) {
  // The member pointer is taken from v first and then applied to s, so the expression means
  // s.*(v.field).
  s.*v.field = ReadSettingInt(section, v.name, v.defaultValue);
}

void Save(const OrvelSettings& s, const NamedInt& v, const wchar_t* section = kSectionSettings) {
  WriteSettingInt(section, v.name, s.*v.field, v.defaultValue);
}

template <size_t N>
void Load(OrvelSettings& s, const NamedText<N>& v, const wchar_t* section = kSectionSettings) {
  ReadSettingString(section, v.name, v.defaultValue, s.*v.field, N);
}

template <size_t N>
void Save(const OrvelSettings& s, const NamedText<N>& v, const wchar_t* section = kSectionSettings) {
  WriteSettingString(section, v.name, s.*v.field, v.defaultValue);
}

template <size_t N>
void Reset(OrvelSettings& s, const NamedText<N>& v) {
  CopyBounded(v.defaultValue, wcslen(v.defaultValue), s.*v.field, N);
}

}  // namespace

void ResetSettings(OrvelSettings& s) {
  ResetTableSettings(s);
  for (const NamedInt* v : kAllNamedInts) s.*v->field = v->defaultValue;
  Reset(s, kPrevAddFilter);
  Reset(s, kOpenDir);
  Reset(s, kDefaultDir);
  Reset(s, kIshStoreParam);
  Reset(s, kIshRestoreParam);
  Reset(s, kPrevMeltDir);
  Reset(s, kWorkDir);
  Reset(s, kFontFaceName);
}

void LoadSettings(bool windowsXpOrLater) {
  OrvelSettings& s = settings();
  // Gives fields without a load line below their defaults too, whatever they held before.
  ResetSettings(s);
  Load(s, kUse7ZipForZip);
  Load(s, kUse7ZipUtf8);
  Load(s, kUseUnlhaUtf8);
  for (const SettingsEntry& e : kSettingsTable) s.*e.field = ReadSettingInt(kSectionSettings, e.name, e.defaultValue);
  Load(s, kLanguageMode);

  Load(s, kAddingTimeCheck);
  Load(s, kInstanceMode);
  Load(s, kDirectMeltMode);
  Load(s, kMoveSel);
  Load(s, kToLower);
  Load(s, kMeltingTimeCheck);
  Load(s, kCanUnZipFindFirstVer);
  Load(s, kUseJpeg);
  // Comes after the load so that it overrides the stored value. SaveSettings has no line for
  // kUseJpeg, so the forced 1 isn't written through that description.
  if (windowsXpOrLater) s.useJpeg = 1;
  Load(s, kPrevAddFilter);
  Load(s, kOpenDir);
  Load(s, kDefaultDir);
  Load(s, kIshStoreParam);
  Load(s, kIshRestoreParam);
  Load(s, kPrevMeltDir);
  Load(s, kWorkDir);

  // The font values live in their own section; SaveSettings must name the same one, or they would
  // be written where no load looks.
  Load(s, kFontFaceName, kSectionFont);
  Load(s, kFontHeight, kSectionFont);
  Load(s, kFontWeight, kSectionFont);
  Load(s, kFontItalic, kSectionFont);
}

// Writes a narrower set than LoadSettings reads: kWorkDir and kLanguageMode, for example, have no
// line here. Each value opens its own key, so one failure doesn't stop the rest.
void SaveSettings() {
  const OrvelSettings& s = settings();
  for (const SettingsEntry& e : kSettingsTable) WriteSettingInt(kSectionSettings, e.name, s.*e.field, e.defaultValue);
  Save(s, kUse7ZipForZip);
  Save(s, kUse7ZipUtf8);
  Save(s, kUseUnlhaUtf8);
  Save(s, kAddingTimeCheck);
  Save(s, kMeltingTimeCheck);
  Save(s, kPrevAddFilter);
  Save(s, kPrevMeltDir);
  Save(s, kOpenDir);
  Save(s, kFontFaceName, kSectionFont);
  Save(s, kFontHeight, kSectionFont);
  Save(s, kFontWeight, kSectionFont);
  Save(s, kFontItalic, kSectionFont);
}

// Stores this one value by itself, without writing other pending changes.
void SaveInstanceMode() { Save(settings(), kInstanceMode); }

}  // namespace orvel
