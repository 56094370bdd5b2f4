#include "document/file_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "document/line_ends.h"
#include "platform/cp437.h"
#include "platform/file_name.h"
#include "platform/utf8.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

constexpr auto kCannotOpen = "Kann Datei nicht öffnen:"_cp437;
constexpr std::size_t kMaxLineLength = 127;
constexpr std::size_t kMaxReadLength = 255;
constexpr std::int64_t kProgressThreshold = 20000;
// The most bytes a load within the limits takes from a file: its lines of
// 127 characters and a line end, and the line that stops it.
constexpr std::int64_t kMostLimitedBytes = LineStore::kMaxEntries * (kMaxLineLength + 2) + kMaxReadLength;
// The file is read in blocks of this size straight into the store. Without
// limits a block four times as large follows one that was read and taken
// apart within a timer tick, up to the second size, and one that took more
// than a tick is followed by one a quarter as large: a file that comes
// quickly comes in few large reads (which a PC may take in parts at once),
// while a slow one still shows its progress and can be stopped between
// reads.
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kLargeReadBlock = std::size_t{64} << 20;
// Progress shows once such a load has taken this many timer ticks (18.2 a
// second): about half a second.
constexpr int kProgressTicks = 9;

// The box names the file; the line on the shell afterwards adds the
// system's reason, taken before anything else can change it. A load that
// may be given up returns after the box.
LoadEnd CannotOpen(platform::Pc& pc, const DocumentInfo& document, LoadObserver& observer) {
  std::string reason = pc.OpenFailureReason();
  if (document.standardInput) {
    observer.Stopped(kCannotOpen, document.displayName, false);
    if (observer.MayGiveUp()) return LoadEnd::NotOpened;
    throw ProgramExit{1, std::string(kCannotOpen) + " " + document.displayName, {}, std::move(reason)};
  }
  // The box shows the name's letters; the shell gets its bytes back as typed.
  const std::string& named = document.givenName.empty() ? document.fileName : document.givenName;
  observer.Stopped(kCannotOpen, platform::ShownFileName(named), false);
  if (observer.MayGiveUp()) return LoadEnd::NotOpened;
  throw ProgramExit{1, std::string(kCannotOpen), named, std::move(reason)};
}

// Asked before each read: a load that may be given up ends when the user
// says so, also while a slow writer keeps the read waiting.
bool GivenUp(platform::Pc& pc, LoadObserver& observer, platform::FileHandle handle) {
  if (!observer.MayGiveUp()) return false;
  for (;;) {
    if (observer.StopWanted()) return true;
    if (pc.ReadReady(handle)) return false;
  }
}

void StopLoading(LoadObserver& observer, std::string_view reason) {
  observer.Stopped("Kann Datei nicht komplett laden:", reason, true);
}

// Without an early exit, so that the compiler takes many bytes a step.
bool HoldsHighBytes(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < size; ++i) any |= bytes[i];
  return (any & 0x80) != 0;
}

// Without limits the line ends of a read are found and stored this many
// bytes at a time, when not in parts.
constexpr std::size_t kStretch = 4096;

// A line's text, as the store gives it, from its bytes up to and with its
// line feed: without that and one carriage return before it.
std::string_view TextOf(std::span<const std::uint8_t> bytes) {
  std::size_t length = bytes.size();
  if (length > 0 && bytes[length - 1] == 0x0A) --length;
  if (length > 0 && bytes[length - 1] == 0x0D) --length;
  return {reinterpret_cast<const char*>(bytes.data()), length};
}

// The longest of the lines that end at these file positions, the first of
// them starting at `start`; in two runs side by side, which do not wait on
// each other.
std::uint64_t Longest(std::int64_t start, std::span<const std::int64_t> ends) {
  std::int64_t even = 0;
  std::int64_t odd = 0;
  std::int64_t before = start;
  std::size_t i = 0;
  for (; i + 2 <= ends.size(); i += 2) {
    even = std::max(even, ends[i] - before);
    odd = std::max(odd, ends[i + 1] - ends[i]);
    before = ends[i + 1];
  }
  if (i < ends.size()) even = std::max(even, ends[i] - before);
  return static_cast<std::uint64_t>(std::max(even, odd));
}

