#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace spiegel::platform {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A sequence longer than this is garbage, not a key.
constexpr std::size_t kMaxSequence = 64;

// Modifier bits of the xterm grammar (the parameter minus 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// The keys that arrive as escape sequences.
enum class Named : std::uint8_t {
  None,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  BackTab,
};

Named FunctionKey(int number) { return static_cast<Named>(static_cast<int>(Named::F1) + number - 1); }

// BIOS scan codes of the US keyboard for the ASCII characters 20h-7Eh.
constexpr std::array<std::uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20h-2Fh
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30h-3Fh
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40h-4Fh
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50h-5Fh
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60h-6Fh
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70h-7Eh
};

constexpr std::uint16_t Ax(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}

constexpr std::uint16_t kEnter = Ax(0x1C, 0x0D);
constexpr std::uint16_t kBackspace = Ax(0x0E, 0x08);
constexpr std::uint16_t kTab = Ax(0x0F, 0x09);
constexpr std::uint16_t kEscape = Ax(0x01, 0x1B);
// Ctrl-\: the Ctrl-Break of a terminal in raw mode.
constexpr std::uint8_t kBreakByte = 0x1C;
// Pause as a key number of the kitty keyboard protocol (CSI 57362 u).
constexpr int kPauseKeyNumber = 57362;

// A byte below 80h as the PC keyboard reports it. Enter comes as CR or LF,
// Backspace as DEL or BS; the other control bytes are Ctrl and a key.
std::uint16_t PlainKey(std::uint8_t byte) {
  switch (byte) {
    case 0x0D:
    case 0x0A:
      return kEnter;
    case 0x08:
    case 0x7F:
      return kBackspace;
    case 0x09:
      return kTab;
    case kEsc:
      return kEscape;
    case 0x00:
      return Ax(0x03, 0x00);  // Ctrl-@ (Ctrl-2)
    case 0x1D:
      return Ax(0x1B, 0x1D);
    case 0x1E:
      return Ax(0x07, 0x1E);
    case 0x1F:
      return Ax(0x0C, 0x1F);
    default:
      break;
  }
  if (byte < 0x20) return Ax(kAsciiScan[static_cast<std::size_t>('a' + byte - 1 - 0x20)], byte);
  return Ax(kAsciiScan[static_cast<std::size_t>(byte - 0x20)], byte);
}

// The key with Alt held, for a key that came with an ESC before it; none for
// keys the PC keyboard has no Alt code for.
std::optional<std::uint16_t> AltOfPlain(std::uint16_t ax) {
  const auto character = static_cast<std::uint8_t>(ax & 0xFF);
  switch (ax) {
    case kEnter:
      return Ax(0x1C, 0);
    case kBackspace:
      return Ax(0x0E, 0);
    case kTab:
      return Ax(0xA5, 0);
    case kEscape:
      return Ax(0x01, 0);
    default:
      break;
  }
  if (character >= '1' && character <= '9') return Ax(static_cast<std::uint8_t>(0x78 + character - '1'), 0);
  if (character == '0') return Ax(0x81, 0);
  if (character == '-') return Ax(0x82, 0);
  if (character == '=') return Ax(0x83, 0);
  if (character == ' ') return Ax(0x39, ' ');
  if (character > 0x20 && character < 0x7F) return Ax(static_cast<std::uint8_t>(ax >> 8), 0);
  return std::nullopt;
}

