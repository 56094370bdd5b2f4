// Ctrl-O in the running viewer: the outline's rows in their box, the bar's
// start, the filter, a jump to a declaration and the way back, and the units
// and include files its rows open.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/outline_box.h"
#include "app/session.h"
#include "app/startup.h"
#include "console/colour_table.h"
#include "list_box_look.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;
using testing::kListWidth;
using testing::Trimmed;

// "tag 0\r\n..." : filler that names its file and holds no declaration.
std::string Filler(const std::string& tag, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "{ " + tag + " " + std::to_string(i) + " }\r\n";
  return bytes;
}

// A program with one of each kind of row; its routine's body far enough
// down to come on top.
std::string Program() {
  return "program Haupt;\r\n"                  // 1
         "uses Utils, Fehlt,\r\n"              // 2
         "  Andere in 'sub\\andere.pas';\r\n"  // 3
         "{$I defs}\r\n"                       // 4
         "type\r\n"                            // 5
         "  TKlasse = class\r\n"               // 6
         "    procedure Tu;\r\n"               // 7
         "  end;\r\n" +                        // 8
         Filler("main", 40) +                  // 9-48
         "procedure TKlasse.Tu;\r\n"           // 49
         "  procedure Innen;\r\n"              // 50
         "  begin end;\r\n"                    // 51
         "begin\r\n"                           // 52
         "end;\r\n" +                          // 53
         Filler("body", 40) +                  // 54-93
         "begin\r\n"                           // 94
         "end.\r\n" +                          // 95
         Filler("end", 40);
}

struct WithProgram {
  explicit WithProgram(std::vector<std::string> args) : viewer(pc) {
    pc.SetArguments(std::move(args));
    pc.AddFile("src/main.pas", Program());
    pc.AddFile("src/utils.pas",
               "unit Utils;\r\ninterface\r\nuses Andere in 'sub/andere.pas';\r\nimplementation\r\nend.\r\n" +
                   Filler("utils", 40));
    pc.AddFile("src/sub/andere.pas", "unit Andere;\r\ninterface\r\nuses Zwei;\r\nimplementation\r\nend.\r\n");
    pc.AddFile("src/sub/zwei.pas", "unit Zwei;\r\ninterface\r\nuses Andere;\r\nimplementation\r\nend.\r\n");
    pc.AddFile("src/leer.pas", Filler("leer", 40));
    pc.AddFile("src/defs.inc", "{$I defs.inc}\r\nprocedure Def;\r\n" + Filler("defs", 40));
    StartUp(viewer, StartUpEnd::BeforeFile);
    StartWithFile(viewer);
  }
  std::string TopRow() const { return Trimmed(pc.RowText(1)); }
  bool Shows(const std::string& name) const { return pc.RowText(0).find(" " + name + " ") != std::string::npos; }
  bool ScreenHolds(const std::string& text) const {
    for (int row = 0; row < pc.Rows(); ++row)
      if (pc.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }
  ScriptedPc pc;
  Viewer viewer;
};

// The box on the 25-row screen: its list's rows 3 to 20, from column 5,
// 69 cells wide.
// The list keeps a blank on either side; the line number ends the row.
std::string Row(const std::string& text, const std::string& line) {
  const std::string row = " " + text;
  return row + std::string(kListWidth - 1 - row.size() - line.size(), ' ') + line;
}

struct Mark {
  std::string top;
  std::uint8_t highlight = 0;
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::int64_t length = 0;
  bool bySearch = false;
  bool operator==(const Mark&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Mark& mark) {
    return out << '"' << mark.top << "\" " << int{mark.highlight} << " " << mark.line << "," << mark.column << "+"
               << mark.length << (mark.bySearch ? " search" : "");
  }
};

TEST(OutlineBox, ListsTheRowsIndentedWithTheirLinesFiltersAndJumpsThereAsAJumpAndEscStays) {
  WithProgram on({"src/main.pas"});
  on.viewer.viewport.topLine = 60;
  RefreshText(on.viewer.display);
  std::vector<testing::ListBoxLook> looks;
  std::vector<Mark> marks;
  const auto lookAtBox = [&] { looks.push_back(testing::LookAtListBox(on.pc, on.viewer, 11)); };
  const auto lookAtText = [&] {
    const SearchState& search = on.viewer.search;
    marks.push_back({on.TopRow(), search.highlight, search.matchLine, search.matchColumn, search.matchLength,
                     search.markedBySearch});
  };
  on.pc.Key(key::kCtrlO);
  on.pc.Checkpoint(lookAtBox);
  on.pc.Key(key::kEsc);  // closes the box, no more
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kCtrlO);
  on.pc.Keys("tklasse.");  // the filter, letter case aside
  on.pc.Checkpoint(lookAtBox);
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kCtrlQ);
  on.pc.Key('p');  // back to where the view stood
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kCtrlO);
  on.pc.Keys("innen");
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint(lookAtText);
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0].rows,
            (std::vector<std::string>{Row("program Haupt;", "1"), Row("uses Utils", "2"), Row("uses Fehlt", "2"),
                                      Row("uses Andere in 'sub\\andere.pas'", "3"), Row("{$I defs}", "4"),
                                      Row("TKlasse = class", "6"), Row("  procedure Tu;", "7"),
                                      Row("procedure TKlasse.Tu;", "49"), Row("  procedure Innen;", "50"),
                                      Row("begin", "94"), ""}));
  EXPECT_EQ(looks[0].bar, 8) << "the last row at or above the top line";
  EXPECT_EQ(looks[1].rows[0], Row("procedure TKlasse.Tu;", "49"));
  EXPECT_EQ(looks[1].rows[1], "");
  EXPECT_EQ(looks[1].bar, 0);
  const std::string shownBefore = "{ body 7 }";
  // A jump's mark from the row's column to the end of the line's text, as
  // Ctrl-G marks; no search's.
  EXPECT_EQ(marks, (std::vector<Mark>{{shownBefore, 0, 0, 0, 0, false},
                                      {"PROCEDURE TKlasse.Tu;", 1, 48, 1, 21, false},
                                      {shownBefore, 0, 48, 1, 21, false},
                                      {"  PROCEDURE Innen;", 1, 49, 3, 16, false}}));
  EXPECT_TRUE(on.pc.ScriptDone());
}

