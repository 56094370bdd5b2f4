#include "display/carried_in_parts.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace spiegel {

namespace {

// A part is cut into steps, after each of which the state is kept.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kStepBytes = std::size_t{16} << 10;
constexpr std::size_t kMostThreads = 6;

// Where the first line starting at or after `at` starts, at most `end`.
std::size_t NextLineStart(std::span<const std::uint8_t> lines, std::size_t at, std::size_t end) {
  if (at >= end) return end;
  const void* feed = std::memchr(lines.data() + at, '\n', end - at);
  return feed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - lines.data()) + 1 : end;
}

struct Step {
  std::size_t end = 0;  // where the step's lines end
  LexState after = 0;   // the state after them, read from a start outside
};

struct Part {
  std::size_t begin = 0;
  std::vector<Step> steps;
};

void ReadFromOutside(std::span<const std::uint8_t> lines, Part& part, Dialect dialect) {
  LexState state = 0;
  std::size_t at = part.begin;
  for (Step& step : part.steps) {
    state = CarriedAfterStoredLines(state, lines.subspan(at, step.end - at), dialect);
    step.after = state;
    at = step.end;
  }
}

}  // namespace

LexState CarriedAfterStoredLinesInParts(LexState state, std::span<const std::uint8_t> lines, Dialect dialect) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min(kMostThreads, processors);
  if (lines.size() < kCarriedInParts || threads < 2) return CarriedAfterStoredLines(state, lines, dialect);

  // The parts and their steps, each ending just after a line feed (the
  // last where the lines end).
  std::vector<Part> parts;
  for (std::size_t begin = 0; begin < lines.size();) {
    Part part{begin, {}};
    const std::size_t partEnd = NextLineStart(lines, std::min(begin + kPartBytes, lines.size()), lines.size());
    for (std::size_t at = begin; at < partEnd;) {
      const std::size_t end = NextLineStart(lines, std::min(at + kStepBytes, partEnd), partEnd);
      part.steps.push_back({end, 0});
      at = end;
    }
    begin = partEnd;
    parts.push_back(std::move(part));
  }

  // The first part is read from its true start below; the others by
  // whichever thread comes for them next.
  std::atomic<std::size_t> next{1};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < parts.size();) ReadFromOutside(lines, parts[i], dialect);
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads there are, and this one, do it
      }
    }
    state = CarriedAfterStoredLines(state, lines.first(parts[0].steps.back().end), dialect);
    work();
  }

  for (std::size_t i = 1; i < parts.size(); ++i) {
    const Part& part = parts[i];
    state &= kTokenStartMask;
    if (state == 0) {
      state = part.steps.back().after;
      continue;
    }
    std::size_t at = part.begin;
    for (const Step& step : part.steps) {
      state = CarriedAfterStoredLines(state, lines.subspan(at, step.end - at), dialect);
      at = step.end;
      // From here on the lines read alike from either start.
      if (state == step.after) {
        state = part.steps.back().after;
        break;
      }
    }
  }
  return static_cast<LexState>(state & kTokenStartMask);
}

}  // namespace spiegel
