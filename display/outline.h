// The outline of a Pascal file: its program, unit or library line, the
// units it uses, its include directives, its sections, its class, object,
// record and interface types and its routine headers, in file order, each
// with the place of its text in the line that holds it. Found line by line
// with the lexer's start states, so that comments, strings and assembler
// blocks hide what they hold as they do on the screen; kept resumable, so
// that it is found while the viewer waits for a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/line_store.h"

namespace spiegel {

struct DisplayContext;

enum class OutlineKind : std::uint8_t {
  Heading,  // program, unit or library
  Uses,     // one unit of a uses clause: its name and its in '...'
  Include,  // an include directive, the whole comment
  Section,  // interface, implementation, initialization, finalization, a main begin
  Type,     // a class, object, record, interface or helper type
  Routine,  // a procedure, function, constructor, destructor or operator header
};

// One row: its line, and the characters of the line's display text that
// are its text (from `Column()`, at most `Length()` of them; the line's
// end may end it sooner). Sixteen bytes, the text read from the store.
class OutlineRow {
 public:
  // A length that reaches to the line's end.
  static constexpr std::size_t kToLineEnd = 0xFFFF;
  // How deep rows may nest; deeper ones share the last level.
  static constexpr std::uint8_t kMaxDepth = 63;

  OutlineRow(OutlineKind kind, std::uint8_t depth, std::int64_t line, std::size_t column, std::size_t length);

  OutlineKind Kind() const { return static_cast<OutlineKind>(lineKindDepth_ >> 56); }
  // 0 for a row of the file's top level, one more under a class or routine.
  std::uint8_t Depth() const { return static_cast<std::uint8_t>(lineKindDepth_ >> 48 & 0xFF); }
  std::int64_t Line() const { return static_cast<std::int64_t>(lineKindDepth_ & kLow48); }
  std::size_t Column() const { return static_cast<std::size_t>(columnLength_ >> 16); }
  std::size_t Length() const { return static_cast<std::size_t>(columnLength_ & 0xFFFF); }
  // For the reading: the row ends where another starts on its line; a
  // routine found without a body gives its rows back their level.
  void EndAt(std::size_t column);
  void SetDepth(std::uint8_t depth);

  bool operator==(const OutlineRow&) const = default;

 private:
  static constexpr std::uint64_t kLow48 = (std::uint64_t{1} << 48) - 1;
  std::uint64_t lineKindDepth_;  // kind 8 bits, depth 8, line 48
  std::uint64_t columnLength_;   // column 48 bits, length 16
};
static_assert(sizeof(OutlineRow) == 16);

struct OutlineParse;  // what the reading keeps between lines

// The outline found so far, and where its reading stands. Lines are read
// in order, each with the start state the start states give it; a change
// of how the lexer reads a line (a new text, the character set, the tab
// width, the dialect) calls Invalidate as it does for the start states.
class Outline {
 public:
  Outline();
  ~Outline();
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;

  // The rows from fromLine on are found again. What a line means depends on
  // every line before it, so the reading starts over from the first line
  // when it had reached fromLine (every caller so far changes all lines).
  void Invalidate(std::int64_t fromLine);
  // Leading lines read.
  std::int64_t Scanned() const { return scanned_; }
  // Every line of the store has been read.
  bool Complete(const LineStore& lines) const { return scanned_ >= lines.Count(); }

  // Reads the lines through n, bringing their start states up to date
  // first. After the last line the rows' spare room is given back.
  void CatchUp(const DisplayContext& display, std::int64_t n);
  // For the main loop while no key waits, after the start states' own
  // step: within the limits reads every line at once; without limits one
  // slice (kIdleLines, and no more once about kIdleBytes of text were
  // read) of the lines whose start states are known, advancing those by
  // one step of their own when it has reached them. True while lines remain.
  bool CatchUpWhileIdle(const DisplayContext& display);

  // The next line, Scanned(), as the lexer sees it: its display text, how
  // many of its characters are lexed, its start state and the file's
  // dialect. CatchUp feeds the store's lines through this.
  void ReadLine(std::string_view text, std::size_t processed, LexState startState, Dialect dialect);
  // After the last line: a routine still waiting for its body has none (the
  // last declaration of an include file). CatchUp calls it at the end.
  void EndOfText();

  // In file order; valid until the next read or Invalidate.
  std::span<const OutlineRow> Rows() const { return rows_; }
  // The memory the outline holds: its rows and its reading's state.
  std::size_t HeldBytes() const;

  static constexpr std::int64_t kIdleLines = 16384;
  static constexpr std::size_t kIdleBytes = std::size_t{1} << 20;

 private:
  // Reads lines from Scanned() through last, stopping after `lines` of them
  // or once `bytes` of text were read.
  void Read(const DisplayContext& display, std::int64_t last, std::int64_t lines, std::size_t bytes);

  std::vector<OutlineRow> rows_;
  std::unique_ptr<OutlineParse> parse_;
  std::int64_t scanned_ = 0;
  // A copy of a line with a zero after it, for a text not read in place.
  std::vector<char> padded_;
};

// A row's text as the outline shows it: a unit's row "uses " and its
// name, every other row its characters as written; every run of blanks and
// tabs one blank, none at either end.
std::string RowText(const DisplayContext& display, const OutlineRow& row);

// What a unit's or an include's row names, as the file holds it (its bytes,
// whatever the character set shown): the unit's name and the path of its
// in '...' (empty without one), or the included file's name without its
// quotes. Empty for every other row.
struct RowFile {
  std::string name;
  std::string path;
};
RowFile FileOfRow(const DisplayContext& display, const OutlineRow& row);

}  // namespace spiegel
