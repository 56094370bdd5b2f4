#include "platform/terminal/pacing.h"

#include <algorithm>

namespace spiegel::platform {

namespace {

// One tick lasts 65536 / 1193182 s; the arithmetic stays exact in 128 bits,
// a compiler extension that the standard does not name.
__extension__ typedef __int128 Wide;
constexpr Wide kTickNumerator = 65536LL * 1'000'000'000LL;  // ns per tick, times 1193182
constexpr Wide kTickDenominator = 1193182;

}  // namespace

std::uint32_t BiosTicks::At(Nanoseconds elapsed) {
  if (elapsed < 0) return 0;
  return static_cast<std::uint32_t>(static_cast<Wide>(elapsed) * kTickDenominator / kTickNumerator);
}

Nanoseconds BiosTicks::NextChange(Nanoseconds elapsed) { return Start(At(elapsed) + 1); }

Nanoseconds BiosTicks::Start(std::uint32_t count) {
  // The first nanosecond at which At() gives `count`.
  return static_cast<Nanoseconds>((static_cast<Wide>(count) * kTickNumerator + kTickDenominator - 1) /
                                  kTickDenominator);
}

std::uint32_t TickClock::Read(Nanoseconds running, Nanoseconds suspended, bool newRound) {
  if (suspended > suspendedSeen_) {
    pending_ += suspended - suspendedSeen_;
    suspendedSeen_ = suspended;
  }
  if (pending_ > 0 && (newRound || !lastRead_)) {
    // The first reading has nothing to miss; later ones stay within a turn
    // of the low byte from the one before.
    Nanoseconds step = pending_;
    if (lastRead_)
      step = std::clamp<Nanoseconds>(BiosTicks::Start(*lastRead_ + 256) - 1 - running - credited_, 0, step);
    credited_ += step;
    pending_ -= step;
  }
  lastRead_ = At(running);
  return *lastRead_;
}

Nanoseconds TickClock::NextChange(Nanoseconds running) const {
  return BiosTicks::NextChange(running + credited_) - credited_;
}

void TickClock::Interest(std::uint16_t ticks, Nanoseconds running) {
  interest_ = lastRead_.value_or(At(running)) + std::min<std::uint16_t>(ticks, 255);
}

std::optional<Nanoseconds> TickClock::InterestDeadline(Nanoseconds running) {
  if (interest_ && *interest_ > At(running)) return BiosTicks::Start(*interest_) - credited_;
  interest_.reset();
  return std::nullopt;
}

void TickClock::Input() {
  pending_ = 0;
  interest_.reset();
}

std::uint8_t RetracePacer::Read(Nanoseconds now) {
  if (inRetrace_) {
    // A retrace lasts its time, and at least until it was seen once: a
    // reader that was held up does not miss it.
    if (!seen_ || now < start_ + kRetrace) {
      seen_ = true;
      return 0x08;
    }
    inRetrace_ = false;
  }
  if (now >= start_ + kFrame) {
    // No retrace within the last frame: one begins right after this read.
    start_ = now;
    inRetrace_ = true;
    seen_ = false;
  }
  return 0x00;
}

Nanoseconds RetracePacer::NextChange(Nanoseconds now) const {
  if (inRetrace_) return seen_ ? start_ + kRetrace : now;
  return start_ + kFrame > now ? start_ + kFrame : now;
}

}  // namespace spiegel::platform