// The BIOS code of a named key with modifiers. Alt wins over Ctrl, Ctrl over
// Shift, as on the PC; Shift leaves the cursor keys as they are.
std::optional<std::uint16_t> NamedKeyCode(Named key, int modifiers) {
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  const bool shift = (modifiers & kShift) != 0;
  if (key >= Named::F1 && key <= Named::F10) {
    const int k = static_cast<int>(key) - static_cast<int>(Named::F1);
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Ax(static_cast<std::uint8_t>(base + k), 0);
  }
  if (key == Named::F11 || key == Named::F12) {
    const int k = key == Named::F11 ? 0 : 1;
    const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
    return Ax(static_cast<std::uint8_t>(base + k), 0);
  }
  struct Editing {
    Named key;
    std::uint8_t plain, withCtrl, withAlt;
  };
  static constexpr std::array<Editing, 10> kEditing = {{
      {Named::Up, 0x48, 0x8D, 0x98},
      {Named::Down, 0x50, 0x91, 0xA0},
      {Named::Left, 0x4B, 0x73, 0x9B},
      {Named::Right, 0x4D, 0x74, 0x9D},
      {Named::Home, 0x47, 0x77, 0x97},
      {Named::End, 0x4F, 0x75, 0x9F},
      {Named::PageUp, 0x49, 0x84, 0x99},
      {Named::PageDown, 0x51, 0x76, 0xA1},
      {Named::Insert, 0x52, 0x92, 0xA2},
      {Named::Delete, 0x53, 0x93, 0xA3},
  }};
  for (const Editing& e : kEditing)
    if (e.key == key) return Ax(alt ? e.withAlt : ctrl ? e.withCtrl : e.plain, 0);
  if (key == Named::BackTab) return Ax(0x0F, 0);
  return std::nullopt;
}

// The code page 437 byte of a typed character; none for characters the code
// page lacks and for its pictures of control codes, which are not typed.
std::optional<std::uint8_t> TypedCp437(char32_t codePoint) {
  const auto byte = Cp437Of(codePoint);
  if (codePoint >= 0x80 && byte && (*byte < 0x20 || *byte == 0x7F)) return std::nullopt;
  return byte;
}

enum class Status : std::uint8_t { Done, NeedMore };

// Whether an ESC before a named key's sequence means Alt: in the forms
// that say no modifiers of their own (rxvt's), not in those that carry a
// modifier parameter or that no terminal prefixes (the Linux console's F1-F5).
enum class AltPrefix : std::uint8_t { Taken, Refused };

// One decoded element: a key (a plain key in `event`, or a named key that
// an ESC before it may turn into its Alt form), a mouse event, the break, or
// nothing (garbage, or keys without a PC code).
struct Parsed {
  Status status = Status::Done;
  std::size_t length = 0;
  Named named = Named::None;
  int modifiers = 0;
  std::optional<InputEvent> event;
  AltPrefix altPrefix = AltPrefix::Refused;
};

Parsed NeedMore() { return {Status::NeedMore, 0, Named::None, 0, std::nullopt}; }
Parsed Nothing(std::size_t length) { return {Status::Done, length, Named::None, 0, std::nullopt}; }
Parsed KeyOf(std::size_t length, std::uint16_t ax) {
  return {Status::Done, length, Named::None, 0, InputEvent::Key(ax)};
}
Parsed BreakOf(std::size_t length) { return {Status::Done, length, Named::None, 0, InputEvent::Break()}; }
Parsed NamedOf(std::size_t length, Named key, int modifiers, AltPrefix altPrefix = AltPrefix::Taken) {
  Parsed p{Status::Done, length, key, modifiers, std::nullopt, altPrefix};
  if (const auto ax = NamedKeyCode(key, modifiers)) p.event = InputEvent::Key(*ax);
  return p;
}

// The keys both CSI and SS3 end with a letter: cursor keys, Home, End and
// F1-F4.
std::optional<Named> LetterKey(std::uint8_t final) {
  switch (final) {
    case 'A':
      return Named::Up;
    case 'B':
      return Named::Down;
    case 'C':
      return Named::Right;
    case 'D':
      return Named::Left;
    case 'H':
      return Named::Home;
    case 'F':
      return Named::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1);
    default:
      return std::nullopt;
  }
}

Parsed MouseOf(std::size_t length, MouseInput::Action action, std::uint8_t button, int column, int row) {
  return {Status::Done, length, Named::None, 0, InputEvent::Mouse(action, button, column, row)};
}

// Modifier bits from an xterm modifier parameter (1 = none).
int ModifierBits(int parameter) { return parameter >= 2 ? parameter - 1 : 0; }

