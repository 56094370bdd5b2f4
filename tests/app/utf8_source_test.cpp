// A source written in UTF-8: found when the file opens, shown, lexed,
// searched and marked in its letters, and kept by the configuration.
#include <gtest/gtest.h>

#include <string>

#include "app/main_loop.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "settings/config_file.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using testing::NumberedLines;
using testing::ViewerOnPc;
using testing::ViewerWithFile;

using key::kEnter;
using key::kEsc;
using key::kF2;
using key::kF7;

const std::string kGroesse = "Größe";  // this file is UTF-8
const std::string kGroesse437 = "Größe"_cp437.str();

std::string KeyBarField8(const platform::ScriptedPc& pc) { return pc.RowText(24).substr(57, 6); }

TEST(Utf8Source, AFileOpenedInAsciiThatIsUtf8OpensInUtf8) {
  const struct {
    const char* what;
    std::string bytes;
    CharSet configured;
    CharSet shown;
    bool stopsTooLong = false;
  } cases[] = {
      {"ASCII only", "begin end.\r\n", CharSet::Ascii, CharSet::Ascii},
      {"UTF-8 letters", "x := '" + kGroesse + "';\r\n", CharSet::Ascii, CharSet::Utf8},
      {"code page 437 letters", "x := '" + kGroesse437 + "';\r\n", CharSet::Ascii, CharSet::Ascii},
      {"a byte-order mark before ASCII",
       "\xEF\xBB\xBF"
       "begin end.\r\n",
       CharSet::Ascii, CharSet::Utf8},
      {"UTF-8, then a lone byte far down", kGroesse + "\r\n" + NumberedLines(300) + "\xe4\r\n", CharSet::Ascii,
       CharSet::Ascii},
      {"a file that ends inside a sequence", kGroesse + "\r\nx\xc3", CharSet::Ascii, CharSet::Ascii},
      // The line is read whole before it is cut at 127 bytes, where the "ö"
      // is split.
      {"a sequence across the 127-byte cut", std::string(126, 'a') + "\xc3\xb6;\r\n", CharSet::Ascii, CharSet::Utf8,
       true},
      // The reader takes 255 bytes of a longer line: the "ö" there is split.
      {"a sequence across the reader's 255 bytes", "\xc3\xa4\r\n" + std::string(254, 'a') + "\xc3\xb6 und mehr\r\n",
       CharSet::Ascii, CharSet::Utf8, true},
      // The reader's 4096-byte buffers: the only letter lies in the second
      // one, on a line that begins in the first.
      {"a letter past the first buffer", std::string(40 * 100, '\n') + std::string(97, 'x') + "\xc3\xb6\r\n",
       CharSet::Ascii, CharSet::Utf8},
      {"set to ANSI", kGroesse + "\r\n", CharSet::Ansi, CharSet::Ansi},
      {"set to UTF-8, a code page 437 file", kGroesse437 + "\r\n", CharSet::Utf8, CharSet::Utf8},
  };
  for (const auto& c : cases) {
    ViewerOnPc on;
    on.viewer.settings.charSet = c.configured;
    on.pc.AddFile(testing::kTestFile, c.bytes);
    std::string fieldUnderTheBox;
    if (c.stopsTooLong) {
      on.pc.Checkpoint([&] { fieldUnderTheBox = KeyBarField8(on.pc); });
      on.pc.Key(' ');
    }
    StartWithFile(on.viewer);
    EXPECT_EQ(on.viewer.settings.charSet, c.shown) << c.what;
    EXPECT_EQ(KeyBarField8(on.pc), c.shown == CharSet::Utf8   ? "UTF-8 "
                                   : c.shown == CharSet::Ansi ? "ANSI  "
                                                              : "ASCII ")
        << c.what;
    if (c.stopsTooLong) {
      EXPECT_EQ(fieldUnderTheBox, "UTF-8 ") << c.what << ": the screen under the message";
    }
    EXPECT_TRUE(on.pc.ScriptDone()) << c.what;
  }
}

TEST(Utf8Source, TheCutLineShowsItsLettersAndTheLeadByteOfTheSplitOne) {
  ViewerOnPc on;
  std::string line;
  for (int i = 0; i < 70; ++i) line += "\xc3\xb6";  // 140 bytes: 63 letters and a half kept
  on.pc.AddFile(testing::kTestFile, "x\r\n" + line + "\r\n");
  on.pc.Key(' ');
  StartWithFile(on.viewer);
  std::string shown;
  for (int i = 0; i < 63; ++i) shown += "ö"_cp437.str();
  EXPECT_EQ(on.pc.RowText(2).substr(0, 64), shown + "\xc3");
  EXPECT_EQ(on.pc.RowText(2).substr(64), std::string(16, ' '));
}