// Closes a handle on every way out.
class HandleCloser {
 public:
  HandleCloser(platform::Pc& pc, platform::FileHandle handle) : pc_(pc), handle_(handle) {}
  ~HandleCloser() { pc_.Close(handle_); }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  platform::Pc& pc_;
  platform::FileHandle handle_;
};

// The memory test of a load without limits. Asking the system costs tens
// of microseconds, and a million lines take a block of records some 120
// times: the PC is asked again once the blocks allowed since its last
// answer reach kRecheckBytes, or when that answer, less what they took,
// would refuse one; in between, what was allowed counts against it.
class MemoryBudget {
 public:
  explicit MemoryBudget(platform::Pc& pc) : pc_(pc) {}

  // Whether a block of `bytes` may be taken with `reserve` bytes left
  // besides.
  bool Allows(std::uint64_t bytes, std::uint64_t reserve) {
    const auto fits = [&] { return answer_ >= allowed_ && answer_ - allowed_ >= bytes + reserve; };
    if (!asked_ || allowed_ + bytes > kRecheckBytes || !fits()) {
      answer_ = pc_.AvailableMemory();
      allowed_ = 0;
      asked_ = true;
    }
    if (!fits()) return false;
    allowed_ += bytes;
    return true;
  }

 private:
  static constexpr std::uint64_t kRecheckBytes = std::uint64_t{4} << 20;
  platform::Pc& pc_;
  bool asked_ = false;
  std::uint64_t answer_ = 0;
  std::uint64_t allowed_ = 0;  // since the answer
};

// Whether the memory test would allow every block of records a read of so
// many bytes can need (a line at each byte) and the reserve for its lines
// besides the threads' memory: then no block of it is refused, with the
// threads or without.
bool MemoryIsPlenty(platform::Pc& pc, std::size_t bytes, std::uint64_t longest) {
  const std::uint64_t size = bytes;
  return pc.AvailableMemory() >= 8 * size + 3 * (longest + size) + LinesInParts::kMostMemory;
}

