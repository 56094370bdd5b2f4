// The document in memory: the file's lines in order, each with the lexer
// state at its start, and the facts about the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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

// One line as the store hands it out: its text, without its line end, is a
// view of the file's bytes that the store holds; valid while it holds them.
struct SourceLine {
  std::string_view text;
  LexState lexState = 0;  // state at the start of the line
  // File position just past the line and its own line end (none after a
  // last line without one, so the empty line after a final line end shares
  // the position of the line before it).
  std::int64_t endOffset = 0;

  // The characters without the line end; empty when the line has no text.
  std::string_view Text() const { return text; }
  bool HasText() const { return !text.empty(); }
};

// The lines of the file. The file's bytes are held once, packed as read,
// line ends included; each line is one fixed record of 8 bytes, its start
// in the file (48 bits) and its start state, and its end is where the next
// line starts. So a line may be of any length and the store of any size.
//
// Capacity follows the DOS entry array of 4-byte pointers (a step at a
// time, at most 16380 entries) while the store is limited; an unlimited
// store grows as far as memory allows.
class LineStore {
 public:
  static constexpr std::int16_t kMaxEntries = 16380;
  // Every text may be read this many bytes past its end: the bytes there
  // are its line end, other texts' or zeros, always inside the store's
  // memory, so that a reader can look at sixteen bytes at a time without
  // copying the text.
  static constexpr std::size_t kTextSlack = 32;

  // Asked before every allocation with its size in bytes; false refuses it.
  using MemoryGuard = std::function<bool(std::size_t bytes)>;

  LineStore() = default;
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;
  LineStore(LineStore&&) = default;
  LineStore& operator=(LineStore&&) = default;

  // An empty store; `limited` keeps the limit of 16380 entries.
  void Create(std::int16_t capacity, std::int16_t growthStep, bool limited = true);
  // Appends a line: its text as kept and the line end read after it, the
  // line ending in the file at endOffset. A line whose bytes were not all
  // kept (one cut at a limit) gives the bytes kept as its text.
  void Insert(LexState lexState, std::int64_t endOffset, std::string_view text, std::string_view lineEnd);
  // The same with the line end told by endOffset: two bytes more than the
  // text are CR LF, one more LF, none or any other count no line end.
  void Insert(LexState lexState, std::int64_t endOffset, std::string_view text);

  // Reading straight into the store, for a load without limits: room for
  // at least `bytes` more after the line still open (the bytes committed
  // since the last EndLine), moved to a new block when it does not fit;
  // empty when the guard or the system refuses the memory.
  std::span<std::uint8_t> Room(std::size_t bytes, const MemoryGuard& guard);
  // So many bytes of the room were filled.
  void Commit(std::size_t bytes);
  // The open line ends at this file position (just after a line feed, the
  // only one it holds, or at the end of the file); its text drops the line
  // feed and one carriage return before it. False when the guard refuses a
  // block of records: the line is then not stored.
  bool EndLine(std::int64_t endOffset, const MemoryGuard& guard) {
    // Most lines need no new block of records, no step of capacity and no
    // new run: the record is written in place.
    const auto index = static_cast<std::size_t>(count_);
    if (index % kRecordsPerBlock != 0 && count_ < capacity_ && !segments_.empty() && !limited_ &&
        lastEnd_ <= kMostStart) {
      records_[index / kRecordsPerBlock][index % kRecordsPerBlock].bits = static_cast<std::uint64_t>(lastEnd_) << 16;
      segments_.back().endLine = ++count_;
      lastEnd_ = endOffset;
      return true;
    }
    return EndLineWithGrowth(endOffset, guard);
  }
  // How many lines EndLinesInPlace can end now: those that take no new
  // block of records, in an unlimited store.
  std::size_t LinesInPlace() const {
    const auto index = static_cast<std::size_t>(count_);
    if (index % kRecordsPerBlock == 0 || segments_.empty() || limited_ || lastEnd_ > kMostStart) return 0;
    return kRecordsPerBlock - index % kRecordsPerBlock;
  }
  // Many lines ended at once as EndLine ends them, at these file positions
  // in order; at most LinesInPlace() of them.
  void EndLinesInPlace(std::span<const std::int64_t> ends);
  // For records written afterwards by several threads side by side:
  // EndLine and EndLinesInPlace (so many lines, the last ending at
  // endOffset) without the lines' starts, which SetStarts writes before the
  // store is read.
  bool EndLineUnwritten(std::int64_t endOffset, const MemoryGuard& guard);
  void EndLinesUnwritten(std::size_t count, std::int64_t endOffset);
  // Makes the store ready for up to `count` more lines ended unwritten,
  // whose starts other threads set while it goes on ending lines: its list
  // of blocks of records then stays where it is. False when the memory for
  // that is refused.
  bool PrepareUnwritten(std::size_t count);
  // The starts of lines from `first` on, ended unwritten (after
  // PrepareUnwritten when from another thread). Threads may set those of
  // different lines at once.
  void SetStarts(std::int64_t first, std::span<const std::int64_t> starts);
  // The bytes held from this file position on, in the last block, are
  // given up: the last line, cut there, keeps the bytes before it alone.
  void DropHeldFrom(std::int64_t position);
  // Bytes committed after the last line's end.
  std::size_t OpenBytes() const { return held_ > lastEnd_ ? static_cast<std::size_t>(held_ - lastEnd_) : 0; }

