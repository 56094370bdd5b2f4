#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace spiegel::platform {
namespace {

constexpr int kRows = 4;

// A small screen of 4 rows: blank light grey on black, shown once, cursor
// hidden; each case changes it and looks at what the next Render sends.
struct Screen {
  explicit Screen(TerminalEncoding encoding = TerminalEncoding::Utf8, bool erasesInColour = false)
      : writer(kRows, encoding, erasesInColour), cells(kRows * 160) {
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
    writer.Render(cells, {});
    writer.TakeOutput();
  }
  void Put(int column, int row, std::string_view text, std::uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>((row * 80 + column + static_cast<int>(i)) * 2);
      cells[at] = static_cast<std::uint8_t>(text[i]);
      cells[at + 1] = attribute;
    }
  }
  std::string Send(TerminalCursor cursor = {}) {
    writer.Render(cells, cursor);
    return writer.TakeOutput();
  }
  ScreenWriter writer;
  std::vector<std::uint8_t> cells;
};

std::string Readable(const std::string& bytes) {
  return DescribeBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

struct Case {
  const char* what;
  std::function<void(Screen&)> change;
  std::string expected;
};

TEST(ScreenWriter, SendsOnlyWhatChanged) {
  const std::vector<Case> table = {
      {"nothing changed", [](Screen&) {}, ""},
      {"one cell", [](Screen& s) { s.Put(5, 1, "A"); }, "\x1b[2;6HA"},
      {"adjacent cells: one move", [](Screen& s) { s.Put(5, 1, "AB"); }, "\x1b[2;6HAB"},
      {"a short gap: the unchanged cells again", [](Screen& s) { s.Put(5, 1, "A"), s.Put(9, 1, "B"); },
       "\x1b[2;6HA   B"},
      {"a longer gap: a move forward", [](Screen& s) { s.Put(5, 1, "A"), s.Put(15, 1, "B"); }, "\x1b[2;6HA\x1b[9CB"},
      {"a gap in another colour: a move forward", [](Screen& s) { s.Put(5, 1, "A", 0x1F), s.Put(7, 1, "B", 0x1F); },
       "\x1b[2;6H\x1b[97;44mA\x1b[CB"},
      {"one unchanged cell between", [](Screen& s) { s.Put(9, 1, "B"), s.Put(70, 0, "x"), s.Put(7, 1, "A"); },
       "\x1b[1;71Hx\x1b[2;8HA B"},
      {"the next row: line feed and return", [](Screen& s) { s.Put(79, 0, "X"), s.Put(0, 1, "Y"); },
       "\x1b[1;80HX\n\rY"},
      {"a colour: only what changes", [](Screen& s) { s.Put(0, 3, "ab", 0x1F); }, "\r\x1b[97;44mab"},
      {"PC colour order to ANSI order", [](Screen& s) { s.Put(0, 0, "x", 0x43), s.Put(1, 0, "y", 0x61); },
       "\x1b[H\x1b[36;41mx\x1b[34;43my"},
      {"bit 7 blinks", [](Screen& s) { s.Put(0, 0, "z", 0x9E), s.Put(1, 0, "y", 0x1E); },
       "\x1b[H\x1b[93;44;5mz\x1b[25my"},
      {"a blank shows only its background", [](Screen& s) { s.Put(0, 0, "a ", 0x1F), s.Put(2, 0, " b", 0x1E); },
       "\x1b[H\x1b[97;44ma  \x1b[93mb"},
      {"the same character on another background", [](Screen& s) { s.Put(0, 0, " ", 0x70); }, "\x1b[H\x1b[47m "},
      {"blanks take the colour of the character after them", [](Screen& s) { s.Put(0, 0, "  x", 0x1E); },
       "\x1b[H\x1b[93;44m  x"},
      {"a blank in another foreground is no change", [](Screen& s) { s.Put(0, 0, " ", 0x0E); }, ""},
      {"control pictures and line glyphs",
       [](Screen& s) { s.Put(0, 2, std::string("\x01\x1a\x14\x7f\xc9\xcd\x00\xe1", 8)); },
       "\x1b[3H\xe2\x98\xba\xe2\x86\x92\xc2\xb6\xe2\x8c\x82\xe2\x95\x94\xe2\x95\x90 \xc3\x9f"},
  };
  for (const Case& c : table) {
    Screen screen;
    c.change(screen);
    EXPECT_EQ(Readable(screen.Send()), Readable(c.expected)) << c.what;
    EXPECT_EQ(screen.Send(), "") << c.what << ": sent twice";
  }
}

TEST(ScreenWriter, TheCursorIsHiddenWhileCellsAreSent) {
  Screen screen;
  EXPECT_EQ(Readable(screen.Send({true, 3, 2})), Readable("\x1b[3;4H\x1b[?25h"));
  EXPECT_EQ(screen.Send({true, 3, 2}), "");
  screen.Put(0, 0, "A");
  EXPECT_EQ(Readable(screen.Send({true, 4, 2})), Readable("\x1b[?25l\x1b[HA\x1b[3;5H\x1b[?25h"));
  EXPECT_EQ(Readable(screen.Send({false, 4, 2})), Readable("\x1b[?25l"));
}

TEST(ScreenWriter, AOneRowScrollBecomesTheTerminalsScrollAndPaintsTheFreedRow) {
  Screen screen;
  screen.Put(0, 1, "line1");
  screen.Put(0, 2, "line2");
  screen.Send();
  // As the console does it: told first, then the rows move and the freed
  // row is cleared and written.
  screen.writer.Scroll(1, 2, true);
  screen.Put(0, 1, "line2");
  screen.Put(0, 2, "line3" + std::string(75, ' '), 0x1B);
  // The margins home the cursor; two line feeds reach the bottom margin,
  // where the third moves the region up and leaves the cursor on the freed
  // row.
  EXPECT_EQ(Readable(screen.Send()), Readable("\x1b[2;3r\n\n\n\x1b[96;44mline3" + std::string(75, ' ')));

  // The margins are still set; a reverse index on the top one moves the
  // region down.
  screen.writer.Scroll(1, 2, false);
  screen.Put(0, 2, "line2" + std::string(75, ' '), 0x07);
  screen.Put(0, 1, "line1" + std::string(75, ' '), 0x07);
  EXPECT_EQ(Readable(screen.Send()), Readable("\x1b[2H\x1bM\x1b[37;40mline1" + std::string(75, ' ')));

  // Another region gets its margins; relative moves never cross them.
  screen.writer.Scroll(0, 1, true);
  screen.Put(0, 0, "line1");
  screen.Put(0, 1, "x" + std::string(79, ' '));
  screen.Put(0, 3, "y");
  EXPECT_EQ(Readable(screen.Send()), Readable("\x1b[1;2r\n\nx" + std::string(79, ' ') + "\x1b[4Hy"));
}

TEST(ScreenWriter, ATerminalThatErasesInColourGetsErasesInsteadOfBlanks) {
  Screen screen(TerminalEncoding::Utf8, true);
  // Blanks to the end of the row in one background: one erase, once there
  // are enough of them.
  screen.Put(0, 1, "ab" + std::string(78, ' '), 0x1E);
  EXPECT_EQ(Readable(screen.Send()), Readable("\x1b[2H\x1b[93;44mab\x1b[K"));
  // On the pen's background no colour is needed.
  screen.Put(76, 2, "    ", 0x10);
  EXPECT_EQ(Readable(screen.Send()), Readable("\n\x1b[74C\x1b[K"));
  screen.Put(77, 3, "   ", 0x10);
  EXPECT_EQ(Readable(screen.Send()), Readable("\n\x1b[C   "));
  // A blinking background is not what an erase leaves.
  screen.Put(0, 0, std::string(80, ' '), 0x90);
  EXPECT_EQ(screen.Send().find("\x1b[K"), std::string::npos);

  // A scroll: the freed row is filled in the background it ends in, so
  // only its characters are sent.
  screen.Put(0, 1, std::string(80, ' '), 0x07);
  screen.Put(0, 0, "y", 0x0E);
  screen.Send();
  screen.writer.Scroll(1, 3, true);
  screen.Put(0, 1, std::string(80, ' '), 0x10);
  screen.Put(0, 2, std::string(80, ' '), 0x10);
  screen.Put(0, 3, "  x" + std::string(77, ' '), 0x1E);
  EXPECT_EQ(Readable(screen.Send()), Readable("\x1b[2;4r\x1b[4H\x1b[44m\n  x\x1b[2H\x1b[K\n\x1b[K"));
}

TEST(ScreenWriter, AWiderTerminalKeepsItsDefaultColoursRightOfTheScreen) {
  for (const bool erasesInColour : {true, false}) {
    Screen screen(TerminalEncoding::Utf8, erasesInColour);
    screen.writer.SetTerminalSize(4, 120);
    screen.Send();
    // Blanks to the row's end are erased by count, not to the line's end.
    screen.Put(0, 1, "ab" + std::string(78, ' '), 0x1E);
    const std::string erased = screen.Send();
    EXPECT_EQ(erased.find("\x1b[K"), std::string::npos) << Readable(erased);
    if (erasesInColour) {
      EXPECT_EQ(Readable(erased), Readable("\x1b[2H\x1b[93;44mab\x1b[78X"));
    }
    // A scroll moves the terminal's whole rows: the freed one comes in the
    // default colours and is painted whole.
    screen.writer.Scroll(1, 3, true);
    screen.Put(0, 1, std::string(80, ' '), 0x07);
    screen.Put(0, 3, "x" + std::string(79, ' '), 0x1E);
    const std::string scrolled = screen.Send();
    EXPECT_EQ(scrolled.rfind("\x1b[0m\x1b[2;4r\x1b[4H\n\x1b[0;93;44mx", 0), 0u) << Readable(scrolled);
    EXPECT_EQ(scrolled.find("\x1b[K"), std::string::npos) << Readable(scrolled);
  }
}

TEST(ScreenWriter, ARowPutBackAsItWasBeforeAScrollIsSentAgain) {
  // The terminal moved the row's cells away, so what video memory held
  // there before says nothing about what the terminal shows now.
  for (const bool up : {true, false}) {
    Screen screen;
    screen.Put(0, 1, "first");
    screen.Put(0, 2, "second");
    screen.Send();
    screen.writer.Scroll(1, 2, up);
    screen.Put(0, 1, "first ");
    screen.Put(0, 2, "second");
    const std::string sent = screen.Send();
    EXPECT_NE(sent.find("first"), std::string::npos) << up << ": " << Readable(sent);
    EXPECT_NE(sent.find("second"), std::string::npos) << up << ": " << Readable(sent);
  }
}

TEST(ScreenWriter, ATerminalSmallerThanTheScreenGetsNoCellsBeyondIt) {
  Screen screen;
  screen.writer.SetTerminalSize(3, 40);
  screen.Put(39, 0, "ab");
  screen.Put(0, 3, "c");
  EXPECT_EQ(Readable(screen.Send()), Readable("\x1b[1;40Ha"));
  // A scroll reaching past its bottom is painted instead, as far as seen.
  screen.writer.Scroll(1, 3, true);
  screen.Put(0, 1, "d");
  EXPECT_EQ(screen.Send().find('r'), std::string::npos);
  // Grown back: what was left out is sent.
  screen.writer.SetTerminalSize(4, 80);
  const std::string after = screen.Send();
  EXPECT_NE(after.find("\x1b[1;41Hb"), std::string::npos) << Readable(after);
  EXPECT_NE(after.find("\n\rc"), std::string::npos) << Readable(after);
}

TEST(ScreenWriter, InvalidateClearsAndPaintsEverything) {
  Screen screen;
  screen.writer.Invalidate();
  const std::string all = screen.Send();
  EXPECT_EQ(all.rfind("\x1b(B\x0f\x1b[4l\x1b[?6l\x1b[0m\x1b[r\x1b[2J", 0), 0u) << Readable(all.substr(0, 40));
  EXPECT_EQ(std::count(all.begin(), all.end(), ' '), kRows * 80);
}

TEST(ScreenWriter, AfterInvalidateNothingItBelievedOfTheTerminalCounts) {
  // Margins set by a scroll, a colour, the cursor shown: all as the writer
  // last left the terminal.
  Screen screen(TerminalEncoding::Utf8, true);
  screen.Put(0, 0, "ab", 0x1F);
  screen.writer.Scroll(1, 3, true);
  screen.Put(0, 3, "c", 0x1F);
  EXPECT_NE(screen.Send({true, 5, 2}).find("\x1b[2;4r"), std::string::npos);
  // A scroll told and not yet sent goes with what the terminal showed.
  screen.writer.Scroll(1, 3, true);
  screen.writer.Invalidate();
  const std::string all = screen.Send({true, 5, 2});
  EXPECT_EQ(all.rfind("\x1b(B\x0f\x1b[4l\x1b[?6l\x1b[0m\x1b[r\x1b[2J", 0), 0u) << Readable(all);
  EXPECT_EQ(all.find("\x1b[2;4r"), std::string::npos) << Readable(all);
  EXPECT_EQ(all.find("\x1bM"), std::string::npos) << Readable(all);
  // The colour in full, the cells, the cursor shown again.
  EXPECT_NE(all.find("\x1b[0;97;44mab"), std::string::npos) << Readable(all);
  EXPECT_NE(all.find("c"), std::string::npos) << Readable(all);
  EXPECT_TRUE(all.ends_with("\x1b[?25h")) << Readable(all);
  // And once sent, it is believed again.
  EXPECT_EQ(screen.Send({true, 5, 2}), "");
}

TEST(ScreenWriter, WithoutUtf8TheCellsGoOutInTheTerminalsCharacterSet) {
  // A frame, ü, a smiley, the line end mark: stand-ins in ASCII; in Latin-1
  // the letter and the mark are themselves.
  Screen ascii(TerminalEncoding::Ascii);
  ascii.Put(0, 0, "\xc9\xcd\xbb\x81\x01\x14");
  EXPECT_EQ(Readable(ascii.Send()), Readable("\x1b[H+=+uo$"));
  Screen latin1(TerminalEncoding::Latin1);
  latin1.Put(0, 0, "\xc9\xcd\xbb\x81\x01\x14");
  EXPECT_EQ(Readable(latin1.Send()), Readable("\x1b[H+=+\xfco\xb6"));
}

}  // namespace
}  // namespace spiegel::platform
