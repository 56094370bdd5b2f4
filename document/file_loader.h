// Reading the viewed file into the line store, once, at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/pc.h"

namespace spiegel {

struct Viewer;
struct FileDateTime;

// A reader over the file with a 4096-byte buffer. Its error state is set by
// a failed open, the end of the file or a failed read, and stays set; the
// two failures are told apart from the end, which is no error.
class LineReader {
 public:
  LineReader(platform::Pc& pc, const std::string& name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool Failed() const { return failed_; }
  bool OpenFailed() const { return !handle_; }
  bool ReadFailed() const { return readFailed_; }
  // The next line without its line feed and one carriage return before it;
  // at most 255 bytes. Leaves the line unchanged once the reader has failed.
  void ReadLine(std::string& line);

 private:
  // Fills the empty buffer; false (and the error state) at the end or on a
  // failed read.
  bool Refill();

  platform::Pc& pc_;
  std::optional<platform::FileHandle> handle_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;
  bool readFailed_ = false;
};

// The DOS directory-entry date and time, unpacked.
FileDateTime UnpackDateTime(std::uint16_t date, std::uint16_t time);

// Loads viewer.document.fileName into viewer.lines behind the loading box.
// Ends the program (ProgramExit 1) when the file cannot be opened.
void LoadFile(Viewer& viewer);

}  // namespace spiegel