// Lines of any length and any number of them: the file is read in large
// blocks straight into the store, whose records the line feeds end. Memory
// is the one limit. The memory test before each block asks for the block
// and three times the longest line held besides: a line that doubles its
// block leaves room for its view in another character set and the lexer's
// copy of it, so whatever was loaded can still be shown and searched. A
// file read into one block of its size asks for three times its size, as
// it may be one line. Only the record that keeps the last line when the
// load stops asks for no more than itself.
bool LoadUnlimited(platform::Pc& pc, DocumentInfo& document, LineStore& lines, int pageRows, LoadObserver& observer,
                   platform::FileHandle handle) {
  const std::int64_t sizeAtOpen = document.fileSize;
  std::int64_t position = 0;   // bytes read
  std::int64_t lineStart = 0;  // where the open line starts
  std::uint64_t longest = 0;
  MemoryBudget budget(pc);
  const LineStore::MemoryGuard guard = [&](std::size_t bytes) { return budget.Allows(bytes, 3 * longest); };
  const LineStore::MemoryGuard wholeFile = [&](std::size_t bytes) {
    return budget.Allows(bytes, 2 * std::uint64_t{bytes});
  };
  const LineStore::MemoryGuard lastRecord = [&](std::size_t bytes) { return budget.Allows(bytes, 0); };
  platform::Utf8Form form = platform::Utf8Form::Ascii;
  document.multiByteUtf8 = false;
  bool openMayHoldHighBytes = false;
  bool firstPageShown = false;
  std::uint8_t lastTick = pc.TickCountLow();
  int ticks = 0;
  std::optional<std::int64_t> shown;
  const char* stop = nullptr;
  bool recordsRefused = false;

  // A line's form as UTF-8 counts when any of its bytes may have been above
  // 7Fh: those lines alone are judged, by their text.
  const auto judgeText = [&](std::string_view text) {
    if (form == platform::Utf8Form::Malformed) return;
    form = std::max(form, platform::Utf8FormOf(text, false));
    document.multiByteUtf8 = form == platform::Utf8Form::MultiByte;
  };
  const auto judge = [&](std::int64_t index) { judgeText(lines.Line(index).text); };
  // The lines that end among a read's bytes, a stretch at a time: false
  // when the memory test refused a block of records (the line that needed
  // it is not stored, nor any after it).
  const auto storeLines = [&](const FoundLineEnds& found) {
    const std::span<const std::int64_t> ends = found.Ends();
    const std::int64_t first = lines.Count();
    std::size_t done = 0;
    bool stored = true;
    while (done < ends.size()) {
      // The lines that need no new block of records go in at once; the
      // longest line counts up to the one after them, whose block of
      // records the memory test may refuse.
      const std::size_t inPlace = std::min(lines.LinesInPlace(), ends.size() - done);
      const std::span<const std::int64_t> counted = ends.subspan(done, std::min(inPlace + 1, ends.size() - done));
      longest = std::max(longest, Longest(lineStart, counted));
      lineStart = counted.back();
      lines.EndLinesInPlace(ends.subspan(done, inPlace));
      done += inPlace;
      if (done == ends.size()) break;
      stored = lines.EndLine(ends[done], guard);
      if (!stored) break;
      ++done;
    }
    for (const std::uint32_t high : found.HighLines()) {
      if (high >= done) break;
      judge(first + high);
    }
    openMayHoldHighBytes = found.HighAfter();
    return stored;
  };
  // The lines of a part of a large read, placed without their records:
  // how many of them, fewer when the memory test refused a block.
  const auto placeLines = [&](const LinesInParts::Part& part) {
    const std::span<const std::int64_t> ends = part.Ends();
    const std::int64_t start = lineStart;
    std::size_t done = 0;
    while (done < ends.size()) {
      const std::size_t inPlace = std::min(lines.LinesInPlace(), ends.size() - done);
      if (inPlace > 0) lines.EndLinesUnwritten(inPlace, ends[done + inPlace - 1]);
      done += inPlace;
      if (done == ends.size()) break;
      longest = std::max(longest, static_cast<std::uint64_t>(part.LongestUpTo(done, start)));
      if (!lines.EndLineUnwritten(ends[done], guard)) return done;
      ++done;
    }
    if (!ends.empty()) {
      longest = std::max(longest, static_cast<std::uint64_t>(part.LongestUpTo(ends.size() - 1, start)));
      lineStart = ends.back();
    }
    return done;
  };
  // All the lines of a large read, its parts placed one after the other:
  // false when the memory test refused a block of records. A line within
  // the read is judged by its bytes as its part is placed, the one begun
  // before it once its record is written.
  const auto storeInParts = [&](LinesInParts& parts, std::span<const std::uint8_t> read, std::int64_t at) {
    bool stored = true;
    std::optional<std::int64_t> begunBefore;
    for (std::size_t i = 0; i < parts.Parts() && stored; ++i) {
      const LinesInParts::Part& part = parts.Take(i);
      const std::int64_t first = lines.Count();
      const std::int64_t start = lineStart;
      const std::size_t count = placeLines(part);
      const std::span<const std::int64_t> ends = part.Ends();
      const auto judgeLine = [&](std::size_t line) {
        const std::int64_t from = line == 0 ? start : ends[line - 1];
        if (from < at) {
          begunBefore = first;
          return;
        }
        judgeText(
            TextOf(read.subspan(static_cast<std::size_t>(from - at), static_cast<std::size_t>(ends[line] - from))));
      };
      // The first line also holds what the line open before the part held.
      const std::span<const std::uint32_t> highs = part.HighLines();
      if (count > 0 && openMayHoldHighBytes && (highs.empty() || highs.front() != 0)) judgeLine(0);
      for (const std::uint32_t high : highs) {
        if (high >= count) break;
        judgeLine(high);
      }
      openMayHoldHighBytes = ends.empty() ? openMayHoldHighBytes || part.HighAfter() : part.HighAfter();
      stored = count == ends.size();
      // The part is the threads' again.
      parts.Place(i, first, start, count);
    }
    parts.Finish();
    if (begunBefore) judge(*begunBefore);
    return stored;
  };
  FoundLineEnds stretch(kStretch);

  bool firstRead = true;
  std::size_t block = kReadBlock;
  while (!stop) {
    std::span<std::uint8_t> room;
    // A file of known size goes into one block, with a byte to spare to see
    // its end; one larger than memory is read as far as blocks of the
    // usual size go.
    if (firstRead && sizeAtOpen > 0 && static_cast<std::uint64_t>(sizeAtOpen) < SIZE_MAX / 2)
      room = lines.Room(static_cast<std::size_t>(sizeAtOpen) + 1, wholeFile);
    firstRead = false;
    if (room.empty()) room = lines.Room(1, guard);
    if (room.empty()) {
      stop = "Zuwenig Speicher!";
      break;
    }
    if (GivenUp(pc, observer, handle)) return true;
    const std::optional<std::size_t> got = pc.Read(handle, room.first(std::min(room.size(), block)));
    if (!got) {
      stop = "Lesefehler";
      break;
    }
    if (*got == 0) break;
    const std::uint8_t* bytes = room.data();
    lines.Commit(*got);
    const std::int64_t firstEnded = lines.Count();
    const std::span<const std::uint8_t> read(bytes, *got);
    const bool judging = form != platform::Utf8Form::Malformed;
    const auto refused = [&] {
      stop = "Zuwenig Speicher!";
      recordsRefused = true;
    };
    // A large read is taken apart by a few threads; a small one, or one
    // whose parts find no room, a stretch at a time. So is one when memory
    // is short: the threads' memory, however briefly taken, would leave
    // less to the memory test than the stretches leave.
    std::optional<LinesInParts> parts;
    if (*got >= LinesInParts::kWorthIt && MemoryIsPlenty(pc, *got, longest)) {
      try {
        parts.emplace(lines, read, position, judging);
      } catch (const std::bad_alloc&) {
        parts.reset();
      }
    }
    if (parts) {
      if (!storeInParts(*parts, read, position)) refused();
    } else {
      for (std::size_t at = 0; at < *got && !stop; at += kStretch) {
        stretch.Find(read, at, std::min(at + kStretch, *got), position, judging, openMayHoldHighBytes);
        if (!storeLines(stretch)) refused();
      }
    }
    observer.LinesStored(lines, firstEnded, lines.Count());
    if (stop) break;
    position += static_cast<std::int64_t>(*got);
    longest = std::max(longest, static_cast<std::uint64_t>(position - lineStart));
    if (document.standardInput) document.fileSize = position;
    if (lines.Count() > pageRows && !firstPageShown) {
      observer.FirstPageRead(false);
      firstPageShown = true;
    }
    const std::uint8_t now = pc.TickCountLow();
    const auto took = static_cast<std::uint8_t>(now - lastTick);
    ticks += took;
    lastTick = now;
    if (took == 0) block = std::min(block * 4, kLargeReadBlock);
    if (took > 1) block = std::max(block / 4, kReadBlock);
    if (ticks >= kProgressTicks) {
      const std::optional<std::int64_t> percent =
          sizeAtOpen > 0 ? std::optional<std::int64_t>(position * 100 / sizeAtOpen) : std::nullopt;
      const std::int64_t value = percent.value_or(position);
      if (value != shown) {
        observer.LongLoadProgress(percent, position);
        shown = value;
      }
    }
  }
  // The open line is the last, however the load ended: at the end of the
  // file (an empty one after a final line feed), where a read failed, or
  // cut where the memory gave out.
  const bool readFailed = stop != nullptr && std::string_view(stop) == "Lesefehler";
  if (!stop || readFailed || (!recordsRefused && lines.OpenBytes() > 0)) {
    if (lines.EndLine(position, lastRecord)) {
      observer.LineStored(lines.Line(lines.Count() - 1));
      if (openMayHoldHighBytes) judge(lines.Count() - 1);
    } else if (!stop) {
      stop = "Zuwenig Speicher!";
    }
  }
  if (stop) StopLoading(observer, stop);
  return false;
}

