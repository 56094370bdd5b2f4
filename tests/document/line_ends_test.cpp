#include "document/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document/line_store.h"

namespace spiegel {
namespace {

// Megabytes of lines, some with carriage returns: of every length, a few
// far longer than the parts a large read is taken apart in; short ones
// alone; each longer than the one before, so that the longest up to a line
// is that line; or each shorter, so that it is the first.
enum class Lengths { Any, Short, Growing, Shrinking };

struct LargeRead {
  explicit LargeRead(Lengths lengths) {
    std::mt19937 random(13);
    while (bytes.size() < (std::size_t{6} << 20)) {
      std::size_t length =
          random() % 97 == 0 && lengths == Lengths::Any ? 200'000 + random() % 1'200'000 : random() % 140;
      if (lengths == Lengths::Growing) length = ends.size() + 1;
      if (lengths == Lengths::Shrinking) length = ends.size() < 3600 ? 3600 - ends.size() : 0;
      std::string line(length, 'a');
      for (char& c : line) c = "ab \t{}\r"[random() % 7];
      bytes += line + "\n";
      ends.push_back(static_cast<std::int64_t>(bytes.size()));
    }
    bytes += "no line end";
  }
  // The line ending at ends[index] as the store gives it.
  std::string Text(std::size_t index) const {
    const auto start = static_cast<std::size_t>(index == 0 ? 0 : ends[index - 1]);
    std::string text = bytes.substr(start, static_cast<std::size_t>(ends[index]) - 1 - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
  }
  std::string bytes;
  std::vector<std::int64_t> ends;  // after each line feed
};

// The read as a load without limits has it: its bytes held by the store
// from the file's start on, no line ended yet.
std::span<const std::uint8_t> Hold(LineStore& lines, const LargeRead& read) {
  lines.Create(256, 256, false);
  const std::span<std::uint8_t> room = lines.Room(read.bytes.size(), nullptr);
  std::copy(read.bytes.begin(), read.bytes.end(), room.begin());
  lines.Commit(read.bytes.size());
  return room.first(read.bytes.size());
}

// The parts give every line end in order and the longest line up to any;
// the records of the lines placed are written, all of them or those up to
// a line the placing stopped at, whatever became of the parts after it.
TEST(LinesInParts, ThePartsGiveEveryLineAndTheRecordsOfThoseThatArePlaced) {
  for (const Lengths lengths : {Lengths::Any, Lengths::Short, Lengths::Growing, Lengths::Shrinking}) {
    const LargeRead read(lengths);
    for (const std::size_t placing : {read.ends.size(), read.ends.size() / 3}) {
      LineStore lines;
      LinesInParts parts(lines, Hold(lines, read), 0, false);
      ASSERT_GT(parts.Parts(), 4u);
      std::vector<std::int64_t> found;
      std::int64_t start = 0;  // of the line open before the part
      for (std::size_t i = 0; i < parts.Parts(); ++i) {
        const LinesInParts::Part& part = parts.Take(i);
        const std::span<const std::int64_t> ends = part.Ends();
        std::int64_t longest = 0;
        for (std::size_t line = 0; line < ends.size(); ++line) {
          longest = std::max(longest, ends[line] - (line == 0 ? start : ends[line - 1]));
          if (line % 5 == 0 || line + 1 == ends.size()) {
            ASSERT_EQ(part.LongestUpTo(line, start), longest) << i << " " << line;
          }
        }
        const std::size_t count = std::min(ends.size(), placing - found.size());
        const std::int64_t first = lines.Count();
        for (std::size_t line = 0; line < count; ++line) ASSERT_TRUE(lines.EndLineUnwritten(ends[line], nullptr));
        found.insert(found.end(), ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(count));
        const bool stopped = count < ends.size();
        parts.Place(i, first, start, count);
        // The part is no longer to be read: the next starts after the lines found.
        if (stopped) break;
        if (!found.empty()) start = found.back();
      }
      parts.Finish();
      ASSERT_EQ(found.size(), placing);
      EXPECT_TRUE(std::equal(found.begin(), found.end(), read.ends.begin()));
      ASSERT_EQ(lines.Count(), static_cast<std::int64_t>(placing));
      for (std::size_t line = 0; line < placing; ++line) {
        ASSERT_EQ(lines.Item(static_cast<std::int64_t>(line)).endOffset, read.ends[line]) << line;
        ASSERT_EQ(lines.Item(static_cast<std::int64_t>(line)).Text(), read.Text(line)) << line;
      }
    }
  }
}

}  // namespace
}  // namespace spiegel
