// The document in memory: the file's lines in order, each with the lexer
// state at its start, and the facts about the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spiegel {

using LexState = std::uint16_t;

// How the lexer reads a file: as Turbo Pascal did, or with what Free Pascal
// and Delphi add (line comments, their reserved words, "%" and "&" numbers).
enum class Dialect : std::uint8_t { Turbo, Modern };
// Where a file's dialect comes from: its own text, or the user's choice.
enum class DialectChoice : std::uint8_t { FromText, Turbo, Modern };

// One line of the file. Its text is exactly length + 1 bytes, a length byte
// and the characters, kept by the line store; an empty line has none.
class SourceLine {
 public:
  SourceLine() = default;
  // `text` is the length byte and the characters, or null for no text; the
  // store that holds the line keeps it.
  SourceLine(LexState state, std::int32_t end, const std::uint8_t* text) : lexState(state), endOffset(end), text_(text) {}

  // The characters without the line end; empty when the line has no text.
  std::string_view Text() const {
    if (!text_) return {};
    return {reinterpret_cast<const char*>(text_ + 1), text_[0]};
  }
  bool HasText() const { return text_ != nullptr; }

  LexState lexState = 0;       // state at the start of the line
  // File position just past the line and its own line end (none after a
  // last line without one, so the empty line after a final line end shares
  // the position of the line before it).
  std::int32_t endOffset = 0;

 private:
  const std::uint8_t* text_ = nullptr;
};

// The growable list of lines. Capacity grows by a fixed step, as the entry
// array of 4-byte pointers did; it never needs to exceed 16380 entries.
// The lines themselves live in blocks of one step each, so that growing
// moves none of them.
class LineStore {
 public:
  static constexpr std::int16_t kMaxEntries = 16380;
  // Every text may be read this many bytes past its end: the bytes there
  // are other texts' or zeros, always inside the store's memory, so that a
  // reader can look at sixteen bytes at a time without copying the text.
  static constexpr std::size_t kTextSlack = 32;

  void Create(std::int16_t capacity, std::int16_t growthStep);
  // Appends a line; its text (the first 255 characters) is copied into the
  // store, an empty one takes no bytes.
  void Insert(LexState lexState, std::int32_t endOffset, std::string_view text);
  // The line at index; 0 <= index < Count() is required (a program error
  // otherwise, which ends the program).
  const SourceLine& Item(std::int32_t index) const;
  SourceLine& Item(std::int32_t index);
  std::int16_t Count() const { return count_; }
  std::int16_t Capacity() const { return capacity_; }
  void Destroy();

  // Unchecked access for readers that test the index against Count().
  const SourceLine& operator[](std::size_t index) const { return blocks_[index / kBlockLines][index % kBlockLines]; }
  SourceLine& operator[](std::size_t index) { return blocks_[index / kBlockLines][index % kBlockLines]; }

  // Number of leading lines lexed in file order; the state of every line
  // up to and including this index is true.
  std::uint16_t lexedLines = 0;

 private:
  static constexpr std::size_t kBlockLines = 256;
  // Texts are packed one after the other into blocks of this size, so that
  // a file costs a few dozen allocations instead of one per line, and
  // ending frees them at once.
  static constexpr std::size_t kTextBlockBytes = 64 * 1024;

  const std::uint8_t* CopyText(std::string_view text);

  std::vector<std::unique_ptr<SourceLine[]>> blocks_;
  std::vector<std::unique_ptr<std::uint8_t[]>> textBlocks_;
  std::size_t textUsed_ = kTextBlockBytes;  // bytes taken in the last text block
  std::int16_t count_ = 0;
  std::int16_t capacity_ = 0;
  std::int16_t growthStep_ = 0;
};

struct FileDateTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  bool operator==(const FileDateTime&) const = default;
};

struct DocumentInfo {
  std::string fileName;     // as received
  std::string displayName;  // at most 20 characters
  // Read from standard input, not from a file of that name.
  bool standardInput = false;
  std::int64_t fileSize = 0;
  FileDateTime fileTime;
  // The bytes read so far are well-formed UTF-8 with a multi-byte sequence.
  bool multiByteUtf8 = false;
  // Forced by the user, or decided on the whole text as loaded; the first
  // page may be drawn before the decision is final.
  DialectChoice dialectChoice = DialectChoice::FromText;
  Dialect dialect = Dialect::Turbo;
};

}  // namespace spiegel
