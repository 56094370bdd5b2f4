/*
 * Keeps a bounded trail of view positions that jumps add to and Back retraces without removing
 * anything.
 */
#include "tools/jump_history.h"

#include "display/display_context.h"
#include "display/viewport.h"

namespace spiegel {

void JumpHistory::Record(const JumpPlace& from, const JumpPlace& to) {
  if (from == to) return;
  places_.resize(walk_);
  // Two jumps from one place need it once on the way back.
  if (places_.empty() || places_.back() != from) places_.push_back(from);
  if (places_.size() > kKept) places_.erase(places_.begin());
  walk_ = places_.size();
}

std::optional<JumpPlace> JumpHistory::Back(const JumpPlace& current) {
  // With places A, B, walk_ 2 and the view at B, B is skipped, A is returned and walk_ becomes 0;
  // a Record now would drop both.
  for (std::size_t k = walk_; k > 0; --k) {
    if (places_[k - 1] == current) continue;
    walk_ = k - 1;
    return places_[walk_];
  }
  return std::nullopt;
}

JumpPlace PlaceOf(const DisplayContext& display) {
  const Viewport view = Clamped(display, display.viewport);
  return {view.topLine, view.columnOffset};
}

}  // namespace spiegel
