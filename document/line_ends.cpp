#include "document/line_ends.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spiegel {

namespace {

// A part's line ends stay in the cache of the thread that finds them
// until it writes their records.
constexpr std::size_t kPartBytes = std::size_t{512} << 10;
constexpr std::size_t kMostThreads = 6;
// The longest line of every so many in a part is kept, so that the caller
// finds the longest up to any line from a few.
constexpr std::size_t kChunk = 64;

// The bytes of a file just read come from memory, not from a cache: asked
// for this far ahead, they are there when they are looked at.
constexpr std::size_t kAhead = 2048;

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

void Prefetch(const std::uint8_t* bytes) {
#if defined(__SSE2__)
  _mm_prefetch(reinterpret_cast<const char*>(bytes), _MM_HINT_T0);
#else
  static_cast<void>(bytes);
#endif
}

// The set bits counted without a call: std::popcount is one where the
// processor is not known to count them itself.
std::size_t BitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<std::size_t>((bits * 0x0101010101010101) >> 56);
}

// The position of each set bit, from `base` on, without a branch for most:
// a line is some thirty bytes long, so four at a time mostly do. Writes up
// to eight positions past those it finds.
std::size_t Flatten(std::uint64_t bits, std::int64_t base, std::int64_t* out) {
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

}  // namespace

// Flatten's extra positions: the line ends found before a block of 64
// bytes are at most the bytes before it, so the block leaves room.
FoundLineEnds::FoundLineEnds(std::size_t bytes)
    : room_(bytes),
      ends_(std::make_unique_for_overwrite<std::int64_t[]>((bytes + 63) / 64 * 64)),
      highLines_(std::make_unique_for_overwrite<std::uint32_t[]>(bytes)) {}

void FoundLineEnds::Find(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to, std::int64_t position,
                         bool judging, bool highBefore) {
  count_ = 0;
  highCount_ = 0;
  bool high = highBefore;
  // A line holds a byte above 7Fh when the bytes before its line feed do,
  // or the line open before them did.
  const auto markHighLines = [&](ByteMasks masks, std::size_t first) {
    std::uint64_t highs = masks.highs;
    for (std::uint64_t feeds = masks.feeds; feeds != 0; feeds &= feeds - 1, ++first) {
      const std::uint64_t before = (std::uint64_t{1} << std::countr_zero(feeds)) - 1;
      if (high || (highs & before) != 0) highLines_[highCount_++] = static_cast<std::uint32_t>(first);
      high = false;
      // The line feed itself is below 80h: only the bytes after it count on.
      highs &= ~before;
    }
    high = high || highs != 0;
  };
  const auto look = [&](const std::uint8_t* block, std::size_t at) {
    const ByteMasks masks = MasksOf(block);
    const std::size_t first = count_;
    count_ += Flatten(masks.feeds, position + static_cast<std::int64_t>(at) + 1, ends_.get() + count_);
    if (judging && (high || masks.highs != 0)) markHighLines(masks, first);
  };
  to = std::min({to, bytes.size(), from + room_});
  std::size_t at = from;
  for (; at + 64 <= to; at += 64) {
    if (at + kAhead < bytes.size()) Prefetch(bytes.data() + at + kAhead);
    look(bytes.data() + at, at);
  }
  if (at < to) {
    std::uint8_t last[64] = {};
    std::memcpy(last, bytes.data() + at, to - at);
    look(last, at);
  }
  highAfter_ = high;
}

LinesInParts::Room::Room(std::size_t bytes)
    : found(bytes), chunkLongest(std::make_unique_for_overwrite<std::int64_t[]>(bytes / kChunk + 1)) {}

