#include "document/file_loader.h"

#include <gtest/gtest.h>

#include "app/viewer.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::ViewerOnPc;

struct Loader : ::testing::Test, ViewerOnPc {
  platform::ScriptedPc::File& File(std::string bytes) { return pc.AddFile("TEST.PAS", std::move(bytes)); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < viewer.lines.Count(); ++i) texts.emplace_back(viewer.lines.Item(i).Text());
    return texts;
  }
  bool ScreenShows(const std::string& text) const {
    for (int row = 0; row < pc.Rows(); ++row)
      if (pc.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }
  void LoadExpectingMessage(const std::string& second) {
    bool shown = false;
    pc.Checkpoint([&] { shown = ScreenShows("Kann Datei nicht komplett laden:") && ScreenShows(second); });
    pc.Key(' ');
    LoadDocument(viewer);
    EXPECT_TRUE(shown) << second;
    EXPECT_TRUE(pc.ScriptDone());
  }
};

std::string Lines(int count, const std::string& text, const std::string& end) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += text + end;
  return bytes;
}

// n copies of a text, then the last one.
std::vector<std::string> Repeated(std::size_t n, const std::string& text, const std::string& last) {
  std::vector<std::string> texts(n, text);
  texts.push_back(last);
  return texts;
}

bool Shows(const platform::ScriptedPc& pc, const std::string& text) {
  for (int row = 0; row < pc.Rows(); ++row)
    if (pc.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

TEST_F(Loader, LineRulesAndEndOffsets) {
  struct Case {
    std::string bytes;
    std::vector<std::string> texts;
    std::vector<std::int32_t> endOffsets;
  };
  const Case cases[] = {
      {"", {""}, {2}},
      {"a", {"a"}, {3}},
      {"a\n", {"a", ""}, {3, 5}},
      {"a\r\nbc\r\n", {"a", "bc", ""}, {3, 7, 9}},
      {"a\nbc", {"a", "bc"}, {3, 7}},
      {"a\rb\r\r\n", {"a\rb\r", ""}, {6, 8}},
      {"x\x1Ay\n\x1A", {"x\x1Ay", "\x1A"}, {5, 8}},
      {std::string("\t\0z", 3), {std::string("\t\0z", 3)}, {5}},
  };
  for (const Case& c : cases) {
    ViewerOnPc fresh;
    fresh.viewer.document.fileName = "T";
    fresh.pc.AddFile("T", c.bytes);
    LoadDocument(fresh.viewer);
    ASSERT_EQ(fresh.viewer.lines.Count(), static_cast<int>(c.texts.size())) << c.bytes;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(fresh.viewer.lines.Item(static_cast<int>(i)).Text(), c.texts[i]) << c.bytes;
      EXPECT_EQ(fresh.viewer.lines.Item(static_cast<int>(i)).endOffset, c.endOffsets[i]) << c.bytes;
    }
    EXPECT_EQ(fresh.viewer.lines.lexedLines, 0) << "no early draw for short files";
  }
}

TEST_F(Loader, FileSizeAndPackedDateTime) {
  platform::ScriptedPc::File& file = File("abc");
  file.dateTime = {static_cast<std::uint16_t>((15 << 9) | (12 << 5) | 31),
                   static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  LoadDocument(viewer);
  EXPECT_EQ(viewer.document.fileSize, 3);
  EXPECT_EQ(viewer.document.fileTime, (FileDateTime{1995, 12, 31, 23, 59, 58}));
}

TEST_F(Loader, AnUnreadableDateGivesTheZeroDate) {
  File("abc").dateTimeReadable = false;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.document.fileTime, (FileDateTime{1980, 0, 0, 0, 0, 0}));
}

TEST_F(Loader, SizesBeyondTwoGigabytesAreKept) {
  File("abc").reportedSize = 3'000'000'000LL;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.document.fileSize, 3'000'000'000LL);
}

TEST_F(Loader, AFileWhoseSizeReadsZeroStillLoads) {
  File(Lines(30, "line", "\n")).reportedSize = 0;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 31);
}

