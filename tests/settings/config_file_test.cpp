/*
 * Checks the way of the viewer's settings and colours into the 24-byte configuration file and
 * back: where the file lies, how it is loaded, and the dialog that saves it. Each test builds a
 * scripted PC with its files, environment and faults, queues keys, mouse events and checkpoints,
 * and then calls the function under test, which works through that queue. What a dialog shows has
 * to be captured by a checkpoint queued before the input that closes it, since the window is
 * restored on return. Loading starts from the values already in the viewer, so a fresh viewer
 * shows what the file itself contributed.
 */
#include "settings/config_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using platform::ScriptedPc;
using testing::BytesOf;
using testing::NumberedLines;
using testing::SettingBytes;
using testing::SettingsOf;
using testing::ViewerOnPc;
using testing::ViewerWithFile;

using key::kEnter;
using key::kEsc;

// The name the scripted PC's executable C:\TOOLS\SPIEGEL.EXE gives.
const std::string kName = "C:\\TOOLS\\SPIEGEL.CFG";

// Builds file contents from numbers. The cast keeps the bit pattern of values up to 0xFF, and
// appending one at a time keeps zero bytes, which a C string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// One byte for each colour in table order, which is also their order in the file, right after the
// caseStyle byte.
std::string SchemeBytes(const ColourTable& table) { return std::string(table.entries.begin(), table.entries.end()); }

