// What the OS-free core needs from the system, handed in as plain functions.
// The defaults are portable stand-ins used by native tests; the DLL installs
// the Win32 forms when it is loaded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

struct SystemHooks {
  // Upper-cases one UTF-16 unit the way the system does for comparisons.
  char16_t (*upper)(char16_t c);
  // Converts bytes in the given code page to UTF-16. Returns false when the
  // bytes are not valid in that code page.
  bool (*to_utf16)(unsigned codepage, std::string_view in, std::u16string& out);
  // Converts UTF-16 to the given code page; unmappable characters become the
  // default character. `lossy` (may be null) reports whether any did.
  bool (*from_utf16)(unsigned codepage, std::u16string_view in, std::string& out, bool* lossy);
};

// The hooks in force (never null).
const SystemHooks& system_hooks();
void install_system_hooks(const SystemHooks& hooks);

// Code page numbers the core knows by name.
inline constexpr unsigned kCodePageUtf8 = 65001;

}  // namespace ov
