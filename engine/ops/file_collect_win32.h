// The list of files to add (commands A and U): built from the search
// patterns by `mklist`, one directory level at a time by `travel`, one file
// at a time by `regfile` with duplicate detection over a hash table.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/text.h"

namespace ov {

struct FileListEntry {
  u16string key;         // duplicate detection: stored path or file name
  u16string storedName;  // the member name ('/' separators)
  u16string shortStoredName;  // the same from the file's 8.3 short name; empty when that is the same
  u16string sourcePath;  // full path of the file
  uint64_t size = 0;
  uint64_t ftWrite = 0;  // last-write FILETIME (UTC)
  bool directory = false;
  bool used = false;     // replaced a member or was added
  size_t order = 0;      // place in the list
  FileListEntry* bucketNext = nullptr;
  FileListEntry* shortNext = nullptr;  // next entry whose short stored name falls in the same bucket
};

struct FileList {
  std::vector<std::unique_ptr<FileListEntry>> entries;  // in the order found
  std::vector<FileListEntry*> buckets;                  // 4,096 heads
  std::vector<FileListEntry*> shortBuckets;             // the same by short stored name
  uint64_t totalSize = 0;
  // The member counter of the progress window: members and files processed,
  // of the listed files plus the members that no listed file replaces.
  uint64_t progressDone = 0;
  uint64_t progressTotal = 0;
  // Bytes of the listed files already packed or passed over (whole-command bar).
  uint64_t finishedBytes = 0;
};

FileList& file_list();

// Builds the list from the command's search patterns; the archive and the
// temporary archive are never listed. Failures end the command.
void mklist(u16view archivePath, u16view tempPath);
void free_file_list();

// Compares two names without case, with '\\' as '/' and a trailing '/' dropped.
bool same_member_name(u16view a, u16view b);
// The first unused entry (in list order) whose stored name or short stored
// name is the member's stored path; null when there is none.
FileListEntry* find_unused_entry(u16view memberPath);

}  // namespace ov