// Searches row by row, so a text that wraps onto a second row is not found. For a box it must run
// inside a checkpoint, while the box is still up.
bool ScreenShows(const ScriptedPc& pc, const std::string& text) {
  for (int row = 0; row < pc.Rows(); ++row)
    if (pc.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

// The name is cut at the last separator of either kind, then at the last dot that is not the
// name's first character. With nothing left of the name, the result is CFG without a dot, as for
// an empty path.
TEST(ConfigFileName, KeepsTheDirectoryAndUpperCasesTheNameWithoutItsLastExtension) {
  struct Case {
    std::string executable;
    std::string config;
  };
  const Case cases[] = {
      {"/usr/local/bin/spiegel", "/usr/local/bin/SPIEGEL.CFG"},
      {"C:\\TOOLS\\SPIEGEL.EXE", "C:\\TOOLS\\SPIEGEL.CFG"},
      {"", "CFG"},
      {"/home/Anna/Werkzeuge/Spiegel.bin", "/home/Anna/Werkzeuge/SPIEGEL.CFG"},
      {"/opt/app.d/spiegel", "/opt/app.d/SPIEGEL.CFG"},  // a dot only in the directory
      {"/opt/.spiegel", "/opt/.SPIEGEL.CFG"},            // a leading dot is no extension
      {"/opt/.spiegel.exe", "/opt/.SPIEGEL.CFG"},
      {"spiegel.tar.gz", "SPIEGEL.TAR.CFG"},  // no directory: only the last extension goes
      {"spiegel.", "SPIEGEL.CFG"},
      {"/usr/bin/", "/usr/bin/CFG"},  // no name at all
      {"c:/dos\\sp", "c:/dos\\SP.CFG"},
      {"/bin/gr\x81n", "/bin/GR\x9AN.CFG"},  // upper-cased in code page 437
      // A UTF-8 name is upper-cased in UTF-8: only letters with a capital
      // in the code page change, and no byte of a sequence on its own.
      {"/opt/spiegel\xC3\xA4", "/opt/SPIEGEL\xC3\x84.CFG"},
      {"/opt/gr\xC3\xBC\xC3\x9F\xE2\x82\xAC", "/opt/GR\xC3\x9C\xC3\x9F\xE2\x82\xAC.CFG"},
      {"/home/j\xC3\xBCrgen/spiegel", "/home/j\xC3\xBCrgen/SPIEGEL.CFG"},
  };
  for (const Case& c : cases) {
    // A new PC for each case, so that no path carries over.
    ViewerOnPc on;
    on.pc.SetExecutablePath(c.executable);
    EXPECT_EQ(ConfigFileName(on.viewer.pc), c.config) << '"' << c.executable << '"';
  }
}

// --- An installed copy: the executable's directory cannot be written ---

const std::string kInstalled = "/usr/local/bin/spiegel";
// The file belonging to kInstalled in its own directory: the name upper-cased, the directory left
// as it is.
const std::string kBeside = "/usr/local/bin/SPIEGEL.CFG";

// A PC whose program directory refuses writes. An empty home leaves HOME unset instead of setting
// it to an empty string.
struct Installed : ViewerOnPc {
  explicit Installed(const std::string& home = "/home/anna") {
    pc.SetExecutablePath(kInstalled);
    pc.SetUnwritableDirectory("/usr/local/bin/");
    if (!home.empty()) pc.SetEnvironment("HOME", home);
  }
};

// The user's directory is chosen only if the program's cannot be written and an absolute base is
// known: first XDG_CONFIG_HOME, then HOME with .config added. Without either, the name beside the
// program is kept, although it cannot be written there.
TEST(ConfigFileName, WhereTheExecutablesDirectoryCannotBeWrittenIsTheUsersDirectory) {
  struct Case {
    const char* what;
    bool writable;
    // No value means the variable is not set at all, which differs from the empty string tried in
    // one case.
    std::optional<std::string> home;
    std::optional<std::string> xdg;
    std::string config;
  };
  const std::string user = "/home/anna/.config/spiegel/SPIEGEL.CFG";
  const Case cases[] = {
      {"a writable directory keeps its file", true, "/home/anna", "/xdg", kBeside},
      {"the default", false, "/home/anna", std::nullopt, user},
      {"an absolute XDG_CONFIG_HOME", false, "/home/anna", "/xdg", "/xdg/spiegel/SPIEGEL.CFG"},
      {"a relative one is ignored", false, "/home/anna", "xdg", user},
      {"so is an empty one", false, "/home/anna", "", user},
      {"without a home", false, std::nullopt, std::nullopt, kBeside},
      {"with a relative home", false, "anna", std::nullopt, kBeside},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    on.pc.SetExecutablePath(kInstalled);
    if (!c.writable) on.pc.SetUnwritableDirectory("/usr/local/bin/");
    if (c.home) on.pc.SetEnvironment("HOME", *c.home);
    if (c.xdg) on.pc.SetEnvironment("XDG_CONFIG_HOME", *c.xdg);
    EXPECT_EQ(ConfigFileName(on.viewer.pc), c.config) << c.what;
  }
}

// Two starts of an installed copy: the first reads the file beside the program and saves to the
// user's directory, the second finds both files and must prefer the user's.
TEST(InstalledCopy, SavesToTheUsersDirectoryMakingItAndTheNextStartReadsItBack) {
  // A UTF-8 home: the box shows its letters, the file has its bytes.
  const std::string home = "/home/j\xC3\xBCrgen";
  const std::string user = home + "/.config/spiegel/SPIEGEL.CFG";
  // The home is passed in UTF-8, where the letter takes two bytes; in the box it must arrive as
  // the single code page 437 byte 0x81.
  Installed on(home);
  // What an installer put beside the program is read until the user saves.
  on.pc.AddFile(kBeside, Bytes({1}) + SchemeBytes(kSchemeB) + Bytes({0, 8, 0}));
  // The screen holds nothing that would choose scheme B, so these colours can only come from the
  // file beside the program.
  LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
  EXPECT_EQ(on.viewer.colours, kSchemeB);
  on.viewer.settings.tabWidth = 3;
  std::string box;
  // The third row below the window's top carries the file name. It is read here because the box is
  // gone once the dialog returns.
  on.pc.Checkpoint([&] { box = on.pc.RowText(on.viewer.console.window.top + 3); });
  on.pc.Key(kEnter);
  SaveConfigDialog(on.viewer.setup);
  EXPECT_NE(box.find("/home/j\x81rgen/.config/spiegel/SPIEGEL.CFG"), std::string::npos) << box;
  EXPECT_EQ(on.pc.FileBytes(user).value_or("").size(), kConfigFileSize);
  // Neither directory existed, so saving has to make the parent first and then the one inside it.
  EXPECT_TRUE(on.pc.MadeDirectories().contains(home + "/.config"));
  EXPECT_TRUE(on.pc.MadeDirectories().contains(home + "/.config/spiegel"));

  // A second PC takes the place of the next program start; the saved file is carried over by hand.
  // The file beside the program says tab width 8 and the user's says 3, so the width tells which
  // one was read.
  Installed next(home);
  next.pc.AddFile(kBeside, Bytes({1}) + SchemeBytes(kSchemeB) + Bytes({0, 8, 0}));
  next.pc.AddFile(user, *on.pc.FileBytes(user));
  LoadConfig(next.viewer.pc, next.viewer.settings, next.viewer.colours);
  EXPECT_EQ(next.viewer.settings.tabWidth, 3);
}

// The two files differ in tab width, 2 in the user's directory and 5 beside the program, so
// reading 5 shows which was taken. Saving goes to the same place and makes no directory.
TEST(InstalledCopy, AWritableDirectoryKeepsItsFileAndNeverReadsTheUsers) {
  ViewerOnPc on;
  on.pc.SetExecutablePath(kInstalled);
  on.pc.SetEnvironment("HOME", "/home/anna");
  on.pc.AddFile("/home/anna/.config/spiegel/SPIEGEL.CFG", Bytes({0}) + SchemeBytes(kSchemeA) + Bytes({0, 2, 0}));
  on.pc.AddFile(kBeside, Bytes({0}) + SchemeBytes(kSchemeA) + Bytes({0, 5, 0}));
  LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
  EXPECT_EQ(on.viewer.settings.tabWidth, 5);
  on.pc.Key(kEnter);
  SaveConfigDialog(on.viewer.setup);
  EXPECT_EQ(on.pc.FileBytes(kBeside).value_or("").size(), kConfigFileSize);
  EXPECT_TRUE(on.pc.MadeDirectories().empty());
}

// Both directories refuse writes here. The message must name the path that was tried, not the one
// beside the program.
TEST(InstalledCopy, AFailureInTheUsersDirectoryIsReportedWithThatPath) {
  Installed on;
  on.pc.SetUnwritableDirectory("/home/anna/.config/spiegel/");
  bool reported = false;
  on.pc.Key(kEnter);
  on.pc.Checkpoint([&] {
    reported = ScreenShows(on.pc, "Kann Datei nicht schreiben:") &&
               ScreenShows(on.pc, "/home/anna/.config/spiegel/SPIEGEL.CFG");
  });
  on.pc.Key(' ');
  SaveConfigDialog(on.viewer.setup);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(on.pc.ScriptDone());
}

// A 30-byte file: caseStyle 2, colours with blink bits, charSet 1,
// tabWidth 4, showControls 1, then six bytes a loader must not take.
std::string FullFile() {
  // Colour i is 0x80 + 3 * i, so each differs from its neighbours and has bit 7 set: colour 1 is
  // 0x83 and colour 19 is 0xB9. A value in the wrong place shows up at once.
  std::string bytes = Bytes({2});
  for (int i = 0; i < 20; ++i) bytes += static_cast<char>(0x80 + 3 * i);
  return bytes + Bytes({1, 4, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

// A short file is no error: what it does not reach keeps the value from before. Ten bytes give
// caseStyle and nine colours; 22 bytes give all twenty colours and charSet, but leave tabWidth at
// 8. Bytes after the 24th are ignored.
TEST(LoadConfig, FillsTheFieldsInFileOrderAsFarAsTheFileReaches) {
  struct Case {
    std::size_t size;
    SettingBytes settings;
    std::size_t coloursFromFile;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 8}, 0},   {1, {2, 0, 0, 8}, 0},   {10, {2, 0, 0, 8}, 9},
      {22, {2, 1, 0, 8}, 20}, {24, {2, 1, 1, 4}, 20}, {30, {2, 1, 1, 4}, 20},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    // A found file, even an empty one, wins over the screen rule.
    on.pc.SetCell(0, 1, ' ', 0x1F);
    on.pc.AddFile(kName, FullFile().substr(0, c.size));
    LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
    EXPECT_EQ(BytesOf(on.viewer.settings), c.settings) << c.size << " bytes";
    for (std::size_t i = 0; i < kColourCount; ++i) {
      // Past the end of the file the colours stay those of scheme A, although the screen cell set
      // above would have chosen scheme B had there been no file.
      const std::uint8_t expected = i < c.coloursFromFile ? static_cast<std::uint8_t>(0x80 + 3 * i) : kSchemeA[i];
      EXPECT_EQ(on.viewer.colours[i], expected) << c.size << " bytes, colour " << i;
    }
    EXPECT_EQ(on.pc.OpenHandles(), 0);
  }
}

// Each value is judged alone. The highest accepted are caseStyle 3, charSet 2 and showControls 1,
// and tabWidth runs from 1 to 8. A value outside falls back to its default, not to the nearest
// limit: a tabWidth of 0 becomes 8, not 1.
TEST(LoadConfig, RepairsSettingsOutOfRangeAndKeepsTheRest) {
  struct Case {
    SettingBytes read;
    SettingBytes loaded;
  };
  const Case cases[] = {
      {{7, 5, 2, 0}, {0, 0, 0, 8}}, {{4, 3, 255, 9}, {0, 0, 0, 8}}, {{3, 1, 1, 8}, {3, 1, 1, 8}},
      {{0, 0, 0, 1}, {0, 0, 0, 1}}, {{0, 2, 0, 8}, {0, 2, 0, 8}},   {{0, 0, 0, 7}, {0, 0, 0, 7}},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    const SettingBytes& r = c.read;
    // In the file tabWidth comes before showControls, while SettingBytes lists them the other way
    // round; the order here is the file's.
    on.pc.AddFile(kName, Bytes({r.caseStyle}) + SchemeBytes(kSchemeB) + Bytes({r.charSet, r.tabWidth, r.showControls}));
    LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
    const std::string label = "read " + std::to_string(r.caseStyle) + "," + std::to_string(r.charSet) + "," +
                              std::to_string(r.showControls) + "," + std::to_string(r.tabWidth);
    EXPECT_EQ(BytesOf(on.viewer.settings), c.loaded) << label;
    EXPECT_EQ(on.viewer.colours, kSchemeB) << label;
  }
}

// Five bytes arrive before the failure: caseStyle and colours 0 to 3. Colour 3 is therefore 0x80 +
// 9 = 0x89, and colour 4 is still that of scheme A.
TEST(LoadConfig, AReadFailureKeepsWhatArrivedAndClosesTheFile) {
  ViewerOnPc on;
  on.pc.AddFile(kName, FullFile()).failReadAfter = 5;
  LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
  EXPECT_EQ(BytesOf(on.viewer.settings).caseStyle, 2);
  EXPECT_EQ(on.viewer.colours[3], 0x89);
  EXPECT_EQ(on.viewer.colours[4], kSchemeA[4]);
  EXPECT_EQ(on.viewer.settings.tabWidth, 8);
  EXPECT_EQ(on.pc.OpenHandles(), 0);
}

// The cell in column 0 of row 1 decides, by its whole attribute byte and not by its character.
TEST(LoadConfig, WithoutAFileTheScreenFoundAtStartChoosesTheScheme) {
  struct Case {
    int column;
    int row;
    std::uint8_t attribute;
    bool schemeB;
  };
  const Case cases[] = {
      {0, 1, 0x1F, true},    // bright white on blue in the first cell of the second row
      {0, 1, 0x1E, false},   //
      {0, 1, 0x9F, false},   // the blink bit makes it another attribute
      {1, 1, 0x1F, false},   // only that one cell counts
      {0, 0, 0x1F, false},   //
      {79, 0, 0x1F, false},  //
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    on.pc.SetCell(c.column, c.row, 'x', c.attribute);
    LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
    // The plus sign turns the attribute into an int, so that a failure prints a number and not a
    // character.
    EXPECT_EQ(on.viewer.colours, c.schemeB ? kSchemeB : kSchemeA) << c.column << "," << c.row << " " << +c.attribute;
    EXPECT_EQ(on.viewer.settings.tabWidth, 8);
  }
  // A directory of that name cannot be opened: the screen rule applies.
  ViewerOnPc on;
  // The name exists but gives no readable file, so the loader must treat it like no file and look
  // at the screen.
  on.pc.AddDirectory(kName);
  on.pc.SetCell(0, 1, ' ', 0x1F);
  LoadConfig(on.viewer.pc, on.viewer.settings, on.viewer.colours);
  EXPECT_EQ(on.viewer.colours, kSchemeB);
}

// The scheme rule looks at the screen as it was found, so the configuration has to be loaded
// before the first drawing overwrites that cell. The second case has the same cell, and there the
// file must win.
TEST(LoadConfig, StartUpReadsTheFileBeforeAnythingIsDrawn) {
  struct Case {
    std::optional<std::string> file;
    ColourTable colours;
  };
  ColourTable own = kSchemeA;
  own[ColourRole::Plain] = 0x1E;
  const Case cases[] = {{std::nullopt, kSchemeB}, {Bytes({1}) + SchemeBytes(own) + Bytes({0, 8, 0}), own}};
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments({"A.PAS"});
    pc.AddFile("A.PAS", "x");
    pc.SetCell(0, 1, ' ', 0x1F);
    if (c.file) pc.AddFile(kName, *c.file);
    pc.ExtendedKey(key::kF10);  // for a main loop
    // The viewer works on this PC, so files, screen and keys are prepared first and read when it
    // runs.
    Viewer viewer(pc);
    EXPECT_EQ(RunViewer(viewer), 0);
    EXPECT_EQ(viewer.colours, c.colours);
    // The screen left behind has the Plain colour of the loaded table.
    EXPECT_EQ(pc.Attr(0, 0), c.colours[ColourRole::Plain]);
  }
}

// --- Saving ---

struct Save : ::testing::Test, ViewerOnPc {
  // Dots in another colour cover the screen, so a blank found inside the box must have been drawn
  // by the box.
  Save() { pc.FillScreen('.', 0x1E); }
  // The key is queued before the call because the dialog returns only when something has decided
  // it. A checkpoint queued earlier by the test runs while the box is open.
  void SaveWithKey(std::uint8_t key = kEnter) {
    pc.Key(key);
    SaveConfigDialog(viewer.setup);
  }
};

// In order: caseStyle, the twenty colours of scheme A, charSet, tabWidth 8 and showControls. This
// pins the layout byte by byte, so that a reordering shows even if loading and saving were changed
// together.
TEST_F(Save, TheDefaultsGiveTheTwentyFourBytesOfTheFormat) {
  viewer.settings.lineNumbers = LineNumbers::Shown;  // no byte of the file
  SaveWithKey();
  EXPECT_EQ(pc.FileBytes(kName), Bytes({0x00, 0x1D, 0x17, 0x17, 0x1F, 0x1D, 0x1E, 0x1A, 0x1C, 0x1B, 0x1B, 0x07,
                                        0x08, 0x70, 0x30, 0x5F, 0x0F, 0x30, 0x30, 0x07, 0x4F, 0x00, 0x08, 0x00}));
  EXPECT_TRUE(pc.ScriptDone());
  EXPECT_EQ(pc.OpenHandles(), 0);
}

TEST_F(Save, ChangedValuesReplaceALongerFileAndLoadBackAsTheyWere) {
  // Forty bytes, longer than the format: the save must leave 24 and no tail of the old contents.
  pc.AddFile(kName, std::string(40, '\x01'));
  viewer.settings = SettingsOf({2, 1, 1, 3});
  viewer.colours = kSchemeB;
  viewer.colours[ColourRole::BraceComment] = 0x9C;
  viewer.colours[ColourRole::ErrorText] = 0x00;
  SaveWithKey();
  const std::string saved = pc.FileBytes(kName).value_or("");
  EXPECT_EQ(saved, Bytes({2}) + SchemeBytes(viewer.colours) + Bytes({1, 3, 1}));
  EXPECT_EQ(saved.size(), kConfigFileSize);
  // Byte 0 is caseStyle, so byte 2 is colour 1. Its blink bit is written as it stands.
  EXPECT_EQ(static_cast<std::uint8_t>(saved[2]), 0x9C);

  ViewerOnPc next;
  next.pc.AddFile(kName, saved);
  // The file has no byte for line numbers, so loading must leave alone what was set before.
  next.viewer.settings.lineNumbers = LineNumbers::Shown;  // as an option set it
  LoadConfig(next.viewer.pc, next.viewer.settings, next.viewer.colours);
  EXPECT_EQ(next.viewer.settings.lineNumbers, LineNumbers::Shown);
  EXPECT_EQ(next.viewer.colours, viewer.colours);
  EXPECT_EQ(BytesOf(next.viewer.settings).caseStyle, 2);
  EXPECT_EQ(BytesOf(next.viewer.settings).charSet, 1);
  EXPECT_EQ(BytesOf(next.viewer.settings).showControls, 1);
  EXPECT_EQ(next.viewer.settings.tabWidth, 3);
}

// Whichever step fails, the old file keeps its bytes. The new contents must therefore not touch it
// until all 24 bytes are written and the commit succeeds. The setting in memory stays as the user
// changed it.
TEST(SaveFailure, IsReportedAndLeavesTheOldFileWhole) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPc&)> fail;
  };
  const Case cases[] = {
      {"read-only directory", [](ScriptedPc& pc) { pc.FailCreate(kName); }},
      {"first write fails", [](ScriptedPc& pc) { pc.FailWriteAfter(0); }},
      {"no room for all 24 bytes", [](ScriptedPc& pc) { pc.FailWriteAfter(23); }},
      {"interrupted commit", [](ScriptedPc& pc) { pc.FailCommit(); }},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    // Every setting is valid and the tab width is 4, against the 2 about to be saved, so a partly
    // replaced file would differ.
    const std::string old = Bytes({1}) + SchemeBytes(kSchemeB) + Bytes({1, 4, 1});
    on.pc.AddFile(kName, old);
    c.fail(on.pc);
    on.viewer.settings.tabWidth = 2;
    bool reported = false;
    on.pc.Key(kEnter);
    on.pc.Checkpoint([&] {
      reported = ScreenShows(on.pc, " Fehler ") && ScreenShows(on.pc, "Kann Datei nicht schreiben:") &&
                 ScreenShows(on.pc, kName);
    });
    on.pc.Key(' ');  // closes the error box
    SaveConfigDialog(on.viewer.setup);
    EXPECT_TRUE(reported) << c.what;
    EXPECT_EQ(on.pc.FileBytes(kName), old) << c.what;
    EXPECT_EQ(on.viewer.settings.tabWidth, 2) << c.what;
    EXPECT_EQ(on.pc.OpenHandles(), 0) << c.what;
    EXPECT_TRUE(on.pc.ScriptDone()) << c.what;
    EXPECT_EQ(on.viewer.console.window, on.viewer.startWindow) << c.what;
  }
}

