#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace spiegel::platform {

void PrintTo(const InputEvent& event, std::ostream* out) { *out << Describe(event); }

namespace {

using Events = std::vector<InputEvent>;
using Action = MouseInput::Action;

InputEvent Key(std::uint16_t ax) { return InputEvent::Key(ax); }
InputEvent Extended(std::uint8_t scan) { return InputEvent::Key(static_cast<std::uint16_t>(scan << 8)); }

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Everything the bytes give, the escape delay having passed at the end.
Events DecodeAll(std::string_view bytes, bool utf8 = true,
                 EscapeAndCharacter escapeAndCharacter = EscapeAndCharacter::AltKey) {
  KeyDecoder decoder(utf8, escapeAndCharacter);
  Events events = decoder.Feed(Bytes(bytes));
  const Events late = decoder.Timeout();
  events.insert(events.end(), late.begin(), late.end());
  return events;
}

struct Case {
  std::string_view bytes;
  Events events;
};

void ExpectTable(const std::vector<Case>& table) {
  for (const Case& c : table) EXPECT_EQ(DecodeAll(c.bytes), c.events) << "input: " << DescribeBytes(Bytes(c.bytes));
}

// Sent alike by xterm, VS Code's terminal, kitty, tmux and screen.
const std::vector<Case> kCommonKeys = {
    {"\r", {Key(0x1C0D)}},
    {"\n", {Key(0x1C0D)}},
    {"\x7f", {Key(0x0E08)}},
    {"\x08", {Key(0x0E08)}},
    {"\t", {Key(0x0F09)}},
    {"a", {Key(0x1E61)}},
    {"A", {Key(0x1E41)}},
    {"1", {Key(0x0231)}},
    {" ", {Key(0x3920)}},
    {"~", {Key(0x297E)}},
    {"\x13", {Key(0x1F13)}},  // Ctrl-S, Ctrl-Q, Ctrl-C are keys
    {"\x11", {Key(0x1011)}},
    {"\x03", {Key(0x2E03)}},
    {"\x1a", {InputEvent::Stop()}},  // Ctrl-Z and Ctrl-L are the terminal's own
    {"\x0c", {InputEvent::Redraw()}},
    {"\x0b", {Key(0x250B)}},  // the Ctrl keys beside them stay keys
    {"\x19", {Key(0x1519)}},
    {"\x04", {Key(0x2004)}},
    {"\x05", {Key(0x1205)}},
    {"\x18", {Key(0x2D18)}},
    {"\x12", {Key(0x1312)}},
    {"\x1b[2~", {Extended(0x52)}},
    {"\x1b[3~", {Extended(0x53)}},
    {"\x1b[5~", {Extended(0x49)}},
    {"\x1b[6~", {Extended(0x51)}},
    {"\x1b[5;5~", {Extended(0x84)}},  // Ctrl-PgUp
    {"\x1b[6;5~", {Extended(0x76)}},  // Ctrl-PgDn
    {"\x1b[15~", {Extended(0x3F)}},
    {"\x1b[17~", {Extended(0x40)}},
    {"\x1b[18~", {Extended(0x41)}},
    {"\x1b[19~", {Extended(0x42)}},
    {"\x1b[20~", {Extended(0x43)}},
    {"\x1b[21~", {Extended(0x44)}},
    {"\x1b[Z", {Extended(0x0F)}},  // Shift-Tab
    {"\xc3\xbc", {Key(0x0081)}},   // ü as typed UTF-8
    {"\xc3\x9f", {Key(0x00E1)}},   // ß
    {"\xc3\x84", {Key(0x008E)}},   // Ä
    {"\xe2\x96\x91", {Key(0x00B0)}},
    {"\xe2\x82\xac", {}},  // € is not in the code page
    {"\xe2\x98\xba", {}},  // ☺ is only a picture of 01h
};

TEST(KeyDecoder, KeysAllTerminalsSendAlike) { ExpectTable(kCommonKeys); }

TEST(KeyDecoder, XtermInNormalCursorMode) {
  ExpectTable({
      {"\x1b[A", {Extended(0x48)}},     {"\x1b[B", {Extended(0x50)}},    {"\x1b[C", {Extended(0x4D)}},
      {"\x1b[D", {Extended(0x4B)}},     {"\x1b[H", {Extended(0x47)}},    {"\x1b[F", {Extended(0x4F)}},
      {"\x1bOP", {Extended(0x3B)}},     {"\x1bOQ", {Extended(0x3C)}},    {"\x1bOR", {Extended(0x3D)}},
      {"\x1bOS", {Extended(0x3E)}},     {"\x1b[1;2P", {Extended(0x54)}},  // Shift-F1
      {"\x1b[15;2~", {Extended(0x58)}},                                   // Shift-F5
      {"\x1b[17;2~", {Extended(0x59)}},                                   // Shift-F6
      {"\x1b[18;2~", {Extended(0x5A)}},                                   // Shift-F7
      {"\x1b[21;2~", {Extended(0x5D)}},                                   // Shift-F10
      {"\x1b[1;5P", {Extended(0x5E)}},                                    // Ctrl-F1
      {"\x1b[21;5~", {Extended(0x67)}},                                   // Ctrl-F10
      {"\x1b[1;3P", {Extended(0x68)}},                                    // Alt-F1
      {"\x1b[15;3~", {Extended(0x6C)}},                                   // Alt-F5
      {"\x1b[21;3~", {Extended(0x71)}},                                   // Alt-F10
      {"\x1b[15;7~", {Extended(0x6C)}},                                   // Ctrl-Alt-F5: Alt wins, as on the PC
      {"\x1b[1;5D", {Extended(0x73)}},                                    // Ctrl-Left
      {"\x1b[1;5C", {Extended(0x74)}},                                    // Ctrl-Right
      {"\x1b[1;6D", {Extended(0x73)}},                                    // Ctrl-Shift-Left
      {"\x1b[1;2A", {Extended(0x48)}},                                    // Shift leaves the cursor keys alone
      {"\x1b[1;3A", {Extended(0x98)}},                                    // Alt-Up
      {"\x1b[1;5H", {Extended(0x77)}},                                    // Ctrl-Home
      {"\x1b[23~", {Extended(0x85)}},                                     // F11
      {"\x1b[24;2~", {Extended(0x88)}},                                   // Shift-F12
  });
}

TEST(KeyDecoder, XtermInApplicationCursorMode) {
  ExpectTable({
      {"\x1bOA", {Extended(0x48)}},
      {"\x1bOB", {Extended(0x50)}},
      {"\x1bOC", {Extended(0x4D)}},
      {"\x1bOD", {Extended(0x4B)}},
      {"\x1bOH", {Extended(0x47)}},
      {"\x1bOF", {Extended(0x4F)}},
      {"\x1bO5D", {Extended(0x73)}},  // modifiers in the SS3 form
      {"\x1bO1;5C", {Extended(0x74)}},
      {"\x1bO2P", {Extended(0x54)}},
      {"\x1bOM", {Key(0x1C0D)}},  // keypad Enter
      {"\x1bOk", {Key(0x0D2B)}},  // keypad +
      {"\x1bOq", {Key(0x0231)}},  // keypad 1
  });
}

TEST(KeyDecoder, TmuxAndScreen) {
  ExpectTable({
      {"\x1b[1~", {Extended(0x47)}},
      {"\x1b[4~", {Extended(0x4F)}},
      {"\x1bOA", {Extended(0x48)}},
      {"\x1b[A", {Extended(0x48)}},
      {"\x1bOP", {Extended(0x3B)}},
      {"\x1b[15~", {Extended(0x3F)}},
      {"\x1b[1;5D", {Extended(0x73)}},
      {"\x1b[15;2~", {Extended(0x58)}},
      {"\x1b[5;5~", {Extended(0x84)}},
  });
}

TEST(KeyDecoder, Rxvt) {
  ExpectTable({
      {"\x1b[11~", {Extended(0x3B)}},
      {"\x1b[14~", {Extended(0x3E)}},
      {"\x1b[7~", {Extended(0x47)}},
      {"\x1b[8~", {Extended(0x4F)}},
      {"\x1b[25~", {Extended(0x56)}},      // Shift-F3
      {"\x1b[28~", {Extended(0x58)}},      // Shift-F5
      {"\x1b[29~", {Extended(0x59)}},      // Shift-F6
      {"\x1b[31~", {Extended(0x5A)}},      // Shift-F7
      {"\x1b[34~", {Extended(0x5D)}},      // Shift-F10
      {"\x1b[15^", {Extended(0x62)}},      // Ctrl-F5
      {"\x1b[5^", {Extended(0x84)}},       // Ctrl-PgUp
      {"\x1b[6^", {Extended(0x76)}},       // Ctrl-PgDn
      {"\x1b[2$", {Extended(0x52)}},       // Shift-Ins
      {"\x1b[a", {Extended(0x48)}},        // Shift-Up
      {"\x1bOd", {Extended(0x73)}},        // Ctrl-Left
      {"\x1bOc", {Extended(0x74)}},        // Ctrl-Right
      {"\x1b\x1b[15~", {Extended(0x6C)}},  // Alt-F5 as ESC and F5
      {"\x1b\x1b[D", {Extended(0x9B)}},    // Alt-Left
  });
}

TEST(KeyDecoder, LinuxConsole) {
  ExpectTable({
      {"\x1b[[A", {Extended(0x3B)}},
      {"\x1b[[B", {Extended(0x3C)}},
      {"\x1b[[E", {Extended(0x3F)}},
      {"\x1b[17~", {Extended(0x40)}},
      {"\x1b[28~", {Extended(0x58)}},  // Shift-F5
      {"\x1b[29~", {Extended(0x59)}},  // Shift-F6
      {"\x1b[31~", {Extended(0x5A)}},  // Shift-F7
      {"\x1b[1~", {Extended(0x47)}},
      {"\x1b[4~", {Extended(0x4F)}},
      {"\x1b[M !!", {InputEvent::Mouse(Action::Press, 0, 0, 0)}},  // the old report form
      {"\x1b[M\"*%", {InputEvent::Mouse(Action::Press, 1, 9, 4)}},
      {"\x1b[M#*%", {InputEvent::Mouse(Action::Release, MouseInput::kAllButtons, 9, 4)}},
      {"\x1b[M@+&", {InputEvent::Mouse(Action::Move, 0, 10, 5)}},
      {"\x1b[M`+&", {InputEvent::Mouse(Action::WheelUp, 0, 10, 5)}},  // the wheel in the old form
      {"\x1b[Ma+&", {InputEvent::Mouse(Action::WheelDown, 0, 10, 5)}},
  });
}

TEST(KeyDecoder, AltWithACharacterComesAsEscapeFirst) {
  ExpectTable({
      {"\x1bx", {Extended(0x2D)}},
      {"\x1bX", {Extended(0x2D)}},
      {"\x1b"
       "1",
       {Extended(0x78)}},
      {"\x1b"
       "0",
       {Extended(0x81)}},
      {"\x1b\r", {Extended(0x1C)}},
      {"\x1b\xc3\xbc", {}},  // no PC code for Alt-ü
  });
}

// Under a multiplexer a quick Esc and the next key arrive in one read; only
// a printable character after the ESC is read differently there.
TEST(KeyDecoder, EscapeAndAPrintableCharacterAreTwoKeysOnlyUnderAMultiplexer) {
  const InputEvent esc = Key(0x011B);
  struct TwoWays {
    std::string_view bytes;
    Events alone;        // a terminal of its own
    Events multiplexed;  // tmux or GNU screen between
  };
  const std::vector<TwoWays> table = {
      {"\x1b"
       "3",
       {Extended(0x7A)},
       {esc, Key(0x0433)}},
      {"\x1bx", {Extended(0x2D)}, {esc, Key(0x2D78)}},
      {"\x1b~", {Extended(0x29)}, {esc, Key(0x297E)}},
      {"\x1b ", {Key(0x3920)}, {esc, Key(0x3920)}},
      {"\x1b\xc3\xbc", {}, {esc, Key(0x0081)}},  // ü
      {"6\x1b"
       "3x",
       {Key(0x0736), Extended(0x7A), Key(0x2D78)},
       {Key(0x0736), esc, Key(0x0433), Key(0x2D78)}},
      // Sequences and the Alt forms that mean something stay as they are.
      {"\x1b[15;3~", {Extended(0x6C)}, {Extended(0x6C)}},    // Alt-F5
      {"\x1b\x1b[15~", {Extended(0x6C)}, {Extended(0x6C)}},  // Alt-F5 as ESC and F5
      {"\x1b[A", {Extended(0x48)}, {Extended(0x48)}},
      {"\x1bOP", {Extended(0x3B)}, {Extended(0x3B)}},
      {"\x1b[", {Extended(0x1A)}, {Extended(0x1A)}},  // cut off by the delay
      {"\x1bO", {Extended(0x18)}, {Extended(0x18)}},
      {"\x1b\x1b[<0;6;3M",
       {esc, InputEvent::Mouse(Action::Press, 0, 5, 2)},
       {esc, InputEvent::Mouse(Action::Press, 0, 5, 2)}},
      // Control bytes are not printable characters.
      {"\x1b\r", {Extended(0x1C)}, {Extended(0x1C)}},
      {"\x1b\x7f", {Extended(0x0E)}, {Extended(0x0E)}},
      {"\x1b\x1c", {InputEvent::Break()}, {InputEvent::Break()}},
      {"\x1b\x1b", {esc, esc}, {esc, esc}},
      // Ctrl-Z and Ctrl-L with Alt still stop and redraw; behind a
      // multiplexer the Esc that may just have closed a box stays a key.
      {"\x1b\x1a", {InputEvent::Stop()}, {esc, InputEvent::Stop()}},
      {"\x1b\x0c", {InputEvent::Redraw()}, {esc, InputEvent::Redraw()}},
  };
  for (const TwoWays& c : table) {
    const std::string input = DescribeBytes(Bytes(c.bytes));
    EXPECT_EQ(DecodeAll(c.bytes), c.alone) << "input: " << input;
    EXPECT_EQ(DecodeAll(c.bytes, true, EscapeAndCharacter::EscThenKey), c.multiplexed) << "input: " << input;
    // A multiplexer may as well send the two apart, within the delay.
    KeyDecoder decoder(true, EscapeAndCharacter::EscThenKey);
    Events events;
    for (const char byte : c.bytes) {
      const Events some = decoder.Feed(Bytes(std::string_view(&byte, 1)));
      events.insert(events.end(), some.begin(), some.end());
    }
    const Events late = decoder.Timeout();
    events.insert(events.end(), late.begin(), late.end());
    EXPECT_EQ(events, c.multiplexed) << "input byte by byte: " << input;
  }
  // Without UTF-8 a byte from 80h up is still no key, but the Esc before it
  // is one.
  EXPECT_EQ(DecodeAll("\x1b\xfc", false, EscapeAndCharacter::EscThenKey), Events{esc});
}

TEST(KeyDecoder, SgrMouseReports) {
  ExpectTable({
      {"\x1b[<0;5;3M", {InputEvent::Mouse(Action::Press, 0, 4, 2)}},
      {"\x1b[<0;5;3m", {InputEvent::Mouse(Action::Release, 0, 4, 2)}},
      {"\x1b[<2;80;25M", {InputEvent::Mouse(Action::Press, 1, 79, 24)}},
      {"\x1b[<2;80;25m", {InputEvent::Mouse(Action::Release, 1, 79, 24)}},
      {"\x1b[<32;6;3M", {InputEvent::Mouse(Action::Move, 0, 5, 2)}},  // drag
      {"\x1b[<35;7;4M", {InputEvent::Mouse(Action::Move, 0, 6, 3)}},  // motion, no button
      {"\x1b[<1;7;4M", {InputEvent::Mouse(Action::Move, 0, 6, 3)}},   // middle: not the driver's
      {"\x1b[<64;7;4M", {InputEvent::Mouse(Action::WheelUp, 0, 6, 3)}},
      {"\x1b[<65;7;4M", {InputEvent::Mouse(Action::WheelDown, 0, 6, 3)}},
      {"\x1b[<80;7;4M", {InputEvent::Mouse(Action::WheelUp, 0, 6, 3)}},    // with Ctrl
      {"\x1b[<69;7;4M", {InputEvent::Mouse(Action::WheelDown, 0, 6, 3)}},  // with Shift
      {"\x1b[<66;7;4M", {InputEvent::Mouse(Action::Move, 0, 6, 3)}},       // sideways: no keys
      {"\x1b[<64;7;4m", {InputEvent::Mouse(Action::Move, 0, 6, 3)}},       // a wheel "release"
      {"\x1b[<96;7;4M", {InputEvent::Mouse(Action::Move, 0, 6, 3)}},       // motion bit too
      {"\x1b[<4;5;3M", {InputEvent::Mouse(Action::Press, 0, 4, 2)}},       // with Shift
      {"\x1b[<0;500;300M", {InputEvent::Mouse(Action::Press, 0, 499, 299)}},
      {"\x1b[<0;0;0M", {InputEvent::Mouse(Action::Press, 0, 0, 0)}},
      {"\x1b[<0;5M", {}},  // too few parameters
  });
}

TEST(KeyDecoder, CtrlBackslashAndPauseAreTheBreak) {
  ExpectTable({
      {"\x1c", {InputEvent::Break()}},
      {"\x1b\x1c", {InputEvent::Break()}},  // with Alt
      {"a\x1c"
       "b",
       {Key(0x1E61), InputEvent::Break(), Key(0x3062)}},
      {"\x1b[57362u", {InputEvent::Break()}},  // Pause as the kitty keyboard protocol's key
      {"\x1b[57362;5u", {InputEvent::Break()}},
      {"\x1b[57361u", {}},  // other keys of that protocol have no PC code here
      {"\x1b[97;5u", {}},
  });
}

// Wherever the bytes are read, Ctrl-Z and Ctrl-L come through: a sequence
// or a character they cut off is dropped, and they are read anew.
TEST(KeyDecoder, CtrlZAndCtrlLComeThroughInEveryStateOfTheDecoder) {
  const InputEvent esc = Key(0x011B);
  const InputEvent stop = InputEvent::Stop();
  const InputEvent redraw = InputEvent::Redraw();
  ExpectTable({
      {"a\x1a"
       "b",
       {Key(0x1E61), stop, Key(0x3062)}},
      {"\x1a\x1a\x0c", {stop, stop, redraw}},
      {"\x1b[\x1a", {stop}},       // a CSI cut off at its start
      {"\x1b[1;5\x0c", {redraw}},  // and within its parameters
      {"\x1b[?1$\x1a", {stop}},    // and within its intermediates
      {"\x1bO\x1a", {stop}},       // an SS3
      {"\x1b[[\x0c", {redraw}},    // the Linux console's F1-F5 form
      {"\xc3\x1a", {stop}},        // a UTF-8 character cut off
      {"\xe2\x96\x0c", {redraw}},
      {"\x1b\x1b\x1a", {esc, stop}},  // Esc, then Alt-Ctrl-Z
      {"\x1b[A\x1a\x1b[B", {Extended(0x48), stop, Extended(0x50)}},
      {"\x1b[<0;5;3M\x0c\x1b[<0;5;3m",
       {InputEvent::Mouse(Action::Press, 0, 4, 2), redraw, InputEvent::Mouse(Action::Release, 0, 4, 2)}},
  });
  // An Esc whose delay has passed is the Esc key; a Ctrl-Z after it is no
  // Alt-Ctrl-Z.
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed(Bytes("\x1b")), Events{});
  EXPECT_EQ(decoder.Timeout(), Events{esc});
  EXPECT_EQ(decoder.Feed(Bytes("\x1a")), Events{stop});
  // What waits after a stop can be dropped: the next bytes are read anew.
  EXPECT_EQ(decoder.Feed(Bytes("\x1a\x1b[1;")), Events{stop});
  decoder.Drop();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.Feed(Bytes("x")), Events{Key(0x2D78)});
}