TEST_F(Loader, StandardInputIsReadOnceOnItsOwnHandleAndDatedNow) {
  pc.SetStandardInput(Lines(300, "zeile", "\n"));
  pc.SetCurrentDateTime({static_cast<std::uint16_t>((46 << 9) | (12 << 5) | 24), static_cast<std::uint16_t>(9 << 11)});
  viewer.document.standardInput = true;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 301);
  EXPECT_EQ(viewer.lines.Item(299).Text(), "zeile");
  EXPECT_EQ(viewer.document.fileSize, 0);
  EXPECT_EQ(viewer.document.fileTime, (FileDateTime{2026, 12, 24, 9, 0, 0}));
  EXPECT_EQ(pc.OpenHandles(), 0);
}

TEST_F(Loader, UnopenableNamesShowTheirLettersInTheBoxAndGoToTheShellAsGiven) {
  struct Case {
    std::string name;
    bool standardInput;
    std::string shown;
    std::string message;  // after "Kann Datei nicht öffnen:"
    std::string nameAsGiven;
  };
  const Case cases[] = {
      {"Gr\xC3\xB6\xC3\x9F"
       "e.pas",
       false,
       "Gr\x94\xE1"
       "e.pas",
       "",
       "Gr\xC3\xB6\xC3\x9F"
       "e.pas"},
      {"Gr\xF6\xDF"
       "e.pas",
       false,
       "Gr\xF6\xDF"
       "e.pas",
       "",
       "Gr\xF6\xDF"
       "e.pas"},
      // "-" while standard input is the terminal: its keys are the viewer's.
      {"-", true, "(Standardeingabe)", " (Standardeingabe)", ""},
  };
  for (const Case& c : cases) {
    ViewerOnPc fresh;
    fresh.viewer.document.fileName = c.name;
    fresh.viewer.document.standardInput = c.standardInput;
    fresh.viewer.document.displayName = c.standardInput ? "(Standardeingabe)" : "";
    bool shown = false;
    fresh.pc.Checkpoint([&] { shown = Shows(fresh.pc, c.shown); });
    fresh.pc.Key(0x0D);
    try {
      LoadDocument(fresh.viewer);
      ADD_FAILURE() << "no end";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.message,
                "Kann Datei nicht \x94"
                "ffnen:" +
                    c.message)
          << c.name;
      EXPECT_EQ(exit.nameAsGiven, c.nameAsGiven) << c.name;
    }
    EXPECT_TRUE(shown) << c.name;
  }
}

TEST_F(Loader, LinesOf127LoadAnd128StopsAfterStoringTheCut) {
  File(std::string(127, 'a') + "\n" + std::string(127, 'b'));
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 2);

  pc.AddFile("TEST.PAS", "first\n" + std::string(128, 'c') + "\nnever");
  LoadExpectingMessage("Zeile zu lang");
  ASSERT_EQ(viewer.lines.Count(), 2);
  EXPECT_EQ(viewer.lines.Item(1).Text(), std::string(127, 'c'));
  EXPECT_EQ(viewer.lines.Item(1).endOffset, 7 + 130);
}

TEST_F(Loader, SixteenThousandThreeHundredSeventyNineLinesIsTheLimit) {
  File(Lines(16378, "x", "\n") + "x");
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 16379);

  pc.AddFile("TEST.PAS", Lines(16380, "y", "\n"));
  LoadExpectingMessage("Zuviele Zeilen!");
  EXPECT_EQ(viewer.lines.Count(), 16379);

  // The final line end makes a 16380th, empty line.
  pc.AddFile("TEST.PAS", Lines(16379, "z", "\n"));
  LoadExpectingMessage("Zuviele Zeilen!");
  EXPECT_EQ(viewer.lines.Count(), 16379);
  EXPECT_EQ(viewer.lines.Item(16378).Text(), "z");
}

TEST_F(Loader, TooLittleMemoryStopsBeforeTheLineThatDoesNotFit) {
  File(Lines(40, "m", "\n"));
  // Room for the test of line i while i * 4 + 1024 <= the free block.
  pc.SetLargestFreeBlock(1024 + 4 * 30);
  LoadExpectingMessage("Zuwenig Speicher!");
  EXPECT_EQ(viewer.lines.Count(), 30);
}