// The commit fails for the first save only. The second must succeed with nothing but an Enter, so
// no error and no half-written contents may be left from the first.
TEST(SaveFailure, LeavesNothingPendingForTheNextSave) {
  ViewerOnPc on;
  on.pc.FailCommit();
  on.pc.Key(kEnter);
  on.pc.Key(' ');
  SaveConfigDialog(on.viewer.setup);
  EXPECT_EQ(on.pc.FileBytes(kName), std::nullopt);
  on.pc.Key(kEnter);
  SaveConfigDialog(on.viewer.setup);
  EXPECT_EQ(on.pc.FileBytes(kName).value_or("").size(), kConfigFileSize);
  EXPECT_TRUE(on.pc.ScriptDone());
}

// --- The save box ---

// Where the box of a 20-character name lies on 25 rows: w = 44, window
// columns 17-61, rows 8-16; the OK field on window row 6 from column 19.
constexpr int kLeft = 17;
constexpr int kTop = 8;
// The field starts at half the width less four from the left edge: 44 / 2 - 4 = 18, giving column
// 35. It is eight cells wide, up to column 42.
constexpr int kOkColumn = kLeft + 18;
constexpr int kOkRow = kTop + 5;

// The expectations stand in the checkpoint, where the box is on the screen; the flag shows that
// the checkpoint was reached. Inside the frame are 37 cells, columns 21 to 57, with the title and
// the name centred over them.
TEST_F(Save, TheBoxShowsTitleNameAndOkField) {
  bool checked = false;
  pc.Checkpoint([&] {
    EXPECT_EQ(viewer.console.window, (TextWindow{kLeft, kTop, kLeft + 44, kTop + 8}));
    EXPECT_EQ(pc.Char(kLeft + 3, kTop + 1), static_cast<std::uint8_t>("╔"_cp437.str()[0]));
    EXPECT_EQ(pc.RowText(kTop + 1).substr(kLeft + 11, 23), " Konfiguration sichern ");
    EXPECT_EQ(pc.RowText(kTop + 2).substr(kLeft + 4, 37), std::string(37, ' '));
    EXPECT_EQ(pc.RowText(kTop + 3).substr(kLeft + 13, 20), kName);
    EXPECT_EQ(pc.RowText(kTop + 4).substr(kLeft + 4, 37), std::string(37, ' '));
    EXPECT_EQ(pc.RowText(kOkRow).substr(kOkColumn, 8), "   OK   ");
    EXPECT_EQ(pc.Char(kLeft + 3, kOkRow + 1), static_cast<std::uint8_t>("╚"_cp437.str()[0]));
    for (int column = kOkColumn; column < kOkColumn + 8; ++column)
      EXPECT_EQ(pc.Attr(column, kOkRow), viewer.colours[ColourRole::InputText]);
    EXPECT_EQ(pc.Attr(kOkColumn - 1, kOkRow), viewer.colours[ColourRole::BoxText]);
    EXPECT_EQ(pc.Attr(kLeft, kTop), viewer.colours[ColourRole::BoxText]);
    checked = true;
  });
  SaveWithKey(kEsc);
  EXPECT_TRUE(checked);
  EXPECT_EQ(pc.FileBytes(kName), std::nullopt);
  EXPECT_EQ(viewer.console.window, viewer.startWindow);
}