// An ESC before a sequence is Alt only for a key sequence that says no
// modifiers itself; before anything else it is the Esc key.
TEST(KeyDecoder, EscapeBeforeASequenceThatTakesNoAltIsTheEscKey) {
  const InputEvent esc = Key(0x011B);
  ExpectTable({
      {"\x1b\x1b[<35;6;3M", {esc, InputEvent::Mouse(Action::Move, 0, 5, 2)}},
      {"\x1b\x1b[<0;6;3M", {esc, InputEvent::Mouse(Action::Press, 0, 5, 2)}},
      {"\x1b\x1b[<0;6;3m", {esc, InputEvent::Mouse(Action::Release, 0, 5, 2)}},
      {"\x1b\x1b[<65;6;3M", {esc, InputEvent::Mouse(Action::WheelDown, 0, 5, 2)}},
      {"\x1b\x1b[M#&$", {esc, InputEvent::Mouse(Action::Release, MouseInput::kAllButtons, 5, 3)}},
      {"\x1b\x1b[1;5D", {esc, Extended(0x73)}},  // a key with its own modifiers
      {"\x1b\x1b[15;2~", {esc, Extended(0x58)}},
      {"\x1b\x1bO5D", {esc, Extended(0x73)}},
      {"\x1b\x1b[[A", {esc, Extended(0x3B)}},  // the Linux console's F1
      {"\x1b\x1bOM", {esc, Key(0x1C0D)}},      // keypad Enter
      {"\x1b\x1b[I", {esc}},                   // focus in, never asked for
      {"\x1b\x1b[200~x", {esc, Key(0x2D78)}},  // a paste bracket
      {"\x1b\x1b[57362u", {esc, InputEvent::Break()}},
      {"\x1b\x1b[D", {Extended(0x9B)}},  // rxvt's Alt-Left stays
      {"\x1b\x1bOd", {Extended(0x9B)}},  // rxvt's Alt-Ctrl-Left: Alt wins
  });
}