TEST(OutlineBox, AUnitsOrAnIncludesRowOpensItsFileAsAJumpAndWhatIsNotFoundLeavesTheView) {
  WithProgram on({"src/main.pas"});
  std::vector<std::string> shown;
  const auto lookAtFile = [&] {
    const std::string status = on.pc.RowText(0);
    shown.push_back(status.substr(status.find(' ') + 1, status.find(" \xB3") - status.find(' ') - 1));
  };
  std::vector<bool> messages;
  const auto lookForMessage = [&] { messages.push_back(on.ScreenHolds("Kann Unit nicht finden: Fehlt")); };
  on.pc.Key(key::kCtrlO);
  on.pc.Keys("utils");
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint(lookAtFile);
  on.pc.Key(key::kCtrlQ);
  on.pc.Key('p');
  on.pc.Checkpoint(lookAtFile);
  on.pc.Key(key::kCtrlO);
  on.pc.Keys("fehlt");
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint(lookForMessage);
  on.pc.Key(key::kEnter);
  on.pc.SettledCheckpoint(lookForMessage);
  on.pc.Checkpoint(lookAtFile);
  on.pc.Key(key::kCtrlO);
  on.pc.Keys("defs");  // no extension: defs.inc
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint(lookAtFile);
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  EXPECT_EQ(shown, (std::vector<std::string>{"src/utils.pas", "src/main.pas", "src/main.pas", "src/defs.inc"}));
  EXPECT_EQ(messages, (std::vector<bool>{true, false}));
  EXPECT_TRUE(on.pc.ScriptDone());
}

// A file without declarations: one row says so, and Enter on it only
// closes the box.
TEST(OutlineBox, AFileWithoutDeclarationsShowsOneRowThatSaysSo) {
  WithProgram on({"src/leer.pas"});
  std::vector<testing::ListBoxLook> looks;
  on.pc.Key(key::kCtrlO);
  on.pc.Checkpoint([&] { looks.push_back(testing::LookAtListBox(on.pc, on.viewer, 2)); });
  on.pc.Key(key::kEnter);
  on.pc.Checkpoint([&] { EXPECT_EQ(on.TopRow(), "{ leer 0 }"); });
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0].rows, (std::vector<std::string>{" (keine Deklarationen)", ""}));
  EXPECT_EQ(looks[0].bar, 0);
  EXPECT_EQ(on.viewer.jumps.Back(PlaceOf(on.viewer.display)), std::nullopt) << "no jump";
  EXPECT_TRUE(on.pc.ScriptDone());
}

// Files that name each other: a file that includes itself, two units that
// use each other. Each opens as often as asked and nothing loops.
TEST(OutlineBox, AFileThatIncludesItselfAndUnitsThatUseEachOtherEachOpen) {
  WithProgram on({"src/defs.inc"});
  std::vector<std::string> shown;
  const auto lookAtFile = [&] {
    const std::string status = on.pc.RowText(0);
    shown.push_back(status.substr(status.find(' ') + 1, status.find(" \xB3") - status.find(' ') - 1));
  };
  const auto openRow = [&](const std::string& filter) {
    on.pc.Key(key::kCtrlO);
    on.pc.Keys(filter);
    on.pc.Key(key::kEnter);
    on.pc.SettledCheckpoint(lookAtFile);
  };
  openRow("{$i");
  openRow("{$i");
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  ASSERT_TRUE(OpenUnit(on.viewer, "Andere", "sub/andere.pas"));
  openRow("zwei");
  openRow("andere");
  openRow("zwei");
  on.pc.Key(key::kEsc);
  MainLoop(on.viewer);
  EXPECT_EQ(shown, (std::vector<std::string>{"src/defs.inc", "src/defs.inc", "src/sub/zwei.pas", "src/sub/andere.pas",
                                             "src/sub/zwei.pas"}));
  EXPECT_EQ(on.viewer.session.Files().size(), 3u) << "each file listed once";
  EXPECT_TRUE(on.pc.ScriptDone());
}

}  // namespace
}  // namespace spiegel
