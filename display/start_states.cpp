#include "display/start_states.h"

#include <array>
#include <new>
#include <string_view>

#include "display/carried_in_parts.h"
#include "display/display_context.h"
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "display/view_settings.h"

namespace spiegel {

namespace {

// The state after a stored line read in place in ASCII, from its start
// state: every character of it without limits, else those the 127 cells
// show.
LexState AfterStoredLine(const DisplayContext& display, std::string_view text, LexState at) {
  // A line without text passes the state on unchanged.
  if (text.empty()) return at;
  try {
    const std::size_t processed =
        display.document.noLimits ? text.size() : ProcessedLength(text, display.settings.tabWidth);
    return StateAfterStoredText(at, text, processed, display.document.dialect);
  } catch (const std::bad_alloc&) {
    // As LexLine: no room to copy a line as long as the memory left.
    return at;
  }
}

}  // namespace

void StartStates::Reach(const DisplayContext& display, std::int64_t n) {
  if (island_.from <= n && n <= island_.to) return;
  if (n > lexed_ && island_.from <= island_.to && n > island_.to && n - island_.to < kIslandDistance) {
    LexFrom(display, island_.to, n, lines_.StateAt(island_.to));
    island_.to = n;
    return;
  }
  if (n - lexed_ >= kIslandDistance && MakeIsland(display, n)) return;
  CatchUp(display, n);
}

bool StartStates::MakeIsland(const DisplayContext& display, std::int64_t n) {
  if (!display.document.noLimits || display.settings.charSet != CharSet::Ascii || n >= lines_.Count()) return false;
  const std::int64_t from = n - kIslandLead;
  // The last line with text before the island: what it leaves carries to
  // the island's first line, as the empty lines after it pass it on.
  std::int64_t last = from - 1;
  while (last > lexed_ && lines_.Line(last).Text().empty()) --last;
  // What the lines before it carry, read run by run.
  const Dialect dialect = display.document.dialect;
  LexState state = lines_.StateAt(lexed_);
  for (std::int64_t line = lexed_; line < last;) {
    const std::int64_t runEnd = std::min(last, lines_.EndOfRunFrom(line));
    if (runEnd > line) {
      state = CarriedAfterStoredLinesInParts(state, lines_.LinesAsRead(line, runEnd), dialect);
      line = runEnd;
    } else {
      state = AfterStoredLine(display, lines_.Line(line).Text(), state);
      ++line;
    }
  }
  // A line with text lexed from what its start carries ends in its true
  // state, the class of its start state being taken by its first token.
  state = AfterStoredLine(display, lines_.Line(last).Text(), state);
  ++display.viewCache.linesRendered;
  for (std::int64_t line = last + 1; line <= from; ++line) lines_.SetLexState(line, state);
  LexFrom(display, from, n, state);
  island_ = {last + 1, n};
  return true;
}

LexState StartStates::LexFrom(const DisplayContext& display, std::int64_t from, std::int64_t n, LexState state) {
  if (n <= from) return state;
  display.viewCache.linesRendered += static_cast<std::uint32_t>(n - from);
  return lines_.ChainStates(from, n - 1, state,
                            [&](std::string_view text, LexState at) { return AfterStoredLine(display, text, at); });
}

bool StartStates::CatchUpWhileIdle(const DisplayContext& display) {
  const std::int64_t count = lines_.Count();
  if (!display.document.noLimits)
    CatchUp(display, count - 1);
  else
    CatchUp(display, lexed_ + kIdleLines - 1, kIdleBytes);
  return lexed_ < count;
}

void StartStates::CatchUp(const DisplayContext& display, std::int64_t n, std::size_t bytes) {
  const std::int64_t count = lines_.Count();
  if (lexed_ >= count) return;
  const std::int64_t last = std::min(n, count - 1);
  LexState state = lines_.StateAt(lexed_);
  display.currentState = state;
  // A batch of lines at a time, so that a slice stops soon after its bytes.
  // Lexed through the view of another character set, the states are written
  // after the batch was read: a record read just after a state was written
  // into it waits for that write.
  constexpr std::int64_t kBatch = 64;
  std::array<LexState, kBatch> found;
  // In ASCII the text shown is the stored one, read where it lies; every
  // character of it is lexed without limits.
  const bool stored = display.settings.charSet == CharSet::Ascii;
  std::size_t read = 0;
  while (lexed_ <= last && read < bytes) {
    // Reaching an island, the lexed lines take it in: its states are true.
    if (lexed_ >= island_.from && island_.from <= island_.to) {
      if (lexed_ < island_.to) {
        lexed_ = island_.to;
        state = lines_.StateAt(lexed_);
      }
      island_ = {};
      continue;
    }
    const std::int64_t batch = std::min(kBatch, last + 1 - lexed_);
    if (stored) {
      state = lines_.ChainStates(lexed_, lexed_ + batch - 1, state, [&](std::string_view text, LexState at) {
        read += text.size();
        return AfterStoredLine(display, text, at);
      });
      display.viewCache.linesRendered += static_cast<std::uint32_t>(batch);
      lexed_ += batch;
      continue;
    }
    for (std::int64_t k = 0; k < batch; ++k) {
      SourceLine line = lines_.Line(lexed_ + k);
      read += line.Text().size();
      line.lexState = state;
      LexLine(display, line);
      state = display.currentState;
      found[static_cast<std::size_t>(k)] = state;
    }
    for (std::int64_t k = 0; k < batch && lexed_ + k + 1 < count; ++k)
      lines_.SetLexState(lexed_ + k + 1, found[static_cast<std::size_t>(k)]);
    lexed_ += batch;
  }
  display.currentState = state;
}

}  // namespace spiegel
