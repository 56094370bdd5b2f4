// Reading the viewed file into the line store, once, at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/line_store.h"
#include "platform/pc.h"

namespace spiegel {

// A reader over the file with a 4096-byte buffer. Its error state is set by
// a failed open, the end of the file or a failed read, and stays set; the
// two failures are told apart from the end, which is no error.
class LineReader {
 public:
  // Over a handle already open (none: the open failed); closed at the end.
  LineReader(platform::Pc& pc, std::optional<platform::FileHandle> handle);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool Failed() const { return failed_; }
  bool OpenFailed() const { return !handle_; }
  bool ReadFailed() const { return readFailed_; }
  // The next line without its line feed and one carriage return before it;
  // at most 255 bytes. Leaves the line unchanged once the reader has failed.
  void ReadLine(std::string& line);
  // False when every buffer the last line came from was ASCII: a cheap test
  // a buffer at a time saves looking at the bytes of most lines.
  bool LineMayHoldHighBytes() const { return lineMayHoldHighBytes_; }
  // The bytes taken from the file so far, line ends included: the file
  // position after the last line read.
  std::int64_t Position() const { return position_; }
  // What the last ReadLine dropped from the line's end: CR LF, LF, CR or
  // nothing.
  std::string_view LineEnd() const { return lineEnd_; }

 private:
  // Fills the empty buffer; false (and the error state) at the end or on a
  // failed read.
  bool Refill();

  platform::Pc& pc_;
  std::optional<platform::FileHandle> handle_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::int64_t position_ = 0;
  std::string_view lineEnd_;
  bool failed_ = false;
  bool readFailed_ = false;
  bool bufferHoldsHighBytes_ = false;
  bool lineMayHoldHighBytes_ = false;
};

// The DOS directory-entry date and time, unpacked.
FileDateTime UnpackDateTime(std::uint16_t date, std::uint16_t time);

// The second lines of the messages of a load stopped at one of the two
// limits that a load without limits does not have.
inline constexpr std::string_view kLineTooLong = "Zeile zu lang";
inline constexpr std::string_view kTooManyLines = "Zuviele Zeilen!";

// What the loader reports while it reads; whoever starts the load draws it.
class LoadObserver {
 public:
  virtual ~LoadObserver() = default;
  // Before the file is opened.
  virtual void Started() = 0;
  // The lines of the first page are in; `progressFollows` when a file this
  // large reports its progress.
  virtual void FirstPageRead(bool progressFollows) = 0;
  // A line has joined the store, the last one, as it is kept.
  virtual void LineStored(const SourceLine& line) = 0;
  virtual void Progress(std::int64_t percent) = 0;
  // A load without limits that has taken longer than about half a second:
  // how far it has come, as a percentage of the size found at the open, or
  // the bytes read where the size was 0 (a pipe). The first call shows the
  // loading box again when the screen was drawn early.
  virtual void LongLoadProgress(std::optional<std::int64_t> percent, std::int64_t bytes) {
    static_cast<void>(percent);
    static_cast<void>(bytes);
  }
  // The load ends early: `opened` false when nothing could be read (the
  // program then ends), else what was read stays.
  virtual void Stopped(std::string_view message, std::string_view detail, bool opened) = 0;
};

// Loads document.fileName (or standard input) into lines; the first page is
// complete once it holds more than pageRows lines. Ends the program
// (ProgramExit 1) when the file cannot be opened. With document.noLimits
// lines of any length and any number of lines are held, as far as the
// memory the PC can give allows.
void LoadFile(platform::Pc& pc, DocumentInfo& document, LineStore& lines, int pageRows, LoadObserver& observer);

}  // namespace spiegel
