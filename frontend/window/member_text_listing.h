// Member lines from the text listings of libraries without query functions:
// a ZIP library's "-v" output and the ISH library's file list.
#pragma once
#include <vector>

#include "frontend/window/member_line.h"

namespace orvel {

struct TextListedMember {
  uint64_t size;
  uint64_t compressedSize;
  Text method;
  Text date;  // "yyyy/mm/dd"
  Text time;
  Text name;
};

// The members between the separator lines of a "-v" listing.
std::vector<TextListedMember> ParseVerboseListing(TextView text);
// The members of an ISH file list.
std::vector<TextListedMember> ParseIshListing(TextView text);

// The line of a member from a "-v" listing (ratio from the two sizes).
Text VerboseListingLine(const TextListedMember& m, uint32_t sequence);
// The line of a member from an ISH list (no ratio, method "-Ish-").
Text IshListingLine(const TextListedMember& m, uint32_t sequence);

}  // namespace orvel