TEST(KeyDecoder, EscapesAmongDenseMouseMotionAreEveryOneTheEscKey) {
  // A report every few milliseconds, six Esc presses among them, each read
  // bringing what came since the last: the Esc alone, or with reports.
  std::string stream;
  int escapes = 0;
  for (int i = 0; i < 60; ++i) {
    if (i % 10 == 3) {
      stream += "\x1b";
      ++escapes;
    }
    stream += "\x1b[<35;" + std::to_string(6 + i % 50) + ";3M";
  }
  for (const std::size_t readSize : {std::size_t{1}, std::size_t{7}, std::size_t{12}, std::size_t{13}, stream.size()}) {
    KeyDecoder decoder;
    int seen = 0;
    int moves = 0;
    for (std::size_t at = 0; at < stream.size(); at += readSize) {
      for (const InputEvent& event : decoder.Feed(Bytes(std::string_view(stream).substr(at, readSize)))) {
        if (event == Key(0x011B)) ++seen;
        if (event.kind == InputEvent::Kind::Mouse) ++moves;
      }
    }
    EXPECT_EQ(seen, escapes) << "reads of " << readSize;
    EXPECT_EQ(moves, 60) << "reads of " << readSize;
  }
}

TEST(KeyDecoder, ALoneEscapeIsEscOnlyAfterTheDelay) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed(Bytes("\x1b")).empty());
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Timeout(), Events{Key(0x011B)});
  EXPECT_FALSE(decoder.Pending());

  // A byte that cannot continue a sequence ends the wait at once.
  EXPECT_EQ(decoder.Feed(Bytes("\x1b\x1b")), Events{});
  EXPECT_EQ(decoder.Timeout(), (Events{Key(0x011B), Key(0x011B)}));

  // Cut off by the delay: ESC [ alone is Alt-[; a longer start is dropped.
  ExpectTable({
      {"\x1b[", {Extended(0x1A)}},
      {"\x1bO", {Extended(0x18)}},
      {"\x1b[1;5", {}},
      {"\x1b[<0;5;3", {}},
      {"\x1b\x1b[", {Key(0x011B), Extended(0x1A)}},
      {"\xc3", {}},
  });
}

