// The store and the loader without limits, beside the default that keeps
// the limits of 16379 lines of 127 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "app/viewer.h"
#include "document/file_loader.h"
#include "document/line_store.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::ViewerOnPc;

// What the loader reports, without a screen.
struct Recorder : LoadObserver {
  void Started() override {}
  void FirstPageRead(bool) override { ++firstPages; }
  void LineStored(const SourceLine&) override { ++stored; }
  void Progress(std::int64_t percent) override { percents.push_back(percent); }
  void LongLoadProgress(std::optional<std::int64_t> percent, std::int64_t bytes) override {
    longPercents.push_back(percent);
    longBytes.push_back(bytes);
  }
  void Stopped(std::string_view message, std::string_view detail, bool) override {
    messages.push_back(std::string(message) + " " + std::string(detail));
  }
  int firstPages = 0;
  std::int64_t stored = 0;
  std::vector<std::int64_t> percents;
  std::vector<std::optional<std::int64_t>> longPercents;
  std::vector<std::int64_t> longBytes;
  std::vector<std::string> messages;
};

struct Loaded {
  std::vector<std::string> texts;
  std::vector<std::int64_t> ends;
  std::vector<std::string> messages;
};

Loaded Load(ViewerOnPc& on, bool noLimits, Recorder& recorder) {
  on.viewer.document.fileName = testing::kTestFile;
  on.viewer.document.noLimits = noLimits;
  on.viewer.lines.Create(256, 256, !noLimits);
  LoadFile(on.pc, on.viewer.document, on.viewer.lines, 24, recorder);
  Loaded loaded;
  for (std::int64_t i = 0; i < on.viewer.lines.Count(); ++i) {
    loaded.texts.emplace_back(on.viewer.lines.Item(i).Text());
    loaded.ends.push_back(on.viewer.lines.Item(i).endOffset);
  }
  loaded.messages = recorder.messages;
  return loaded;
}

// The bytes as the test's file, or as standard input from a pipe.
void Provide(ViewerOnPc& on, const std::string& bytes, bool pipe) {
  if (pipe) {
    on.pc.SetStandardInput(bytes);
    on.viewer.document.standardInput = true;
  } else {
    on.pc.AddFile(testing::kTestFile, bytes);
  }
}

Loaded Load(const std::string& bytes, bool noLimits) {
  ViewerOnPc on;
  on.pc.AddFile(testing::kTestFile, bytes);
  Recorder recorder;
  return Load(on, noLimits, recorder);
}

// The file's lines as the rule says: they end at line feeds, one carriage
// return before it goes with it, and the last line is what follows the
// last line feed (empty after a final one).
Loaded Split(const std::string& bytes) {
  Loaded lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = bytes.find('\n', start);
    const std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
    std::string text = bytes.substr(start, (feed == std::string::npos ? bytes.size() : feed) - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.texts.push_back(text);
    lines.ends.push_back(static_cast<std::int64_t>(end));
    if (feed == std::string::npos) return lines;
    start = end;
  }
}

constexpr auto kTooLong = "Kann Datei nicht komplett laden: Zeile zu lang";
constexpr auto kTooMany = "Kann Datei nicht komplett laden: Zuviele Zeilen!";
constexpr auto kNoMemory = "Kann Datei nicht komplett laden: Zuwenig Speicher!";

std::string Lines(int count, const std::string& text, const std::string& end) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += text + end;
  return bytes;
}

