#include "display/start_states.h"

#include <array>
#include <new>
#include <string_view>

#include "display/display_context.h"
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "display/view_settings.h"

namespace spiegel {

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
  const bool all = display.document.noLimits;
  const std::uint8_t tabWidth = display.settings.tabWidth;
  const Dialect dialect = display.document.dialect;
  std::size_t read = 0;
  while (lexed_ <= last && read < bytes) {
    const std::int64_t batch = std::min(kBatch, last + 1 - lexed_);
    if (stored) {
      state = lines_.ChainStates(lexed_, lexed_ + batch - 1, state, [&](std::string_view text, LexState at) {
        read += text.size();
        // A line without text passes the state on unchanged.
        if (text.empty()) return at;
        try {
          return StateAfterStoredText(at, text, all ? text.size() : ProcessedLength(text, tabWidth), dialect);
        } catch (const std::bad_alloc&) {
          // As LexLine: no room to copy a line as long as the memory left.
          return at;
        }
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
