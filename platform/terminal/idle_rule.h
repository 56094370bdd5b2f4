// When the PC may sleep instead of answering a query at once.
//
// The system's loops never block: each pass asks for the tick byte, a key,
// the mouse. Asked again with nothing changed since the same question last
// came round (no input, nothing drawn, every answer in between the same),
// the answer cannot change before something happens: input, the next tick
// or the next frame of the display, whichever of these the loop looks at;
// a loop that waits for input says which tick it waits for. Until then the
// PC sleeps on the terminal, with no other limit. A question asked again at
// once, with nothing in between, sleeps only the second time: a spin on the
// tick byte waits for the next tick, but a loop that reads the byte twice in
// a row must first get round to its keys.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/terminal/pacing.h"

namespace spiegel::platform {

enum class PcQuery : std::uint8_t { Tick, StatusPort, KeyWaiting, MouseState, MousePress, MouseRelease, Count };

// When the time-driven answers next change.
struct AnswerChanges {
  Nanoseconds tick = 0;
  Nanoseconds retrace = 0;
  std::optional<Nanoseconds> escape;  // the escape delay's end, if bytes wait
  // When the tick count next matters to a loop that waits for input, if it
  // said so; a spin on the tick byte alone waits for its next change.
  std::optional<Nanoseconds> tickOfInterest;
};

class IdleRule {
 public:
  // A sleep that only input or a signal ends: nothing the loop looks at
  // changes with time.
  static constexpr Nanoseconds kUntilInput = std::numeric_limits<Nanoseconds>::max();

  // Input came, or something was drawn.
  void Changed() { ++changes_; }
  // The caller is at work between its queries: every query it makes next
  // comes round to a world that moved on, and is answered at once. Once a
  // round passes without this, the loop is slept on as before.
  void Busy() { ++changes_; }
  // For an answer about to be given: the time to sleep until first (or
  // kUntilInput), or none to answer at once. A waiting key is the caller's
  // to take, so only "no key" sleeps.
  std::optional<Nanoseconds> SleepUntil(PcQuery query, std::uint64_t answer, const AnswerChanges& next) const;
  // The answer given.
  void Answered(PcQuery query, std::uint64_t answer);

 private:
  struct Record {
    bool valid = false;
    std::uint64_t answer = 0;
    std::uint64_t changes = 0;  // changes_ when it was given
    std::uint64_t call = 0;     // the number of that call
    int repeats = 0;            // answers in a row the same, with nothing changed
  };
  const Record& RecordOf(PcQuery query) const { return records_[static_cast<std::size_t>(query)]; }

  std::array<Record, static_cast<std::size_t>(PcQuery::Count)> records_{};
  std::uint64_t changes_ = 0;
  std::uint64_t calls_ = 0;
};

}  // namespace spiegel::platform
