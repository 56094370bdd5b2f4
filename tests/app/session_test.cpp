// Several files in one run: the command line's arguments, the list of the
// session's files, each loaded as the start loads the first, and the way
// back across them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/files_box.h"
#include "app/hand_off.h"
#include "app/main_loop.h"
#include "app/session.h"
#include "console/colour_table.h"
#include "list_box_look.h"
#include "platform/key_codes.h"
#include "settings/setting_commands.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;
using testing::kListWidth;
using testing::Trimmed;

// "a 0\r\na 1\r\n..." : every line names its file.
std::string Lines(const std::string& tag, int count) {
  // Each line ends in CR LF, the last one too, so the viewer counts one more, empty line: the
  // tests expect 101 lines for 100 numbered ones and 61 for 60.
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += tag + " " + std::to_string(i) + "\r\n";
  return bytes;
}

// A viewer started on the arguments over the files a.pas, b.pas and c.pas
// of 100 lines each, and whatever else `disk` puts there.
struct Several {
  // The disk and the arguments must be complete before StartUp, since StartWithFile loads the
  // first file at once. `disk` runs after the three standard files are added, so it can put
  // further ones beside them or set how the PC behaves.
  explicit Several(std::vector<std::string> args, const std::function<void(ScriptedPc&)>& disk = {}) : viewer(pc) {
    pc.SetArguments(std::move(args));
    for (const char* name : {"a", "b", "c"}) pc.AddFile(std::string(name) + ".pas", Lines(name, 100));
    if (disk) disk(pc);
    StartUp(viewer, StartUpEnd::BeforeFile);
    StartWithFile(viewer);
  }
  std::string TopRow() const { return Trimmed(pc.RowText(1)); }
  // The blanks on both sides make this match the whole name: with "src/a.pas" in the status bar,
  // Shows("a.pas") is false.
  bool Shows(const std::string& name) const { return pc.RowText(0).find(" " + name + " ") != std::string::npos; }
  // Each row is searched by itself, so a text that wraps onto the next row is not found.
  bool ScreenHolds(const std::string& text) const {
    for (int row = 0; row < pc.Rows(); ++row)
      if (pc.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }
  // Lines count from 0 here, so ScrollTo(40) brings "a 40" to the top. It redraws at once, because
  // many tests call the session's functions directly, with no main loop running to do it.
  void ScrollTo(std::int64_t topLine) {
    viewer.viewport.topLine = topLine;
    RefreshText(viewer.display);
  }
  // `pc` must stay declared before `viewer`: members are built in this order, and the viewer is
  // constructed from the PC and destroyed before it.
  ScriptedPc pc;
  Viewer viewer;
};

TEST(CommandLine, EveryArgumentOfAUsersFormIsAFileAndAHostsFormHasNoMore) {
  ScriptedPc pc;
  pc.AddFile("b.pas", "x");
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  // The text is put together from pieces for two reasons: in one literal "\x01a" would be read as
  // a single hex escape, and a NUL inside a literal would end the string early. Address 0x10 is
  // segment 0001, offset 0000 of the /MEM$ argument below: 1 * 16 + 0.
  pc.SetRealMemory(0x10, std::string("\x01") + "a.pas" + '\0' + '\0' + '\0' + "QSP" + '\0');
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> later;  // "-" for standard input
  };
  // Only b.pas is on this disk. So "b.pas:3" is split into name and line, while "c.pas:4" stays
  // whole as a file name. The hand-off word and token count as a host's form only with a fourth
  // argument after them; as the last of three they are plain file names.
  const Case cases[] = {
      {{"a.pas"}, {}},
      {{"a.pas", "b.pas", "c.pas"}, {"b.pas", "c.pas"}},
      {{"a.pas", "-", "b.pas:3", "c.pas:4"}, {"-", "b.pas", "c.pas:4"}},
      {{"a.pas", word, token}, {word, token}},
      {{"a.pas", word, token, "b.pas"}, {}},
      {{"/MEM$00010000", "b.pas"}, {}},
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(pc, c.args);
    std::vector<std::string> later;
    for (const FileArgument& file : line.laterFiles) later.push_back(file.standardInput ? "-" : file.fileName);
    EXPECT_EQ(later, c.later) << ::testing::PrintToString(c.args);
  }
  const CommandLine line = ReadCommandLine(pc, {"a.pas", "b.pas:3"});
  ASSERT_EQ(line.laterFiles.size(), 1u);
  // The line is split off into `position`, while `givenName` keeps the argument as it was typed.
  EXPECT_EQ(line.laterFiles[0].position, (LinePosition{3, 0}));
  EXPECT_EQ(line.laterFiles[0].givenName, "b.pas:3");
}

