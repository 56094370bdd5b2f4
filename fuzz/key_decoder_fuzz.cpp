// Feeds arbitrary terminal input to the key decoder in pieces, with escape
// timeouts in between, and checks what every decoded event promises: a key,
// the break, a stop or a redraw, or a mouse event for the left or right
// button (or the old release of all, or a wheel notch) in a sane cell;
// nothing left waiting after a timeout, and never more than one sequence's
// worth of bytes waiting. Short inputs must decode the same
// whole and in any pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace spiegel::platform {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckEvents(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::Key || event.kind == InputEvent::Kind::Break ||
        event.kind == InputEvent::Kind::Stop || event.kind == InputEvent::Kind::Redraw)
      continue;
    Check(event.kind == InputEvent::Kind::Mouse);
    const MouseInput& mouse = event.mouse;
    Check(mouse.action <= MouseInput::Action::WheelDown);
    Check(WheelKey(mouse) == 0 || mouse.button == 0);
    Check(mouse.button <= 1 ||
          (mouse.button == MouseInput::kAllButtons && mouse.action == MouseInput::Action::Release));
    Check(mouse.column >= 0 && mouse.column <= 9999 && mouse.row >= 0 && mouse.row <= 9999);
  }
}

void Append(std::vector<InputEvent>& to, const std::vector<InputEvent>& events) {
  CheckEvents(events);
  to.insert(to.end(), events.begin(), events.end());
}

}  // namespace
}  // namespace spiegel::platform

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel::platform;
  if (size == 0) return 0;
  // The first byte chooses the piece sizes, whether a timeout may come
  // between pieces, UTF-8 and a multiplexer.
  const std::uint8_t control = data[0];
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const bool utf8 = (control & 0x80) == 0;
  const bool timeouts = (control & 0x40) != 0;
  const EscapeAndCharacter escapeAndCharacter =
      (control & 0x20) != 0 ? EscapeAndCharacter::EscThenKey : EscapeAndCharacter::AltKey;
  const std::size_t piece = (control & 0x0F) + 1;

  KeyDecoder pieces(utf8, escapeAndCharacter);
  std::vector<InputEvent> split;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    Append(split, pieces.Feed(input.subspan(at, std::min(piece, input.size() - at))));
    Check(pieces.PendingSize() <= 70);
    if (timeouts && (input[at] & 1)) {
      Append(split, pieces.Timeout());
      Check(!pieces.Pending());
    }
  }
  Append(split, pieces.Timeout());
  Check(!pieces.Pending());

  if (!timeouts && input.size() < 60) {
    KeyDecoder whole(utf8, escapeAndCharacter);
    std::vector<InputEvent> once;
    Append(once, whole.Feed(input));
    Append(once, whole.Timeout());
    Check(once == split);
  }
  return 0;
}
