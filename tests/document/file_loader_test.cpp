/*
 * Loads scripted files and pipes through LoadDocument and checks the stored lines, the document's
 * size and time, and what the screen shows. A test sets up the file or standard input first, then
 * queues a checkpoint and a key if a message box is due, and only then loads, because the load
 * runs the script while the box waits. Incomplete loads return with the lines kept so far, whereas
 * a file that can't be opened ends in a ProgramExit exception. Loops over cases build a new
 * ViewerOnPc each time, so no screen, script or lines carry over. The last test calls LoadFile
 * directly with an observer in place of the screen.
 */
#include "document/file_loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/viewer.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::ViewerOnPc;

struct Loader : ::testing::Test, ViewerOnPc {
  // Returns the scripted file by reference, so a test can still change its reported size, date or
  // failures before loading.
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
  // The checkpoint has to look at the screen before the key is taken, since that key dismisses the
  // box. ScriptDone then proves the load really waited for it. Here LoadDocument must return
  // normally, so callers can check what was kept.
  void LoadExpectingMessage(const std::string& second) {
    bool shown = false;
    pc.Checkpoint([&] { shown = ScreenShows("Kann Datei nicht komplett laden:") && ScreenShows(second); });
    pc.Key(' ');
    LoadDocument(viewer);
    EXPECT_TRUE(shown) << second;
    EXPECT_TRUE(pc.ScriptDone());
  }
};

// The text is followed by its end each time, so the last line is ended too: Lines(30, "line",
// "\n") loads as 31 lines, the last one empty.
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
  // Each line ends where the next one starts in the file: its line end is
  // counted as it is, and the empty line after a final one ends there too.
  const Case cases[] = {
      {"", {""}, {0}},
      {"a", {"a"}, {1}},
      {"a\n", {"a", ""}, {2, 2}},
      {"a\r\nbc\r\n", {"a", "bc", ""}, {3, 7, 7}},
      {"a\nbc", {"a", "bc"}, {2, 4}},
      {"a\r\nb\nc\r\n\n", {"a", "b", "c", "", ""}, {3, 5, 8, 9, 9}},
      {"a\rb\r\r\n", {"a\rb\r", ""}, {6, 6}},
      {"x\x1Ay\n\x1A", {"x\x1Ay", "\x1A"}, {4, 5}},
      {std::string("\t\0z", 3), {std::string("\t\0z", 3)}, {3}},
  };
  for (const Case& c : cases) {
    // A new viewer for each case keeps the count of lexed states at zero unless this very load
    // draws.
    ViewerOnPc fresh;
    fresh.viewer.document.fileName = "T";
    fresh.pc.AddFile("T", c.bytes);
    LoadDocument(fresh.viewer);
    // Stops the test on a wrong count, because the loop below would otherwise ask for lines
    // outside the store, which is a program error.
    ASSERT_EQ(fresh.viewer.lines.Count(), static_cast<int>(c.texts.size())) << c.bytes;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(fresh.viewer.lines.Item(static_cast<int>(i)).Text(), c.texts[i]) << c.bytes;
      EXPECT_EQ(fresh.viewer.lines.Item(static_cast<int>(i)).endOffset, c.endOffsets[i]) << c.bytes;
    }
    EXPECT_EQ(fresh.viewer.startStates.Lexed(), 0) << "no early draw for short files";
  }
}