TEST(Session, ListsEachFileOnceInTheOrderNamed) {
  // The key drops "." parts, doubled slashes and a slash at the end, but never leaves an empty
  // name: "." and "/" stay. ".." is kept, because where src is a symbolic link, src/../a.pas can
  // be another file than a.pas.
  const struct {
    const char* name;
    const char* key;
  } keys[] = {
      {"a.pas", "a.pas"},
      {"./a.pas", "a.pas"},
      {"src//./a.pas", "src/a.pas"},
      {"/x/./y/", "/x/y"},
      {"../u/a.pas", "../u/a.pas"},
      {"src/../a.pas", "src/../a.pas"},
      {".", "."},
      {"/", "/"},
  };
  for (const auto& k : keys) EXPECT_EQ(SessionKey(k.name), k.key) << k.name;

  // Seven arguments make four entries: "./a.pas" has the key of "a.pas", the second "-" is
  // standard input again, and "b.pas:5" names b.pas a second time.
  Several on({"a.pas", "b.pas", "./a.pas", "-", "c.pas", "-", "b.pas:5"});
  std::vector<std::string> names;
  for (const SessionFile& file : on.viewer.session.Files()) names.push_back(file.standardInput ? "-" : file.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"a.pas", "b.pas", "-", "c.pas"}));
  // The first naming of b.pas had no line, and the 5 of the later "b.pas:5" is not taken over.
  EXPECT_FALSE(on.viewer.session.Files()[1].position) << "the first naming counts";
}

TEST(Session, TenThousandNamesAreTenThousandFiles) {
  std::vector<std::string> args;
  for (int i = 0; i < 10000; ++i) args.push_back("f" + std::to_string(i) + ".pas");
  // The first file is loaded at the start and so must exist. None of the other 9999 is on the
  // disk, which shows that being listed does not open a file.
  args[0] = "a.pas";
  Several on(args);
  EXPECT_EQ(on.viewer.session.Files().size(), 10000u);
  EXPECT_EQ(on.TopRow(), "a 0");
}

TEST(Session, AnotherFileOpensWhereItWasLeftReadAgainWithTheSettingsAndTheSearchKept) {
  Several on({"+5", "a.pas", "b.pas:7", "c.pas"});
  EXPECT_EQ(on.TopRow(), "a 4") << "+N is the first file's";
  on.viewer.settings.tabWidth = 3;
  on.viewer.search.searchText = "zeile";
  on.ScrollTo(40);
  // Leaving a.pas stores its top line, 40, in the session; the return further down relies on it.
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  EXPECT_TRUE(on.Shows("b.pas"));
  EXPECT_EQ(on.TopRow(), "b 6") << "the line after its name, the first time";
  EXPECT_EQ(on.viewer.search.highlight, 1) << "landed as a jump does";
  ASSERT_TRUE(OpenSessionFile(on.viewer, 2));
  EXPECT_EQ(on.TopRow(), "c 0");
  on.ScrollTo(12);
  // The capital tag tells the new content from the old: "A 40" proves both that the file was read
  // again and that its place was kept.
  on.pc.AddFile("a.pas", Lines("A", 100));  // changed meanwhile
  ASSERT_TRUE(OpenSessionFile(on.viewer, 0));
  EXPECT_TRUE(on.Shows("a.pas"));
  EXPECT_EQ(on.TopRow(), "A 40");
  EXPECT_EQ(on.viewer.search.highlight, 0);
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  EXPECT_EQ(on.TopRow(), "b 6") << "where it was left, no more the line named";
  ASSERT_TRUE(OpenInSession(on.viewer, "./c.pas"));
  EXPECT_EQ(on.TopRow(), "c 12");
  EXPECT_EQ(on.viewer.session.Files().size(), 3u);
  EXPECT_EQ(on.viewer.settings.tabWidth, 3);
  EXPECT_EQ(on.viewer.search.searchText, "zeile");
  EXPECT_EQ(on.pc.OpenHandles(), 0);
}