TEST(KeyDecoder, SplitReadsGiveTheSameEvents) {
  std::vector<Case> all = kCommonKeys;
  all.push_back({"\x1b[<0;15;13M\x1b[<0;15;13m",
                 {InputEvent::Mouse(Action::Press, 0, 14, 12), InputEvent::Mouse(Action::Release, 0, 14, 12)}});
  all.push_back({"\x1b[1;5D\x1b[[A\x1bOA\x1b\x1b[15~x",
                 {Extended(0x73), Extended(0x3B), Extended(0x48), Extended(0x6C), Key(0x2D78)}});
  all.push_back({"\x1b[M !!\xc3\xa4", {InputEvent::Mouse(Action::Press, 0, 0, 0), Key(0x0084)}});
  all.push_back({"\x1b\x1b[<35;6;3M\x1c\x1b[<65;6;3M",
                 {Key(0x011B), InputEvent::Mouse(Action::Move, 0, 5, 2), InputEvent::Break(),
                  InputEvent::Mouse(Action::WheelDown, 0, 5, 2)}});
  all.push_back(
      {"\x1b[5~\x1b\x1a\x1b[6~\x0c", {Extended(0x49), InputEvent::Stop(), Extended(0x51), InputEvent::Redraw()}});
  for (const Case& c : all) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      Events events = decoder.Feed(Bytes(c.bytes.substr(0, cut)));
      const Events rest = decoder.Feed(Bytes(c.bytes.substr(cut)));
      events.insert(events.end(), rest.begin(), rest.end());
      EXPECT_EQ(events, c.events) << "input: " << DescribeBytes(Bytes(c.bytes)) << ", cut after " << cut;
    }
    KeyDecoder decoder;
    Events events;
    for (const char byte : c.bytes) {
      const Events some = decoder.Feed(Bytes(std::string_view(&byte, 1)));
      events.insert(events.end(), some.begin(), some.end());
    }
    EXPECT_EQ(events, c.events) << "input byte by byte: " << DescribeBytes(Bytes(c.bytes));
  }
}