TEST_F(Loader, FileSizeAndPackedDateTime) {
  platform::ScriptedPc::File& file = File("abc");
  // DOS packing: the year counts from 1980 in the top seven bits, and seconds are held in units of
  // two. So 15 gives 1995 and 29 gives 58 seconds.
  file.dateTime = {static_cast<std::uint16_t>((15 << 9) | (12 << 5) | 31),
                   static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  LoadDocument(viewer);
  EXPECT_EQ(viewer.document.fileSize, 3);
  EXPECT_EQ(viewer.document.fileTime, (FileDateTime{1995, 12, 31, 23, 59, 58}));
}

TEST_F(Loader, AnUnreadableDateGivesTheZeroDate) {
  File("abc").dateTimeReadable = false;
  LoadDocument(viewer);
  // These are the values of a date and time word that are both zero: year 0 is 1980, while month
  // and day stay 0, which no real date has.
  EXPECT_EQ(viewer.document.fileTime, (FileDateTime{1980, 0, 0, 0, 0, 0}));
}

TEST_F(Loader, SizesBeyondTwoGigabytesAreKept) {
  // The scripted file holds three bytes, so the size kept must be the reported one. It is above
  // 2147483647, the most a signed 32-bit number can hold.
  File("abc").reportedSize = 3'000'000'000LL;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.document.fileSize, 3'000'000'000LL);
}

TEST_F(Loader, AFileWhoseSizeReadsZeroStillLoads) {
  // A reported size of zero must not be taken for an empty file; the lines come from what the
  // reads deliver.
  File(Lines(30, "line", "\n")).reportedSize = 0;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 31);
}

TEST_F(Loader, StandardInputIsReadOnceOnItsOwnHandleAndDatedNow) {
  pc.SetStandardInput(Lines(300, "zeile", "\n"));
  // Year field 46 is 2026 and hour 9 has no minutes or seconds. Standard input takes this clock
  // time as its file time.
  pc.SetCurrentDateTime({static_cast<std::uint16_t>((46 << 9) | (12 << 5) | 24), static_cast<std::uint16_t>(9 << 11)});
  viewer.document.standardInput = true;
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 301);
  EXPECT_EQ(viewer.lines.Item(299).Text(), "zeile");
  // A pipe's size reads 0: the size is what it gave.
  EXPECT_EQ(viewer.document.fileSize, 300 * 6);
  EXPECT_EQ(viewer.document.fileTime, (FileDateTime{2026, 12, 24, 9, 0, 0}));
  EXPECT_EQ(pc.OpenHandles(), 0);
}

TEST_F(Loader, StandardInputStoppedAtALimitMeasuresWhatWasKept) {
  pc.SetStandardInput("first\n" + std::string(128, 'c') + "\nnever\n");
  viewer.document.standardInput = true;
  LoadExpectingMessage("Zeile zu lang");
  // "first" and its line feed are 6 bytes, the 128 letters and their line feed 129. The line that
  // was cut counts in full, though only 127 letters are stored; "never" doesn't count.
  EXPECT_EQ(viewer.document.fileSize, 6 + 129);
  // The bar behind the message already shows it.
  EXPECT_NE(pc.RowText(0).find(" 135 Bytes "), std::string::npos) << pc.RowText(0);
}

