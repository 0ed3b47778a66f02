// The list window's six columns: widths measured in the list font, the row
// and header heights.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace orvel {

// What the rules need to know about the list font.
class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  virtual int TextWidth(std::u16string_view text) const = 0;
  virtual int TextHeight(std::u16string_view text) const = 0;
};

inline constexpr int kColumnCount = 6;
inline constexpr int kPathColumnWidth = 2000;

struct ColumnFigures {
  int widestName = 100;                       // pixel width of the widest file-name part
  std::u16string largestSizeText = u"100,000";  // the largest size as shown
  std::array<std::u16string, kColumnCount> titles{u"Filename", u"Size", u"DateTime", u"ratio", u"method", u"Pathname"};
};

using ColumnWidths = std::array<int, kColumnCount>;

int RowHeight(const FontMetrics& font);
int HeaderHeight(const FontMetrics& font);

// Column 1 for a client width (recomputed on every resize).
int NameColumnWidth(const FontMetrics& font, const ColumnFigures& figures, int clientWidth, int stripWidth);
// Column 2 from the largest size.
int SizeColumnWidth(const FontMetrics& font, const ColumnFigures& figures);
// All six.
ColumnWidths ComputeColumnWidths(const FontMetrics& font, const ColumnFigures& figures, int clientWidth,
                                 int stripWidth);

}  // namespace orvel
