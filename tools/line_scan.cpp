#include "tools/line_scan.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/console_context.h"
#include "console/text_console.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/view_settings.h"
#include "document/line_store.h"
#include "platform/key_codes.h"
#include "tools/search_pattern.h"

namespace spiegel {

namespace {

// About half a second of BIOS ticks (18.2 a second).
constexpr int kHalfSecond = 9;
// The clock is read after so many bytes looked at: about a millisecond's
// work, so that the search loses nothing to it.
constexpr std::size_t kWorkBetweenLooks = 1 << 20;
// What a line searched on its own counts beyond its bytes.
constexpr std::size_t kLineWork = 64;
// What a line an expression was tried on counts: such a try can take
// milliseconds over a short line, so the clock is read every few lines.
constexpr std::size_t kExpressionLineWork = kWorkBetweenLooks / 64;
// The bytes of a run looked through between two looks at the clock.
constexpr std::size_t kChunk = 1 << 20;

constexpr std::size_t kNowhere = std::string_view::npos;

// What trying the pattern on one line counts beyond the line's bytes.
std::size_t LineWork(const SearchPattern& pattern) { return pattern.IsExpression() ? kExpressionLineWork : kLineWork; }

ScanResult Outcome(const FindResult& found, std::int64_t line) {
  if (found.status == FindStatus::TooComplex) return {ScanOutcome::TooComplex, line, {}};
  return {ScanOutcome::Found, line, found.at};
}

bool BytesAreDisplayText(const DisplayContext& display, const SearchPattern& pattern, ScanWay way) {
  return way == ScanWay::Fastest && display.settings.charSet == CharSet::Ascii && pattern.HasPlaces();
}

// The line of the run that holds the byte at the file position: the last
// one whose start is not after it, looked for from `hint` on.
std::int64_t LineAt(const LineStore& lines, const LineStore::Run& run, std::int64_t position, std::int64_t hint) {
  std::int64_t low = std::max(hint, run.firstLine);
  if (low >= run.endLine || lines.StartOf(low) > position) low = run.firstLine;
  // Lines are met mostly in order, a few apart: a gallop from the hint,
  // then halving.
  std::int64_t high = low + 1;
  for (std::int64_t step = 1; high < run.endLine && lines.StartOf(high) <= position; step *= 2) {
    low = high;
    high = low + step;
  }
  high = std::min(high, run.endLine);
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    if (lines.StartOf(middle) <= position)
      low = middle;
    else
      high = middle;
  }
  return low;
}

// Where the bytes after the line start in its run: the next line's start,
// or the run's end.
std::size_t AfterLine(const LineStore& lines, const LineStore::Run& run, std::int64_t line) {
  if (line + 1 < run.endLine) return static_cast<std::size_t>(lines.StartOf(line + 1) - run.filePosition);
  return run.bytes.size();
}

ScanResult LinesDown(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t from,
                     SearchWatch& watch) {
  const std::int64_t count = display.lines.Count();
  for (std::int64_t n = line; n < count; ++n) {
    const std::string_view text = LineView(display, display.lines.Line(n));
    const FindResult found = pattern.First(text, n == line ? from : 0);
    if (found.status != FindStatus::None) return Outcome(found, n);
    if (watch.Stopped(text.size() + LineWork(pattern))) return {ScanOutcome::Stopped, 0, {}};
  }
  return {};
}

ScanResult LinesUp(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t before,
                   SearchWatch& watch) {
  for (std::int64_t n = line; n >= 0; --n) {
    const std::string_view text = LineView(display, display.lines.Line(n));
    const FindResult found = pattern.Last(text, n == line ? before : kNowhere);
    if (found.status != FindStatus::None) return Outcome(found, n);
    if (watch.Stopped(text.size() + LineWork(pattern))) return {ScanOutcome::Stopped, 0, {}};
  }
  return {};
}

ScanResult RunsDown(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t from,
                    SearchWatch& watch) {
  const LineStore& lines = display.lines;
  const std::int64_t count = lines.Count();
  std::int64_t next = line;
  while (next < count) {
    const LineStore::Run run = lines.RunOf(next);
    std::size_t at = static_cast<std::size_t>(lines.StartOf(next) - run.filePosition) + (next == line ? from : 0);
    std::int64_t hint = next;
    while (at < run.bytes.size()) {
      const std::size_t end = std::min(run.bytes.size(), at + kChunk);
      const std::size_t place = pattern.Place(run.bytes, at, end);
      if (place == kNowhere) {
        if (watch.Stopped(end - at)) return {ScanOutcome::Stopped, 0, {}};
        at = end;
        continue;
      }
      const std::int64_t n = LineAt(lines, run, run.filePosition + static_cast<std::int64_t>(place), hint);
      hint = n;
      const std::string_view text = LineView(display, lines.Line(n));
      // No text starts between where the scan began and its place, so the
      // line is looked at from there on; an expression's match may start
      // before the byte it holds.
      std::size_t start = n == line ? from : 0;
      if (pattern.PlacesAreStarts())
        start = std::max(start, place - static_cast<std::size_t>(lines.StartOf(n) - run.filePosition));
      const FindResult found = pattern.First(text, start);
      if (found.status != FindStatus::None) return Outcome(found, n);
      if (watch.Stopped(place - at + text.size() + LineWork(pattern))) return {ScanOutcome::Stopped, 0, {}};
      at = AfterLine(lines, run, n);
    }
    next = run.endLine;
  }
  return {};
}

ScanResult RunsUp(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t before,
                  SearchWatch& watch) {
  const LineStore& lines = display.lines;
  std::vector<std::int64_t> held;  // the lines of a piece that may hold one
  std::int64_t next = line;
  while (next >= 0) {
    const LineStore::Run run = lines.RunOf(next);
    // The run is read backwards in pieces that start at a line's start,
    // each from its start; the last line of a piece that holds one wins.
    std::size_t top = AfterLine(lines, run, next);
    while (top > 0) {
      const std::size_t begin = top > kChunk ? top - kChunk : 0;
      const std::int64_t first = LineAt(lines, run, run.filePosition + static_cast<std::int64_t>(begin), run.firstLine);
      const auto start = static_cast<std::size_t>(lines.StartOf(first) - run.filePosition);
      held.clear();
      std::int64_t hint = first;
      for (std::size_t at = start; at < top;) {
        const std::size_t place = pattern.Place(run.bytes, at, top);
        if (place == kNowhere) break;
        const std::int64_t n = LineAt(lines, run, run.filePosition + static_cast<std::int64_t>(place), hint);
        hint = n;
        held.push_back(n);
        at = AfterLine(lines, run, n);
      }
      for (auto n = held.rbegin(); n != held.rend(); ++n) {
        const std::string_view text = LineView(display, lines.Line(*n));
        const FindResult found = pattern.Last(text, *n == line ? before : kNowhere);
        if (found.status != FindStatus::None) return Outcome(found, *n);
        if (watch.Stopped(text.size() + LineWork(pattern))) return {ScanOutcome::Stopped, 0, {}};
      }
      if (watch.Stopped(top - start)) return {ScanOutcome::Stopped, 0, {}};
      top = start;
    }
    next = run.firstLine - 1;
  }
  return {};
}

}  // namespace

