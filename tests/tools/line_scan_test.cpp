#include "tools/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/startup.h"
#include "platform/key_codes.h"
#include "tests/support/fpc_sources.h"
#include "tools/search.h"
#include "tools/search_pattern.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::ViewerOnPc;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A viewer with the bytes loaded, as a file or as standard input (read in
// blocks, so the store holds many runs), within the limits or without.
struct Loaded {
  Loaded(const std::string& bytes, bool pipe, bool noLimits) {
    std::vector<std::string> arguments;
    if (noLimits) arguments.push_back("--no-limits");
    arguments.push_back(pipe ? "-" : testing::kTestFile);
    on.pc.SetArguments(arguments);
    if (pipe)
      on.pc.SetStandardInput(bytes);
    else
      on.pc.AddFile(testing::kTestFile, bytes);
    StartUp(on.viewer, StartUpEnd::BeforeMainLoop);
  }
  ViewerOnPc on;
};

std::string Describe(const ScanResult& result) {
  return std::to_string(static_cast<int>(result.outcome)) + " line " + std::to_string(result.line) + " at " +
         std::to_string(result.at.column) + "+" + std::to_string(result.at.length);
}

// A search text for the line: a piece of it as it is, or an expression
// made from that piece.
std::pair<std::string, std::string_view> PatternFrom(std::mt19937& random, std::string_view line) {
  static constexpr std::string_view kLetters[] = {"", "k", "w", "kw", "a", "aw", "ak"};
  const std::size_t length = 1 + random() % 6;
  const std::size_t at = line.size() > length ? random() % (line.size() - length) : 0;
  std::string piece(line.substr(at, length));
  const std::string_view letters = kLetters[random() % std::size(kLetters)];
  if (letters.find('a') == std::string_view::npos) return {piece, letters};
  std::string quoted = "\\Q" + piece + "\\E";
  switch (random() % 5) {
    case 0:
      return {quoted, letters};
    case 1:
      return {quoted + "\\w*", letters};
    case 2:
      return {"\\b" + quoted, letters};
    case 3:
      return {quoted + "\\s*$", letters};
    default:
      return {"^\\s*" + quoted, letters};
  }
}

// The store's runs are searched at once where that is quicker; each line
// on its own must give the same answer, down and up, from any place, for
// any kind of search: a file and standard input, line feeds and CR LF,
// within the limits and without.
TEST(LineScan, TheStoresRunsFindWhatEachLineOnItsOwnFinds) {
  const std::filesystem::path path = FpcSource("rtl/unix/x86.pp");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "Free Pascal sources not installed (package fpc-source)";
  const std::string lf = ReadAll(path);
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string longLines;  // of 900 characters and more
  for (std::size_t i = 0; i < 40; ++i) {
    std::string line = lf.substr(i * 100, 900) + std::string(i * 50, ' ') + "Ende\n";
    std::replace(line.begin(), line.end() - 1, '\n', ' ');
    longLines += line;
  }
  const struct {
    const std::string& bytes;
    bool pipe;
    bool noLimits;
  } sources[] = {{lf, false, false}, {crlf, true, true}, {crlf, false, false}, {longLines, true, true}};
  std::mt19937 random(26);
  for (const auto& source : sources) {
    Loaded loaded(source.bytes, source.pipe, source.noLimits);
    const DisplayContext& display = loaded.on.viewer.display;
    const LineStore& lines = loaded.on.viewer.lines;
    ASSERT_GT(lines.Count(), 30);
    for (int round = 0; round < 300; ++round) {
      const auto line = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(lines.Count()));
      const std::string_view text = lines.Line(line).Text();
      if (text.empty()) continue;
      auto [sought, letters] = PatternFrom(random, text);
      auto made = SearchPattern::Make(sought, std::get<SearchOptions>(ParseSearchOptions(letters)));
      ASSERT_TRUE(std::holds_alternative<SearchPattern>(made)) << sought;
      SearchPattern& pattern = std::get<SearchPattern>(made);
      const auto start = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(lines.Count()));
      const std::size_t place = random() % (lines.Line(start).Text().size() + 2);
      SearchWatch watch(display.io);
      const ScanResult down = ScanDown(display, pattern, start, place, watch);
      const ScanResult downByLine = ScanDown(display, pattern, start, place, watch, ScanWay::LineByLine);
      ASSERT_EQ(Describe(down), Describe(downByLine)) << '"' << sought << "\" " << letters << " from " << start;
      const ScanResult up = ScanUp(display, pattern, start, place, watch);
      const ScanResult upByLine = ScanUp(display, pattern, start, place, watch, ScanWay::LineByLine);
      ASSERT_EQ(Describe(up), Describe(upByLine)) << '"' << sought << "\" " << letters << " from " << start;
    }
  }
}

