/*
 * Decides which raw registry values become settings, and parses and searches the program lists.
 * The table ties a value name to a field and an acceptance rule; apply_registry_value checks a raw
 * number against its row before writing, so a refused value leaves the field untouched. List names
 * are upper-cased and converted once, when parsed, and the lookups then compare them byte for
 * byte. The helpers at the end derive values from platform flags, which must be filled in first.
 */
#include "engine/command/settings_table.h"

#include "engine/base/system_hooks.h"

namespace ov {
namespace {

using S = EngineSettings;
constexpr SettingsSection C = SettingsSection::Common;
constexpr SettingsSection L = SettingsSection::Ovlzh32;

// Builds a row for a signed field; n says how many of v0 to v2 count, so zeros left in the unused
// slots are not accepted values.
constexpr RegistryValueRow I(SettingsSection sec, const char16_t* name, int S::*f, Accept a, uint8_t n = 0,
                             int32_t v0 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return {sec, name, f, nullptr, a, n, {v0, v1, v2}};
}
constexpr RegistryValueRow U(SettingsSection sec, const char16_t* name, uint32_t S::*f, Accept a, int32_t lo = 0,
                             int32_t hi = 0) {
  return {sec, name, nullptr, f, a, 0, {lo, hi, 0}};
}

constexpr Accept Any = Accept::Any;
constexpr Accept OneOf = Accept::OneOf;
constexpr Accept Range = Accept::Range;

// A OneOf row with a single value lets only that value replace what the field holds: for
// DiskSpaceCheck a stored 0 is taken and a stored 1 changes nothing.
constexpr RegistryValueRow kTable[] = {
    I(C, u"DirectoryMode", &S::DirectoryMode, Any),
    I(C, u"BadPathLevel", &S::BadPathLevel, OneOf, 3, 0, 1, 3),
    I(C, u"OverWriteMode", &S::OverWriteMode, Any),
    I(C, u"ExtractAttribute", &S::ExtractAttribute, OneOf, 1, 1),
    I(C, u"JunkDirectory", &S::JunkDirectory, OneOf, 1, 1),

    U(L, u"OvLzh32Version", &S::OvLzh32Version, Any),
    U(L, u"FileBufferSize", &S::FileBufferSize, Range, 0x2000, 0x80000),
    I(L, u"ForceUseAllPath", &S::ForceUseAllPath, OneOf, 1, 1),
    I(L, u"DiskSpaceCheck", &S::DiskSpaceCheck, OneOf, 1, 0),
    I(L, u"MakeDirectoryMode", &S::MakeDirectoryMode, OneOf, 1, 1),
    I(L, u"TotalBar", &S::TotalBar, OneOf, 2, 1, -1),
    I(L, u"FVMode", &S::FVMode, OneOf, 2, 1, -1),
    I(L, u"FDDCheck", &S::FDDCheck, OneOf, 1, 0),
    I(L, u"RegardlessAllPathMode", &S::RegardlessAllPathMode, OneOf, 1, 1),
    I(L, u"AlwaysOpen", &S::AlwaysOpen, OneOf, 1, 0),
    I(L, u"CauseLoop", &S::CauseLoop, OneOf, 1, 1),
    I(L, u"FlushBuffer", &S::FlushBuffer, OneOf, 1, 1),
    I(L, u"Use2106", &S::Use2106, OneOf, 1, 1),
    I(L, u"CauseDenyNoOpen", &S::CauseDenyNoOpen, OneOf, 1, 1),
    I(L, u"FreeSpaceErrorMode", &S::FreeSpaceErrorMode, OneOf, 1, 1),
    I(L, u"UseMsgBeep", &S::UseMsgBeep, OneOf, 1, 1),
    I(L, u"NoEndExData", &S::NoEndExData, OneOf, 1, 0),
    I(L, u"UseMFile", &S::UseMFile, OneOf, 1, 0),
    I(L, u"UseDefaultChar", &S::UseDefaultChar, OneOf, 2, 1, 2),
    I(L, u"MFNoFlush", &S::MFNoFlush, OneOf, 2, 1, 2),
    I(L, u"UseUnicode", &S::UseUnicode, OneOf, 3, 0, 1, 2),
    I(L, u"SpecialDirectory", &S::SpecialDirectory, OneOf, 1, 1),
    I(L, u"HeapCheck", &S::HeapCheck, OneOf, 2, 1, 2),
};

char16_t upper(char16_t c) { return system_hooks().upper(c); }

// Treats a lossy conversion as failure, so a list entry is dropped rather than kept under an
// altered name.
bool to_code_page(u16view text, unsigned codepage, std::string& out) {
  bool lossy = false;
  return system_hooks().from_utf16(codepage, text, out, &lossy) && !lossy;
}

// The upper-cased name before any comma; false when it is empty or too long.
bool take_program_name(u16view name, unsigned codepage, std::string& out) {
  if (name.empty() || name.size() > kProgramNameMax) return false;
  u16string up(name);
  for (char16_t& c : up) c = upper(c);
  return to_code_page(up, codepage, out) && !out.empty();
}

}  // namespace

std::span<const RegistryValueRow> registry_value_table() { return kTable; }

const RegistryValueRow* find_registry_value(std::u16string_view name) {
  for (const RegistryValueRow& row : kTable)
    if (name == row.name) return &row;
  return nullptr;
}

bool apply_registry_value(EngineSettings& s, const RegistryValueRow& row, uint32_t raw) {
  // The signed view lets a stored 0xFFFFFFFF match the -1 that TotalBar and FVMode accept; ranges
  // and unsigned fields use raw, so a large number is not taken for a negative one.
  const int32_t v = static_cast<int32_t>(raw);
  bool ok = false;
  switch (row.accept) {
    case Accept::Any:
      ok = true;
      break;
    case Accept::OneOf:
      for (uint8_t i = 0; i < row.count && i < 3; ++i) ok = ok || v == row.values[i];
      break;
    case Accept::Range:
      ok = raw >= static_cast<uint32_t>(row.values[0]) && raw <= static_cast<uint32_t>(row.values[1]);
      break;
  }
  if (!ok) return false;
  if (row.intField) s.*row.intField = v;
  if (row.uintField) s.*row.uintField = raw;
  return true;
}

bool apply_default_dir(EngineSettings& s, u16view value) {
  if (value.size() > kDefaultDirMax) return false;
  u16string dir(value);
  for (char16_t& c : dir)
    if (c == u'\\') c = u'/';
  s.DefaultDir = std::move(dir);
  return true;
}

bool parse_version_entry(u16view entry, unsigned codepage, ProgramVersion& out) {
  size_t comma = entry.find(u',');
  if (comma == u16view::npos) return false;
  std::string name;
  if (!take_program_name(entry.substr(0, comma), codepage, name)) return false;
  u16view digits = entry.substr(comma + 1);
  while (!digits.empty() && digits.front() == u' ') digits.remove_prefix(1);
  uint32_t version = 0;
  size_t used = 0;
  for (char16_t c : digits) {
    // Reading stops at the first other character, so the entry "abc, 213x" gives ABC and 213.
    if (c < u'0' || c > u'9') break;
    // Checked before multiplying and allowing for a last digit of 9: past 429496728 a further
    // digit refuses the entry, so the sum cannot wrap and 4294967289 is the largest version
    // accepted.
    if (version > (UINT32_MAX - 9) / 10) return false;
    version = version * 10 + static_cast<uint32_t>(c - u'0');
    ++used;
  }
  if (used == 0 || version == 0) return false;
  out.program = std::move(name);
  out.version = version;
  return true;
}

bool parse_old_log_entry(u16view entry, unsigned codepage, std::string& out) {
  return take_program_name(entry, codepage, out);
}

// For C:\Tools\app.v2.exe the cut after the last separator leaves app.v2.exe and the cut at the
// first dot leaves app; without a dot the whole file name stays.
u16string program_base_name(u16view modulePath) {
  size_t slash = modulePath.find_last_of(u"\\/:");
  u16view file = slash == u16view::npos ? modulePath : modulePath.substr(slash + 1);
  return u16string(file.substr(0, file.find(u'.')));
}

uint32_t lookup_version(const EngineSettings& s, std::string_view baseName) {
  for (const ProgramVersion& e : s.versionList)
    if (e.program == baseName) return e.version;
  return s.OvLzh32Version;
}

bool on_old_log_list(const EngineSettings& s, std::string_view baseName) {
  // An empty name, which caller_base_name gives when the path or its conversion fails, is on no
  // list.
  if (baseName.empty()) return false;
  if (baseName == kBuiltInOldLogClient) return true;
  for (const std::string& e : s.oldLogList)
    if (e == baseName) return true;
  return false;
}

// Needs bNewPlatform. A UseDefaultChar of 2 sets bSystemDefaultChar but clears bNoBestFit, while 1
// sets both on a new platform.
void apply_conversion_settings(EngineSettings& s) {
  s.bSystemDefaultChar = s.UseDefaultChar == 1 || s.UseDefaultChar == 2;
  s.bNoBestFit = s.bNewPlatform && s.UseDefaultChar != 2;
}

int default_mf_no_flush(const EngineSettings& s) {
  const bool nt6 = s.platform == PlatformClass::NT4 && s.bNT6;
  return nt6 || s.bWow64 ? 2 : 1;
}

}  // namespace ov