// A report's 1-based coordinate as a 0-based cell, kept in a sane range.
int CellOf(int coordinate) { return std::clamp(coordinate - 1, 0, 9999); }

// A wheel report (button bit 64 without motion): 0 a notch up, 1 down; the
// sideways notches (2, 3) are only a move.
Parsed WheelOf(std::size_t length, int b, int column, int row) {
  if ((b & 3) == 0) return MouseOf(length, MouseInput::Action::WheelUp, 0, column, row);
  if ((b & 3) == 1) return MouseOf(length, MouseInput::Action::WheelDown, 0, column, row);
  return MouseOf(length, MouseInput::Action::Move, 0, column, row);
}

// Precondition: `in` starts at the first byte after ESC [ M. The three
// bytes that follow are the button and the coordinates, each plus 32.
Parsed ParseOldMouse(std::span<const std::uint8_t> in) {
  if (in.size() < 4) return NeedMore();
  const int cb = in[1] - 32;
  const int column = CellOf(in[2] - 32);
  const int row = CellOf(in[3] - 32);
  if (cb < 0) return Nothing(4);
  if ((cb & (32 | 64)) == 64) return WheelOf(4, cb, column, row);
  if ((cb & (32 | 64)) != 0) return MouseOf(4, MouseInput::Action::Move, 0, column, row);
  switch (cb & 3) {
    case 0:
      return MouseOf(4, MouseInput::Action::Press, 0, column, row);
    case 2:
      return MouseOf(4, MouseInput::Action::Press, 1, column, row);
    case 3:
      return MouseOf(4, MouseInput::Action::Release, MouseInput::kAllButtons, column, row);
    default:  // the middle button is not the driver's
      return MouseOf(4, MouseInput::Action::Move, 0, column, row);
  }
}

// An SGR report (mode 1006): CSI < b ; x ; y M for a press or motion, m for a
// release. Buttons: 0 left, 1 middle, 2 right, +32 motion, +64 wheel.
Parsed SgrMouse(std::size_t length, const std::vector<int>& params, std::uint8_t final) {
  if (params.size() < 3) return Nothing(length);
  const int b = params[0];
  const int column = CellOf(params[1]);
  const int row = CellOf(params[2]);
  const int button = b & 3;
  if ((b & (32 | 64 | 128)) == 64 && final == 'M') return WheelOf(length, b, column, row);
  if ((b & (32 | 64 | 128)) != 0 || button == 1 || button == 3)
    return MouseOf(length, MouseInput::Action::Move, 0, column, row);
  const auto driverButton = static_cast<std::uint8_t>(button == 0 ? 0 : 1);
  return MouseOf(length, final == 'M' ? MouseInput::Action::Press : MouseInput::Action::Release, driverButton, column,
                 row);
}

// The keys of CSI n ~ (and of rxvt's CSI n ^, n $, n @): the number, the key
// and modifiers implied by the number itself.
struct TildeKey {
  int number;
  Named key;
  int modifiers;
};
constexpr std::array<TildeKey, 24> kTildeKeys = {{
    {1, Named::Home, 0},      // tmux, screen, Linux console
    {2, Named::Insert, 0},    //
    {3, Named::Delete, 0},    //
    {4, Named::End, 0},       // tmux, screen, Linux console
    {5, Named::PageUp, 0},    //
    {6, Named::PageDown, 0},  //
    {7, Named::Home, 0},      // rxvt
    {8, Named::End, 0},       // rxvt
    {11, Named::F1, 0},       // rxvt, old xterm
    {12, Named::F2, 0},       //
    {13, Named::F3, 0},       //
    {14, Named::F4, 0},       //
    {15, Named::F5, 0},       //
    {17, Named::F6, 0},       //
    {18, Named::F7, 0},       //
    {19, Named::F8, 0},       //
    {20, Named::F9, 0},       //
    {21, Named::F10, 0},      //
    {23, Named::F11, 0},      // also Shift-F1 on rxvt and the Linux console
    {24, Named::F12, 0},      // also Shift-F2 there
    {25, Named::F3, kShift},  // rxvt and the Linux console: Shift-F3..F10
    {26, Named::F4, kShift},  //
    {28, Named::F5, kShift},  // Shift-F5 (29: F6, 31: F7, ... 34: F10 below)
    {29, Named::F6, kShift},  //
}};