TEST(Session, AFileThatCannotBeOpenedLaterIsReportedAndTheViewStays) {
  const struct {
    const char* what;
    std::function<void(ScriptedPc&)> disk;
  } cases[] = {
      {"missing", [](ScriptedPc&) {}},
      {"a directory", [](ScriptedPc& pc) { pc.AddDirectory("x.pas"); }},
      {"gone after its first open", [](ScriptedPc& pc) { pc.AddFile("x.pas", "y").opensBeforeRemoval = 1; }},
  };
  for (const auto& c : cases) {
    Several on({"a.pas", "x.pas"}, c.disk);
    on.ScrollTo(30);
    bool reported = false;
    // The checkpoint and the Enter are queued before the call, because OpenSessionFile itself
    // shows the message box and waits there for the key.
    on.pc.Checkpoint([&] { reported = on.ScreenHolds("Kann Datei nicht ") && on.ScreenHolds("x.pas"); });
    on.pc.Key(key::kEnter);  // the message box
    EXPECT_FALSE(OpenSessionFile(on.viewer, 1)) << c.what;
    EXPECT_TRUE(reported) << c.what;
    EXPECT_TRUE(on.Shows("a.pas")) << c.what;
    EXPECT_EQ(on.TopRow(), "a 30") << c.what;
    // The count is still that of a.pas, so the failed load has not replaced the lines already
    // held.
    EXPECT_EQ(on.viewer.lines.Count(), 101) << c.what;
    EXPECT_FALSE(on.ScreenHolds("Kann Datei")) << c.what;
    EXPECT_EQ(on.pc.OpenHandles(), 0) << c.what;
    EXPECT_TRUE(on.pc.ScriptDone()) << c.what;
  }
}

TEST(Session, EscDuringALoadStopsItAndKeepsTheFileShown) {
  // Many reads, each a tick: the keyboard is looked at between them.
  Several on({"a.pas", "big.pas"}, [](ScriptedPc& pc) {
    pc.AddFile("big.pas", Lines("big", 16000));
    pc.SetTicksPerRead(1);
  });
  on.ScrollTo(20);
  bool boxShown = false;
  on.pc.Checkpoint([&] { boxShown = on.ScreenHolds("Lesen der Datei"); });
  on.pc.Key(key::kEsc);
  EXPECT_FALSE(OpenSessionFile(on.viewer, 1));
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(on.Shows("a.pas"));
  EXPECT_EQ(on.TopRow(), "a 20");
  EXPECT_FALSE(on.ScreenHolds("Lesen der Datei"));
  EXPECT_EQ(on.pc.OpenHandles(), 0);
  // Any other key during the load is the box's, which takes only Esc.
  on.pc.Key('x');
  on.pc.ExtendedKey(key::kDown);
  // A stopped load leaves the file in the list, so the same index opens it now. The script being
  // done afterwards shows that the load used up both keys and left none for the viewer.
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  EXPECT_TRUE(on.Shows("big.pas"));
  EXPECT_TRUE(on.pc.ScriptDone());
}

TEST(WayBack, CtrlQPReturnsToThePreviousFileAtItsPlaceReadAgain) {
  Several on({"a.pas", "b.pas", "c.pas"});
  on.ScrollTo(30);
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  on.ScrollTo(50);
  ASSERT_TRUE(OpenSessionFile(on.viewer, 2));
  on.pc.AddFile("b.pas", Lines("B", 100));
  on.pc.AddFile("a.pas", Lines("A", 100));
  std::vector<std::string> seen;
  const auto look = [&] { seen.push_back(Trimmed(on.pc.RowText(1))); };
  // The two opens left two places, a.pas at 30 and then b.pas at 50, and the way back takes the
  // latest first.
  for (int i = 0; i < 3; ++i) {
    on.pc.Key(key::kCtrlQ);
    on.pc.Key('p');
    on.pc.Checkpoint(look);
  }
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  // The third finds no place left: the view stays.
  EXPECT_EQ(seen, (std::vector<std::string>{"B 50", "A 30", "A 30"}));
  EXPECT_TRUE(on.Shows("a.pas"));
}

TEST(Session, StandardInputAmongTheFilesIsReadOnceAndKept) {
  // Standard input is read by the start when it is named first, and by OpenSessionFile when it is
  // named later; both ways must keep it.
  for (const bool first : {false, true}) {
    const std::vector<std::string> args =
        first ? std::vector<std::string>{"-", "a.pas"} : std::vector<std::string>{"a.pas", "-", "b.pas"};
    Several on(args, [](ScriptedPc& pc) { pc.SetStandardInput(Lines("s", 60)); });
    const std::size_t input = first ? 0 : 1;
    if (!first) {
      ASSERT_TRUE(OpenSessionFile(on.viewer, input));
    }
    EXPECT_TRUE(on.Shows("(Standardeingabe)"));
    on.ScrollTo(9);
    ASSERT_TRUE(OpenSessionFile(on.viewer, first ? 1 : 2));
    // The file opened here is a.pas in one round and b.pas in the other, so only the line number
    // is compared.
    EXPECT_NE(on.TopRow().find(" 0"), std::string::npos);
    ASSERT_TRUE(OpenSessionFile(on.viewer, input)) << "no second read of standard input";
    EXPECT_TRUE(on.Shows("(Standardeingabe)"));
    EXPECT_EQ(on.TopRow(), "s 9");
    EXPECT_EQ(on.viewer.lines.Count(), 61);
    ASSERT_TRUE(OpenSessionFile(on.viewer, input)) << "nor when it is shown";
    EXPECT_EQ(on.TopRow(), "s 9");
  }
}

