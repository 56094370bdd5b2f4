// The lexer state at the start of every line: found in file order as far as
// drawing has reached, kept in the line store's records, and found again
// from wherever a change makes the lexer read a line differently.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "document/line_store.h"

namespace spiegel {

struct DisplayContext;

// The one owner of the start states: the line store holds them, this says
// how far they are true and alone writes them. Every change that alters how
// the lexer reads a line (a new text, the character set shown, the tab
// width, the dialect) calls Invalidate from the first line it can change.
class StartStates {
 public:
  explicit StartStates(LineStore& lines) : lines_(lines) {}
  StartStates(const StartStates&) = delete;
  StartStates& operator=(const StartStates&) = delete;

  // The lines from fromLine on are read anew: the start states after it
  // are found again when next needed (that of fromLine itself still holds).
  void Invalidate(std::int64_t fromLine) {
    lexed_ = std::clamp<std::int64_t>(fromLine, 0, lexed_);
    island_ = {};
  }
  // Leading lines lexed in file order: the start state of every line up to
  // and including this index is true.
  std::int64_t Lexed() const { return lexed_; }
  // Brings the start states up to date through line n; leaves the state at
  // the start of the first line not lexed in display.currentState.
  void CatchUp(const DisplayContext& display, std::int64_t n) { CatchUp(display, n, kAnyBytes); }
  // Makes the start state of line n true, for drawing it. Far past the
  // lines lexed, in a file loaded without limits and shown in ASCII, the
  // lines before are read only for what they carry into the next (an open
  // comment, an assembler block), and those from some lines before n on are
  // lexed: an island of true states, which grows as later lines are drawn
  // and joins the lexed lines when CatchUp reaches it. Elsewhere CatchUp.
  void Reach(const DisplayContext& display, std::int64_t n);
  // The island's lines, from and to (none when to < from).
  std::pair<std::int64_t, std::int64_t> IslandLines() const { return {island_.from, island_.to}; }
  // For the main loop while no key waits: brings the start states to the
  // last line, so that End or a search later finds them there. Within the
  // limits that is all of them at once; without limits one slice of lines
  // (kIdleLines, and no more once about kIdleBytes of text were read), the
  // next when the viewer next comes round. True while lines remain (the
  // main loop then keeps the PC from sleeping until they are done).
  bool CatchUpWhileIdle(const DisplayContext& display);

  static constexpr std::int64_t kIdleLines = 16384;
  static constexpr std::size_t kIdleBytes = std::size_t{1} << 20;
  // Reach makes an island for a line this many lines or more past the
  // lexed ones, and starts it about kIslandLead lines before that line, so
  // that the page around it is drawn from the same island.
  static constexpr std::int64_t kIslandDistance = kIdleLines;
  static constexpr std::int64_t kIslandLead = 256;

 private:
  static constexpr std::size_t kAnyBytes = static_cast<std::size_t>(-1);
  // As CatchUp, but stops after the batch of lines in which the text read
  // reaches the given bytes.
  void CatchUp(const DisplayContext& display, std::int64_t n, std::size_t bytes);

  // The state at the start of the line after line `index`, lexed from
  // `state`, the start state of that line.
  LexState StateAfterLine(const DisplayContext& display, std::int64_t index, LexState state) const;
  // Lexes lines from..n-1 from `state`, the true start state of line from,
  // writing the start states of the lines after them.
  LexState LexFrom(const DisplayContext& display, std::int64_t from, std::int64_t n, LexState state);
  bool MakeIsland(const DisplayContext& display, std::int64_t n);

  // Lines whose start states are true though lines before them were not
  // lexed: from..to, none while to < from.
  struct Span {
    std::int64_t from = 0;
    std::int64_t to = -1;
  };

  LineStore& lines_;
  std::int64_t lexed_ = 0;
  Span island_;
};

}  // namespace spiegel