std::optional<TildeKey> FindTildeKey(int number) {
  for (const TildeKey& k : kTildeKeys)
    if (k.number == number) return k;
  if (number >= 31 && number <= 34) return TildeKey{number, FunctionKey(number - 31 + 7), kShift};
  return std::nullopt;
}

// Precondition: `in` starts at the first byte after ESC [.
Parsed ParseCsi(std::span<const std::uint8_t> in) {
  if (in.empty()) return NeedMore();
  if (in[0] == '[') {  // Linux console: ESC [ [ A .. ESC [ [ E are F1..F5
    if (in.size() < 2) return NeedMore();
    if (in[1] >= 'A' && in[1] <= 'E') return NamedOf(2, FunctionKey(in[1] - 'A' + 1), 0, AltPrefix::Refused);
    return Nothing(in[1] >= 0x20 && in[1] < 0x7F ? 2 : 1);
  }
  if (in[0] == 'M') return ParseOldMouse(in);

  std::size_t i = 0;
  std::uint8_t prefix = 0;
  if (in[0] == '<' || in[0] == '=' || in[0] == '>' || in[0] == '?') prefix = in[i++];
  std::vector<int> params;
  int current = -1;  // -1: the parameter is empty
  bool subParameter = false;
  for (; i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';' || in[i] == ':'); ++i) {
    if (in[i] == ';') {
      params.push_back(current);
      current = -1;
      subParameter = false;
    } else if (in[i] == ':') {
      subParameter = true;  // only the main value counts
    } else if (!subParameter) {
      current = std::min(std::max(current, 0) * 10 + (in[i] - '0'), 99999);
    }
  }
  params.push_back(current);
  bool intermediates = false;
  std::uint8_t final = 0;
  for (; i < in.size(); ++i) {
    if (in[i] == '$' && prefix == 0 && !intermediates) {  // rxvt: Shift with an editing key
      final = '$';
      break;
    }
    if (in[i] >= 0x20 && in[i] <= 0x2F) {
      intermediates = true;
      continue;
    }
    if (in[i] >= 0x40 && in[i] <= 0x7E) {
      final = in[i];
      break;
    }
    return Nothing(i);  // a control byte cuts the sequence off
  }
  if (final == 0) return i + 2 > kMaxSequence ? Nothing(in.size()) : NeedMore();
  const std::size_t length = i + 1;
  if (length + 2 > kMaxSequence) return Nothing(length);

  if (prefix == '<' && (final == 'M' || final == 'm')) return SgrMouse(length, params, final);
  if (prefix != 0 || intermediates) return Nothing(length);

  const int first = params[0] < 0 ? 1 : params[0];
  const int second = params.size() >= 2 ? params[1] : -1;
  const int modifiers = ModifierBits(second);
  const AltPrefix altPrefix = params.size() >= 2 ? AltPrefix::Refused : AltPrefix::Taken;
  if (const auto key = LetterKey(final)) return NamedOf(length, *key, modifiers, altPrefix);
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const auto key = FindTildeKey(first);
      if (!key) return Nothing(length);
      int extra = key->modifiers;
      if (final == '^') extra |= kCtrl;
      if (final == '$') extra |= kShift;
      if (final == '@') extra |= kCtrl | kShift;
      return NamedOf(length, key->key, modifiers | extra, altPrefix);
    }
    case 'Z':
      return NamedOf(length, Named::BackTab, modifiers, altPrefix);
    case 'u':  // a key number of the kitty keyboard protocol: Pause only
      return first == kPauseKeyNumber ? BreakOf(length) : Nothing(length);
    case 'a':  // rxvt: Shift with the cursor keys
      return NamedOf(length, Named::Up, kShift);
    case 'b':
      return NamedOf(length, Named::Down, kShift);
    case 'c':
      return NamedOf(length, Named::Right, kShift);
    case 'd':
      return NamedOf(length, Named::Left, kShift);
    default:
      return Nothing(length);
  }
}

