/*
 * Numbers each answer and stamps it with a change count, so that a query may sleep only while its
 * stamp is current; SleepUntil has to come before Answered, which overwrites the record it
 * compares.
 */
#include "platform/terminal/idle_rule.h"

#include <algorithm>

namespace spiegel::platform {

std::optional<Nanoseconds> IdleRule::SleepUntil(PcQuery query, std::uint64_t answer, const AnswerChanges& next) const {
  const Record& record = RecordOf(query);
  if (query == PcQuery::KeyWaiting && answer != 0) return std::nullopt;
  if (!record.valid || record.answer != answer || record.changes != changes_) return std::nullopt;
  // The queries the loop made since this one last came round.
  const auto cameRound = [&](PcQuery other) { return other == query || RecordOf(other).call > record.call; };
  // No other query came between: the first repeat finds repeats 0 and is answered at once, the
  // next finds 1 and may sleep.
  const bool alone = record.call == calls_;
  if (alone && record.repeats == 0) return std::nullopt;
  Nanoseconds until = kUntilInput;
  if (cameRound(PcQuery::Tick))
    until = std::min(until, !alone && next.tickOfInterest ? *next.tickOfInterest : next.tick);
  if (cameRound(PcQuery::StatusPort)) until = std::min(until, next.retrace);
  if (next.escape) until = std::min(until, *next.escape);
  return until;
}

void IdleRule::Answered(PcQuery query, std::uint64_t answer) {
  Record& record = records_[static_cast<std::size_t>(query)];
  const bool same = record.valid && record.answer == answer && record.changes == changes_;
  // A new answer outdates the other queries' records too, so each must be answered again before it
  // can sleep.
  if (!record.valid || record.answer != answer) ++changes_;
  record = Record{true, answer, changes_, ++calls_, same ? record.repeats + 1 : 0};
}

}  // namespace spiegel::platform