  // The line at index; 0 <= index < Count() is required (a program error
  // otherwise, which ends the program).
  SourceLine Item(std::int64_t index) const;
  std::int64_t Count() const { return count_; }
  std::int64_t Capacity() const { return capacity_; }
  void SetLexState(std::int64_t index, LexState state) {
    Record& record = RecordAt(index);
    record.bits = (record.bits & ~std::uint64_t{0xFFFF}) | state;
  }
  void Destroy();

  // Unchecked access for readers that test the index against Count().
  SourceLine operator[](std::size_t index) const { return Line(static_cast<std::int64_t>(index)); }
  SourceLine Line(std::int64_t index) const {
    // Lines are read mostly in order: the segment of the last one read
    // holds the next one too.
    const std::size_t hint = segmentHint_;
    if (hint < segments_.size()) {
      const Segment& segment = segments_[hint];
      if (segment.firstLine <= index && index < segment.endLine) return LineIn(segment, index);
    }
    return LineOutOfOrder(index);
  }
  LexState StateAt(std::int64_t index) const { return RecordAt(index).state(); }
  // The start states run through lines first..last in order: `next(text,
  // state)` is given each line's text, read where it lies, and the state at
  // its start, and returns the state at the start of the line after, which
  // goes into that line's record when there is one. Returns the state after
  // line last. A line is read from its record and the next one's, and the
  // state written only into a record already read, so that the lines follow
  // one another without waiting on memory.
  template <typename Next>
  LexState ChainStates(std::int64_t first, std::int64_t last, LexState state, Next&& next);

  // The bytes the store holds now: the file's bytes kept, the records and
  // what a block leaves unused.
  std::size_t HeldBytes() const;

  // --- Reading many lines at once (a search through the file), read only ---

  // A run of lines whose bytes the store holds one after the other as they
  // lay in the file: from its first line's start to the end of its last
  // line's text. Each line's text starts where its record says; a line
  // other than the last ends within the run with the line end it was read
  // up to (the loader ends every line but a run's last at a line feed).
  struct Run {
    std::string_view bytes;
    std::int64_t filePosition = 0;  // where bytes[0] lay in the file
    std::int64_t firstLine = 0;
    std::int64_t endLine = 0;  // after its last line
  };
  // The run that holds the line at index; 0 <= index < Count() is required.
  Run RunOf(std::int64_t index) const;
  // Where the line's first byte lay in the file.
  std::int64_t StartOf(std::int64_t index) const { return RecordAt(index).start(); }

  // For a reader of many lines at a time: the bytes of the lines from first
  // to before end, each with its line feed, as a load without limits read
  // them, when they lie one after another in one run and the next line
  // starts in it too; else empty (also for lines that came by Insert, whose
  // texts and line ends may be anything). Valid while the store holds them.
  std::span<const std::uint8_t> LinesAsRead(std::int64_t first, std::int64_t end) const;
  // The first line from `first` on that cannot be in one span with it: the
  // start of the next run, or a line LinesAsRead does not give.
  std::int64_t EndOfRunFrom(std::int64_t first) const;

