// How one `MemberEntry` line is shown in the list window's six columns: the
// parts taken from the line's fixed columns and the colours picked from its
// attribute text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel {

inline constexpr size_t kLineNameColumn = 80;
inline constexpr size_t kLineAttributeColumn = 73;
inline constexpr size_t kMaxPaintedLine = 1536;

struct LineParts {
  std::u16string fileName;  // after the last separator
  std::u16string folder;    // from column 80 up to the file name, '/' separators
  std::u16string size;      // columns 0-17
  std::u16string time;      // columns 19-37
  std::u16string ratio;     // columns 39-44
  std::u16string method;    // columns 46-63
};

// Splits a line; toLower turns the name part to lower case for display.
LineParts SplitLine(std::u16string_view line, bool toLower);

using Colour = uint32_t;  // 0x00BBGGRR

struct SystemColours {
  Colour window;
  Colour windowText;
  Colour highlight;
  Colour highlightText;
};

struct LineColours {
  Colour text;
  Colour background;
  Colour path;    // of column 6
  bool hollow;    // selected without the focus: framed in the highlight colour
};

// The colour the attribute text asks for, or -1 for none.
int64_t AttributeColour(std::u16string_view line);

LineColours PickLineColours(std::u16string_view line, bool selected, bool listFocused, bool filterActive,
                            const SystemColours& system);

}  // namespace orvel
