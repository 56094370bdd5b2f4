#include "document/file_loader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the line feeds and the bytes above 7Fh are among 64 bytes, a bit
// for each byte.
struct ByteMasks {
  std::uint64_t feeds = 0;
  std::uint64_t highs = 0;
};

ByteMasks MasksOf(const std::uint8_t* bytes) {
  ByteMasks masks;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8(0x0A);
  __m128i v[4];
  for (std::size_t k = 0; k < 4; ++k) {
    v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    masks.feeds |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], lineFeed)))} << (16 * k);
  }
  // Most text has no byte above 7Fh: one look at all four tells.
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) == 0) return masks;
  for (std::size_t k = 0; k < 4; ++k)
    masks.highs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(v[k]))} << (16 * k);
#else
  for (std::size_t k = 0; k < 64; ++k) {
    masks.feeds |= static_cast<std::uint64_t>(bytes[k] == 0x0A) << k;
    masks.highs |= static_cast<std::uint64_t>(bytes[k] >> 7) << k;
  }
#endif
  return masks;
}

// The bytes of a file just read come from memory, not from a cache: asked
// for this far ahead, they are there when they are looked at.
constexpr std::size_t kAhead = 2048;

void Prefetch(const std::uint8_t* bytes) {
#if defined(__SSE2__)
  _mm_prefetch(reinterpret_cast<const char*>(bytes), _MM_HINT_T0);
#else
  static_cast<void>(bytes);
#endif
}

// The line ends of a stretch of bytes, found sixty-four bytes at a time:
// the file position just past each line feed, in order, and which of the
// lines they end may hold a byte above 7Fh. The bytes come fresh from the
// file and are read from memory once, for both.
class LineEnds {
 public:
  static constexpr std::size_t kStretch = 4096;

  // Flatten writes up to eight positions past those it finds, for which
  // the 64 bytes of a block leave room.
  LineEnds() : ends_(kStretch), highLines_(kStretch) {}

  // The stretch of kStretch bytes from `from` on, or fewer at their end;
  // bytes[0] lay at `position` in the file. `highOpen` tells whether the
  // line still open before the stretch may hold a byte above 7Fh, and
  // after it; lines are looked at for those bytes only while `judging`.
  void Find(std::span<const std::uint8_t> bytes, std::size_t from, std::int64_t position, bool judging,
            bool& highOpen) {
    count_ = 0;
    highCount_ = 0;
    bool high = highOpen;
    const auto look = [&](const std::uint8_t* block, std::size_t at) {
      const ByteMasks masks = MasksOf(block);
      const std::size_t first = count_;
      count_ += Flatten(masks.feeds, position + static_cast<std::int64_t>(at) + 1, ends_.data() + count_);
      if (judging && (high || masks.highs != 0)) MarkHighLines(masks, first, high);
    };
    const std::size_t end = std::min(bytes.size(), from + kStretch);
    std::size_t at = from;
    for (; at + 64 <= end; at += 64) {
      if (at + kAhead < bytes.size()) Prefetch(bytes.data() + at + kAhead);
      look(bytes.data() + at, at);
    }
    if (at < end) {
      std::uint8_t last[64] = {};
      std::memcpy(last, bytes.data() + at, end - at);
      look(last, at);
    }
    highOpen = high;
  }
  std::span<const std::int64_t> Ends() const { return {ends_.data(), count_}; }
  // Indices into Ends().
  std::span<const std::uint16_t> HighLines() const { return {highLines_.data(), highCount_}; }

 private:
  // The set bits counted without a call: std::popcount is one where the
  // processor is not known to count them itself.
  static std::size_t BitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((bits * 0x0101010101010101) >> 56);
  }
  // The position of each set bit, from `base` on, without a branch for
  // most: a line is some thirty bytes long, so four at a time mostly do.
  static std::size_t Flatten(std::uint64_t bits, std::int64_t base, std::int64_t* out) {
    const std::size_t count = BitCount(bits);
    const auto next = [&](std::size_t k) {
      out[k] = base + std::countr_zero(bits);
      bits &= bits - 1;
    };
    for (std::size_t k = 0; k < 4; ++k) next(k);
    if (count > 4) {
      for (std::size_t k = 4; k < 8; ++k) next(k);
      for (std::size_t k = 8; k < count; ++k) next(k);
    }
    return count;
  }
  // The lines that ended among the 64 bytes from Ends()[first] on: one
  // holds a byte above 7Fh when the bytes before its line feed do, or the
  // open line did before them.
  void MarkHighLines(ByteMasks masks, std::size_t first, bool& high) {
    std::uint64_t highs = masks.highs;
    for (std::uint64_t feeds = masks.feeds; feeds != 0; feeds &= feeds - 1, ++first) {
      const std::uint64_t before = (std::uint64_t{1} << std::countr_zero(feeds)) - 1;
      if (high || (highs & before) != 0) highLines_[highCount_++] = static_cast<std::uint16_t>(first);
      high = false;
      // The line feed itself is below 80h: only the bytes after it count on.
      highs &= ~before;
    }
    high = high || highs != 0;
  }

  std::vector<std::int64_t> ends_;
  std::vector<std::uint16_t> highLines_;
  std::size_t count_ = 0;
  std::size_t highCount_ = 0;
};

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
  // 7Fh: those lines alone are judged.
  const auto judge = [&](std::int64_t index) {
    if (form == platform::Utf8Form::Malformed) return;
    form = std::max(form, platform::Utf8FormOf(lines.Line(index).text, false));
    document.multiByteUtf8 = form == platform::Utf8Form::MultiByte;
  };
  LineEnds found;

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
    for (std::size_t at = 0; at < *got && !stop; at += LineEnds::kStretch) {
      found.Find({bytes, *got}, at, position, form != platform::Utf8Form::Malformed, openMayHoldHighBytes);
      const std::span<const std::int64_t> ends = found.Ends();
      const std::int64_t first = lines.Count();
      std::size_t done = 0;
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
        if (!lines.EndLine(ends[done], guard)) {
          stop = "Zuwenig Speicher!";
          recordsRefused = true;
          break;
        }
        ++done;
      }
      for (const std::uint16_t high : found.HighLines()) {
        if (high >= done) break;
        judge(first + high);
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