TEST(Session, EachFileStartsFromTheCharacterSetChosenLastAndTheDialectForcedHoldsForAll) {
  Several on({"--dialect=turbo", "u.pas", "a.pas", "m.pas"}, [](ScriptedPc& pc) {
    // The bytes C3 B6 and C3 9F are two letters in UTF-8, by which the character set is found. The
    // literal is split before the "e", a hex digit that would otherwise join the escape \x9f.
    pc.AddFile("u.pas",
               "x := 'Gr\xc3\xb6\xc3\x9f"
               "e';\r\n");
    pc.AddFile("m.pas", "// modern\r\n");
  });
  EXPECT_EQ(on.viewer.settings.charSet, CharSet::Utf8) << "found in the text";
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  // The set found in u.pas holds for that file alone; the next one starts from the user's set
  // again.
  EXPECT_EQ(on.viewer.settings.charSet, CharSet::Ascii) << "the user chose none";
  ToggleCharSet(on.viewer.setup);  // ANSI
  ASSERT_TRUE(OpenSessionFile(on.viewer, 0));
  // The same file came up as UTF-8 before. Once the user has chosen a set, the text no longer
  // decides.
  EXPECT_EQ(on.viewer.settings.charSet, CharSet::Ansi) << "the user's choice";
  ASSERT_TRUE(OpenSessionFile(on.viewer, 2));
  EXPECT_EQ(on.viewer.settings.charSet, CharSet::Ansi);
  // Turbo Pascal has no // comments, yet the one in m.pas does not change the dialect forced on
  // the command line.
  EXPECT_EQ(on.viewer.document.dialect, Dialect::Turbo);
}

TEST(Session, AUnitOrAnIncludeNamedOpensInTheSessionOrIsReportedWithWhereItWasLookedFor) {
  Several on({"--unit-path=lib", "src/main.pas"}, [](ScriptedPc& pc) {
    pc.AddFile("src/main.pas", Lines("main", 50));
    pc.AddFile("lib/Utils.pp", Lines("utils", 50));
    pc.AddFile("src/Defs.inc", Lines("defs", 50));
  });
  ASSERT_TRUE(OpenUnit(on.viewer, "utils"));
  EXPECT_TRUE(on.Shows("lib/Utils.pp"));
  // From the unit, its own directory is lib: the include is not there.
  on.pc.Checkpoint([&] {
    EXPECT_TRUE(on.ScreenHolds("Kann Include-Datei nicht finden: defs"));
    EXPECT_TRUE(on.ScreenHolds("gesucht in: lib"));
  });
  on.pc.Key(key::kEnter);
  EXPECT_FALSE(OpenInclude(on.viewer, "defs"));
  EXPECT_EQ(on.TopRow(), "utils 0");
  EXPECT_FALSE(on.ScreenHolds("Kann"));
  ASSERT_TRUE(OpenSessionFile(on.viewer, 0));
  // With main.pas shown again the search starts in src, and it finds Defs.inc without the
  // extension and in another letter case.
  ASSERT_TRUE(OpenInclude(on.viewer, "DEFS"));
  EXPECT_EQ(on.TopRow(), "defs 0");
  ASSERT_TRUE(OpenSessionFile(on.viewer, 0));
  on.pc.Checkpoint([&] {
    EXPECT_TRUE(on.ScreenHolds("Kann Unit nicht finden: SysUtils"));
    EXPECT_TRUE(on.ScreenHolds("gesucht in: src, lib"));
  });
  on.pc.Key(key::kEnter);
  EXPECT_FALSE(OpenUnit(on.viewer, "SysUtils"));
  EXPECT_TRUE(on.Shows("src/main.pas"));
  std::vector<std::string> names;
  for (const SessionFile& file : on.viewer.session.Files()) names.push_back(file.fileName);
  // The two names that were not found have added no entries.
  EXPECT_EQ(names, (std::vector<std::string>{"src/main.pas", "lib/Utils.pp", "src/Defs.inc"}));
  EXPECT_TRUE(on.pc.ScriptDone());
}

