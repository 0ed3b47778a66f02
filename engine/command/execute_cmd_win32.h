// The command execution driver: runs one command on one archive. It opens
// the archive, walks its member headers, selects members by the search
// patterns and calls the member operation of the command; for the commands
// that change an archive it builds the new archive in a temporary file and
// puts it in place of the old one, which is never lost on the way.
#pragma once
#include <cstdint>

#include "engine/base/text.h"
#include "engine/command/command_line.h"
#include "engine/format/archive_scan.h"
#include "engine/ops/extract_win32.h"

namespace ov {

// Command groups.
inline bool command_in(char16_t c, u16view letters) { return letters.find(c) != u16view::npos; }
inline bool is_extraction_command(char16_t c) { return command_in(c, u"EXPTI"); }
// The archive may be created by these.
inline bool is_adding_command(char16_t c) { return command_in(c, u"AUMZJ"); }
// A new archive is built for these.
inline bool is_rewrite_command(char16_t c) { return command_in(c, u"AUMFDNCZJY"); }

// What the last run of execute_cmd counted and found.
struct DriverCounters {
  uint32_t changes = 0;        // members deleted, renamed, replaced or added
  uint32_t processed = 0;      // members processed (OvLzhGetFileCount)
  uint32_t selected = 0;       // members selected for extraction
  uint64_t bytes = 0;          // original sizes of the selected members
  uint64_t totalSize = 0;      // total-size pre-scan: sizes of the selected members
  uint32_t totalCount = 0;     // total-size pre-scan: how many
  int unusedPatterns = 0;      // E, T, X: search patterns that selected nothing
  uint64_t archiveStart = 0;   // position of the first header
  int style = 0;               // archive style (CheckSFXType)
  bool newArchive = false;     // the archive did not exist and was created
  bool emptyResult = false;    // the new archive has no member (it is deleted)
  PackPermissions pack;        // methods the packer may use in this archive
};

DriverCounters& driver_counters();

// Runs `cmd` on the archive `archive` (absolute, internal separators) with
// the options and search patterns of the call in progress. Returns 0 or an
// error that ended the command without a fatal exit; fatal errors leave
// through FatalError after the archive has been put back. Command I records
// the last member it put into memory in `lastInMemory` (may be null).
uint32_t execute_cmd(const ParsedCommand& cmd, u16view archive, MemoryMember* lastInMemory = nullptr);

}  // namespace ov
