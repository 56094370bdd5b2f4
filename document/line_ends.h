// The line ends of bytes just read, for a load without limits, which ends a
// line at every line feed: found sixty-four bytes at a time, and those of a
// large read in parts by a few threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "document/line_store.h"

namespace spiegel {

// The line ends found among some bytes: the file position just past each
// line feed, in order, and which of the lines they end may hold a byte
// above 7Fh.
class FoundLineEnds {
 public:
  // Room for the line ends among so many bytes.
  explicit FoundLineEnds(std::size_t bytes);

  // The bytes from `from` to before `to` (at most as many as the room is
  // for) of bytes whose first lay at `position` in the file; those after
  // `to` are asked for from memory on the way. `highBefore` tells whether
  // the line open before them may hold a byte above 7Fh. Which lines may
  // hold one is found only while `judging`.
  void Find(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to, std::int64_t position, bool judging,
            bool highBefore);

  std::span<const std::int64_t> Ends() const { return {ends_.get(), count_}; }
  // Indices into Ends().
  std::span<const std::uint32_t> HighLines() const { return {highLines_.get(), highCount_}; }
  // Whether the line still open after the bytes may hold a byte above 7Fh.
  bool HighAfter() const { return highAfter_; }

 private:
  std::size_t room_;
  std::unique_ptr<std::int64_t[]> ends_;
  std::unique_ptr<std::uint32_t[]> highLines_;
  std::size_t count_ = 0;
  std::size_t highCount_ = 0;
  bool highAfter_ = false;
};

// The lines of a large read, taken apart in parts by a few threads at
// once, each of which finds the line ends of a part, waits for the caller
// to place the part's lines in the store (in order, as the memory test
// allows) and writes the records of the lines placed, while the line ends
// are still in its cache. Every thread has ended when this is destroyed.
class LinesInParts {
 public:
  // Reads of this many bytes or more are worth the threads.
  static constexpr std::size_t kWorthIt = std::size_t{4} << 20;
  // The most memory the threads take meanwhile: their stacks and what they
  // find the line ends in.
  static constexpr std::uint64_t kMostMemory = std::uint64_t{128} << 20;

  // The lines ending in one part of the bytes; each part but the first
  // starts within a line.
  class Part {
   public:
    std::span<const std::int64_t> Ends() const { return found_->Ends(); }
    // The longest of the part's lines up to the one at `index`, the first
    // starting at `start`.
    std::int64_t LongestUpTo(std::size_t index, std::int64_t start) const;
    // Indices of the lines that may hold a byte above 7Fh, as if the line
    // open before the part held none.
    std::span<const std::uint32_t> HighLines() const { return found_->HighLines(); }
    // Whether the line open after the part may hold one.
    bool HighAfter() const { return found_->HighAfter(); }

   private:
    friend class LinesInParts;
    const FoundLineEnds* found_ = nullptr;
    const std::int64_t* chunkLongest_ = nullptr;  // of lines 1-63, 64-127, ...
  };

  // Starts on the bytes, whose first lay at `position` in the file, for
  // lines to be placed in `lines`; which lines may hold a byte above 7Fh
  // is found only while `judging`. Throws std::bad_alloc when the room for
  // the parts is refused.
  LinesInParts(LineStore& lines, std::span<const std::uint8_t> bytes, std::int64_t position, bool judging);
  ~LinesInParts();
  LinesInParts(const LinesInParts&) = delete;
  LinesInParts& operator=(const LinesInParts&) = delete;

  std::size_t Parts() const { return states_.size(); }
  // Part `index`, the one after the part placed last, once found; valid
  // until it is placed.
  const Part& Take(std::size_t index);
  // The first `count` lines of the part taken are placed, the first at
  // `first` in the store, starting at `start`; their records are written
  // by Finish.
  void Place(std::size_t index, std::int64_t first, std::int64_t start, std::size_t count);
  // Returns once the records of every line placed are written; the parts
  // not placed are dropped.
  void Finish();

 private:
  enum State : int { kNone, kFound, kPlaced, kWritten, kDropped };
  // What a thread finds a part's line ends in.
  struct Room {
    explicit Room(std::size_t bytes);
    FoundLineEnds found;
    std::unique_ptr<std::int64_t[]> chunkLongest;
    Part part;
    std::int64_t first = 0;
    std::int64_t start = 0;
    std::size_t count = 0;
  };

  void Find(std::size_t index, Room& room);
  void Write(Room& room);
  void Help(std::size_t thread);

  LineStore& lines_;
  std::span<const std::uint8_t> bytes_;
  std::int64_t position_;
  bool judging_;
  std::vector<std::atomic<int>> states_;
  std::vector<std::unique_ptr<Room>> rooms_;  // one for each thread
  std::vector<Room*> roomOf_;                 // of each part, once found
  std::atomic<std::size_t> next_{0};          // the next part for a thread to find
  std::size_t placed_ = 0;                    // parts placed
  bool finished_ = false;
  std::vector<std::jthread> helpers_;
};

}  // namespace spiegel