TEST(Utf8Source, AMalformedByteFarDownTakesTheFirstPageBack) {
  // Large enough to show its progress, so the first page is drawn early, in
  // UTF-8; the code page 437 letters on the last line end that.
  const std::string bytes = kGroesse + "\r\n" + NumberedLines(2500) + kGroesse437 + "\r\n";
  ASSERT_GT(bytes.size(), 20000u);
  ViewerWithFile with(bytes);
  EXPECT_EQ(with.viewer.settings.charSet, CharSet::Ascii);
  EXPECT_EQ(KeyBarField8(with.pc), "ASCII ");
  EXPECT_EQ(with.pc.RowText(1).substr(0, 8), kGroesse + " ");
}

struct Utf8File : ::testing::Test, ViewerWithFile {
  Utf8File()
      : ViewerWithFile("program " + kGroesse + ";\r\n{ \xc3\xa4\xc3\xb6\xc3\xbc }\r\ns := '" + kGroesse + "';\r\n" +
                       NumberedLines(30) + "  writeln('" + kGroesse + "');\r\n" + NumberedLines(30)) {}
  std::uint8_t Colour(ColourRole role) const { return viewer.colours[role]; }
  void Quit() {
    pc.Key(kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
};

TEST_F(Utf8File, ItsLettersAreShownAndLexedInTheirCells) {
  EXPECT_EQ(KeyBarField8(pc), "UTF-8 ");
  EXPECT_EQ(pc.RowText(1).substr(0, 15), "PROGRAM Größe; "_cp437.str());
  EXPECT_EQ(pc.RowText(2).substr(0, 8), "{ äöü } "_cp437.str());
  for (int column = 0; column < 7; ++column) EXPECT_EQ(pc.Attr(column, 2), Colour(ColourRole::BraceComment)) << column;
  EXPECT_EQ(pc.RowText(3).substr(0, 14), "s := 'Größe'; "_cp437.str());
  for (int column = 5; column < 12; ++column) EXPECT_EQ(pc.Attr(column, 3), Colour(ColourRole::StringLit)) << column;
  EXPECT_EQ(pc.Attr(12, 3), Colour(ColourRole::Symbol));
}

TEST_F(Utf8File, TypedLettersFindTheWordAndTheMarkCoversItsCells) {
  pc.ExtendedKey(kF7);
  pc.Keys("('GR");  // line 2 holds the word too, but not after "("
  pc.Key(0x94);     // ö and ß as typed: code page 437
  pc.Key(0xE1);
  pc.Keys("E");
  pc.Key(kEnter);
  pc.Checkpoint([&] {
    EXPECT_EQ(viewer.viewport.drawnTopLine, 33);
    EXPECT_EQ(pc.RowText(1).substr(0, 19), "  writeln('Größe');"_cp437.str());
    for (int column = 0; column < 19; ++column) {
      const bool marked = column >= 9 && column < 16;
      EXPECT_EQ(pc.Attr(column, 1) == Colour(ColourRole::StatusText), marked) << column;
    }
  });
  Quit();
  EXPECT_EQ(viewer.search.matchLine, 33);
  EXPECT_EQ(viewer.search.matchColumn, 10);
}

TEST_F(Utf8File, F8GoesOnFromUtf8AndF2SavesWhatIsShown) {
  for (const char* label : {"ASCII ", "ANSI  ", "UTF-8 "}) {
    pc.ExtendedKey(key::kF8);
    pc.Checkpoint([&, label] { EXPECT_EQ(KeyBarField8(pc), label); });
  }
  pc.Checkpoint([&] { EXPECT_EQ(pc.RowText(1).substr(8, 5), "Größe"_cp437.str()); });
  pc.ExtendedKey(kF2);
  pc.Key(kEnter);
  Quit();
  const std::string saved = pc.FileBytes(ConfigFileName(pc)).value_or("");
  ASSERT_EQ(saved.size(), kConfigFileSize);
  EXPECT_EQ(saved[21], 2);

  // The next start reads 2 and shows even a code page 437 file so: its
  // letters, no sequences, stay as they are.
  platform::ScriptedPc nextPc;
  nextPc.AddFile(ConfigFileName(nextPc), saved);
  nextPc.SetArguments({testing::kTestFile});
  nextPc.AddFile(testing::kTestFile, "x := '" + kGroesse437 + "';\r\n");
  Viewer next(nextPc);
  StartUp(next, StartUpEnd::BeforeMainLoop);
  EXPECT_EQ(next.settings.charSet, CharSet::Utf8);
  EXPECT_EQ(KeyBarField8(nextPc), "UTF-8 ");
  EXPECT_EQ(nextPc.RowText(1).substr(0, 13), "x := 'Größe';"_cp437.str());
}

}  // namespace
}  // namespace spiegel