// The width is the name's length plus 14, held between 44 and 76. A name of 30 characters still
// gives 44, 31 give 45, 62 give 76, and 63 no longer widen the box.
TEST(SaveBox, IsAtLeastFortyFourWideAndGrowsWithTheName) {
  struct Case {
    std::size_t nameLength;
    int width;
  };
  for (const Case& c : {Case{3, 44}, {20, 44}, {30, 44}, {31, 45}, {40, 54}, {62, 76}, {63, 76}}) {
    ViewerOnPc on;
    // "/" and the name without ".CFG".
    std::string executable;
    // The slash and ".CFG" make up five characters, the letters the rest: for 31 that is 26
    // letters. For length 3 the path stays empty, which gives the bare name CFG.
    if (c.nameLength >= 5) executable.append("/").append(c.nameLength - 5, 'a');
    on.pc.SetExecutablePath(executable);
    const std::string name = ConfigFileName(on.viewer.pc);
    ASSERT_EQ(name.size(), c.nameLength);
    TextWindow box;
    std::string okRow;
    on.pc.Checkpoint([&] {
      box = on.viewer.console.window;
      okRow = on.pc.RowText(box.top + 5);
    });
    on.pc.Key(kEsc);
    SaveConfigDialog(on.viewer.setup);
    EXPECT_EQ(box.right - box.left, c.width) << c.nameLength;
    // Integer division puts the field at the same distance for widths 44 and 45: 22 - 4 = 18
    // columns from the left edge.
    const int okColumn = box.left + c.width / 2 - 3 - 1;
    EXPECT_EQ(okRow.substr(static_cast<std::size_t>(okColumn), 8), "   OK   ") << c.nameLength;
  }
}

