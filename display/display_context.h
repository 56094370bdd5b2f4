// What drawing the text, the status bar and the key bar works on: the
// console (with the colours), the document, the settings it is drawn in, the
// search match it marks, and the display's own state (the lexer's current
// state, start states and outline, the view cache, the viewport and the drag zones).
#pragma once

#include "console/console_context.h"
#include "document/line_store.h"

namespace spiegel {

struct ViewSettings;
struct SearchState;
struct LineViewCache;
struct Viewport;
struct DragZones;
class StartStates;
class Outline;

// A set of references, like ConsoleContext: the viewer holds the state.
struct DisplayContext {
  const ConsoleContext& io;
  const LineStore& lines;  // read only: the loader fills it
  const DocumentInfo& document;
  const ViewSettings& settings;  // the colours are io.colours
  const SearchState& search;
  LexState& currentState;
  StartStates& startStates;  // the one writer of the start states in lines
  Outline& outline;          // read anew wherever the start states are
  LineViewCache& viewCache;
  Viewport& viewport;
  DragZones& dragZones;
};

}  // namespace spiegel
