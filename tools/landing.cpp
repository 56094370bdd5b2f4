#include "tools/landing.h"

#include "display/bars.h"
#include "display/display_context.h"
#include "display/viewport.h"

namespace spiegel {

void Land(const DisplayContext& display, SearchState& search, const Landing& landing) {
  Viewport& viewport = display.viewport;
  const std::int64_t columns = TextColumns(display);
  viewport.columnOffset = landing.reach > columns ? (landing.reach - columns) * 2 : 0;
  viewport.topLine = landing.line;
  search.matchLine = landing.line;
  search.matchColumn = landing.column;
  search.matchLength = landing.length;
  search.markedBySearch = landing.bySearch;
  // A search's match counts as shown even when it is empty (an expression
  // that matched no character), so that a repeat goes on from it.
  search.highlight = landing.length > 0 || landing.bySearch ? 1 : 0;
  // Every row is drawn anew, and the refresh leaves the drawn values equal
  // to the current ones, so the main loop sees no move of its own (which
  // would clear the mark at once).
  viewport.drawnColumnOffset = kForceRedraw;
  RefreshText(display);
  ShowPercent(display);
}

}  // namespace spiegel
