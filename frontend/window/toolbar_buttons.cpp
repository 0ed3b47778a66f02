/*
 * Answers button size and tooltip questions straight from the shared button table, holding no
 * state.
 */
#include "frontend/window/toolbar_buttons.h"

namespace orvel {

ToolbarButtonSize ToolbarButtonSizeFor(bool largeButtons, bool commonControls, bool vistaOrLater) {
  if (!largeButtons) return {24, 22};
  return {40, commonControls && vistaOrLater ? 40 : 36};
}

int TooltipIndex(unsigned command) {
  if (command == 613) return kToolbarImageCount;
  // Separators carry command 0, so the image check keeps them from matching.
  for (const ToolbarButton& b : kToolbarButtons)
    if (b.image >= 0 && b.command == command) return b.image;
  return -1;
}

}  // namespace orvel