// The full name has 117 characters, and the widest box takes 62. The cut is made in the middle, so
// the beginning and the file name stay readable, while the file is written under the uncut name.
TEST(SaveBox, ALongPathIsShortenedOnScreenButSavedUnderItsFullName) {
  ViewerOnPc on;
  const std::string directory = "/home/anna/" + std::string(90, 'd') + "/bin/";
  on.pc.SetExecutablePath(directory + "spiegel");
  const std::string name = directory + "SPIEGEL.CFG";
  std::string shown;
  TextWindow box;
  on.pc.Checkpoint([&] {
    box = on.viewer.console.window;
    shown = on.pc.RowText(box.top + 3);
  });
  on.pc.Key(kEnter);
  SaveConfigDialog(on.viewer.setup);
  EXPECT_EQ(box.right - box.left, 76);
  EXPECT_NE(shown.find("/home/anna/ddd"), std::string::npos);
  EXPECT_NE(shown.find("d...d"), std::string::npos);
  EXPECT_NE(shown.find("/bin/SPIEGEL.CFG"), std::string::npos);
  EXPECT_EQ(on.pc.FileBytes(name).value_or("").size(), kConfigFileSize);
}

// Saving, cancelling and failing must each give back all 25 rows. The failed save opens a second
// box over the first, so it has more to restore.
TEST(SaveBox, AfterwardsTheTextIsRedrawnOverTheBox) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPc&)> script;
  };
  const Case cases[] = {
      {"saved", [](ScriptedPc& pc) { pc.Key(kEnter); }},
      {"cancelled", [](ScriptedPc& pc) { pc.Key(kEsc); }},
      {"failed",
       [](ScriptedPc& pc) {
         pc.FailCreate(kName);
         pc.Key(kEnter);
         pc.Key(' ');
       }},
  };
  for (const Case& c : cases) {
    ViewerWithFile on(NumberedLines(40));
    std::vector<std::string> before;
    for (int row = 0; row < 25; ++row) before.push_back(on.pc.RowText(row));
    c.script(on.pc);
    SaveConfigDialog(on.viewer.setup);
    for (int row = 0; row < 25; ++row)
      EXPECT_EQ(on.pc.RowText(row), before[static_cast<std::size_t>(row)]) << c.what << ", row " << row;
    EXPECT_EQ(on.viewer.console.window, on.viewer.startWindow) << c.what;
    EXPECT_TRUE(on.pc.ScriptDone()) << c.what;
  }
}

