// The registry settings that become per-call defaults, applied once per call
// after Init and the use-registry pre-scan, before any switch is parsed.
#pragma once
#include "engine/base/engine_options.h"
#include "engine/base/engine_settings.h"

namespace ov {

// With opt.bUseRegistry the directory, overwrite, attribute, junk-directory,
// disk-space, make-directory, total-progress and window-style settings are
// taken; without it only a TotalBar or FVMode stored as -1. The beep default
// always comes from UseMsgBeep. The process-wide path-check bits are taken
// from BadPathLevel the first time only, and never once a -jsp switch set them.
void apply_registry_defaults(EngineOptions& opt, const EngineSettings& s);

}  // namespace ov
