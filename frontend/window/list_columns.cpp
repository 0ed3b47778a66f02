/*
 * Derives row, header and column sizes from text measured in the list font, so the layout follows
 * the font in use.
 */
#include "frontend/window/list_columns.h"

#include <algorithm>

namespace orvel {
namespace {

int Padding(const FontMetrics& font) { return font.TextWidth(u"8"); }

}  // namespace

int RowHeight(const FontMetrics& font) { return font.TextHeight(u"|") + 2; }
int HeaderHeight(const FontMetrics& font) { return RowHeight(font) + 2; }

int NameColumnWidth(const FontMetrics& font, const ColumnFigures& figures, int clientWidth, int stripWidth) {
  int wanted = std::max(figures.widestName + 10, font.TextWidth(u"OOOOOO00.OOO")) + Padding(font) + 5;
  // The cap is half the client width less the strip: with width 800 and strip 14, column 1 gets at
  // most 400 - 14 = 386 pixels, however long the names are.
  return std::min(wanted, clientWidth / 2 - stripWidth);
}

int SizeColumnWidth(const FontMetrics& font, const ColumnFigures& figures) {
  // 40 pixels is the floor for narrow fonts and short titles.
  int widest = std::max({font.TextWidth(figures.titles[1]), font.TextWidth(figures.largestSizeText), 40});
  return widest + Padding(font);
}

ColumnWidths ComputeColumnWidths(const FontMetrics& font, const ColumnFigures& figures, int clientWidth,
                                 int stripWidth) {
  int p = Padding(font);
  return {NameColumnWidth(font, figures, clientWidth, stripWidth),
          SizeColumnWidth(font, figures),
          font.TextWidth(u"0000/00/00 00:00:00") + p,
          std::max(font.TextWidth(u"000.0%"), font.TextWidth(figures.titles[3])) + p,
          font.TextWidth(u"Deflate64") + p,
          kPathColumnWidth};
}

}  // namespace orvel