// Precondition: `in` starts at the first byte after ESC O. Application
// cursor keys, F1-F4 and the application keypad; some terminals put a
// modifier parameter before the final byte (ESC O 5 D, ESC O 1;5 D).
Parsed ParseSs3(std::span<const std::uint8_t> in) {
  std::size_t i = 0;
  int modifierParameter = -1;
  for (; i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';'); ++i) {
    if (in[i] == ';')
      modifierParameter = -1;
    else
      modifierParameter = std::min(std::max(modifierParameter, 0) * 10 + (in[i] - '0'), 99999);
  }
  if (i == in.size()) return i + 2 > kMaxSequence ? Nothing(in.size()) : NeedMore();
  const std::uint8_t final = in[i];
  if (final < 0x40 || final > 0x7E) return Nothing(i);
  const std::size_t length = i + 1;
  if (length + 2 > kMaxSequence) return Nothing(length);
  const int modifiers = ModifierBits(modifierParameter);
  const AltPrefix altPrefix = i > 0 ? AltPrefix::Refused : AltPrefix::Taken;
  if (const auto key = LetterKey(final)) return NamedOf(length, *key, modifiers, altPrefix);
  switch (final) {
    case 'a':  // rxvt: Ctrl with the cursor keys
      return NamedOf(length, Named::Up, kCtrl);
    case 'b':
      return NamedOf(length, Named::Down, kCtrl);
    case 'c':
      return NamedOf(length, Named::Right, kCtrl);
    case 'd':
      return NamedOf(length, Named::Left, kCtrl);
    case 'M':  // keypad Enter
      return KeyOf(length, kEnter);
    case 'X':  // keypad =
      return KeyOf(length, PlainKey('='));
    default:
      break;
  }
  if (final >= 'j' && final <= 'y') {  // keypad * + , - . / 0-9
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return KeyOf(length, PlainKey(static_cast<std::uint8_t>(kKeypad[final - 'j'])));
  }
  return Nothing(length);
}

// A character: ASCII or a control byte, or (with utf8) a UTF-8 sequence.
// A byte that begins no sequence is dropped alone: the bytes after it are
// looked at anew.
Parsed ParseCharacter(std::span<const std::uint8_t> in, bool utf8, bool atEnd) {
  const std::uint8_t lead = in[0];
  if (lead == kBreakByte) return BreakOf(1);
  if (lead < 0x80) return KeyOf(1, PlainKey(lead));
  if (!utf8) return Nothing(1);
  const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
  const std::optional<Utf8Sequence> sequence = DecodeUtf8(text);
  if (!sequence) return !atEnd && StartsCutSequence(text) ? NeedMore() : Nothing(1);
  const auto byte = TypedCp437(sequence->codePoint);
  if (!byte) return Nothing(sequence->length);
  return KeyOf(sequence->length, Ax(0, *byte));
}

