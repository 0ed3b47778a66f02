// MemberEntry lines and what is read back from them: one listed member is one
// fixed-column text line (size, time stamp, ratio, method, sequence number,
// attributes, and the member path from column 80). Building the lines,
// comparing and sorting them, the folder-filter text and the per-member path
// tests need no window and build natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/ops/member_path_flags.h"

namespace orvel {

using Text = std::u16string;
using TextView = std::u16string_view;

// Column positions of a line.
inline constexpr size_t kSizeColumn = 0;
inline constexpr size_t kTimeColumn = 19;
inline constexpr size_t kRatioColumn = 39;
inline constexpr size_t kMethodColumn = 46;
inline constexpr size_t kSequenceColumn = 65;
inline constexpr size_t kAttributeColumn = 73;
inline constexpr size_t kNameColumn = 80;

inline constexpr uint32_t kPageSize = 30000;

enum SortKey : int32_t {
  kSortNone = 0,
  kSortName = 1,
  kSortExtension = 2,
  kSortTimeStamp = 3,
  kSortSize = 4,
};

struct SortOrder {
  int32_t key;
  bool reverse;
  bool ignorePath;
};

// Locale-dependent pieces the window build fills from the system.
struct TextServices {
  Text thousandsSeparator = u",";
  // Compares two texts as the user's locale does; ignoreCase selects case-
  // insensitive comparison, otherwise only width is ignored. Negative, zero or
  // positive. Null: a simple built-in order (punctuation, digits, letters).
  int (*compare)(TextView a, TextView b, bool ignoreCase) = nullptr;
  // The locale's sort key of a text (byte order of keys = order of compare),
  // so that a sort computes each name's key once. Null: compare each time.
  std::string (*sortKey)(TextView text, bool ignoreCase) = nullptr;
  // Weights (1-255) of the ASCII characters the locale orders one by one, 0
  // for every other character: a text of weighted characters compares as its
  // weight bytes do, without a locale call. Null: no such table.
  const uint8_t* (*asciiWeights)(bool ignoreCase) = nullptr;
};
TextServices& textServices();
int CompareText(TextView a, TextView b, bool ignoreCase);
// The weight bytes of a text under a 128-entry weight table; false when a
// character has no weight.
bool AsciiWeightKey(TextView text, const uint8_t* weights, std::string* key);

// A member's time stamp in local time.
struct MemberTime {
  uint16_t year, month, day, hour, minute, second;
};

// What one line is built from.
struct MemberFields {
  uint64_t size;
  bool hasTime;
  MemberTime time;
  bool showRatio;
  uint32_t perMille;
  TextView method;
  uint32_t sequence;
  TextView attributes;
  TextView name;
};

// The size as decimal text with groups of three digits.
Text NumberText(uint64_t value);
// The MemberEntry line.
Text BuildMemberLine(const MemberFields& fields);
// DOS date and time words split; false when the date is 0 (no time stamp).
bool SplitDosTime(uint16_t date, uint16_t time, MemberTime* out);
// Attribute text from a library's attribute value (-1: none) or, without one,
// from the interface's attribute string.
Text AttributeText(int32_t attributes, bool lzhSlot, TextView attributeString);

// Read back from a line.
uint64_t LineSize(TextView line);         // column 0, unsigned
int64_t LineSignedSize(TextView line);    // column 0, for selection totals
TextView LineName(TextView line);         // from column 80

int CompareMembers(TextView a, TextView b, const SortOrder& order);

// --- The member chain: one allocation per member, the line stored inline.
struct MemberNode {
  MemberNode* next;
  uint32_t length;
  char16_t line[1];  // length + 1 characters, zero terminated
  TextView view() const { return TextView(line, length); }
};

class MemberChain {
 public:
  MemberChain() = default;
  MemberChain(const MemberChain&) = delete;
  MemberChain& operator=(const MemberChain&) = delete;
  ~MemberChain() { Clear(); }
  // False when the node cannot be allocated.
  bool Append(TextView line);
  void Clear();
  MemberNode* head() const { return head_; }
  uint32_t count() const { return count_; }
  // Stable sort; false (order kept or relinked unsorted) when memory runs out.
  bool Sort(const SortOrder& order);

 private:
  MemberNode* head_ = nullptr;
  MemberNode* tail_ = nullptr;
  uint32_t count_ = 0;
};

// Sorts an array of lines in place, stable.
bool SortLines(std::vector<const MemberNode*>& nodes, const SortOrder& order);

// --- Sort commands: the toggle of key K makes K the key, or none when K is
// the key already; the reverse flag stays. "Sort by ..." runs the toggle only
// when K is not the key; "Don't sort" runs the current key's toggle. False
// when nothing changes.
bool SortByCommand(int32_t key, SortOrder* order);
bool DontSortCommand(SortOrder* order);

// --- Header clicks on the six columns (1 name ... 6 path): the new key and
// reverse flag; false when the click changes no sort order.
bool HeaderSortStep(int column, SortOrder* order);

// --- Folder filter: the filter text from a folder text, given the current
// filter and the driver's pattern for all files.
struct FolderFilter {
  Text filter;
  bool active;
};
FolderFilter NextFolderFilter(TextView folder, TextView currentFilter, TextView allFilesPattern);
// The folder part of a member name with its final separator ("" at the top level).
TextView FolderOf(TextView name);

// --- Per-member tests of a listing.
// Bit 0 of the path flags: the path fails the member path check
// (invalidPathCheck bits as the extract target check uses them).
bool IsInvalidMemberPath(TextView path, int32_t invalidPathCheck);
bool IsAbsoluteMemberPath(TextView path);
int32_t MemberPathFlags(TextView path, int32_t invalidPathCheck);

// The first path component of a member path (drive, UNC prefix or leading
// separator skipped), with its separator when it has one.
TextView FirstComponent(TextView path);
// The top-level test: updates the reference and returns true when the
// component differs from it (the members do not share one top-level folder).
bool TopLevelDiffers(TextView path, Text* reference);

// The name part after the last separator (for column widths).
TextView LastComponent(TextView path);

}  // namespace orvel