// Within the limits: lines of at most 127 characters, 16379 of them. The
// file is read in large blocks straight into the store; a line is taken as
// the bytes up to and including its line feed, 255 at most, and one
// carriage return before the line feed (or before the end of those bytes)
// belongs to its line end. The bytes after the file's last line feed, none
// at all after a final one, are its last line. A line longer than 127
// characters keeps its first 127 and ends the load, as do a read that
// fails (after the line it cut short) and the memory test before each line.
bool LoadLimited(platform::Pc& pc, DocumentInfo& document, LineStore& lines, int pageRows, LoadObserver& observer,
                 platform::FileHandle handle) {
  // Progress is measured against the size found at the open; standard
  // input's size is what it has given so far.
  const std::int64_t sizeAtOpen = document.fileSize;
  const bool showsProgress = sizeAtOpen > kProgressThreshold;
  bool firstPageShown = false;
  std::uint16_t i = 0;
  std::optional<std::int64_t> shownPercent;
  std::int64_t nextPercentAt = 0;  // the first line end that can show more
  // Lines end at line feeds, which no sequence holds, so the file's form is
  // the greatest form of its lines.
  platform::Utf8Form form = platform::Utf8Form::Ascii;
  document.multiByteUtf8 = false;
  bool openMayHoldHighBytes = false;
  bool lastReadHigh = false;
  std::int64_t position = 0;   // bytes read
  std::int64_t lineStart = 0;  // where the open line starts
  bool firstRead = true;
  bool readFailed = false;
  bool atEnd = false;
  const std::uint8_t* held = nullptr;  // the byte at lineStart
  for (;;) {
    // The lines the bytes held complete; at the end of the bytes (or a
    // failed read) the open line is the last.
    const bool last = atEnd || readFailed;
    const auto open = static_cast<std::size_t>(position - lineStart);
    const std::size_t look = std::min(open, kMaxReadLength);
    const void* found = look > 0 ? std::memchr(held, 0x0A, look) : nullptr;
    if (found || open >= kMaxReadLength || last) {
      const bool lineFeed = found != nullptr;
      const std::size_t take =
          lineFeed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - held) + 1 : look;
      ++i;
      if (pc.LargestFreeBlock() < static_cast<std::uint32_t>(i) * 4 + 1024) {
        lines.DropHeldFrom(lineStart);
        StopLoading(observer, "Zuwenig Speicher!");
        break;
      }
      if (i == LineStore::kMaxEntries) {
        lines.DropHeldFrom(lineStart);
        StopLoading(observer, kTooManyLines);
        break;
      }
      // Where the line ends in the file, its own line end counted as it is.
      const std::int64_t end = lineStart + static_cast<std::int64_t>(take);
      if (document.standardInput) document.fileSize = end;
      std::size_t length = take - (lineFeed ? 1 : 0);
      if (length > 0 && held[length - 1] == 0x0D) --length;
      const std::string_view line(reinterpret_cast<const char*>(held), length);
      // Judged on the bytes as read, before the cut below: a line taken at
      // its limit may end inside a sequence.
      if (form != platform::Utf8Form::Malformed && openMayHoldHighBytes) {
        form = std::max(form, platform::Utf8FormOf(line, length == kMaxReadLength));
        document.multiByteUtf8 = form == platform::Utf8Form::MultiByte;
      }
      const bool tooLong = length > kMaxLineLength;
      if (!lines.EndLine(end, nullptr)) throw std::bad_alloc();
      // A line cut at the limit keeps its first characters alone.
      if (tooLong) lines.DropHeldFrom(lineStart + static_cast<std::int64_t>(kMaxLineLength));
      observer.LineStored(lines[static_cast<std::size_t>(lines.Count() - 1)]);
      if (tooLong) {
        StopLoading(observer, kLineTooLong);
        break;
      }
      if (i > pageRows && !firstPageShown) {
        observer.FirstPageRead(showsProgress);
        firstPageShown = true;
      }
      // The percentage moves on at the first line that ends at or past the
      // next step, so most lines need no division.
      if (showsProgress && end >= nextPercentAt) {
        const std::int64_t percent = end * 100 / sizeAtOpen;
        if (percent != shownPercent) {
          observer.Progress(percent);
          shownPercent = percent;
        }
        nextPercentAt = ((percent + 1) * sizeAtOpen + 99) / 100;
      }
      if (last && end == position) {
        // What was read stays, but the file is not shown as if it were whole.
        if (readFailed) StopLoading(observer, "Lesefehler");
        break;
      }
      lineStart = end;
      held += take;
      // The next line starts in the block read last.
      openMayHoldHighBytes = lastReadHigh;
      continue;
    }
    std::span<std::uint8_t> room;
    // A file of known size goes into one block, with a byte to spare to see
    // its end, as far as the limits can take it.
    if (firstRead && sizeAtOpen > 0)
      room = lines.Room(static_cast<std::size_t>(std::min<std::int64_t>(sizeAtOpen, kMostLimitedBytes)) + 1, nullptr);
    firstRead = false;
    if (room.empty()) room = lines.Room(1, nullptr);
    if (room.empty()) throw std::bad_alloc();
    // The open line's bytes lie just before the room, moved with it when a
    // new block took them.
    held = room.data() - open;
    if (GivenUp(pc, observer, handle)) return true;
    const std::optional<std::size_t> got = pc.Read(handle, room.first(std::min(room.size(), kReadBlock)));
    if (!got || *got == 0) {
      readFailed = !got;
      atEnd = !readFailed;
      continue;
    }
    lines.Commit(*got);
    position += static_cast<std::int64_t>(*got);
    lastReadHigh = HoldsHighBytes(room.data(), *got);
    openMayHoldHighBytes = openMayHoldHighBytes || lastReadHigh;
  }
  return false;
}

}  // namespace

