/*
 * Cuts a member line at fixed columns and picks the colours it is painted in. Short lines are
 * allowed: parts beyond the end come back empty, and missing attribute characters read as zero.
 */
#include "frontend/window/list_line.h"

#include <algorithm>

namespace orvel {
namespace {

std::u16string Field(std::u16string_view line, size_t first, size_t last) {
  if (first >= line.size()) return {};
  return std::u16string(line.substr(first, std::min(last + 1, line.size()) - first));
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

char16_t AttributeChar(std::u16string_view line, size_t index) {
  size_t at = kLineAttributeColumn + index;
  return at < line.size() ? line[at] : u'\0';
}

}  // namespace

LineParts SplitLine(std::u16string_view line, bool toLower) {
  LineParts parts;
  parts.size = Field(line, 0, 17);
  parts.time = Field(line, 19, 37);
  parts.ratio = Field(line, 39, 44);
  parts.method = Field(line, 46, 63);
  // The end npos - 1 means the rest of the line: Field adds 1 to it, and npos itself would wrap to
  // 0.
  std::u16string name = Field(line, kLineNameColumn, std::u16string::npos - 1);
  for (char16_t& c : name) {
    if (c == u'\\') c = u'/';
    if (toLower) c = Lower(c);
  }
  size_t slash = name.rfind(u'/');
  if (slash == std::u16string::npos) {
    parts.fileName = name;
  } else {
    parts.fileName = name.substr(slash + 1);
    parts.folder = name.substr(0, slash + 1);
  }
  return parts;
}

// Later tests overwrite earlier ones, so s beats h, h beats r, and all three beat the colour from
// the sixth character.
int64_t AttributeColour(std::u16string_view line) {
  int64_t colour = -1;
  char16_t sixth = AttributeChar(line, 5);
  if (sixth & 0x4000) colour = 0x400080;
  else if (sixth & 0x0800) colour = 0x0080FF;
  if (Lower(AttributeChar(line, 3)) == u'r') colour = 0x008000;
  if (Lower(AttributeChar(line, 2)) == u'h') colour = 0x800000;
  if (Lower(AttributeChar(line, 1)) == u's') colour = 0x800080;
  return colour;
}

LineColours PickLineColours(std::u16string_view line, bool selected, bool listFocused, bool filterActive,
                            const SystemColours& system) {
  int64_t attribute = AttributeColour(line);
  LineColours out{system.windowText, system.window, 0, selected && !listFocused};
  if (selected && listFocused) {
    out.text = system.highlightText;
    // On a selected line the attribute colour moves to the background, and the text stays in the
    // highlight text colour.
    out.background = attribute >= 0 ? static_cast<Colour>(attribute) : system.highlight;
    out.path = out.text;
  } else {
    if (attribute >= 0) out.text = static_cast<Colour>(attribute);
    out.path = filterActive ? 0xFF0000 : out.text;
  }
  return out;
}

}  // namespace orvel