TEST(SaveBox, KeysDecide) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPc&)> script;
    bool saved;
  };
  const Case cases[] = {
      {"Enter", [](ScriptedPc& pc) { pc.Key(kEnter); }, true},
      {"blank", [](ScriptedPc& pc) { pc.Key(' '); }, true},
      {"Esc", [](ScriptedPc& pc) { pc.Key(kEsc); }, false},
      {"other keys are ignored",
       [](ScriptedPc& pc) {
         pc.Keys(
             "jJ\x1A\x0A"
             "o");
         pc.Key(kEsc);
       },
       false},
      // Alt-] gives scan code 1Bh: read as a key of its own it would be Esc.
      {"an extended key is read whole and ignored",
       [](ScriptedPc& pc) {
         pc.ExtendedKey(0x1B);
         pc.ExtendedKey(0x1C);
         pc.Key(kEnter);
       },
       true},
  };
  // Run with and without a mouse, since the dialog waits for input in both cases and the keys must
  // mean the same.
  for (bool withMouse : {true, false})
    for (const Case& c : cases) {
      ViewerOnPc on(25, withMouse);
      c.script(on.pc);
      SaveConfigDialog(on.viewer.setup);
      EXPECT_EQ(on.pc.FileBytes(kName).has_value(), c.saved) << c.what << (withMouse ? "" : ", no mouse");
      EXPECT_TRUE(on.pc.ScriptDone()) << c.what;
      EXPECT_EQ(on.viewer.console.window, on.viewer.startWindow) << c.what;
    }
}