// Ctrl-F's box on the 25-row screen: its list's rows 3 to 20, from column 5,
// 69 cells wide.
std::string Row(const std::string& mark, const std::string& name, const std::string& line) {
  // The list keeps a blank on either side.
  std::string row = " " + mark + name;
  return row + std::string(kListWidth - 1 - row.size() - line.size(), ' ') + line;
}

TEST(FilesBox, ListsTheFilesWithTheirLinesTheBarOnTheNextAndEnterOpensIt) {
  Several on({"a.pas", "b.pas", "c.pas"});
  on.ScrollTo(30);
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  on.ScrollTo(5);
  std::vector<testing::ListBoxLook> looks;
  std::vector<std::string> tops;
  // Four rows are read for three files, so that the empty fourth shows where the list ends.
  const auto lookAtBox = [&] { looks.push_back(testing::LookAtListBox(on.pc, on.viewer, 4)); };
  const auto lookAtText = [&] { tops.push_back(on.TopRow()); };
  on.pc.Key(key::kCtrlF);
  on.pc.Checkpoint(lookAtBox);
  on.pc.Key(key::kEnter);  // the next file: c.pas, at its start
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kCtrlF);
  on.pc.Checkpoint(lookAtBox);
  on.pc.Key(key::kEnter);  // after the last, the first: a.pas where it was left
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kCtrlF);
  on.pc.Keys("B.P");  // the filter, letter case aside
  on.pc.Checkpoint(lookAtBox);
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kCtrlF);
  on.pc.Key(key::kEsc);  // closes the box, no more
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  ASSERT_EQ(looks.size(), 3u);
  const std::string shown = "\xAF ";
  EXPECT_EQ(looks[0].rows, (std::vector<std::string>{Row("  ", "a.pas", "31"), Row(shown, "b.pas", "6"),
                                                     Trimmed(Row("  ", "c.pas", "")), ""}));
  EXPECT_EQ(looks[0].bar, 2);
  EXPECT_EQ(looks[1].rows[2], Row(shown, "c.pas", "1"));
  // c.pas is shown and is the last, so the next file is the first row.
  EXPECT_EQ(looks[1].bar, 0);
  EXPECT_EQ(looks[2].rows, (std::vector<std::string>{Row("  ", "b.pas", "6"), "", "", ""}));
  EXPECT_EQ(looks[2].bar, 0);
  EXPECT_EQ(tops, (std::vector<std::string>{"c 0", "a 30", "b 5", "b 5"}));
  EXPECT_TRUE(on.pc.ScriptDone());
}

TEST(FilesBox, ANameShowsItsUtf8LettersOrElseItsBytesInCodePage437AndOpensByItsBytes) {
  Several on({"a.pas", "b\x84r.pas", "\xC3\x84rger.pas", "-"}, [](ScriptedPc& pc) {
    pc.AddFile("b\x84r.pas", Lines("b", 10));
    pc.AddFile("\xC3\x84rger.pas", Lines("c", 10));
    pc.SetStandardInput(Lines("s", 10));
  });
  // 84 alone is not valid UTF-8, so the byte stays as it is. C3 84 is the UTF-8 form of a letter
  // that code page 437 has at 8E, so the next name gets one byte shorter.
  EXPECT_EQ(FileRowOf(on.viewer, 1).name, "b\x84r.pas");
  EXPECT_EQ(FileRowOf(on.viewer, 2).name, "\x8Erger.pas");
  EXPECT_EQ(FileRowOf(on.viewer, 3).name, "(Standardeingabe)");
  EXPECT_EQ(FileRowOf(on.viewer, 1).line, "") << "not shown yet";
  ASSERT_TRUE(OpenSessionFile(on.viewer, 1));
  EXPECT_TRUE(on.Shows("b\x84r.pas"));
  // The bar starts on the row after the shown file: 2 for file 1, and 0 for file 3, the last of
  // four.
  EXPECT_EQ(FirstFileRow(on.viewer), 2u);
  ASSERT_TRUE(OpenSessionFile(on.viewer, 2));
  EXPECT_TRUE(on.Shows("\x8Erger.pas"));
  EXPECT_EQ(FileRowOf(on.viewer, 1).line, "1");
  ASSERT_TRUE(OpenSessionFile(on.viewer, 3));
  EXPECT_EQ(FirstFileRow(on.viewer), 0u) << "after the last, the first";
}

}  // namespace
}  // namespace spiegel
