// Terminal input bytes to PC keyboard codes and mouse events.
//
// A terminal sends keys as characters (UTF-8), control bytes and escape
// sequences of several dialects: the xterm grammar (CSI n;m ~, CSI 1;m X,
// SS3 X, modifier m - 1 = Shift 1 | Alt 2 | Ctrl 4), the Linux console
// (ESC [[A..ESC [[E, Shift-F3..F10 as CSI 25~..34~), rxvt (CSI 7~, CSI 8~,
// the finals ^ $ @ for Ctrl, Shift and both, ESC prefixes for Alt) and tmux
// and screen (CSI 1~, CSI 4~). Mouse reports come as SGR (CSI < b;x;y M/m) or
// in the old three-byte form (CSI M b x y) that the Linux console sends.
// Ctrl-\ is the Ctrl-Break a person can press in raw mode, where Ctrl-C is
// a key; so is Pause where a terminal sends it (CSI 57362 u, as terminals
// speaking the kitty keyboard protocol do even when not asked to). Ctrl-Z
// and Ctrl-L are the terminal's own keys, as in every terminal program:
// stop and redraw, which the PC takes itself wherever the system waits, so
// that neither is ever the "any key" that closes a box.
//
// The decoder knows no time: bytes that may begin a longer sequence (a lone
// ESC above all) wait in the decoder until more bytes come or the owner,
// having seen no byte for the escape delay, calls Timeout().
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/mouse_input.h"

namespace spiegel::platform {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr std::chrono::milliseconds kEscapeDelay{25};

struct InputEvent {
  // Break: the Ctrl-Break key (Ctrl-\, or a Pause key), which the PC
  // keeps as its break flag rather than in the keyboard buffer. Stop
  // (Ctrl-Z) and Redraw (Ctrl-L) never reach the keyboard buffer either.
  enum class Kind : std::uint8_t { Key, Mouse, Break, Stop, Redraw };

  Kind kind = Kind::Key;
  std::uint16_t key = 0;  // AX as the BIOS returns it: scan << 8 | character
  MouseInput mouse{};

  static InputEvent Key(std::uint16_t ax) { return {Kind::Key, ax, {}}; }
  static InputEvent Mouse(MouseInput::Action action, std::uint8_t button, int column, int row) {
    return {Kind::Mouse, 0, {action, button, column, row}};
  }
  static InputEvent Break() { return {Kind::Break, 0, {}}; }
  static InputEvent Stop() { return {Kind::Stop, 0, {}}; }
  static InputEvent Redraw() { return {Kind::Redraw, 0, {}}; }
  bool operator==(const InputEvent&) const = default;
};

// What ESC and a printable character in one go are. A terminal sends Alt
// with a key so; a multiplexer (tmux, GNU screen) holds a lone Esc back and
// sends it together with the next key when that comes quickly, and no Alt
// with a character means anything to the viewer: there the pair is the Esc
// key and then that key. ESC [ and ESC O begin sequences either way.
enum class EscapeAndCharacter : std::uint8_t { AltKey, EscThenKey };

// For test messages: "key 1C0Dh", "press 0 at 4,2", "break", "stop".
std::string Describe(const InputEvent& event);
// Bytes as readable text: "ESC [ 1 ; 5 D".
std::string DescribeBytes(std::span<const std::uint8_t> bytes);

class KeyDecoder {
 public:
  // utf8: typed characters arrive as UTF-8 and become their code page 437
  // byte; otherwise every byte from 80h up is ignored.
  explicit KeyDecoder(bool utf8 = true, EscapeAndCharacter escapeAndCharacter = EscapeAndCharacter::AltKey)
      : utf8_(utf8), escapeAndCharacter_(escapeAndCharacter) {}

  // Decodes what the bytes complete; an unfinished sequence waits.
  std::vector<InputEvent> Feed(std::span<const std::uint8_t> bytes);
  // No byte came for the escape delay: what waits is taken as it stands
  // (a lone ESC is the Esc key, a cut-off sequence is dropped).
  std::vector<InputEvent> Timeout();
  // Bytes wait for more; the owner should call Timeout() once the escape
  // delay has passed without input.
  bool Pending() const { return !pending_.empty(); }
  // How many bytes wait: never more than one sequence's worth.
  std::size_t PendingSize() const { return pending_.size(); }
  // Forgets the bytes that wait (the input after a stop is dropped).
  void Drop() { pending_.clear(); }

 private:
  void Decode(bool atEnd, std::vector<InputEvent>& out);

  bool utf8_;
  EscapeAndCharacter escapeAndCharacter_;
  std::vector<std::uint8_t> pending_;
};

}  // namespace spiegel::platform