FileDateTime UnpackDateTime(std::uint16_t date, std::uint16_t time) {
  return FileDateTime{static_cast<std::uint16_t>(1980 + (date >> 9)), static_cast<std::uint16_t>((date >> 5) & 0x0F),
                      static_cast<std::uint16_t>(date & 0x1F),        static_cast<std::uint16_t>(time >> 11),
                      static_cast<std::uint16_t>((time >> 5) & 0x3F), static_cast<std::uint16_t>(2 * (time & 0x1F))};
}

LoadEnd LoadFile(platform::Pc& pc, DocumentInfo& document, LineStore& lines, int pageRows, LoadObserver& observer) {
  observer.Started();

  const std::optional<platform::FileHandle> handle =
      document.standardInput ? pc.OpenStandardInput() : pc.Open(document.fileName, 0);
  if (!handle) return CannotOpen(pc, document, observer);
  document.fileSize = pc.FileSize(*handle).value_or(0);
  // What arrives on standard input was made now: it has no date of its own.
  const platform::PackedDateTime packed =
      document.standardInput ? pc.CurrentDateTime() : pc.FileDateTime(*handle).value_or(platform::PackedDateTime{});
  document.fileTime = UnpackDateTime(packed.date, packed.time);
  // Standard input is read once, on the handle it came with.
  if (!document.standardInput) pc.Close(*handle);

  const std::optional<platform::FileHandle> readHandle =
      document.standardInput ? handle : pc.Open(document.fileName, 0);
  // Gone since the first open: nothing of it can be shown.
  if (!readHandle) return CannotOpen(pc, document, observer);
  const HandleCloser closer(pc, *readHandle);
  const bool givenUp = document.noLimits ? LoadUnlimited(pc, document, lines, pageRows, observer, *readHandle)
                                         : LoadLimited(pc, document, lines, pageRows, observer, *readHandle);
  return givenUp ? LoadEnd::GivenUp : LoadEnd::Loaded;
}

}  // namespace spiegel
