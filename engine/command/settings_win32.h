// Loading the engine's process-wide settings when the library is attached:
// platform facts, name conversion, time zone and the registry values of
// "Software\DodavudaDur\Common" and "...\OVLZH32"; and the per-call values
// taken from the user's locale.
#pragma once
#include <cstdint>
#include <string>

namespace ov {

// Fills engine_settings(). False refuses the load (the system version could
// not be read). Also installs the Win32 system hooks.
bool load_engine_settings();

// Reads ForceUseAllPath again (done whenever an archive handle is opened);
// returns the value in force (0 or 1) and stores it in engine_settings().
int reload_force_use_all_path();

// The calling program's base name in the system code page: its main module's
// file name up to the first '.', as the system reports it.
std::string caller_base_name();

// What OvLzhGetVersion returns to the calling program.
uint32_t version_for_caller();

// Whether the calling program gets LF-only log lines.
bool caller_on_old_log_list();

// The code page of names in LZH headers for this call: the user's default
// ANSI code page, else the user's OEM code page, else the system code page.
unsigned archive_code_page();

// The user's decimal and thousands separators ('.' and ',' when unreadable).
void read_number_format(char16_t& dec, char16_t& thou);

}  // namespace ov