TEST_F(Loader, UnopenableNamesShowTheirLettersInTheBoxAndGoToTheShellAsGiven) {
  struct Case {
    std::string name;
    bool standardInput;
    std::string shown;
    std::string message;  // after "Kann Datei nicht öffnen:"
    std::string nameAsGiven;
  };
  // A name that is valid UTF-8 is shown in the PC's character set, where the two bytes C3 B6
  // become the single byte 94. A name that isn't valid UTF-8 is shown byte for byte. Either way
  // nameAsGiven keeps the original bytes, and for standard input it is empty and the message
  // carries the display name instead.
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
    fresh.pc.Key(key::kEnter);
    try {
      LoadDocument(fresh.viewer);
      // Reached only if LoadDocument returns, which it must not do when nothing can be opened.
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

  // Adding the same name again replaces the file, and the second load replaces the lines: the
  // count below is 2, not 4.
  pc.AddFile("TEST.PAS", "first\n" + std::string(128, 'c') + "\nnever");
  LoadExpectingMessage("Zeile zu lang");
  ASSERT_EQ(viewer.lines.Count(), 2);
  EXPECT_EQ(viewer.lines.Item(1).Text(), std::string(127, 'c'));
  EXPECT_EQ(viewer.lines.Item(1).endOffset, 6 + 129);  // the whole line as read, its line feed included
}

TEST_F(Loader, SixteenThousandThreeHundredSeventyNineLinesIsTheLimit) {
  File(Lines(16378, "x", "\n") + "x");
  LoadDocument(viewer);
  EXPECT_EQ(viewer.lines.Count(), 16379);

  // Well over the limit, so the load stops with lines still unread, unlike the last case, where
  // only the empty line is too many.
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
  // A failure before the first byte still leaves one empty line, as an empty file does. In the
  // third case 8192 bytes hold 1365 lines of 6 bytes, which makes 8190, and the 2 bytes left over
  // are "mi".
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
  // The first open succeeds and the second finds the file gone, so the failure comes after the
  // loader has already seen the file once. No handle may stay open when the exception leaves.
  File("program weg;\n").opensBeforeRemoval = 1;
  bool shown = false;
  pc.Checkpoint([&] {
    shown = ScreenShows(
                "Kann Datei nicht \x94"
                "ffnen:") &&
            ScreenShows("TEST.PAS");
  });
  pc.Key(key::kEnter);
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
  // A directory of that name must end the same way as a name that doesn't exist: box, exit code 1
  // and no lines stored.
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
    fresh.pc.Key(key::kEnter);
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
  // Cutting off the last line feed avoids a 25th, empty line. With exactly 24 lines the early draw
  // must not happen, so no states are lexed.
  File(Lines(24, "e", "\n").substr(0, 24 * 2 - 1));  // 24 lines
  LoadDocument(viewer);
  EXPECT_EQ(viewer.startStates.Lexed(), 0);

  pc.AddFile("TEST.PAS", Lines(100, "e", "\n"));
  LoadDocument(viewer);
  // The early draw rendered the first page, so the states moved on.
  EXPECT_GT(viewer.startStates.Lexed(), 0);
  EXPECT_EQ(pc.RowText(0).substr(0, 8), "PASCAL: ");
}

TEST_F(Loader, ProgressShowsOnlyForFilesOverTwentyThousandBytes) {
  // Builds a file of exactly the given size from 10-byte lines, padding the rest with x: 20001
  // bytes are 2000 lines and a single x. The box's text is still on the screen after the load, so
  // it can be read then.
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

// The figures the loading box would show.
struct ProgressRecorder : LoadObserver {
  void Started() override {}
  void FirstPageRead(bool) override {}
  void LineStored(const SourceLine&) override {}
  void Progress(std::int64_t percent) override { shown.push_back(percent); }
  void Stopped(std::string_view, std::string_view, bool) override {}
  std::vector<std::int64_t> shown;
};

TEST(LoaderProgress, RisesToExactlyAHundredWhateverTheLineEnds) {
  for (const std::string end : {"\r\n", "\n"}) {
    for (const bool finalEnd : {true, false}) {
      ViewerOnPc on;
      // Both kinds stay above the 20000 bytes from which progress is shown: 27000 with two-byte
      // ends, 24000 with line feeds alone.
      std::string bytes = Lines(3000, "1234567", end);
      if (!finalEnd) bytes.resize(bytes.size() - end.size());
      on.pc.AddFile(testing::kTestFile, bytes);
      on.viewer.document.fileName = testing::kTestFile;
      // LoadFile is called without LoadDocument here, so the test creates the store itself.
      on.viewer.lines.Create(256, 256);
      ProgressRecorder progress;
      LoadFile(on.pc, on.viewer.document, on.viewer.lines, 24, progress);
      const std::string what = std::to_string(end.size()) + (finalEnd ? " with" : " without") + " final end";
      ASSERT_FALSE(progress.shown.empty()) << what;
      EXPECT_TRUE(std::is_sorted(progress.shown.begin(), progress.shown.end())) << what;
      // Progress must count the line ends as they are in the file. Taking each as two bytes would
      // reach 27000 of 24000, or 112 percent, for line feeds alone; taking each as one would end
      // at 88 for the other kind.
      EXPECT_EQ(progress.shown.back(), 100) << what;
    }
  }
}

}  // namespace
}  // namespace spiegel
