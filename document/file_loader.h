// Reading the viewed file into the line store, once, at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/line_store.h"
#include "platform/pc.h"

namespace spiegel {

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
  // The lines from index first to before end have joined the store, in
  // order, as LineStored would have been told them one by one.
  virtual void LinesStored(const LineStore& lines, std::int64_t first, std::int64_t end) {
    for (std::int64_t index = first; index < end; ++index) LineStored(lines.Line(index));
  }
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
  // program then ends, unless the load may be given up), else what was
  // read stays.
  virtual void Stopped(std::string_view message, std::string_view detail, bool opened) = 0;
  // A load with a file already shown may be given up: a file that cannot
  // be opened is reported and the load returns, and the user may end it
  // (StopWanted, asked before every read and while a read would wait).
  virtual bool MayGiveUp() const { return false; }
  virtual bool StopWanted() { return false; }
};

// How a load ended: with what it read in the store (whole, or up to a
// limit or a failure it reported), or, for a load that may be given up,
// with nothing to show.
enum class LoadEnd : std::uint8_t { Loaded, NotOpened, GivenUp };

// Loads document.fileName (or standard input) into lines; the first page is
// complete once it holds more than pageRows lines. Ends the program
// (ProgramExit 1) when the file cannot be opened, unless the observer may
// give the load up. With document.noLimits lines of any length and any
// number of lines are held, as far as the memory the PC can give allows.
LoadEnd LoadFile(platform::Pc& pc, DocumentInfo& document, LineStore& lines, int pageRows, LoadObserver& observer);

}  // namespace spiegel
