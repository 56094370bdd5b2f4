#include "display/start_states.h"

#include "display/display_context.h"
#include "display/line_renderer.h"

namespace spiegel {

void StartStates::CatchUp(const DisplayContext& display, std::int64_t n) {
  const std::int64_t count = lines_.Count();
  if (lexed_ >= count) return;
  // A line without text passes the state on unchanged.
  display.currentState = lines_.StateAt(lexed_);
  const std::int64_t last = std::min(n, count - 1);
  while (lexed_ <= last) {
    LexLine(display, lines_.Line(lexed_));
    ++lexed_;
    if (lexed_ < count) lines_.SetLexState(lexed_, display.currentState);
  }
}

}  // namespace spiegel
