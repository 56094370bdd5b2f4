#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/hand_off.h"
#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;

TEST(MemValue, ReadsDecimalHexSignsAndBlanksOrGivesZero) {
  struct Case {
    std::string rest;
    std::int32_t value;
  };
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
  return std::string("\x01") + name + '\0' + "second" + '\0' + "third" + '\0' + marker + '\0';
}

TEST(CommandLine, HandOffBlockNamesTheFileAndItsMarkerGivesHostMode) {
  struct Case {
    std::string marker;
    std::uint8_t hostMode;
  };
  for (const Case& c : {Case{std::string(kHandOffMarker), 1},
                        {std::string(kHandOffMarker) + "X", 0},
                        {"", 0},
                        {std::string(kHandOffMarker.substr(0, 2)), 0}}) {
    ScriptedPc pc;
    pc.SetRealMemory(0x12340, Block("C:\\SRC\\UNIT.PAS", c.marker));
    for (const std::string arg : {"/MEM$12340000", "/MEM305397760"}) {
      const CommandLine line = ReadCommandLine(pc, {arg, "ignored"});
      EXPECT_EQ(line.fileName, "C:\\SRC\\UNIT.PAS") << arg;
      EXPECT_EQ(line.hostMode, c.hostMode) << arg << " marker " << c.marker;
    }
  }
}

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
  full.SetRealMemory(0x20000, std::string(0x10000, 'x'));
  const CommandLine none = ReadCommandLine(full, {"/MEM$20000000"});
  EXPECT_EQ(none.fileName, std::string(255, 'x'));
  EXPECT_EQ(none.hostMode, 0);
}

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

TEST(DisplayName, TwentyCharactersStayWholeTwentyOneAreShortened) {
  EXPECT_EQ(MakeDisplayName("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(MakeDisplayName("ABCDEFGHIJKLMNOPQRSTU"), "AB...GHIJKLMNOPQRSTU");
  EXPECT_EQ(MakeDisplayName("C:\\PROJEKTE\\PASCAL\\QUELLEN\\HAUPT.PAS").size(), 20u);
  EXPECT_EQ(MakeDisplayName(""), "");
}

TEST(Startup, WithoutArgumentsWritesTheUsageBelowTheScreenAndEndsWithOne) {
  ScriptedPc pc;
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

TEST(Startup, HostModeMakesNoMouseDriverCallBeforeTheFirstUse) {
  ScriptedPc pc;
  pc.SetArguments({"A.PAS", std::string(kHandOffWord), std::string(kHandOffToken), "x"});
  pc.AddFile("A.PAS", "program a;\r\nbegin\r\nend.\r\n");
  pc.Driver().MoveTo(100, 40);
  pc.Key(0x1B);
  Viewer viewer(pc);
  RunViewer(viewer);
  EXPECT_EQ(viewer.mouse.present, 2);
  ASSERT_FALSE(pc.MouseCalls().empty());
  for (const auto& call : pc.MouseCalls()) {
    EXPECT_NE(call.ax, 0x0000);
    EXPECT_NE(call.ax, 0x0008);
  }
  EXPECT_EQ(pc.Driver().PointerColumn(), 12);
}

TEST(Startup, ShutdownClearsTheScreenInThePlainColour) {
  ScriptedPc pc;
  pc.SetArguments({"A.PAS"});
  pc.AddFile("A.PAS", "x");
  pc.Key(0x1B);
  Viewer viewer(pc);
  EXPECT_EQ(RunViewer(viewer), 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(pc.RowText(row), std::string(80, ' '));
  EXPECT_EQ(pc.Attr(0, 0), 0x07);
  EXPECT_EQ(pc.Attr(79, 24), 0x07);
  EXPECT_EQ(viewer.lines.Count(), 0);
  EXPECT_EQ(pc.CursorShape(), 0x2020);  // the viewer leaves its cursor hidden
}

}  // namespace
}  // namespace spiegel
