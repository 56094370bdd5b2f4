#include "document/file_loader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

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

// The box names the file; the line on the shell afterwards adds the
// system's reason, taken before anything else can change it.
[[noreturn]] void CannotOpen(platform::Pc& pc, const DocumentInfo& document, LoadObserver& observer) {
  std::string reason = pc.OpenFailureReason();
  if (document.standardInput) {
    observer.Stopped(kCannotOpen, document.displayName, false);
    throw ProgramExit{1, std::string(kCannotOpen) + " " + document.displayName, {}, std::move(reason)};
  }
  // The box shows the name's letters; the shell gets its bytes back as typed.
  observer.Stopped(kCannotOpen, platform::ShownFileName(document.fileName), false);
  throw ProgramExit{1, std::string(kCannotOpen), document.fileName, std::move(reason)};
}

void StopLoading(LoadObserver& observer, const char* reason) {
  observer.Stopped("Kann Datei nicht komplett laden:", reason, true);
}

// Without an early exit, so that the compiler takes many bytes a step.
bool HoldsHighBytes(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < size; ++i) any |= bytes[i];
  return (any & 0x80) != 0;
}

}  // namespace

LineReader::LineReader(platform::Pc& pc, std::optional<platform::FileHandle> handle) : pc_(pc), handle_(handle) {
  failed_ = !handle_;
}

LineReader::~LineReader() {
  if (handle_) pc_.Close(*handle_);
}

bool LineReader::Refill() {
  const std::optional<std::size_t> got = pc_.Read(*handle_, buffer_);
  if (!got || *got == 0) {
    failed_ = true;
    readFailed_ = !got;
    return false;
  }
  filled_ = *got;
  next_ = 0;
  bufferHoldsHighBytes_ = HoldsHighBytes(buffer_.data(), filled_);
  lineMayHoldHighBytes_ = lineMayHoldHighBytes_ || bufferHoldsHighBytes_;
  return true;
}

void LineReader::ReadLine(std::string& line) {
  if (failed_) return;
  line.clear();
  lineMayHoldHighBytes_ = bufferHoldsHighBytes_;
  // Bytes are taken up to and including a line feed, 255 at most, in runs
  // straight from the buffer.
  bool lineFeed = false;
  while (!lineFeed && line.size() < kMaxReadLength) {
    if (next_ == filled_ && !Refill()) break;
    const std::uint8_t* start = buffer_.data() + next_;
    const std::size_t room = std::min(filled_ - next_, kMaxReadLength - line.size());
    const void* found = std::memchr(start, 0x0A, room);
    const std::size_t take =
        found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - start) + 1 : room;
    line.append(reinterpret_cast<const char*>(start), take);
    next_ += take;
    position_ += static_cast<std::int64_t>(take);
    lineFeed = found != nullptr;
  }
  if (lineFeed) line.pop_back();
  if (!line.empty() && line.back() == 0x0D) line.pop_back();
}

FileDateTime UnpackDateTime(std::uint16_t date, std::uint16_t time) {
  return FileDateTime{static_cast<std::uint16_t>(1980 + (date >> 9)), static_cast<std::uint16_t>((date >> 5) & 0x0F),
                      static_cast<std::uint16_t>(date & 0x1F),        static_cast<std::uint16_t>(time >> 11),
                      static_cast<std::uint16_t>((time >> 5) & 0x3F), static_cast<std::uint16_t>(2 * (time & 0x1F))};
}

void LoadFile(platform::Pc& pc, DocumentInfo& document, LineStore& lines, int pageRows, LoadObserver& observer) {
  observer.Started();

  const std::optional<platform::FileHandle> handle =
      document.standardInput ? pc.OpenStandardInput() : pc.Open(document.fileName, 0);
  if (!handle) CannotOpen(pc, document, observer);
  document.fileSize = pc.FileSize(*handle).value_or(0);
  // What arrives on standard input was made now: it has no date of its own.
  const platform::PackedDateTime packed =
      document.standardInput ? pc.CurrentDateTime() : pc.FileDateTime(*handle).value_or(platform::PackedDateTime{});
  document.fileTime = UnpackDateTime(packed.date, packed.time);
  // Standard input is read once, on the handle it came with.
  if (!document.standardInput) pc.Close(*handle);

  LineReader reader(pc, document.standardInput ? handle : pc.Open(document.fileName, 0));
  // Gone since the first open: nothing of it can be shown.
  if (reader.OpenFailed()) CannotOpen(pc, document, observer);
  lines.lexedLines = 0;
  // Progress is measured against the size found at the open; standard
  // input's size is what it has given so far.
  const std::int64_t sizeAtOpen = document.fileSize;
  const bool showsProgress = sizeAtOpen > kProgressThreshold;
  bool firstPageShown = false;
  std::uint16_t i = 0;
  std::optional<std::int64_t> shownPercent;
  // Lines end at line feeds, which no sequence holds, so the file's form is
  // the greatest form of its lines.
  platform::Utf8Form form = platform::Utf8Form::Ascii;
  document.multiByteUtf8 = false;
  std::string line;
  for (;;) {
    if (reader.Failed()) {
      // What was read stays, but the file is not shown as if it were whole.
      if (reader.ReadFailed()) StopLoading(observer, "Lesefehler");
      break;
    }
    ++i;
    reader.ReadLine(line);
    if (pc.LargestFreeBlock() < static_cast<std::uint32_t>(i) * 4 + 1024) {
      StopLoading(observer, "Zuwenig Speicher!");
      break;
    }
    if (i == LineStore::kMaxEntries) {
      StopLoading(observer, "Zuviele Zeilen!");
      break;
    }
    // Where the line ends in the file, its own line end counted as it is.
    const std::int64_t position = reader.Position();
    if (document.standardInput) document.fileSize = position;
    // Judged on the bytes as read, before the cut below: a line the reader
    // stopped at its limit may end inside a sequence.
    if (form != platform::Utf8Form::Malformed && reader.LineMayHoldHighBytes()) {
      form = std::max(form, platform::Utf8FormOf(line, line.size() == kMaxReadLength));
      document.multiByteUtf8 = form == platform::Utf8Form::MultiByte;
    }
    const bool tooLong = line.size() > kMaxLineLength;
    if (tooLong) line.resize(kMaxLineLength);
    lines.Insert(0, static_cast<std::int32_t>(position), line);
    observer.LineStored(lines[static_cast<std::size_t>(lines.Count() - 1)]);
    if (tooLong) {
      StopLoading(observer, "Zeile zu lang");
      break;
    }
    if (i > pageRows && !firstPageShown) {
      observer.FirstPageRead(showsProgress);
      firstPageShown = true;
    }
    if (showsProgress) {
      const std::int64_t percent = position * 100 / sizeAtOpen;
      if (percent != shownPercent) {
        observer.Progress(percent);
        shownPercent = percent;
      }
    }
  }
}

}  // namespace spiegel