TEST(KeyDecoder, GarbageIsDroppedAndTheNextKeyStillComes) {
  ExpectTable({
      {"\x80"
       "a",
       {Key(0x1E61)}},                           // a stray continuation byte
      {"\xc3(", {Key(0x0A28)}},                  // a lead byte without its continuation
      {"\xc0\xaf", {}},                          // an overlong form
      {"\xed\xa0\x80", {}},                      // a surrogate
      {"\xf8\x88\x80\x80\x80", {}},              // no UTF-8 at all
      {"\x1b[1;5\x03", {Key(0x2E03)}},           // a control byte cuts a sequence off
      {"\x1b[99999999999999~x", {Key(0x2D78)}},  // an absurd parameter
      {"\x1b[?1;2c"
       "b",
       {Key(0x3062)}},  // an answer to a question never asked
      {"\x1b[200~"
       "c",
       {Key(0x2E63)}},                     // a paste bracket never switched on
      {"\x1b[[\x1b[A", {Extended(0x48)}},  // a Linux console start left unfinished
      {"\x1b[M\x10!!", {}},                // an old mouse report out of range
      {"\x1bO\x1b[B", {Extended(0x50)}},
  });
  std::string longSequence = "\x1b[";
  longSequence += std::string(200, '1');
  longSequence += "A\x1b[B";
  const Events events = DecodeAll(longSequence);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), Extended(0x50));
}

// Parameters, sub-parameters, a private marker and intermediates where the
// grammar allows them; a sequence with a marker or intermediates is no key.
TEST(KeyDecoder, ControlSequencesFollowTheGrammar) {
  ExpectTable({
      {"\x1b[1;5:1A", {Extended(0x8D)}},  // a sub-parameter (kitty's event type) does not count
      {"\x1b[1:2;5A", {Extended(0x8D)}},
      {"\x1b[?1;2$yx", {Key(0x2D78)}},  // '$' after a marker is an intermediate
      {"\x1b[>1;2mx", {Key(0x2D78)}},
      {"\x1b[2 qx", {Key(0x2D78)}},
      {"\x1b[2 $~x", {Key(0x2D78)}},
      {"\x1b[1<Ax", {Key(0x333C), Key(0x1E41), Key(0x2D78)}},  // a marker after a parameter cuts it off
  });
}

TEST(KeyDecoder, WithoutUtf8BytesFrom80hAreIgnored) {
  EXPECT_EQ(DecodeAll("\xc3\xbcz", false), Events{Key(0x2C7A)});
  EXPECT_EQ(DecodeAll("\xfc", false), Events{});
}

}  // namespace
}  // namespace spiegel::platform
