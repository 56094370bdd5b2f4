#include "settings/config_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/startup.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;
using testing::ViewerOnPc;

// The name the scripted PC's executable C:\TOOLS\SPIEGEL.EXE gives.
const std::string kName = "C:\\TOOLS\\SPIEGEL.CFG";

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

std::string SchemeBytes(const ColourTable& table) { return std::string(table.entries.begin(), table.entries.end()); }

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
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    on.pc.SetExecutablePath(c.executable);
    EXPECT_EQ(ConfigFileName(on.viewer), c.config) << '"' << c.executable << '"';
  }
}

// A 30-byte file: caseStyle 2, colours with blink bits, charSet 1,
// tabWidth 4, showControls 1, then six bytes a loader must not take.
std::string FullFile() {
  std::string bytes = Bytes({2});
  for (int i = 0; i < 20; ++i) bytes += static_cast<char>(0x80 + 3 * i);
  return bytes + Bytes({1, 4, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
}

TEST(LoadConfig, FillsTheFieldsInFileOrderAsFarAsTheFileReaches) {
  struct Case {
    std::size_t size;
    ViewSettings settings;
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
    LoadConfig(on.viewer);
    const ViewSettings& s = on.viewer.settings;
    EXPECT_EQ(s.caseStyle, c.settings.caseStyle) << c.size << " bytes";
    EXPECT_EQ(s.charSet, c.settings.charSet) << c.size << " bytes";
    EXPECT_EQ(s.showControls, c.settings.showControls) << c.size << " bytes";
    EXPECT_EQ(s.tabWidth, c.settings.tabWidth) << c.size << " bytes";
    for (std::size_t i = 0; i < kColourCount; ++i) {
      const std::uint8_t expected = i < c.coloursFromFile ? static_cast<std::uint8_t>(0x80 + 3 * i) : SchemeA[i];
      EXPECT_EQ(on.viewer.colours[i], expected) << c.size << " bytes, colour " << i;
    }
    EXPECT_EQ(on.pc.OpenHandles(), 0);
  }
}

TEST(LoadConfig, RepairsSettingsOutOfRangeAndKeepsTheRest) {
  struct Case {
    ViewSettings read;  // caseStyle, charSet, showControls, tabWidth
    ViewSettings loaded;
  };
  const Case cases[] = {
      {{7, 5, 2, 0}, {0, 0, 0, 8}},
      {{4, 2, 255, 9}, {0, 0, 0, 8}},
      {{3, 1, 1, 8}, {3, 1, 1, 8}},
      {{0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    const ViewSettings& r = c.read;
    on.pc.AddFile(kName, Bytes({r.caseStyle}) + SchemeBytes(SchemeB) + Bytes({r.charSet, r.tabWidth, r.showControls}));
    LoadConfig(on.viewer);
    const ViewSettings& s = on.viewer.settings;
    const std::string label = "read " + std::to_string(r.caseStyle) + "," + std::to_string(r.charSet) + "," +
                              std::to_string(r.showControls) + "," + std::to_string(r.tabWidth);
    EXPECT_EQ(s.caseStyle, c.loaded.caseStyle) << label;
    EXPECT_EQ(s.charSet, c.loaded.charSet) << label;
    EXPECT_EQ(s.showControls, c.loaded.showControls) << label;
    EXPECT_EQ(s.tabWidth, c.loaded.tabWidth) << label;
    EXPECT_EQ(on.viewer.colours, SchemeB) << label;
  }
}

TEST(LoadConfig, AReadFailureKeepsWhatArrivedAndClosesTheFile) {
  ViewerOnPc on;
  on.pc.AddFile(kName, FullFile()).failReadAfter = 5;
  LoadConfig(on.viewer);
  EXPECT_EQ(on.viewer.settings.caseStyle, 2);
  EXPECT_EQ(on.viewer.colours[3], 0x89);
  EXPECT_EQ(on.viewer.colours[4], SchemeA[4]);
  EXPECT_EQ(on.viewer.settings.tabWidth, 8);
  EXPECT_EQ(on.pc.OpenHandles(), 0);
}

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
    LoadConfig(on.viewer);
    EXPECT_EQ(on.viewer.colours, c.schemeB ? SchemeB : SchemeA) << c.column << "," << c.row << " " << +c.attribute;
    EXPECT_EQ(on.viewer.settings.tabWidth, 8);
  }
  // A directory of that name cannot be opened: the screen rule applies.
  ViewerOnPc on;
  on.pc.AddDirectory(kName);
  on.pc.SetCell(0, 1, ' ', 0x1F);
  LoadConfig(on.viewer);
  EXPECT_EQ(on.viewer.colours, SchemeB);
}

TEST(LoadConfig, StartUpReadsTheFileBeforeAnythingIsDrawn) {
  struct Case {
    std::optional<std::string> file;
    ColourTable colours;
  };
  ColourTable own = SchemeA;
  own[Plain] = 0x1E;
  const Case cases[] = {{std::nullopt, SchemeB}, {Bytes({1}) + SchemeBytes(own) + Bytes({0, 8, 0}), own}};
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments({"A.PAS"});
    pc.AddFile("A.PAS", "x");
    pc.SetCell(0, 1, ' ', 0x1F);
    if (c.file) pc.AddFile(kName, *c.file);
    pc.ExtendedKey(0x44);  // F10, for a main loop
    Viewer viewer(pc);
    EXPECT_EQ(RunViewer(viewer), 0);
    EXPECT_EQ(viewer.colours, c.colours);
    // The screen left behind has the Plain colour of the loaded table.
    EXPECT_EQ(pc.Attr(0, 0), c.colours[Plain]);
  }
}

}  // namespace
}  // namespace spiegel