// A long search: ANSI is searched line by line, so that the clock is looked
// at often enough for half a second to pass on the scripted PC.
struct LongSearch : ::testing::Test, ViewerOnPc {
  static constexpr int kLines = 600'000;
  LongSearch() {
    std::string bytes;
    for (int i = 0; i < kLines; ++i) bytes += "zeile " + std::to_string(i) + "\n";
    bytes += "ZIELWORT\n";
    viewer.document.noLimits = true;
    viewer.settings.charSet = CharSet::Ansi;
    pc.AddFile(testing::kTestFile, bytes);
    StartWithFile(viewer);
    viewer.search.searchText = "zielwort";
  }
  // The key typed while it searches, as the console gives it next.
  std::pair<std::uint8_t, std::uint8_t> NextKey() {
    const std::uint8_t code = viewer.console.ReadKey();
    return {code, code == 0 ? viewer.console.ReadKey() : 0};
  }
};

TEST_F(LongSearch, EscStopsItAndTheViewStays) {
  pc.Key(key::kEsc);
  SearchWithOptions(viewer.display, viewer.search, {}, SearchCommand::Search);
  EXPECT_GE(pc.TickCount(), 9u) << "half a second has passed";
  EXPECT_EQ(viewer.viewport.topLine, 0);
  EXPECT_EQ(viewer.search.highlight, 0);
  EXPECT_EQ(pc.RowText(1).substr(0, 7), "zeile 0");
  EXPECT_FALSE(viewer.console.KeyPressed()) << "the Esc was the search's";
  EXPECT_GT(pc.BusyCalls(), 0) << "a PC that sleeps on the same tick must not slow the search";
}

TEST_F(LongSearch, AnotherKeyTypedMeanwhileStaysForTheMainLoop) {
  pc.ExtendedKey(key::kUp);
  pc.Key('x');
  SearchWithOptions(viewer.display, viewer.search, {}, SearchCommand::Search);
  EXPECT_GE(pc.TickCount(), 9u) << "half a second has passed";
  EXPECT_EQ(viewer.search.matchLine, kLines);
  EXPECT_EQ(viewer.search.highlight, 1);
  EXPECT_EQ(NextKey(), (std::pair<std::uint8_t, std::uint8_t>{0, key::kUp}));
  EXPECT_EQ(NextKey(), (std::pair<std::uint8_t, std::uint8_t>{'x', 0}));
  EXPECT_FALSE(viewer.console.KeyPressed());
}

// An expression may take milliseconds over a short line: each line it was
// tried on counts for much, so that the clock is read every few lines and
// Esc stops such a search within about half a second.
TEST(SearchWatchTest, AnExpressionTriedOnShortLinesLooksAtTheClockOften) {
  std::string bytes;
  for (int i = 0; i < 200'000; ++i) bytes += "x\n";
  testing::ViewerOnPc on;
  on.viewer.document.noLimits = true;
  on.pc.AddFile(testing::kTestFile, bytes);
  StartWithFile(on.viewer);
  auto made = SearchPattern::Make("(x|y)*[0-9]", std::get<SearchOptions>(ParseSearchOptions("A")));
  ASSERT_TRUE(std::holds_alternative<SearchPattern>(made));
  on.pc.Key(key::kEsc);
  SearchWatch watch(on.viewer.io);
  EXPECT_EQ(ScanDown(on.viewer.display, std::get<SearchPattern>(made), 0, 0, watch).outcome, ScanOutcome::Stopped);
}

}  // namespace
}  // namespace spiegel
