// Extraction, test and print of one member (commands E, X, T, P, I and the
// lower-case forms), called by the command driver for every selected member.
#pragma once
#include <cstdint>

#include "engine/format/lzh_header.h"
#include "engine/format/patterns.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

struct ExtractRequest {
  const LzhHeader* header = nullptr;  // the current member
  FileObject* archive = nullptr;      // positioned at the member's data
  u16string archivePath;              // for reports (internal separators)
  BaseDir baseDir;                    // base directory of the matching pattern (may be null: current directory)
};

struct ExtractOutcome {
  bool processed = false;  // the member was handled successfully (counts as processed)
  uint64_t bytes = 0;
};

// Returns 0, or an error that ends the command; fatal errors leave through FatalError.
uint32_t extract(const ExtractRequest& req, ExtractOutcome& out);

// Per-command state of extraction ("all" answers, counters); reset when a command starts.
void extract_command_begin();
void extract_command_end();

}  // namespace ov