TEST_F(Loader, AReadFailureKeepsWhatWasReadAndSaysTheLoadIsIncomplete) {
  struct Case {
    std::string bytes;
    std::size_t failAfter;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // The line cut short by the failure is the last one kept.
      {Lines(10, "r", "\r\n"), 10, {"r", "r", "r", "r"}},
      {"abc\n", 0, {""}},
      // Past the first buffer: the failure of a refill in the middle.
      {Lines(3000, "mitte", "\n"), 8192, Repeated(1365, "mitte", "mi")},
      // Every byte arrived, but the end could not be confirmed.
      {"a\nb", 3, {"a", "b"}},
  };
  for (const Case& c : cases) {
    ViewerOnPc fresh;
    fresh.viewer.document.fileName = "R";
    fresh.pc.AddFile("R", c.bytes).failReadAfter = c.failAfter;
    bool shown = false;
    fresh.pc.Checkpoint(
        [&] { shown = Shows(fresh.pc, "Kann Datei nicht komplett laden:") && Shows(fresh.pc, "Lesefehler"); });
    fresh.pc.Key(' ');
    LoadDocument(fresh.viewer);
    EXPECT_TRUE(shown) << c.failAfter;
    EXPECT_TRUE(fresh.pc.ScriptDone()) << c.failAfter;
    std::vector<std::string> texts;
    for (int i = 0; i < fresh.viewer.lines.Count(); ++i) texts.emplace_back(fresh.viewer.lines.Item(i).Text());
    EXPECT_EQ(texts, c.texts) << c.failAfter;
    EXPECT_EQ(fresh.pc.OpenHandles(), 0);
  }
}

TEST_F(Loader, AFileRemovedBetweenTheTwoOpensEndsLikeAMissingOne) {
  File("program weg;\n").opensBeforeRemoval = 1;
  bool shown = false;
  pc.Checkpoint([&] {
    shown = ScreenShows(
                "Kann Datei nicht \x94"
                "ffnen:") &&
            ScreenShows("TEST.PAS");
  });
  pc.Key(0x0D);
  try {
    LoadDocument(viewer);
    ADD_FAILURE() << "the load went on without the file";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 1);
    EXPECT_EQ(exit.message,
              "Kann Datei nicht \x94"
              "ffnen:");
    EXPECT_EQ(exit.nameAsGiven, "TEST.PAS");
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(pc.OpenHandles(), 0);
}

TEST_F(Loader, AMissingFileOrADirectoryShowsTheBoxThenTheErrorAndEndsWithOne) {
  for (const bool directory : {false, true}) {
    ViewerOnPc fresh;
    fresh.viewer.document.fileName = "NOTHERE.PAS";
    fresh.viewer.document.displayName = "NOTHERE.PAS";
    if (directory) fresh.pc.AddDirectory("NOTHERE.PAS");
    bool errorBox = false;
    fresh.pc.Checkpoint([&] {
      for (int row = 0; row < 25; ++row)
        errorBox = errorBox || fresh.pc.RowText(row).find(
                                   "Kann Datei nicht \x94"
                                   "ffnen:") != std::string::npos;
    });
    fresh.pc.Key(0x0D);
    try {
      LoadDocument(fresh.viewer);
      ADD_FAILURE() << "no end";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.exitCode, 1);
    }
    EXPECT_TRUE(errorBox);
    EXPECT_EQ(fresh.viewer.lines.Count(), 0);
  }
}

TEST_F(Loader, TheEarlyDrawHappensOnceWhenTheFirstPageIsIn) {
  File(Lines(24, "e", "\n").substr(0, 24 * 2 - 1));  // 24 lines
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.lexedLines, 0);

  pc.AddFile("TEST.PAS", Lines(100, "e", "\n"));
  LoadDocument(viewer);
  // The early draw rendered the first page, so the states moved on.
  EXPECT_GT(viewer.lines.lexedLines, 0);
  EXPECT_EQ(pc.RowText(0).substr(0, 8), "PASCAL: ");
}

TEST_F(Loader, ProgressShowsOnlyForFilesOverTwentyThousandBytes) {
  const auto shownPercent = [&](std::size_t size) {
    ViewerOnPc fresh;
    fresh.viewer.document.fileName = "P";
    std::string bytes = Lines(static_cast<int>(size / 10), "123456789", "\n");
    bytes.resize(size, 'x');
    fresh.pc.AddFile("P", bytes);
    LoadDocument(fresh.viewer);
    // The loading box's fifth row (row 12 on 25 rows) holds the figure.
    return fresh.pc.RowText(12).find('%') != std::string::npos;
  };
  EXPECT_FALSE(shownPercent(20000));
  EXPECT_TRUE(shownPercent(20001));
}

}  // namespace
}  // namespace spiegel