TEST(NoLimits, AroundTheOldLimitsTheDefaultStopsAndTheOptionHoldsEverything) {
  struct Case {
    std::string what;
    std::string bytes;
    // The default: the lines kept and its message (none: a whole load).
    std::size_t defaultCount;
    std::string defaultLast;
    std::string defaultMessage;
  };
  const auto line = [](std::size_t length, char c) { return std::string(length, c); };
  const std::vector<Case> cases = {
      {"127", line(127, 'a') + "\r\nnext\r\n", 3, "", ""},
      {"128", line(128, 'b') + "\nnext\n", 1, line(127, 'b'), kTooLong},
      {"255", line(255, 'c') + "\nnext", 1, line(127, 'c'), kTooLong},
      {"256", "first\n" + line(256, 'd') + "\nnext", 2, line(127, 'd'), kTooLong},
      {"16379 lines", Lines(16378, "x", "\n") + "x", 16379, "x", ""},
      {"16380 lines", Lines(16379, "y", "\n") + "y", 16379, "y", kTooMany},
      {"16379 and a final end", Lines(16379, "z", "\r\n"), 16379, "z", kTooMany},
  };
  for (const Case& c : cases) {
    const Loaded limited = Load(c.bytes, false);
    ASSERT_EQ(limited.texts.size(), c.defaultCount) << c.what;
    EXPECT_EQ(limited.texts.back(), c.defaultLast) << c.what;
    EXPECT_EQ(limited.messages,
              c.defaultMessage.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.defaultMessage})
        << c.what;

    const Loaded unlimited = Load(c.bytes, true);
    const Loaded expected = Split(c.bytes);
    EXPECT_TRUE(unlimited.messages.empty()) << c.what;
    EXPECT_EQ(unlimited.texts, expected.texts) << c.what;
    EXPECT_EQ(unlimited.ends, expected.ends) << c.what;
  }
}

TEST(NoLimits, LinesAcrossReadsAndBlocksKeepEveryByteAndEveryLineEnd) {
  // Lines of every length up to far beyond a block, with both line ends,
  // carriage returns in the middle and at the end, read from a file (one
  // block) and from a pipe (blocks of the usual size, the long lines moved
  // on as they grow).
  std::mt19937 random(21);
  std::string bytes;
  for (int i = 0; i < 400; ++i) {
    const std::size_t length = i % 50 == 7 ? 1'500'000 + random() % 700'000 : random() % 300;
    std::string text(length, 'q');
    for (char& c : text) c = static_cast<char>("ab {}'\t\r\x80"[random() % 9]);
    bytes += text + (i % 3 == 0 ? "\r\n" : "\n");
  }
  bytes += "ohne Ende\r";
  const Loaded expected = Split(bytes);
  for (const bool pipe : {false, true}) {
    ViewerOnPc on;
    Provide(on, bytes, pipe);
    Recorder recorder;
    const Loaded loaded = Load(on, true, recorder);
    EXPECT_TRUE(loaded.messages.empty()) << pipe;
    ASSERT_EQ(loaded.texts.size(), expected.texts.size()) << pipe;
    for (std::size_t i = 0; i < loaded.texts.size(); ++i) {
      ASSERT_EQ(loaded.texts[i], expected.texts[i]) << pipe << " line " << i;
      ASSERT_EQ(loaded.ends[i], expected.ends[i]) << pipe << " line " << i;
    }
    EXPECT_EQ(on.viewer.document.fileSize, static_cast<std::int64_t>(bytes.size())) << pipe;
    EXPECT_EQ(recorder.firstPages, 1) << pipe;
    EXPECT_EQ(recorder.stored, static_cast<std::int64_t>(expected.texts.size())) << pipe;
    EXPECT_EQ(on.pc.OpenHandles(), 0) << pipe;
    // The bytes are held once: a file in one block of its size, a pipe in
    // blocks that leave little unused, and 8 bytes a line besides.
    EXPECT_LT(on.viewer.lines.HeldBytes(), bytes.size() * (pipe ? 5 : 4) / 3 + 256 * 1024) << pipe;
  }
}

