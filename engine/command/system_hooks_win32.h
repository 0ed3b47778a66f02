// The Win32 forms of the system hooks the OS-free core calls.
#pragma once

namespace ov {

// Upper-casing by the system's rules and conversions with the engine's name
// conversion settings (best-fit flag, default character).
void install_win32_system_hooks();

}  // namespace ov