 private:
  // Left uninitialised in its block until its line is appended, so that a
  // block's memory is touched only as far as lines fill it.
  struct Record {
    std::uint64_t bits;
    std::int64_t start() const { return static_cast<std::int64_t>(bits >> 16); }
    LexState state() const { return static_cast<LexState>(bits & 0xFFFF); }
  };
  // A run of lines whose bytes lie one after the other in one block, as
  // they lay in the file.
  struct Segment {
    std::uint8_t* data;  // the byte at filePosition
    std::int64_t filePosition;
    std::int64_t firstLine;
    std::int64_t endLine;  // after its last line
    std::int64_t heldEnd;  // the file position after the bytes held
    // Its last line keeps every byte held, also past that line's end (a
    // line inserted with more text than its end leaves room for).
    bool closed;
  };
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
  };

  static constexpr std::size_t kRecordsPerBlock = 8192;
  // A record keeps 48 bits of the start: 256 TiB, more than any machine holds.
  static constexpr std::int64_t kMostStart = (std::int64_t{1} << 48) - 1;
  static constexpr std::size_t kTextBlockBytes = 64 * 1024;

  Record& RecordAt(std::int64_t index) {
    const auto i = static_cast<std::size_t>(index);
    return records_[i / kRecordsPerBlock][i % kRecordsPerBlock];
  }
  const Record& RecordAt(std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    return records_[i / kRecordsPerBlock][i % kRecordsPerBlock];
  }
  const Segment& SegmentOf(std::int64_t index) const;
  SourceLine LineOutOfOrder(std::int64_t index) const;
  // The line at index of the segment that holds it.
  SourceLine LineIn(const Segment& segment, std::int64_t index) const {
    const Record& record = RecordAt(index);
    const std::int64_t start = record.start();
    const std::int64_t end = End(index);
    std::int64_t textEnd = end;
    // The last line of a run ends where its bytes held do, when they stop
    // short of its end (a line cut at a limit), or, inserted with more
    // text than its end leaves room for, at their end.
    if (index + 1 == segment.endLine) textEnd = segment.closed ? segment.heldEnd : std::min(segment.heldEnd, end);
    if (textEnd <= start) return {{}, record.state(), end};
    const std::uint8_t* data = segment.data + (start - segment.filePosition);
    // All its bytes are here: the line feed and one carriage return before
    // it are its line end. A line whose bytes were cut is its bytes.
    const std::string_view text = textEnd == end ? StrippedText(data, textEnd - start)
                                                 : std::string_view(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::size_t>(textEnd - start));
    return {text, record.state(), end};
  }
  // The bytes of a line held whole, without its line feed and one carriage
  // return before it.
  static std::string_view StrippedText(const std::uint8_t* data, std::int64_t size) {
    auto length = static_cast<std::size_t>(size);
    const char* text = reinterpret_cast<const char*>(data);
    if (length > 0 && text[length - 1] == '\n') --length;
    if (length > 0 && text[length - 1] == '\r') --length;
    return {text, length};
  }
  std::int64_t End(std::int64_t index) const { return index + 1 < count_ ? RecordAt(index + 1).start() : lastEnd_; }
  // A block of at least `bytes` with the open bytes moved to its start.
  bool NewBlock(std::size_t bytes, const MemoryGuard& guard);
  bool InLastBlock(const std::uint8_t* data) const;
  bool AppendRecord(const MemoryGuard& guard);
  // AppendRecord without writing the record.
  bool AddRecord(const MemoryGuard& guard);
  bool EndLineWithGrowth(std::int64_t endOffset, const MemoryGuard& guard);
  // The segment that holds new bytes at lastEnd_, started anew when the
  // bytes kept do not go on from there.
  void ContinueAt(std::int64_t position);

  std::vector<std::unique_ptr<Record[]>> records_;
  std::vector<Block> blocks_;
  std::vector<Segment> segments_;
  std::size_t blockUsed_ = 0;  // bytes taken in the last block
  mutable std::size_t segmentHint_ = 0;
  std::int64_t count_ = 0;
  std::int64_t capacity_ = 0;
  std::int64_t growthStep_ = 0;
  bool limited_ = true;
  bool inserted_ = false;     // a line came by Insert
  std::int64_t lastEnd_ = 0;  // where the last line ends: the next one starts
  std::int64_t held_ = 0;     // file position after the last byte held
};

template <typename Next>
LexState LineStore::ChainStates(std::int64_t first, std::int64_t last, LexState state, Next&& next) {
  const auto chain = [&](std::int64_t index, std::string_view text) {
    state = next(text, state);
    if (index + 1 < count_) SetLexState(index + 1, state);
  };
  std::int64_t index = first;
  while (index <= last) {
    if (segments_.empty()) {
      chain(index, Line(index).text);
      ++index;
      continue;
    }
    const Segment& segment = SegmentOf(index);
    // Every line of the run but its last ends where the next one starts.
    const std::int64_t inner = std::min(last + 1, segment.endLine - 1);
    if (index < inner) {
      std::int64_t start = RecordAt(index).start();
      for (; index < inner; ++index) {
        Record& following = RecordAt(index + 1);
        const std::uint64_t bits = following.bits;
        const auto end = static_cast<std::int64_t>(bits >> 16);
        const std::string_view text =
            end > start ? StrippedText(segment.data + (start - segment.filePosition), end - start) : std::string_view();
        state = next(text, state);
        following.bits = (bits & ~std::uint64_t{0xFFFF}) | state;
        start = end;
      }
    }
    if (index <= last) {
      chain(index, LineIn(segment, index).text);
      ++index;
    }
  }
  return state;
}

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
  // The argument that named the file with a line after its name
  // ("a.pas:12"), for a failure to name as typed; empty otherwise.
  std::string givenName;
  // Read from standard input, not from a file of that name.
  bool standardInput = false;
  // Loaded without the limits of 16379 lines of 127 characters.
  bool noLimits = false;
  std::int64_t fileSize = 0;
  FileDateTime fileTime;
  // The bytes read so far are well-formed UTF-8 with a multi-byte sequence.
  bool multiByteUtf8 = false;
  // Forced by the user, or decided on the whole text as loaded; the first
  // page may be drawn before the decision is final.
  DialectChoice dialectChoice = DialectChoice::FromText;
  Dialect dialect = Dialect::Turbo;
  // Its place among the files of the session (the command line's first: 0).
  std::size_t sessionFile = 0;
};

}  // namespace spiegel
