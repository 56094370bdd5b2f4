/*
 * Pins how the viewer turns its arguments into a start: which file opens, whether a host started
 * it, and what stays on the screen at the end. The first tests call ParseMemValue, ReadCommandLine
 * and MakeDisplayName directly and need no viewer. The later ones prepare a ScriptedPc with
 * arguments, files and keys and call RunViewer on a Viewer built over it, which returns an exit
 * code or throws ProgramExit. The script has to be complete before that call, because the run
 * consumes it. Results are then read from the screen rows, the recorded mouse calls and the
 * viewer's own fields.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <array>

#include "app/hand_off.h"
#include "app/viewer.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;

// The number is taken whole or not at all: blanks before it are skipped, but a trailing blank or a
// stray character gives 0, not the digits read so far. Hexadecimal may fill all 32 bits, so
// $FFFFFFFF is -1, while decimal 2147483648 is out of range and gives 0.
TEST(MemValue, ReadsDecimalHexSignsAndBlanksOrGivesZero) {
  struct Case {
    std::string rest;
    std::int32_t value;
  };
  // The smallest value is spelled -2147483647 - 1 because the literal 2147483648 does not fit a
  // 32-bit int.
  const Case cases[] = {
      {"$12340000", 0x12340000},
      {"305397760", 305397760},
      {"$1234000G", 0},
      {"   42", 42},
      {"+42", 42},
      {"-42", -42},
      {" -$10", -16},
      {"$abCD", 0xABCD},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", 0},
      {"", 0},
      {"-", 0},
      {"$", 0},
      {"42 ", 0},
      {"4 2", 0},
      {"0x10", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMemValue(c.rest), c.value) << '"' << c.rest << '"';
}

// A hand-off block: one unread byte, the name, two skipped strings, the marker.
std::string Block(const std::string& name, const std::string& marker) {
  // The NULs are added as single chars: a literal with a NUL inside would be cut there when it is
  // appended to the string.
  return std::string("\x01") + name + '\0' + "second" + '\0' + "third" + '\0' + marker + '\0';
}

// The marker has to match exactly. With one character more, empty, or cut to its first two
// characters, the name is still taken but hostMode stays 0.
TEST(CommandLine, HandOffBlockNamesTheFileAndItsMarkerGivesHostMode) {
  struct Case {
    std::string marker;
    std::uint8_t hostMode;
  };
  // The first element names Case so that the type of the list can be deduced; the others then need
  // only braces.
  for (const Case& c : {Case{std::string(kHandOffMarker), 1},
                        {std::string(kHandOffMarker) + "X", 0},
                        {"", 0},
                        {std::string(kHandOffMarker.substr(0, 2)), 0}}) {
    ScriptedPc pc;
    // The number holds segment and offset: $12340000 is 1234:0000, which is linear 0x1234 * 16 + 0
    // = 0x12340. 305397760 is the same number in decimal, so both arguments must reach this block.
    pc.SetRealMemory(0x12340, Block("C:\\SRC\\UNIT.PAS", c.marker));
    for (const std::string arg : {"/MEM$12340000", "/MEM305397760"}) {
      const CommandLine line = ReadCommandLine(pc, {arg, "ignored"});
      EXPECT_EQ(line.fileName, "C:\\SRC\\UNIT.PAS") << arg;
      EXPECT_EQ(line.hostMode, c.hostMode) << arg << " marker " << c.marker;
    }
  }
}

// ParseMemValue gives 0 for the stray G, and 0 is then used as the address 0000:0000. The argument
// does not fall back to being a file name.
TEST(CommandLine, AnInvalidMemNumberReadsTheBlockAtZero) {
  ScriptedPc pc;
  pc.SetRealMemory(0, Block("ZERO.PAS", std::string(kHandOffMarker)));
  const CommandLine line = ReadCommandLine(pc, {"/MEM$1234000G"});
  EXPECT_EQ(line.fileName, "ZERO.PAS");
  EXPECT_EQ(line.hostMode, 1);
}

TEST(CommandLine, HandOffNamesAreTakenUpTo255AndTheScanIsBounded) {
  ScriptedPc pc;
  pc.SetRealMemory(0x10000, Block(std::string(300, 'n'), std::string(kHandOffMarker)));
  const CommandLine line = ReadCommandLine(pc, {"/MEM$10000000"});
  EXPECT_EQ(line.fileName, std::string(255, 'n'));
  // The first skip goes on past the 255 characters taken to the name's NUL.
  EXPECT_EQ(line.hostMode, 1);

  // A segment full of non-zero bytes: the reader stops instead of looping.
  ScriptedPc full;
  // 0x10000 bytes fill the whole segment 2000, so no offset in it holds a NUL. The name still gets
  // its first 255 characters, and without a marker hostMode is 0.
  full.SetRealMemory(0x20000, std::string(0x10000, 'x'));
  const CommandLine none = ReadCommandLine(full, {"/MEM$20000000"});
  EXPECT_EQ(none.fileName, std::string(255, 'x'));
  EXPECT_EQ(none.hostMode, 0);
}

// Three arguments are too few, a fifth does no harm, and swapped or altered words lose host mode.
// The first argument stays the file name in every row, even "/mem" in small letters, which is not
// taken as the address form.
TEST(CommandLine, TheThreeArgumentFormNeedsWordTokenAndAFourthArgument) {
  ScriptedPc pc;
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  struct Case {
    std::vector<std::string> args;
    std::uint8_t hostMode;
  };
  const Case cases[] = {
      {{"A.PAS"}, 0},
      {{"A.PAS", word, token}, 0},
      {{"A.PAS", word, token, "x"}, 1},
      {{"A.PAS", word, token, "x", "y"}, 1},
      {{"A.PAS", token, word, "x"}, 0},
      {{"A.PAS", word + "S", token, "x"}, 0},
      {{"/mem$12340000", word, token, "x"}, 1},
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(pc, c.args);
    EXPECT_EQ(line.fileName, c.args[0]);
    EXPECT_EQ(line.hostMode, c.hostMode) << c.args.size() << " arguments";
  }
  // A long name is opened as given, not cut to another file's name.
  EXPECT_EQ(ReadCommandLine(pc, {std::string(300, 'f')}).fileName, std::string(300, 'f'));
}

// The short form is the first 2 characters, three dots and the last 15, together 20. Of the 21
// letters A to U, C to F are dropped and G to U kept.
TEST(DisplayName, TwentyCharactersStayWholeTwentyOneAreShortened) {
  EXPECT_EQ(MakeDisplayName("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(MakeDisplayName("ABCDEFGHIJKLMNOPQRSTU"), "AB...GHIJKLMNOPQRSTU");
  EXPECT_EQ(MakeDisplayName("C:\\PROJEKTE\\PASCAL\\QUELLEN\\HAUPT.PAS").size(), 20u);
  EXPECT_EQ(MakeDisplayName(""), "");
}

// Length is counted in letters, not bytes, and the result is in code page 437. The path in the
// third row has 30 letters, so it becomes "/h", the dots and the last 15 letters,
// "ungen/Größe.pas".
TEST(DisplayName, AUtf8NameShowsItsLettersAndIsShortenedByThem) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // Literals are split after an escape where the next letter is a hex digit: "\x9F" followed
  // directly by "e" would be read as one longer escape.
  const Case cases[] = {
      {"Gr\xC3\xB6\xC3\x9F"
       "e.pas",
       "Gr\x94\xE1"
       "e.pas"},
      // 20 letters in 26 bytes stay whole; 21 letters are shortened.
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C"
       "abcdefghijklmn",
       "\x84\x94\x81\x8E\x99\x9A"
       "abcdefghijklmn"},
      {"/home/j\xC3\xBCrgen/\xC3\x9C"
       "bungen/Gr\xC3\xB6\xC3\x9F"
       "e.pas",
       "/h...ungen/Gr\x94\xE1"
       "e.pas"},
      {"\xE2\x82\xAC.pas", "\xFE.pas"},  // no euro sign in the code page: one stand-in
      // Not UTF-8 (a Latin-1 name): its bytes, as a PC would show them.
      {"Gr\xF6\xDF"
       "e.pas",
       "Gr\xF6\xDF"
       "e.pas"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDisplayName(c.name), c.shown) << c.name;
}

TEST(Startup, WithoutArgumentsWritesTheUsageBelowTheScreenAndEndsWithOne) {
  ScriptedPc pc;
  // The filler shows which cells the usage touches: nothing above the cursor's row 3, and nothing
  // behind the end of a line, so a '#' follows "<Dateiname>" directly.
  pc.FillScreen('#', 0x07);
  pc.SetCursorAtStart(0, 3);
  Viewer viewer(pc);
  EXPECT_EQ(RunViewer(viewer), 1);
  EXPECT_EQ(pc.RowText(2), std::string(80, '#'));
  EXPECT_EQ(pc.RowText(3).substr(0, 27), "Quelltext-Spiegel, V. 1.5, ");
  EXPECT_EQ(pc.RowText(4), std::string(80, '#'));  // the empty line: only a line end
  EXPECT_EQ(pc.RowText(5).substr(0, 28), "Syntax: spiegel <Dateiname>#");
  EXPECT_TRUE(pc.MouseCalls().empty());
  EXPECT_TRUE(pc.CursorShapeCalls().empty());
}

TEST(CommandLine, AMinusIsStandardInputButAPathToAFileNamedSoIsNot) {
  ScriptedPc pc;
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  EXPECT_TRUE(ReadCommandLine(pc, {"-"}).standardInput);
  EXPECT_TRUE(ReadCommandLine(pc, {"-", word, token, "x"}).standardInput);
  EXPECT_FALSE(ReadCommandLine(pc, {"./-"}).standardInput);
  EXPECT_FALSE(ReadCommandLine(pc, {"--"}).standardInput);
  // $00010000 is 0001:0000, linear 0x10. The block's name is "-", followed by empty strings.
  pc.SetRealMemory(0x10, std::string("\x01-") + '\0' + '\0' + '\0' + '\0');
  EXPECT_FALSE(ReadCommandLine(pc, {"/MEM$00010000"}).standardInput) << "a host names a file";
}

// The status bar of a viewer run to its first screen and ended with Esc.
struct FirstScreen {
  explicit FirstScreen(ScriptedPc& pc) : viewer(pc) {
    // The layout is that of the DOS country information: date order at 0x00, date separator at
    // 0x0B, time separator at 0x0D, clock format at 0x11. It must be set before the run, since the
    // status bar prints the file's date with it.
    std::array<std::uint8_t, 34> country{};  // DD.MM.YY and a 24-hour clock
    country[0x00] = 1;
    country[0x0B] = '.';
    country[0x0D] = ':';
    country[0x11] = 1;
    pc.SetCountryInfo(country);
    // The bar is copied ahead of the Esc because the shutdown clears the screen; read after
    // RunViewer, row 0 would be blank.
    pc.Checkpoint([&] { statusBar = pc.RowText(0); });
    pc.Key(key::kEsc);
    exitCode = RunViewer(viewer);
  }
  // The viewer is a member so that a test can still look at its document and hostMode after the
  // run.
  Viewer viewer;
  std::string statusBar;
  int exitCode = -1;
};

TEST(Startup, TheHelpAndTheVersionEndWithZeroBeforeAnyFileOrTheMouse) {
  struct Case {
    std::vector<std::string> args;
    std::string firstRow;
  };
  const Case cases[] = {
      {{"--help"}, "Quelltext-Spiegel, V. 1.5, "},
      {{"-h", "A.PAS"}, "Quelltext-Spiegel, V. 1.5, "},
      {{"--version", "A.PAS"}, "spiegel 1.5"},
      {{"-V"}, "spiegel 1.5"},
  };
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments(c.args);
    // The file exists, so an empty document name below means it was not tried, not that it was
    // missing.
    pc.AddFile("A.PAS", "x");
    Viewer viewer(pc);
    EXPECT_EQ(RunViewer(viewer), 0) << c.args[0];
    EXPECT_EQ(pc.RowText(0).substr(0, c.firstRow.size()), c.firstRow) << c.args[0];
    EXPECT_EQ(viewer.document.fileName, "") << c.args[0];
    EXPECT_EQ(pc.OpenHandles(), 0) << c.args[0];
    EXPECT_TRUE(pc.MouseCalls().empty()) << c.args[0];
  }
}

TEST(Startup, AnUnknownOptionEndsWithOneNamingItAsGivenAndWritesNothing) {
  // "-x.pas" is refused although a file of that name exists, and "--help=ja" does not pass as
  // "--help".
  for (const std::string option : {"--frob", "-x.pas", "--help=ja"}) {
    ScriptedPc pc;
    pc.SetArguments({option, "A.PAS"});
    pc.AddFile("A.PAS", "x");
    pc.AddFile("-x.pas", "x");
    Viewer viewer(pc);
    try {
      RunViewer(viewer);
      ADD_FAILURE() << option << " was taken";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.exitCode, 1) << option;
      EXPECT_EQ(exit.nameAsGiven, option);
      EXPECT_NE(exit.hint.find("--help"), std::string::npos) << option;
    }
    // The name and the hint travel in the exception, so the screen must still be blank here.
    EXPECT_EQ(pc.RowText(0), std::string(80, ' ')) << option;
    EXPECT_TRUE(pc.MouseCalls().empty()) << option;
  }
}

TEST(Startup, NamesThatLookLikeOptionsOpenAfterTheEndOfOptionsOrInAHostsForm) {
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  struct Case {
    std::vector<std::string> args;
    std::string fileName;
    std::uint8_t hostMode;
  };
  // After "--" even "--help" is a file name, and the "--version" behind it is ignored. The host's
  // word and token are still recognised with "--" in front, counted from the name on.
  const Case cases[] = {
      {{"--", "-x.pas"}, "-x.pas", 0},
      {{"--", "--help", "--version"}, "--help", 0},
      {{"-x.pas", word, token, "x"}, "-x.pas", 1},  // a host sends no options
      {{"--help", word, token, "x"}, "--help", 1},
      {{"--", "-x.pas", word, token, "x"}, "-x.pas", 1},
      {{"A.PAS", "--frob"}, "A.PAS", 0},  // options only before the name
  };
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments(c.args);
    pc.AddFile(c.fileName, "program p;\r\n");
    const FirstScreen run(pc);
    EXPECT_EQ(run.exitCode, 0) << c.args[0];
    EXPECT_EQ(run.viewer.document.fileName, c.fileName) << c.args[0];
    EXPECT_EQ(run.viewer.hostMode, c.hostMode) << c.args[0];
  }
}

TEST(Startup, StandardInputIsViewedUnderItsOwnNameWithTheTimeOfTheStart) {
  struct Case {
    std::vector<std::string> args;
    bool fromStandardInput;
  };
  // "-" is also a file here: only "./-" opens it.
  for (const Case& c : {Case{{}, true}, Case{{"-"}, true}, Case{{"./-"}, false}}) {
    ScriptedPc pc;
    pc.SetArguments(c.args);
    pc.SetStandardInput("program p;\nbegin end.\n");
    // DOS packs a date as years since 1980, month and day in 7, 4 and 5 bits, and a time as hours,
    // minutes and half seconds in 5, 6 and 5 bits. 9 << 11 | 5 << 5 is therefore 09:05:00.
    pc.SetCurrentDateTime({static_cast<std::uint16_t>((2026 - 1980) << 9 | 12 << 5 | 24), 9 << 11 | 5 << 5});
    pc.AddFile("./-", "datei\r\n").dateTime = {static_cast<std::uint16_t>((1995 - 1980) << 9 | 1 << 5 | 2), 0};
    const FirstScreen run(pc);
    const std::string what = c.args.empty() ? "no argument" : c.args[0];
    EXPECT_EQ(run.exitCode, 0) << what;
    // The input is two lines of 10 characters and a line feed each, 22 bytes. The file "./-" has 5
    // letters and CR LF, 7 bytes, and shows its own date instead of the clock's.
    if (c.fromStandardInput) {
      // A pipe's size reads 0; the bar shows the bytes it gave.
      EXPECT_EQ(run.statusBar.substr(0, 53), "PASCAL: (Standardeingabe) \xB3 24.12.26 09:05 \xB3 22 Bytes") << what;
      EXPECT_EQ(run.viewer.document.fileTime, (FileDateTime{2026, 12, 24, 9, 5, 0})) << what;
    } else {
      EXPECT_EQ(run.statusBar.substr(0, 38), "PASCAL: ./- \xB3 02.01.95 00:00 \xB3 7 Bytes") << what;
    }
  }
}

TEST(Startup, WithoutArgumentAndWithStandardInputADeviceOnlyTheUsageIsWritten) {
  ScriptedPc pc;
  // A file named "-" must not stand in for the missing input.
  pc.AddFile("-", "x");
  Viewer viewer(pc);
  EXPECT_EQ(RunViewer(viewer), 1);
  EXPECT_EQ(pc.RowText(2).substr(0, 27), "Syntax: spiegel <Dateiname>");
  EXPECT_EQ(viewer.document.fileName, "");
}

TEST(Startup, TheStatusBarShowsAUtf8NameInItsLetters) {
  ScriptedPc pc;
  const std::string name =
      "Gr\xC3\xB6\xC3\x9F"
      "e.pas";
  pc.SetArguments({name});
  pc.AddFile(name, "program g;\r\n");
  const FirstScreen run(pc);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.statusBar.substr(0, 19),
            "PASCAL: Gr\x94\xE1"
            "e.pas \xB3");
  // The code page 437 form is for the screen; the document keeps the UTF-8 bytes, which are what
  // finds the file.
  EXPECT_EQ(run.viewer.document.fileName, name) << "opened by its bytes";
}

TEST(Startup, HostModeMakesNoMouseDriverCallBeforeTheFirstUse) {
  ScriptedPc pc;
  pc.SetArguments({"A.PAS", std::string(kHandOffWord), std::string(kHandOffToken), "x"});
  pc.AddFile("A.PAS", "program a;\r\nbegin\r\nend.\r\n");
  // Text columns are 8 pixels wide, so x = 100 is column 100 / 8 = 12. The check at the end finds
  // the pointer still there.
  pc.Driver().MoveTo(100, 40);
  pc.Key(key::kEsc);
  Viewer viewer(pc);
  RunViewer(viewer);
  EXPECT_EQ(viewer.mouse.present, 2);
  // Without this the loop would pass on an empty list.
  ASSERT_FALSE(pc.MouseCalls().empty());
  for (const auto& call : pc.MouseCalls()) {
    // Function 0x0000 resets the driver and 0x0008 sets its vertical range; both would disturb the
    // state the host left behind.
    EXPECT_NE(call.ax, 0x0000);
    EXPECT_NE(call.ax, 0x0008);
  }
  EXPECT_EQ(pc.Driver().PointerColumn(), 12);
}

TEST(Startup, ShutdownClearsTheScreenInThePlainColour) {
  // The program leaves the lines to the system; the screen ends the same.
  for (const StoreAtEnd store : {StoreAtEnd::Freed, StoreAtEnd::LeftToTheSystem}) {
    ScriptedPc pc;
    pc.SetArguments({"A.PAS"});
    pc.AddFile("A.PAS", "x\ny");
    pc.Key(key::kEsc);
    Viewer viewer(pc);
    EXPECT_EQ(RunViewer(viewer, store), 0);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(pc.RowText(row), std::string(80, ' '));
    EXPECT_EQ(pc.Attr(0, 0), 0x07);
    EXPECT_EQ(pc.Attr(79, 24), 0x07);
    // "x\ny" gives 2 lines, the last one counting without a line end. They are still there after
    // the run when the store is left to the system.
    EXPECT_EQ(viewer.lines.Count(), store == StoreAtEnd::Freed ? 0 : 2);
    EXPECT_EQ(pc.CursorShape(), 0x2020);  // the viewer leaves its cursor hidden
  }
}

}  // namespace
}  // namespace spiegel
