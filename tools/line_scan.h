// Going through the file's lines for a search's pattern, down or up from a
// place. Where a line's display text is its stored bytes (ASCII), the
// store's runs of lines are searched at once and a place found there tells
// the line; elsewhere (ANSI, UTF-8) each line's display text is searched.
// A search that takes longer than half a second can be stopped with Esc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/expression.h"

namespace spiegel {

struct ConsoleContext;
struct DisplayContext;
class SearchPattern;

// Looks at the keyboard every so often while a search runs: after half a
// second an Esc typed stops it; other keys stay for the main loop.
class SearchWatch {
 public:
  explicit SearchWatch(const ConsoleContext& io);
  // So many bytes were looked at since the last call; true once the user
  // has stopped the search.
  bool Stopped(std::size_t work);

 private:
  const ConsoleContext& io_;
  std::uint8_t lastTick_;
  int ticks_ = 0;
  std::size_t work_ = 0;
  bool stopped_ = false;
};

enum class ScanOutcome : std::uint8_t { Found, None, TooComplex, Stopped };

struct ScanResult {
  ScanOutcome outcome = ScanOutcome::None;
  std::int64_t line = 0;
  Occurrence at;
};

// How the lines are read: as the text allows, or each line on its own (to
// compare the two).
enum class ScanWay : std::uint8_t { Fastest, LineByLine };

// The first occurrence in the line at `from` or later, else in the lines
// below it.
ScanResult ScanDown(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t from,
                    SearchWatch& watch, ScanWay way = ScanWay::Fastest);
// The last occurrence in the line that starts before `before`, else the
// last one of the nearest line above it that holds one.
ScanResult ScanUp(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t before,
                  SearchWatch& watch, ScanWay way = ScanWay::Fastest);

}  // namespace spiegel