// A reader of many lines at a time gets the bytes of lines loaded without
// limits as the file gave them, a run at a time: from a file (one run) and
// a pipe (runs moved to new blocks with the long lines), never past a run's
// last line; nothing from a limited store or lines that came by Insert.
TEST(NoLimits, LinesAreGivenManyAtATimeAsTheFileGaveThem) {
  std::mt19937 random(5);
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    std::string text(i % 40 == 9 ? 200'000 + random() % 100'000 : random() % 90, 'q');
    for (char& c : text) c = static_cast<char>("ab {}'\t\r"[random() % 8]);
    bytes += text + (i % 3 == 0 ? "\r\n" : "\n");
  }
  bytes += "ohne Ende";
  for (const bool pipe : {false, true}) {
    ViewerOnPc on;
    Provide(on, bytes, pipe);
    Recorder recorder;
    Load(on, true, recorder);
    const LineStore& lines = on.viewer.lines;
    std::string given;
    std::int64_t runs = 0;
    for (std::int64_t line = 0; line < lines.Count(); ++runs) {
      const std::int64_t end = lines.EndOfRunFrom(line);
      EXPECT_TRUE(lines.LinesAsRead(line, end + 1).empty()) << pipe << " past the run from line " << line;
      if (end > line) {
        const std::span<const std::uint8_t> run = lines.LinesAsRead(line, end);
        given.append(reinterpret_cast<const char*>(run.data()), run.size());
      }
      // The run's last line is read as a line of its own.
      const SourceLine last = lines.Item(end);
      EXPECT_EQ(last.Text(), bytes.substr(given.size(), last.Text().size())) << pipe << " line " << end;
      given += bytes.substr(given.size(), static_cast<std::size_t>(last.endOffset) - given.size());
      line = end + 1;
    }
    EXPECT_EQ(given, bytes) << pipe;
    if (pipe) {
      EXPECT_GT(runs, 1) << "the long lines moved to blocks of their own";
    }
  }
  ViewerOnPc limited;
  Provide(limited, "a\nb\nc\n", false);
  Recorder recorder;
  Load(limited, false, recorder);
  EXPECT_TRUE(limited.viewer.lines.LinesAsRead(0, 2).empty()) << "within the limits";
  LineStore inserted;
  inserted.Create(256, 256, false);
  for (const char* text : {"a", "b", "c"}) inserted.Insert(0, inserted.Count() * 2 + 2, text, "\n");
  EXPECT_TRUE(inserted.LinesAsRead(0, 2).empty()) << "lines that came by Insert";
}

TEST(NoLimits, EmptyFilesAndFinalLineEndsGiveTheLinesTheRuleSays) {
  for (const std::string bytes : {"", "\n", "a", "a\n", "a\r\n\r\n", "\r", "x\r\r\n"}) {
    EXPECT_EQ(Load(bytes, true).texts, Split(bytes).texts) << bytes;
    EXPECT_EQ(Load(bytes, true).texts, Load(bytes, false).texts) << bytes;
    EXPECT_EQ(Load(bytes, true).ends, Load(bytes, false).ends) << bytes;
  }
}

TEST(NoLimits, TheFilesUtf8FormIsFoundAsTheDefaultFindsIt) {
  // A sequence on either side of a 64-byte step and of a line end, split
  // by a line end, or alone in a line among plain ones: the load without
  // limits looks at the bytes sixty-four at a time.
  const auto at = [](std::size_t column, const std::string& bytes, std::size_t after = 0) {
    return std::string(column, 'x') + bytes + std::string(after, 'y') + "\n";
  };
  const std::string plain = Lines(20, "plain", "\n");
  const std::vector<std::pair<std::string, bool>> cases = {
      {plain, false},
      {plain + at(62, "\xC3\xBC") + plain, true},
      {plain + at(63, "\xC3\xBC") + plain, true},
      {at(0, "") + at(61, "\xC3\xBC"), true},
      {plain + at(200, "\xE2\x82\xAC"), true},
      {plain + at(3, "\xE2\x82\xAC", 150) + plain, true},
      // Bytes above 7Fh that are no UTF-8: the form is "malformed".
      {plain + at(63, "\xC3") + "\xBC\n" + plain, false},
      {plain + at(10, "\x81") + at(70, "\xC3\xBC"), false},
      {plain + at(1, "\x81", 150) + plain, false},
      {plain + "last line \xC3\xBC", true},
  };
  // Lines far longer than the default reads, without limits alone: the
  // line ends are gathered some KiB at a time, so a sequence over the edge
  // of such a stretch, and a line that holds one far before its end with
  // no line end between.
  const std::vector<std::pair<std::string, bool>> longLines = {
      {plain + at(4090, "\xE2\x82\xAC") + plain, true},
      {plain + at(1, "\xC3\xBC", 9000) + plain, true},
      {plain + at(1, "\x81", 9000) + plain, false},
  };
  const auto multiByteAsLoaded = [](const std::string& bytes, bool noLimits) {
    ViewerOnPc on;
    on.pc.AddFile(testing::kTestFile, bytes);
    Recorder recorder;
    Load(on, noLimits, recorder);
    return on.viewer.document.multiByteUtf8;
  };
  for (const auto& [bytes, multiByte] : cases) {
    for (const bool noLimits : {false, true})
      EXPECT_EQ(multiByteAsLoaded(bytes, noLimits), multiByte) << noLimits << " " << bytes.size();
  }
  for (const auto& [bytes, multiByte] : longLines) EXPECT_EQ(multiByteAsLoaded(bytes, true), multiByte) << bytes.size();
}