// Precondition: in[0] is ESC.
Parsed ParseEscape(std::span<const std::uint8_t> in, bool utf8, EscapeAndCharacter escapeAndCharacter, bool atEnd) {
  if (in.size() == 1) return atEnd ? KeyOf(1, kEscape) : NeedMore();
  const std::uint8_t second = in[1];
  if (second == '[' || second == 'O') {
    Parsed p = second == '[' ? ParseCsi(in.subspan(2)) : ParseSs3(in.subspan(2));
    if (p.status == Status::NeedMore) {
      if (!atEnd) return p;
      // Cut off by the delay: ESC [ alone is Alt-[, anything longer garbage.
      if (in.size() == 2) return KeyOf(2, *AltOfPlain(PlainKey(second)));
      return Nothing(in.size());
    }
    p.length += 2;
    return p;
  }
  if (second == kEsc) {
    // ESC ESC [ ...: rxvt's Alt with a key sequence. Before anything else
    // (a mouse report above all, a key with its own modifiers, an answer of
    // the terminal) the first ESC is the Esc key; so is ESC ESC alone.
    if (in.size() == 2) return atEnd ? KeyOf(1, kEscape) : NeedMore();
    if (in[2] != '[' && in[2] != 'O') return KeyOf(1, kEscape);
    Parsed inner = ParseEscape(in.subspan(1), utf8, escapeAndCharacter, false);
    if (inner.status == Status::NeedMore) return atEnd ? KeyOf(1, kEscape) : inner;
    if (inner.named == Named::None || inner.altPrefix != AltPrefix::Taken) return KeyOf(1, kEscape);
    return NamedOf(inner.length + 1, inner.named, inner.modifiers | kAlt);
  }
  // A printable character (or the start of one) that a multiplexer sent
  // together with the Esc key it held back is a key of its own.
  if (escapeAndCharacter == EscapeAndCharacter::EscThenKey && second >= 0x20 && second != 0x7F)
    return KeyOf(1, kEscape);
  // ESC and a character: the character with Alt. Ctrl-\ with Alt is still
  // the break.
  Parsed p = ParseCharacter(in.subspan(1), utf8, atEnd);
  if (p.status == Status::NeedMore) return p;
  if (p.event && p.event->kind == InputEvent::Kind::Break) return BreakOf(p.length + 1);
  std::optional<InputEvent> alt;
  if (p.event)
    if (const auto ax = AltOfPlain(p.event->key)) alt = InputEvent::Key(*ax);
  return {Status::Done, p.length + 1, Named::None, 0, alt};
}

Parsed ParseElement(std::span<const std::uint8_t> in, bool utf8, EscapeAndCharacter escapeAndCharacter, bool atEnd) {
  if (in[0] == kEsc) return ParseEscape(in, utf8, escapeAndCharacter, atEnd);
  return ParseCharacter(in, utf8, atEnd);
}

const char* ControlName(std::uint8_t byte) {
  static constexpr std::array<const char*, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
      "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
  return byte < 0x20 ? kNames[byte] : byte == 0x7F ? "DEL" : nullptr;
}

}  // namespace

std::string DescribeBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    if (const char* name = ControlName(byte)) {
      text += name;
    } else if (byte >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02Xh", byte);
      text += hex;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

std::string Describe(const InputEvent& event) {
  char text[64];
  if (event.kind == InputEvent::Kind::Key) {
    std::snprintf(text, sizeof text, "key %04Xh", event.key);
  } else if (event.kind == InputEvent::Kind::Break) {
    std::snprintf(text, sizeof text, "break");
  } else {
    static constexpr std::array<const char*, 5> kActions = {"move", "press", "release", "wheel up", "wheel down"};
    std::snprintf(text, sizeof text, "%s %d at %d,%d", kActions[static_cast<std::size_t>(event.mouse.action)],
                  event.mouse.button == MouseInput::kAllButtons ? -1 : event.mouse.button, event.mouse.column,
                  event.mouse.row);
  }
  return text;
}

void KeyDecoder::Decode(bool atEnd, std::vector<InputEvent>& out) {
  std::size_t position = 0;
  while (position < pending_.size()) {
    const Parsed p = ParseElement(std::span(pending_).subspan(position), utf8_, escapeAndCharacter_, atEnd);
    if (p.status == Status::NeedMore) break;
    if (p.event) out.push_back(*p.event);
    position += std::max<std::size_t>(p.length, 1);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(position));
}

std::vector<InputEvent> KeyDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<InputEvent> events;
  Decode(false, events);
  return events;
}

std::vector<InputEvent> KeyDecoder::Timeout() {
  std::vector<InputEvent> events;
  Decode(true, events);
  return events;
}

}  // namespace spiegel::platform
