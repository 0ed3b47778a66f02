// The process-wide records shared by the engine's modules.
#include "engine/command/engine_options.h"
#include "engine/command/engine_settings.h"
#include "engine/command/error_codes.h"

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
