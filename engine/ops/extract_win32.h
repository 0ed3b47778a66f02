// Extraction, test and print of one member (commands E, X, T, P, I and the
// lower-case forms), called by the command driver for every selected member.
#pragma once
#include <cstdint>

#include "engine/base/byte_io.h"
#include "engine/format/lzh_header.h"
#include "engine/format/patterns.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

// Command I: the last member whose data went into memory.
struct MemoryMember {
  bool bFound = false;
  uint64_t ftWrite = 0;  // FILETIME, UTC
  uint32_t dwAttributes = 0;
};

struct ExtractRequest {
  const LzhHeader* header = nullptr;  // the current member
  FileObject* archive = nullptr;      // positioned at the member's data
  u16string archivePath;              // for reports (internal separators)
  BaseDir baseDir;                    // base directory of the matching pattern (may be null: current directory)
  // The lower-case form of the command (the engine's own callers): no log
  // lines; the member's result code is handed back in ExtractOutcome::code.
  bool bRecordOnly = false;
  // Command I: filled once the member's data are in memory (it stays filled
  // when a later error ends the command).
  MemoryMember* lastInMemory = nullptr;
};

struct ExtractOutcome {
  bool processed = false;  // the member was handled (also when its CRC was wrong)
  bool error = false;      // a skip or a CRC error: counts in the command's error counter
  uint32_t code = 0;       // the member's result code: 0, the skip reason or 0x800C
  uint64_t bytes = 0;      // bytes decoded
};

// The command letter comes from call_state().command (E X T P I). Returns 0,
// or an error that ends the command; fatal errors leave through FatalError
// (the partly written file is closed and deleted on the way).
uint32_t extract(const ExtractRequest& req, ExtractOutcome& out);

// Per-command state of extraction ("all" answers, error counter); reset when
// a command starts. The end closes nothing: every file is closed per member.
void extract_command_begin();
void extract_command_end();
// Members skipped or with a CRC error since extract_command_begin (the
// driver reports them with message 3201 "%sFound %5d error(s)!%s").
uint32_t extract_error_count();
// What a command that went on past damaged members returns at its end:
// 0x800C after a CRC error, else 0x8014 after a member left out as
// undecodable, else 0.
uint32_t extract_damage_result();

// The member test of the full archive check (check depth 2): decodes the
// member's data from `data` (positioned at them) without writing anything
// and compares the CRC; no log line, no question. Returns 0 when the member
// passes (directory entries do; so does a damaged member left out with -jc,
// whose report is already written), 0x8048 "Packed file is broken." when it
// fails, or the error that ends the check (a short read). A damaged member
// without -jc ends the command through the damaged-data exit.
uint32_t member_test(const LzhHeader& h, ByteSource& data);

// A name for a log line, left-aligned in a field of 25 columns: characters
// the system shows full-width take two columns; padding is given back for
// them, so the field stays 25 columns wide where the name allows.
u16string pad_name_25(u16view name);

// Stands in for the largest member a destination's volume takes, 0 for no
// limit (tests; null: by the volume's file system).
extern uint64_t (*size_limit_hook)(u16view path);

}  // namespace ov