// The dialog is decided on release, by where the button went down and where it came up. Both on OK
// saves, both outside the box cancels, and any other pair leaves the dialog open.
TEST(SaveBox, TheMouseDecides) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPc&)> script;
    bool saved;
  };
  // A point inside the box but off the OK field: column 22, row 10, while OK lies on row 13.
  const int inBoxColumn = kLeft + 5;
  const int inBoxRow = kTop + 2;
  const Case cases[] = {
      {"click on OK",
       [](ScriptedPc& pc) {
         pc.Press(kOkColumn, kOkRow);
         pc.Release(kOkColumn + 7, kOkRow);
       },
       true},
      {"press on OK, moved away and back",
       [](ScriptedPc& pc) {
         pc.Press(kOkColumn + 3, kOkRow);
         // Where the pointer goes between press and release does not count.
         pc.MouseMove(2, 2);
         pc.Release(kOkColumn, kOkRow);
       },
       true},
      {"release outside the box",
       [](ScriptedPc& pc) {
         pc.Press(2, 2);
         pc.Release(3, 3);
       },
       false},
      {"release on the shadow row",
       [](ScriptedPc& pc) {
         // Row 16 is the window's last, below the frame, and yet a click there counts as outside
         // the box.
         pc.Press(kOkColumn, kTop + 8);
         pc.Release(kOkColumn, kTop + 8);
       },
       false},
      {"release right of the box",
       [](ScriptedPc& pc) {
         // Column 62 is the first one right of the window, which ends at column 61.
         pc.Press(kLeft + 45, kOkRow);
         pc.Release(kLeft + 45, kOkRow);
       },
       false},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    c.script(on.pc);
    on.pc.Key(kEsc);  // not read when the mouse decided
    SaveConfigDialog(on.viewer.setup);
    EXPECT_EQ(on.pc.FileBytes(kName).has_value(), c.saved) << c.what;
    // The Esc is still waiting, which shows that the mouse ended the dialog before any key was
    // read.
    EXPECT_TRUE(on.viewer.console.KeyPressed()) << c.what;
  }

  // Neither of these decides: the dialog waits on for the Enter.
  const Case ignored[] = {
      {"press on OK released elsewhere in the box",
       [&](ScriptedPc& pc) {
         pc.Press(kOkColumn, kOkRow);
         pc.Release(inBoxColumn, inBoxRow);
       },
       true},
      {"press on OK released outside the box",
       [](ScriptedPc& pc) {
         pc.Press(kOkColumn, kOkRow);
         pc.Release(2, 2);
       },
       true},
      {"click inside the box",
       [&](ScriptedPc& pc) {
         pc.Press(inBoxColumn, inBoxRow);
         pc.Release(inBoxColumn, inBoxRow);
       },
       true},
      {"click just left of OK",
       [](ScriptedPc& pc) {
         // One cell left of the field, so this pins its left edge.
         pc.Press(kOkColumn - 1, kOkRow);
         pc.Release(kOkColumn - 1, kOkRow);
       },
       true},
      {"press outside released inside",
       [&](ScriptedPc& pc) {
         pc.Press(2, 2);
         pc.Release(inBoxColumn, inBoxRow);
       },
       true},
  };
  for (const Case& c : ignored) {
    ViewerOnPc on;
    c.script(on.pc);
    // Starts as true, so that the test also fails if the checkpoint is not reached.
    bool savedEarly = true;
    // Runs after the mouse events and before the Enter. No file may exist yet, or the mouse would
    // have saved; the file found afterwards is then the work of the Enter.
    on.pc.Checkpoint([&] { savedEarly = on.pc.FileBytes(kName).has_value(); });
    on.pc.Key(kEnter);
    SaveConfigDialog(on.viewer.setup);
    EXPECT_FALSE(savedEarly) << c.what;
    EXPECT_TRUE(on.pc.FileBytes(kName).has_value()) << c.what;
    EXPECT_TRUE(on.pc.ScriptDone()) << c.what;
  }
}

}  // namespace
}  // namespace spiegel