TEST(NoLimits, TheUtf8FormOfALargeReadIsFoundAsOfASmallOne) {
  // A file, and a pipe, come in reads of 64 KiB, 256 KiB, 1 MiB and 4 MiB,
  // the last taken apart in parts side by side: a sequence over the edge
  // of half a mebibyte or a whole one within it, a line with one near its
  // start that ends beyond such an edge, one begun in the read before.
  const std::string plain = Lines(6'000, std::string(999, 'x'), "\n");
  const std::size_t large = (std::size_t{64} + 256 + 1024) << 10;  // where the read of 4 MiB starts
  const std::size_t half = std::size_t{1} << 19;
  const auto with = [&](std::vector<std::pair<std::size_t, std::string>> changes) {
    std::string bytes = plain;
    for (const auto& [at, sequence] : changes) {
      for (std::size_t k = 0; k < sequence.size(); ++k) {
        EXPECT_NE(bytes[at + k], '\n') << at;
        bytes[at + k] = sequence[k];
      }
    }
    return bytes;
  };
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"plain", plain, false},
      {"over an edge", with({{large + 2 * half - 1, "\xC3\xBC"}}), true},
      {"over two edges", with({{large + half - 1, "\xC3\xBC"}, {large + 4 * half - 2, "\xE2\x82\xAC"}}), true},
      {"a line ending beyond an edge", with({{large + half - 200, "\xC3\xBC"}}), true},
      {"between reads", with({{large - 1, "\xC3\xBC"}}), true},
      {"malformed beyond an edge", with({{large + 2 * half + 10, "\x81"}}), false},
      {"malformed among sequences", with({{large + half - 1, "\xC3\xBC"}, {large + 5 * half, "\xC3"}}), false},
  };
  for (const auto& [what, bytes, multiByte] : cases) {
    for (const bool pipe : {false, true}) {
      ViewerOnPc on;
      Provide(on, bytes, pipe);
      Recorder recorder;
      const Loaded loaded = Load(on, true, recorder);
      EXPECT_EQ(on.viewer.document.multiByteUtf8, multiByte) << what << " " << pipe;
      EXPECT_EQ(loaded.texts.size(), 6'001u) << what << " " << pipe;
    }
  }
}

