// The process-wide records shared by the engine's modules.
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"

namespace ov {

PathCheckState& path_check_state() {
  static PathCheckState state;
  return state;
}

EngineSettings& engine_settings() {
  static EngineSettings settings;
  return settings;
}

LastError& last_error() {
  static LastError error;
  return error;
}

}  // namespace ov
