#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/utf8.h"

namespace spiegel::platform {

namespace {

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

constexpr Named FunctionKey(int number) { return static_cast<Named>(static_cast<int>(Named::F1) + number - 1); }

using key::Ax;
using key::kEsc;  // the terminal's ESC is the ASCII one, as the PC's

// The AX of the keys the decoder names.
constexpr std::uint16_t kEnterAx = Ax(key::kEnterScan, key::kEnter);
constexpr std::uint16_t kBackspaceAx = Ax(key::kBackspaceScan, key::kBackspace);
constexpr std::uint16_t kTabAx = Ax(key::kTabScan, key::kTab);
constexpr std::uint16_t kEscapeAx = Ax(key::kEscScan, key::kEsc);
// Ctrl-\: the Ctrl-Break of a terminal in raw mode.
constexpr std::uint8_t kBreakByte = 0x1C;
// The suspend and redraw keys of terminal programs.
constexpr std::uint8_t kStopByte = key::kCtrlZ;
constexpr std::uint8_t kRedrawByte = key::kCtrlL;
// Pause as a key number of the kitty keyboard protocol (CSI 57362 u).
constexpr int kPauseKeyNumber = 57362;

// A byte below 80h as the PC keyboard reports it. Enter comes as CR or LF,
// Backspace as DEL or BS; the other control bytes are Ctrl with the key of
// the character 40h above (Ctrl-@ is NUL).
std::uint16_t PlainKey(std::uint8_t byte) {
  switch (byte) {
    case 0x0D:
    case 0x0A:
      return kEnterAx;
    case 0x08:
    case 0x7F:
      return kBackspaceAx;
    case key::kTab:
      return kTabAx;
    case key::kEsc:
      return kEscapeAx;
    default:
      break;
  }
  if (byte < 0x20) return Ax(key::AsciiScan(static_cast<std::uint8_t>(byte + 0x40)), byte);
  return Ax(key::AsciiScan(byte), byte);
}

// The key with Alt held, for a key that came with an ESC before it; none for
// keys the PC keyboard has no Alt code for.
std::optional<std::uint16_t> AltOfPlain(std::uint16_t ax) {
  const auto character = static_cast<std::uint8_t>(ax & 0xFF);
  switch (ax) {
    case kEnterAx:
      return Ax(key::kEnterScan, 0);
    case kBackspaceAx:
      return Ax(key::kBackspaceScan, 0);
    case kTabAx:
      return Ax(key::kAltTab, 0);
    case kEscapeAx:
      return Ax(key::kEscScan, 0);
    default:
      break;
  }
  if (character >= '1' && character <= '9') return Ax(static_cast<std::uint8_t>(key::kAlt1 + character - '1'), 0);
  if (character == '0') return Ax(key::kAlt0, 0);
  if (character == '-') return Ax(key::kAltMinus, 0);
  if (character == '=') return Ax(key::kAltEquals, 0);
  if (character == ' ') return Ax(key::AsciiScan(' '), ' ');
  if (character > 0x20 && character < 0x7F) return Ax(static_cast<std::uint8_t>(ax >> 8), 0);
  return std::nullopt;
}

// The BIOS code of a named key with modifiers. Alt wins over Ctrl, Ctrl over
// Shift, as on the PC; Shift leaves the cursor keys as they are.
std::optional<std::uint16_t> NamedKeyCode(Named named, int modifiers) {
  const bool alt = (modifiers & (kAlt | kMeta)) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  const bool shift = (modifiers & kShift) != 0;
  if (named >= Named::F1 && named <= Named::F10) {
    const int k = static_cast<int>(named) - static_cast<int>(Named::F1);
    const int first = alt ? key::kAltF1 : ctrl ? key::kCtrlF1 : shift ? key::kShiftF1 : key::kF1;
    return Ax(static_cast<std::uint8_t>(first + k), 0);
  }
  if (named == Named::F11 || named == Named::F12) {
    const int k = named == Named::F11 ? 0 : 1;
    const int first = alt ? key::kAltF11 : ctrl ? key::kCtrlF11 : shift ? key::kShiftF11 : key::kF11;
    return Ax(static_cast<std::uint8_t>(first + k), 0);
  }
  struct Editing {
    Named named;
    std::uint8_t plain, withCtrl, withAlt;
  };
  static constexpr std::array<Editing, 10> kEditing = {{
      {Named::Up, key::kUp, key::kCtrlUp, key::kAltUp},
      {Named::Down, key::kDown, key::kCtrlDown, key::kAltDown},
      {Named::Left, key::kLeft, key::kCtrlLeft, key::kAltLeft},
      {Named::Right, key::kRight, key::kCtrlRight, key::kAltRight},
      {Named::Home, key::kHome, key::kCtrlHome, key::kAltHome},
      {Named::End, key::kEnd, key::kCtrlEnd, key::kAltEnd},
      {Named::PageUp, key::kPgUp, key::kCtrlPgUp, key::kAltPgUp},
      {Named::PageDown, key::kPgDn, key::kCtrlPgDn, key::kAltPgDn},
      {Named::Insert, key::kIns, key::kCtrlIns, key::kAltIns},
      {Named::Delete, key::kDel, key::kCtrlDel, key::kAltDel},
  }};
  for (const Editing& e : kEditing)
    if (e.named == named) return Ax(alt ? e.withAlt : ctrl ? e.withCtrl : e.plain, 0);
  if (named == Named::BackTab) return Ax(key::kShiftTab, 0);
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
Parsed EventOf(std::size_t length, InputEvent event) { return {Status::Done, length, Named::None, 0, event}; }
Parsed NamedOf(std::size_t length, Named named, int modifiers, AltPrefix altPrefix = AltPrefix::Taken) {
  Parsed p{Status::Done, length, named, modifiers, std::nullopt, altPrefix};
  if (const auto ax = NamedKeyCode(named, modifiers)) p.event = InputEvent::Key(*ax);
  return p;
}

Parsed MouseOf(std::size_t length, MouseInput::Action action, std::uint8_t button, int column, int row) {
  return {Status::Done, length, Named::None, 0, InputEvent::Mouse(action, button, column, row)};
}

// --- The control-sequence grammar ---
//
// After the introducer (ESC [ for CSI, ESC O for SS3) come parameter bytes
// 30h-3Fh (digits, ':' before a sub-parameter, ';' between parameters, a
// private marker < = > ? first), intermediate bytes 20h-2Fh and one final
// byte 40h-7Eh. rxvt ends Shift with an editing key in '$', an intermediate
// byte: where no marker or intermediate came before, it is the final byte.
// SS3 takes digits and ';' only.

enum class ByteClass : std::uint8_t { Digit, SubSeparator, Separator, Marker, Intermediate, Dollar, Final, Other };
constexpr std::size_t kByteClasses = 8;

constexpr ByteClass ClassOf(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return ByteClass::Digit;
  if (byte == ':') return ByteClass::SubSeparator;
  if (byte == ';') return ByteClass::Separator;
  if (byte >= 0x3C && byte <= 0x3F) return ByteClass::Marker;
  if (byte == '$') return ByteClass::Dollar;
  if (byte >= 0x20 && byte <= 0x2F) return ByteClass::Intermediate;
  if (byte >= 0x40 && byte <= 0x7E) return ByteClass::Final;
  return ByteClass::Other;
}

// Where the reading of a sequence is: nothing read yet, in the parameters
// (after a private marker or not), in the intermediates.
enum class State : std::uint8_t { Start, Parameters, MarkedParameters, Intermediates };
constexpr std::size_t kStates = 4;

// What a byte does: a digit of the parameter, the start of a sub-parameter
// (whose digits do not count), the next parameter, the private marker, an
// intermediate, the final byte; or it cuts the sequence off.
enum class Step : std::uint8_t { Digit, SubParameter, NextParameter, Marker, Intermediate, Final, Cut };

struct Transition {
  Step step;
  State next;
};

using Grammar = std::array<std::array<Transition, kByteClasses>, kStates>;

namespace grammar {
constexpr Transition kCut{Step::Cut, State::Start};
constexpr Transition kFinal{Step::Final, State::Start};
constexpr Transition Digit(State next) { return {Step::Digit, next}; }
constexpr Transition Sub(State next) { return {Step::SubParameter, next}; }
constexpr Transition Next(State next) { return {Step::NextParameter, next}; }
constexpr Transition kMarker{Step::Marker, State::MarkedParameters};
constexpr Transition kIntermediate{Step::Intermediate, State::Intermediates};
constexpr State kP = State::Parameters;
constexpr State kM = State::MarkedParameters;

// Rows: the states; columns: digit, ':', ';', marker, 20h-2Fh, '$', final,
// any other byte.
constexpr Grammar kCsi = {{
    {Digit(kP), Sub(kP), Next(kP), kMarker, kIntermediate, kFinal, kFinal, kCut},
    {Digit(kP), Sub(kP), Next(kP), kCut, kIntermediate, kFinal, kFinal, kCut},
    {Digit(kM), Sub(kM), Next(kM), kCut, kIntermediate, kIntermediate, kFinal, kCut},
    {kCut, kCut, kCut, kCut, kIntermediate, kIntermediate, kFinal, kCut},
}};
constexpr std::array<Transition, kByteClasses> kSs3Row = {Digit(kP), kCut, Next(kP), kCut, kCut, kCut, kFinal, kCut};
constexpr Grammar kSs3 = {{kSs3Row, kSs3Row, kSs3Row, kSs3Row}};
}  // namespace grammar

// A control sequence as read, from the byte after its introducer.
struct Sequence {
  std::uint8_t marker = 0;
  std::array<int, 3> parameters = {-1, -1, -1};  // the first three; -1 where empty or not given
  std::size_t parameterCount = 0;                // an empty parameter counts
  int lastParameter = -1;
  bool intermediates = false;
  std::uint8_t final = 0;
  std::size_t length = 0;  // up to and with the final byte
};

// Reads a sequence by `grammar` into `sequence`; what the bytes are instead
// when they are none: unfinished, or garbage up to the byte that cut them
// off.
std::optional<Parsed> ReadSequence(std::span<const std::uint8_t> in, const Grammar& grammar, Sequence& sequence) {
  State state = State::Start;
  int current = -1;  // -1: the parameter is empty
  bool subParameter = false;
  const auto endParameter = [&] {
    if (sequence.parameterCount < sequence.parameters.size()) sequence.parameters[sequence.parameterCount] = current;
    ++sequence.parameterCount;
    sequence.lastParameter = current;
    current = -1;
    subParameter = false;
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::uint8_t byte = in[i];
    const Transition t = grammar[static_cast<std::size_t>(state)][static_cast<std::size_t>(ClassOf(byte))];
    switch (t.step) {
      case Step::Digit:
        if (!subParameter) current = std::min(std::max(current, 0) * 10 + (byte - '0'), 99999);
        break;
      case Step::SubParameter:
        subParameter = true;  // only the main value counts
        break;
      case Step::NextParameter:
        endParameter();
        break;
      case Step::Marker:
        sequence.marker = byte;
        break;
      case Step::Intermediate:
        if (state != State::Intermediates) endParameter();
        sequence.intermediates = true;
        break;
      case Step::Final:
        if (state != State::Intermediates) endParameter();
        sequence.final = byte;
        sequence.length = i + 1;
        if (sequence.length + 2 > kMaxSequence) return Nothing(sequence.length);
        return std::nullopt;
      case Step::Cut:
        return Nothing(i);  // a byte out of place (a control byte above all) cuts the sequence off
    }
    state = t.next;
  }
  return in.size() + 2 > kMaxSequence ? Nothing(in.size()) : NeedMore();
}

// What a final byte makes of a sequence: a named key with the modifier
// parameter (Key); the key the first parameter numbers, with `modifiers`
// added to the parameter's (NumberedKey: CSI n ~ and rxvt's n ^, n $, n @);
// a named key with `modifiers` of its own whatever the parameters say
// (FixedKey); a character of the keypad; or the Pause key of the kitty
// keyboard protocol.
enum class Meaning : std::uint8_t { None, Key, NumberedKey, FixedKey, Character, Pause };

struct FinalRule {
  std::uint8_t final;
  Meaning meaning;
  Named named = Named::None;
  int modifiers = 0;
  std::uint8_t character = 0;
};

using FinalTable = std::array<FinalRule, 0x80>;

template <std::size_t... N>
constexpr FinalTable FinalsOf(const std::array<FinalRule, N>&... rules) {
  FinalTable table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = {static_cast<std::uint8_t>(b), Meaning::None};
  (..., [&] {
    for (const FinalRule& rule : rules) table[rule.final] = rule;
  }());
  return table;
}

// Both CSI and SS3 end the cursor keys, Home, End and F1-F4 with a letter.
constexpr std::array<FinalRule, 10> kLetterKeys = {{
    {'A', Meaning::Key, Named::Up},
    {'B', Meaning::Key, Named::Down},
    {'C', Meaning::Key, Named::Right},
    {'D', Meaning::Key, Named::Left},
    {'H', Meaning::Key, Named::Home},
    {'F', Meaning::Key, Named::End},
    {'P', Meaning::Key, Named::F1},
    {'Q', Meaning::Key, Named::F2},
    {'R', Meaning::Key, Named::F3},
    {'S', Meaning::Key, Named::F4},
}};

// CSI's own finals.
constexpr std::array<FinalRule, 10> kCsiKeys = {{
    {'~', Meaning::NumberedKey},
    {'^', Meaning::NumberedKey, Named::None, kCtrl},  // rxvt: with Ctrl, Shift or both
    {'$', Meaning::NumberedKey, Named::None, kShift},
    {'@', Meaning::NumberedKey, Named::None, kCtrl | kShift},
    {'Z', Meaning::Key, Named::BackTab},
    {'u', Meaning::Pause},
    {'a', Meaning::FixedKey, Named::Up, kShift},  // rxvt: Shift with the cursor keys
    {'b', Meaning::FixedKey, Named::Down, kShift},
    {'c', Meaning::FixedKey, Named::Right, kShift},
    {'d', Meaning::FixedKey, Named::Left, kShift},
}};
constexpr FinalTable kCsiFinals = FinalsOf(kLetterKeys, kCsiKeys);

// The application keypad: its characters j-y are * + , - . / 0-9.
constexpr std::array<FinalRule, 16> KeypadRules() {
  constexpr std::string_view kKeypad = "*+,-./0123456789";
  std::array<FinalRule, 16> rules{};
  for (std::size_t k = 0; k < rules.size(); ++k)
    rules[k] = {static_cast<std::uint8_t>('j' + k), Meaning::Character, Named::None, 0,
                static_cast<std::uint8_t>(kKeypad[k])};
  return rules;
}

// SS3's own finals.
constexpr std::array<FinalRule, 6> kSs3Keys = {{
    {'a', Meaning::FixedKey, Named::Up, kCtrl},  // rxvt: Ctrl with the cursor keys
    {'b', Meaning::FixedKey, Named::Down, kCtrl},
    {'c', Meaning::FixedKey, Named::Right, kCtrl},
    {'d', Meaning::FixedKey, Named::Left, kCtrl},
    {'M', Meaning::Character, Named::None, 0, '\r'},  // keypad Enter
    {'X', Meaning::Character, Named::None, 0, '='},   // keypad =
}};
constexpr FinalTable kSs3Finals = FinalsOf(kLetterKeys, KeypadRules(), kSs3Keys);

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
Parsed SgrMouse(const Sequence& report) {
  if (report.parameterCount < 3) return Nothing(report.length);
  const int b = report.parameters[0];
  const int column = CellOf(report.parameters[1]);
  const int row = CellOf(report.parameters[2]);
  const int button = b & 3;
  const bool press = report.final == 'M';
  if ((b & (32 | 64 | 128)) == 64 && press) return WheelOf(report.length, b, column, row);
  if ((b & (32 | 64 | 128)) != 0 || button == 1 || button == 3)
    return MouseOf(report.length, MouseInput::Action::Move, 0, column, row);
  const auto driverButton = static_cast<std::uint8_t>(button == 0 ? 0 : 1);
  return MouseOf(report.length, press ? MouseInput::Action::Press : MouseInput::Action::Release, driverButton, column,
                 row);
}

// The keys of CSI n ~ (and of rxvt's CSI n ^, n $, n @) by their number: the
// key and modifiers implied by the number itself.
struct NumberedKey {
  Named named = Named::None;
  int modifiers = 0;
};
constexpr std::array<NumberedKey, 35> kNumberedKeys = {{
    {},
    {Named::Home},      // 1: tmux, screen, Linux console
    {Named::Insert},    //
    {Named::Delete},    //
    {Named::End},       // 4: tmux, screen, Linux console
    {Named::PageUp},    //
    {Named::PageDown},  //
    {Named::Home},      // 7: rxvt
    {Named::End},       // 8: rxvt
    {},
    {},
    {Named::F1},  // 11: rxvt, old xterm
    {Named::F2},
    {Named::F3},
    {Named::F4},
    {Named::F5},
    {},
    {Named::F6},  // 17
    {Named::F7},
    {Named::F8},
    {Named::F9},
    {Named::F10},
    {},
    {Named::F11},         // 23: also Shift-F1 on rxvt and the Linux console
    {Named::F12},         // 24: also Shift-F2 there
    {Named::F3, kShift},  // 25: rxvt and the Linux console: Shift-F3..F10
    {Named::F4, kShift},
    {},
    {Named::F5, kShift},  // 28
    {Named::F6, kShift},
    {},
    {Named::F7, kShift},  // 31
    {Named::F8, kShift},
    {Named::F9, kShift},
    {Named::F10, kShift},
}};

// The key a sequence's final byte and parameters make, by `rule`.
Parsed KeyOfSequence(const FinalRule& rule, const Sequence& sequence, int modifiers, AltPrefix altPrefix) {
  const std::size_t length = sequence.length;
  const int number = sequence.parameters[0] < 0 ? 1 : sequence.parameters[0];
  switch (rule.meaning) {
    case Meaning::Key:
      return NamedOf(length, rule.named, modifiers, altPrefix);
    case Meaning::NumberedKey: {
      if (number >= static_cast<int>(kNumberedKeys.size())) return Nothing(length);
      const NumberedKey& numbered = kNumberedKeys[static_cast<std::size_t>(number)];
      if (numbered.named == Named::None) return Nothing(length);
      return NamedOf(length, numbered.named, modifiers | numbered.modifiers | rule.modifiers, altPrefix);
    }
    case Meaning::FixedKey:
      return NamedOf(length, rule.named, rule.modifiers);
    case Meaning::Character:
      return KeyOf(length, PlainKey(rule.character));
    case Meaning::Pause:
      return number == kPauseKeyNumber ? BreakOf(length) : Nothing(length);
    case Meaning::None:
      break;
  }
  return Nothing(length);
}

// Precondition: `in` starts at the first byte after ESC [.
Parsed ParseCsi(std::span<const std::uint8_t> in) {
  if (in.empty()) return NeedMore();
  // Two forms outside the grammar: the Linux console's F1-F5 (ESC [ [ A ..
  // ESC [ [ E) and the old mouse report, three bytes after ESC [ M.
  if (in[0] == '[') {
    if (in.size() < 2) return NeedMore();
    if (in[1] >= 'A' && in[1] <= 'E') return NamedOf(2, FunctionKey(in[1] - 'A' + 1), 0, AltPrefix::Refused);
    return Nothing(in[1] >= 0x20 && in[1] < 0x7F ? 2 : 1);
  }
  if (in[0] == 'M') return ParseOldMouse(in);

  Sequence sequence;
  if (const std::optional<Parsed> none = ReadSequence(in, grammar::kCsi, sequence)) return *none;
  if (sequence.marker == '<' && (sequence.final == 'M' || sequence.final == 'm')) return SgrMouse(sequence);
  if (sequence.marker != 0 || sequence.intermediates) return Nothing(sequence.length);
  // The modifier is the second parameter; rxvt's forms, which an ESC before
  // them gives Alt, have none.
  const int modifiers = ModifierBits(sequence.parameters[1]);
  const AltPrefix altPrefix = sequence.parameterCount >= 2 ? AltPrefix::Refused : AltPrefix::Taken;
  return KeyOfSequence(kCsiFinals[sequence.final], sequence, modifiers, altPrefix);
}

// Precondition: `in` starts at the first byte after ESC O. Application
// cursor keys, F1-F4 and the application keypad; some terminals put a
// modifier parameter before the final byte (ESC O 5 D, ESC O 1;5 D).
Parsed ParseSs3(std::span<const std::uint8_t> in) {
  Sequence sequence;
  if (const std::optional<Parsed> none = ReadSequence(in, grammar::kSs3, sequence)) return *none;
  const int modifiers = ModifierBits(sequence.lastParameter);
  const AltPrefix altPrefix = sequence.length > 1 ? AltPrefix::Refused : AltPrefix::Taken;
  return KeyOfSequence(kSs3Finals[sequence.final], sequence, modifiers, altPrefix);
}

// A character: ASCII or a control byte, or (with utf8) a UTF-8 sequence.
// A byte that begins no sequence is dropped alone: the bytes after it are
// looked at anew.
Parsed ParseCharacter(std::span<const std::uint8_t> in, bool utf8, bool atEnd) {
  const std::uint8_t lead = in[0];
  if (lead == kBreakByte) return BreakOf(1);
  if (lead == kStopByte) return EventOf(1, InputEvent::Stop());
  if (lead == kRedrawByte) return EventOf(1, InputEvent::Redraw());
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
  if (in.size() == 1) return atEnd ? KeyOf(1, kEscapeAx) : NeedMore();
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
    if (in.size() == 2) return atEnd ? KeyOf(1, kEscapeAx) : NeedMore();
    if (in[2] != '[' && in[2] != 'O') return KeyOf(1, kEscapeAx);
    Parsed inner = ParseEscape(in.subspan(1), utf8, escapeAndCharacter, false);
    if (inner.status == Status::NeedMore) return atEnd ? KeyOf(1, kEscapeAx) : inner;
    if (inner.named == Named::None || inner.altPrefix != AltPrefix::Taken) return KeyOf(1, kEscapeAx);
    return NamedOf(inner.length + 1, inner.named, inner.modifiers | kAlt);
  }
  // A printable character (or the start of one) that a multiplexer sent
  // together with the Esc key it held back is a key of its own.
  if (escapeAndCharacter == EscapeAndCharacter::EscThenKey && second >= 0x20 && second != 0x7F)
    return KeyOf(1, kEscapeAx);
  // ESC and a character: the character with Alt. Ctrl-\ with Alt is still
  // the break, and Ctrl-Z and Ctrl-L with Alt still stop and redraw; behind
  // a multiplexer the ESC before those two is the Esc key, which may have
  // closed a box just before.
  Parsed p = ParseCharacter(in.subspan(1), utf8, atEnd);
  if (p.status == Status::NeedMore) return p;
  if (p.event && p.event->kind == InputEvent::Kind::Break) return BreakOf(p.length + 1);
  if (p.event && (p.event->kind == InputEvent::Kind::Stop || p.event->kind == InputEvent::Kind::Redraw)) {
    if (escapeAndCharacter == EscapeAndCharacter::EscThenKey) return KeyOf(1, kEscapeAx);
    return EventOf(p.length + 1, *p.event);
  }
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
  } else if (event.kind == InputEvent::Kind::Stop) {
    std::snprintf(text, sizeof text, "stop");
  } else if (event.kind == InputEvent::Kind::Redraw) {
    std::snprintf(text, sizeof text, "redraw");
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
