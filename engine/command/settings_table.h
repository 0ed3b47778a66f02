// The registry values of the engine's two sections, in the order they are
// read, with the values each accepts, and the rules for the program lists.
// The Win32 loader fetches the raw values; everything decided about them is
// here, free of the system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/text.h"
#include "engine/base/engine_settings.h"

namespace ov {

enum class SettingsSection : uint8_t { Common, Ovlzh32 };

// How a value is checked: any value, one of up to three values, or a range.
enum class Accept : uint8_t { Any, OneOf, Range };

struct RegistryValueRow {
  SettingsSection section;
  const char16_t* name;
  int EngineSettings::*intField;        // set for signed settings
  uint32_t EngineSettings::*uintField;  // set for unsigned settings
  Accept accept;
  uint8_t count;  // values used in `values` for OneOf
  int32_t values[3];  // OneOf: the accepted values; Range: low, high
};

// Every numeric value of "Common" then "OVLZH32", in reading order.
std::span<const RegistryValueRow> registry_value_table();
const RegistryValueRow* find_registry_value(std::u16string_view name);

// Stores raw into the row's field when the row accepts it; false leaves the
// default in place.
bool apply_registry_value(EngineSettings& s, const RegistryValueRow& row, uint32_t raw);

// DefaultDir: at most 512 characters, '\\' stored as '/'. False leaves the default.
inline constexpr size_t kDefaultDirMax = 512;
bool apply_default_dir(EngineSettings& s, u16view value);

// Program lists: 32 values named "0".."31" below these keys of "OVLZH32".
inline constexpr int kProgramListEntries = 32;
inline constexpr size_t kProgramNameMax = 8;
inline constexpr const char16_t* kVersionListKey = u"Version";
inline constexpr const char16_t* kOldLogListKey = u"UseOldLogList";
// The client built in on the old-log list.
inline constexpr const char* kBuiltInOldLogClient = "ORVEL";

// "NAME,VER": upper-cased NAME of at most 8 characters and a decimal VER that
// is not 0. False for entries to ignore. Names are held in the system code page.
bool parse_version_entry(u16view entry, unsigned codepage, ProgramVersion& out);
// "NAME" of at most 8 characters, upper-cased.
bool parse_old_log_entry(u16view entry, unsigned codepage, std::string& out);

// The calling program's base name from its main module's path: the file
// name up to its first '.'.
u16string program_base_name(u16view modulePath);

// Version for a caller: the first equal entry of the version list (compared
// case-sensitively), else OvLzh32Version.
uint32_t lookup_version(const EngineSettings& s, std::string_view baseName);
bool on_old_log_list(const EngineSettings& s, std::string_view baseName);

// What follows from UseDefaultChar for name conversion.
void apply_conversion_settings(EngineSettings& s);
// MFNoFlush before the registry is read: 2 on NT 6 or later and under Wow64.
int default_mf_no_flush(const EngineSettings& s);

}  // namespace ov
