// The run's settings for the native tests of the front end's OS-free parts
// (the registry layer that owns them in the program is Win32 only). Weak, so
// that another native definition wins.
#include "frontend/shell/settings.h"

namespace orvel {

__attribute__((weak)) OrvelSettings& settings() {
  static OrvelSettings values{};
  return values;
}

}  // namespace orvel