TEST(NoLimits, TheStoreTakesEightBytesALine) {
  // Also for a read large enough to be taken apart in parts at once.
  for (const int count : {100'000, 6'000'000}) {
    ViewerOnPc on;
    const std::string bytes = Lines(count, "", "\n");
    on.pc.AddFile(testing::kTestFile, bytes);
    Recorder recorder;
    Load(on, true, recorder);
    const std::size_t lines = static_cast<std::size_t>(count) + 1;
    ASSERT_EQ(on.viewer.lines.Count(), static_cast<std::int64_t>(lines));
    EXPECT_EQ(on.viewer.lines.Item(count - 1).endOffset, count);
    // The file's bytes, one record of 8 bytes a line, one block of records
    // to spare and the list of the blocks.
    EXPECT_LE(on.viewer.lines.HeldBytes(), bytes.size() + 1 + 8 * lines + 8 * 8192 + 16 * (lines / 8192 + 1) + 4096)
        << count;
  }
}

TEST(NoLimits, MemoryRunningOutKeepsWhatWasLoadedAndSaysSo) {
  struct Case {
    std::string what;
    std::string bytes;
    bool pipe;
  };
  const std::vector<Case> cases = {
      // A file larger than what is left: blocks of the usual size as far
      // as they go.
      {"many lines", Lines(300'000, "zeile", "\n"), false},
      // One line growing without end, as /dev/zero gives it.
      {"one long line", std::string(6'000'000, '\0'), true},
  };
  for (const Case& c : cases) {
    ViewerOnPc on;
    Provide(on, c.bytes, c.pipe);
    // Four mebibytes for the store in all.
    const LineStore& lines = on.viewer.lines;
    on.pc.SetAvailableMemory(
        [&lines] { return std::uint64_t{4 << 20} - std::min<std::uint64_t>(lines.HeldBytes(), 4 << 20); });
    Recorder recorder;
    const Loaded loaded = Load(on, true, recorder);
    EXPECT_EQ(loaded.messages, std::vector<std::string>{kNoMemory}) << c.what;
    ASSERT_FALSE(loaded.texts.empty()) << c.what;
    EXPECT_LT(lines.HeldBytes(), std::size_t{4} << 20) << c.what;
    // What was loaded is the file's start, line by line.
    const Loaded expected = Split(c.bytes);
    for (std::size_t i = 0; i + 1 < loaded.texts.size(); ++i) ASSERT_EQ(loaded.texts[i], expected.texts[i]) << c.what;
    const std::string& last = loaded.texts.back();
    EXPECT_EQ(last, expected.texts[loaded.texts.size() - 1].substr(0, last.size())) << c.what;
    if (c.pipe) {
      EXPECT_GT(last.size(), 200'000u) << c.what;
    }
    EXPECT_EQ(on.pc.OpenHandles(), 0) << c.what;
  }
}

TEST(NoLimits, MemoryRunningOutWhileALargeReadIsTakenApartStopsAtABlockOfRecords) {
  // Plenty of memory when the read of 4 MiB after those of 64 KiB, 256 KiB
  // and 1 MiB is taken apart, none once the store holds 30 MiB: the lines
  // stored are the file's first ones, up to a block of records the memory
  // test refused within that read.
  const std::string bytes = Lines(7'000'000, "", "\n");
  ViewerOnPc on;
  on.pc.AddFile(testing::kTestFile, bytes);
  const LineStore& lines = on.viewer.lines;
  on.pc.SetAvailableMemory([&lines] { return lines.HeldBytes() < (30u << 20) ? std::uint64_t{1} << 40 : 0; });
  Recorder recorder;
  Load(on, true, recorder);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{kNoMemory});
  EXPECT_GT(lines.Count(), (64 + 256 + 1024) << 10);
  EXPECT_LT(lines.Count(), (64 + 256 + 1024 + 4096) << 10);
  EXPECT_EQ(lines.Count() % 8192, 0);
  for (std::int64_t i = 0; i < lines.Count(); ++i) {
    ASSERT_EQ(lines.Item(i).endOffset, i + 1) << i;
    ASSERT_FALSE(lines.Item(i).HasText()) << i;
  }
}

TEST(NoLimits, AReadFailureKeepsTheLinesReadAsTheDefaultDoes) {
  for (const std::size_t failAfter : {std::size_t{0}, std::size_t{10}, std::size_t{50'000}}) {
    const std::string bytes = Lines(30'000, "r", "\r\n");
    std::vector<Loaded> loads;
    for (const bool noLimits : {false, true}) {
      ViewerOnPc on;
      on.pc.AddFile(testing::kTestFile, bytes).failReadAfter = failAfter;
      Recorder recorder;
      loads.push_back(Load(on, noLimits, recorder));
    }
    EXPECT_EQ(loads[1].messages, std::vector<std::string>{"Kann Datei nicht komplett laden: Lesefehler"});
    // The default reads 4096 bytes at a time: up to where it stopped, both
    // hold the same lines.
    const std::size_t common = std::min(loads[0].texts.size(), loads[1].texts.size());
    EXPECT_EQ(
        std::vector<std::string>(loads[1].texts.begin(), loads[1].texts.begin() + static_cast<std::ptrdiff_t>(common)),
        std::vector<std::string>(loads[0].texts.begin(), loads[0].texts.begin() + static_cast<std::ptrdiff_t>(common)));
    EXPECT_EQ(loads[1].ends.back(), static_cast<std::int64_t>(failAfter)) << failAfter;
  }
}

TEST(NoLimits, ALongLoadShowsHowFarItHasComeAfterHalfASecond) {
  for (const bool pipe : {false, true}) {
    ViewerOnPc on;
    const std::string bytes = Lines(200'000, "progress", "\n");
    Provide(on, bytes, pipe);
    // Every read takes a tick: 9 ticks are half a second.
    Recorder recorder;
    on.pc.SetTicksPerRead(1);
    Load(on, true, recorder);
    ASSERT_FALSE(recorder.longBytes.empty()) << pipe;
    EXPECT_TRUE(recorder.percents.empty()) << pipe;
    EXPECT_GE(recorder.longBytes.front(), 8 * 64 * 1024) << pipe;
    EXPECT_TRUE(std::is_sorted(recorder.longBytes.begin(), recorder.longBytes.end())) << pipe;
    if (pipe) {
      EXPECT_FALSE(recorder.longPercents.back().has_value());
    } else {
      EXPECT_EQ(recorder.longPercents.back(), 100);
    }
  }
  // A load quicker than that shows nothing.
  ViewerOnPc on;
  on.pc.AddFile(testing::kTestFile, Lines(200'000, "schnell", "\n"));
  Recorder recorder;
  Load(on, true, recorder);
  EXPECT_TRUE(recorder.longBytes.empty());
  EXPECT_TRUE(recorder.percents.empty());
}

TEST(LineStoreRecords, OffsetsBeyondFourGibibytesAreKept) {
  LineStore store;
  store.Create(256, 256, false);
  const std::int64_t far = (std::int64_t{5} << 30) + 7;
  store.Insert(0, 2, "a", "\n");
  // A line whose bytes were not all kept, ending past 4 GiB, then lines
  // after it.
  store.Insert(3, far, "cut");
  store.Insert(0, far + 5, "next", "\n");
  store.Insert(0, far + 5, "");
  EXPECT_EQ(store.Item(1).Text(), "cut");
  EXPECT_EQ(store.Item(1).endOffset, far);
  EXPECT_EQ(store.Item(1).lexState, 3);
  EXPECT_EQ(store.Item(2).Text(), "next");
  EXPECT_EQ(store.Item(2).endOffset, far + 5);
  EXPECT_EQ(store.Item(3).endOffset, far + 5);
  EXPECT_FALSE(store.Item(3).HasText());
}

TEST(LineStoreRecords, LinesEndedManyAtOnceAreTheLinesEndedOneAtATime) {
  // Lines over several blocks of records, with a step of capacity that
  // does not divide a block: one store ends them one at a time, the other
  // as many at once as fit in place and the rest one at a time.
  std::mt19937 random(8);
  std::string bytes;
  std::vector<std::int64_t> ends;
  for (int i = 0; i < 20'000; ++i) {
    bytes += std::string(random() % 12, 'a') + (i % 5 == 0 ? "\r\n" : "\n");
    ends.push_back(static_cast<std::int64_t>(bytes.size()));
  }
  const auto filled = [&](LineStore& store) {
    store.Create(256, 100, false);
    const std::span<std::uint8_t> room = store.Room(bytes.size(), nullptr);
    std::copy(bytes.begin(), bytes.end(), room.begin());
    store.Commit(bytes.size());
  };
  LineStore single;
  LineStore many;
  filled(single);
  filled(many);
  for (const std::int64_t end : ends) ASSERT_TRUE(single.EndLine(end, nullptr));
  std::span<const std::int64_t> rest(ends);
  while (!rest.empty()) {
    const std::size_t count = std::min({many.LinesInPlace(), rest.size(), std::size_t{random() % 3000}});
    many.EndLinesInPlace(rest.first(count));
    rest = rest.subspan(count);
    if (!rest.empty()) {
      ASSERT_TRUE(many.EndLine(rest.front(), nullptr));
      rest = rest.subspan(1);
    }
  }
  ASSERT_EQ(many.Count(), single.Count());
  EXPECT_EQ(many.Capacity(), single.Capacity());
  EXPECT_EQ(many.HeldBytes(), single.HeldBytes());
  for (std::int64_t i = 0; i < single.Count(); ++i) {
    ASSERT_EQ(many.Item(i).Text(), single.Item(i).Text()) << i;
    ASSERT_EQ(many.Item(i).endOffset, single.Item(i).endOffset) << i;
  }
}

TEST(LineStoreRecords, AnUnlimitedStoreGoesPastTheEntryLimitAndALimitedOneDoesNot) {
  LineStore store;
  store.Create(256, 256, false);
  for (int i = 0; i < LineStore::kMaxEntries + 10; ++i) store.Insert(0, i + 1, "", "\n");
  EXPECT_EQ(store.Count(), LineStore::kMaxEntries + 10);
  EXPECT_EQ(store.Item(LineStore::kMaxEntries + 9).endOffset, LineStore::kMaxEntries + 10);

  store.Create(256, 256);
  for (int i = 0; i < LineStore::kMaxEntries; ++i) store.Insert(0, i + 1, "", "\n");
  EXPECT_EQ(store.Capacity(), LineStore::kMaxEntries);
  EXPECT_DEATH(store.Insert(0, 1, "", "\n"), "internal error");
}

}  // namespace
}  // namespace spiegel