SearchWatch::SearchWatch(const ConsoleContext& io) : io_(io), lastTick_(io.pc.TickCountLow()) {}

bool SearchWatch::Stopped(std::size_t work) {
  work_ += work;
  if (stopped_ || work_ < kWorkBetweenLooks) return stopped_;
  work_ = 0;
  // The search has worked since the last query: the same tick again is no
  // idle spin for a PC to sleep on.
  io_.pc.Busy();
  const std::uint8_t now = io_.pc.TickCountLow();
  ticks_ += static_cast<std::uint8_t>(now - lastTick_);
  lastTick_ = now;
  if (ticks_ < kHalfSecond) return false;
  io_.pc.Busy();
  stopped_ = io_.console.TakeWaitingCharacter(key::kEsc);
  return stopped_;
}

ScanResult ScanDown(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t from,
                    SearchWatch& watch, ScanWay way) {
  const std::int64_t count = display.lines.Count();
  if (line < 0) {
    line = 0;
    from = 0;
  }
  if (line >= count) return {};
  // A start past the line's end is the next line's start.
  if (from > LineView(display, display.lines.Line(line)).size()) {
    ++line;
    from = 0;
    if (line >= count) return {};
  }
  if (BytesAreDisplayText(display, pattern, way)) return RunsDown(display, pattern, line, from, watch);
  return LinesDown(display, pattern, line, from, watch);
}

ScanResult ScanUp(const DisplayContext& display, SearchPattern& pattern, std::int64_t line, std::size_t before,
                  SearchWatch& watch, ScanWay way) {
  const std::int64_t count = display.lines.Count();
  if (line >= count) {
    line = count - 1;
    before = kNowhere;
  }
  if (line < 0) return {};
  if (BytesAreDisplayText(display, pattern, way)) return RunsUp(display, pattern, line, before, watch);
  return LinesUp(display, pattern, line, before, watch);
}

}  // namespace spiegel