LinesInParts::LinesInParts(LineStore& lines, std::span<const std::uint8_t> bytes, std::int64_t position, bool judging)
    : lines_(lines),
      bytes_(bytes),
      position_(position),
      judging_(judging),
      states_((bytes.size() + kPartBytes - 1) / kPartBytes),
      roomOf_(states_.size(), nullptr) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // The caller places the lines; the others find them and write records.
  const std::size_t helpers = std::max<std::size_t>(std::min({kMostThreads, processors, states_.size()}), 1) - 1;
  for (std::size_t t = 0; t < std::max<std::size_t>(helpers, 1); ++t)
    rooms_.push_back(std::make_unique<Room>(kPartBytes));
  // Every byte may end a line.
  if (!lines.PrepareUnwritten(bytes.size())) throw std::bad_alloc();
  try {
    helpers_.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) helpers_.emplace_back([this, t] { Help(t); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // Without a thread to spare the caller does all of it; with fewer than
  // hoped for the parts wait a little longer.
}

LinesInParts::~LinesInParts() { Finish(); }

std::int64_t LinesInParts::Part::LongestUpTo(std::size_t index, std::int64_t start) const {
  const std::span<const std::int64_t> ends = Ends();
  std::int64_t longest = ends[0] - start;
  const std::size_t chunk = index / kChunk;
  for (std::size_t c = 0; c < chunk; ++c) longest = std::max(longest, chunkLongest_[c]);
  for (std::size_t line = std::max<std::size_t>(chunk * kChunk, 1); line <= index; ++line)
    longest = std::max(longest, ends[line] - ends[line - 1]);
  return longest;
}

void LinesInParts::Find(std::size_t index, Room& room) {
  const std::size_t from = index * kPartBytes;
  room.found.Find(bytes_, from, std::min(from + kPartBytes, bytes_.size()), position_, judging_, false);
  const std::span<const std::int64_t> ends = room.found.Ends();
  for (std::size_t chunk = 0; chunk * kChunk < ends.size(); ++chunk) {
    std::int64_t longest = 0;
    for (std::size_t line = std::max<std::size_t>(chunk * kChunk, 1);
         line < std::min(ends.size(), (chunk + 1) * kChunk); ++line)
      longest = std::max(longest, ends[line] - ends[line - 1]);
    room.chunkLongest[chunk] = longest;
  }
  room.part.found_ = &room.found;
  room.part.chunkLongest_ = room.chunkLongest.get();
  roomOf_[index] = &room;
}

void LinesInParts::Write(Room& room) {
  if (room.count == 0) return;
  lines_.SetStarts(room.first, {&room.start, 1});
  // Each line ends where the next one starts.
  lines_.SetStarts(room.first + 1, room.found.Ends().first(room.count - 1));
}

void LinesInParts::Help(std::size_t thread) {
  Room& room = *rooms_[thread];
  for (std::size_t index; (index = next_.fetch_add(1)) < states_.size();) {
    std::atomic<int>& state = states_[index];
    if (state.load(std::memory_order_acquire) == kDropped) return;
    Find(index, room);
    int none = kNone;
    if (!state.compare_exchange_strong(none, kFound, std::memory_order_acq_rel)) return;
    state.notify_all();
    state.wait(kFound, std::memory_order_acquire);
    if (state.load(std::memory_order_acquire) != kPlaced) return;
    Write(room);
    state.store(kWritten, std::memory_order_release);
    state.notify_all();
  }
}

const LinesInParts::Part& LinesInParts::Take(std::size_t index) {
  std::atomic<int>& state = states_[index];
  if (helpers_.empty()) {
    Find(index, *rooms_[0]);
    state.store(kFound, std::memory_order_relaxed);
  }
  for (int now = state.load(std::memory_order_acquire); now == kNone; now = state.load(std::memory_order_acquire))
    state.wait(kNone, std::memory_order_acquire);
  return roomOf_[index]->part;
}

void LinesInParts::Place(std::size_t index, std::int64_t first, std::int64_t start, std::size_t count) {
  Room& room = *roomOf_[index];
  room.first = first;
  room.start = start;
  room.count = count;
  placed_ = index + 1;
  std::atomic<int>& state = states_[index];
  if (helpers_.empty()) {
    Write(room);
    state.store(kWritten, std::memory_order_relaxed);
    return;
  }
  state.store(kPlaced, std::memory_order_release);
  state.notify_all();
}

void LinesInParts::Finish() {
  if (finished_) return;
  finished_ = true;
  // A part not placed is not found, or not written, by the thread that
  // comes for it.
  for (std::size_t index = placed_; index < states_.size(); ++index) {
    int none = kNone;
    if (!states_[index].compare_exchange_strong(none, kDropped, std::memory_order_acq_rel))
      states_[index].store(kDropped, std::memory_order_release);
    states_[index].notify_all();
  }
  for (std::size_t index = 0; index < placed_; ++index) {
    for (int now = states_[index].load(std::memory_order_acquire); now == kPlaced;
         now = states_[index].load(std::memory_order_acquire))
      states_[index].wait(kPlaced, std::memory_order_acquire);
  }
  helpers_.clear();
}

}  // namespace spiegel
