// The per-member decisions of the commands that rewrite an archive, as the
// command driver calls them. The driver walks the old archive, calls the
// operation of its command for each member and copies the member unchanged
// (copylzh) whenever the operation answers Keep; it counts the changes,
// writes the "Deleted" log line for a dropped member, and finishes, writes
// back or restores the archive.
#pragma once
#include <cstdint>

#include "engine/base/text.h"
#include "engine/format/archive_scan.h"
#include "engine/format/lzh_header.h"
#include "engine/format/patterns.h"
#include "engine/ops/file_object_win32.h"

namespace ov {

struct MemberOpContext {
  FileObject* oldArchive = nullptr;  // the old archive; none while a new archive is created
  FileObject* output = nullptr;      // the new archive, positioned at its end
  const LzhHeader* header = nullptr; // the current member (null before and after the walk)
  uint64_t headerPos = 0;            // where the current member's header starts in the old archive
  SearchName* matched = nullptr;     // the pattern that selected the member; null when none did
  u16view archivePath;               // the archive's own name: never collected as a file to add
  u16view tempPath;                  // the temporary archive: never collected either
  PackPermissions pack;              // methods the packer may use in this archive
};

enum class MemberAction {
  Keep,      // the driver copies the member unchanged
  Dropped,   // D: the member is left out of the new archive
  Renamed,   // N: the operation wrote the member under its new name
  Replaced,  // U: the operation wrote the listed file in the member's place
};

// The operations, one per decision. The defaults keep every member as it
// is: nothing is collected, deleted, renamed or replaced.
struct MemberOps {
  // A, U: builds the list of files to add from the search patterns, before the walk.
  void (*collect_files)(const MemberOpContext& ctx);
  // D, for a member the patterns selected.
  MemberAction (*delete_decision)(const MemberOpContext& ctx);
  // N, for a member the patterns selected.
  MemberAction (*rename_member)(const MemberOpContext& ctx);
  // U (and A), for every member.
  MemberAction (*update_member)(const MemberOpContext& ctx);
  // U (and A) after the walk: writes the listed files that replaced nothing;
  // returns how many members were added.
  uint32_t (*add_remaining_files)(const MemberOpContext& ctx);
  // Frees the file list; called after the walk and when a command fails.
  void (*release_file_list)();
};

// The operations in force (never null entries).
MemberOps& member_ops();
// The keep-everything defaults.
MemberOps default_member_ops();

}  // namespace ov
