/*
 * Holds a file's bytes in blocks and its lines as records of their starts, so that a line is found
 * by arithmetic and read where it lies. A load asks for room, commits what it filled and then ends
 * lines over the committed bytes; inserting a line copies its text in by the same path. Segments
 * tie the two sides together, each mapping a run of line indices and file positions onto
 * contiguous memory. The last line end and the position held up to steer all this: bytes between
 * them belong to the open line, and a gap or a closed run forces a new segment.
 */
#include "document/line_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace spiegel {

namespace {

[[noreturn]] void ProgramError(const char* what) {
  // Only a fault of the program itself gets here; no caller passes a bad
  // index or overfills the store.
  std::fprintf(stderr, "spiegel: internal error: %s\n", what);
  std::abort();
}

}  // namespace

// Destroy goes first because it zeroes the capacity; set before it, the new capacity would be
// lost.
void LineStore::Create(std::int16_t capacity, std::int16_t growthStep, bool limited) {
  Destroy();
  capacity_ = capacity;
  growthStep_ = growthStep;
  limited_ = limited;
}

// clear() alone keeps a vector's capacity, so each list is also asked to shrink. The growth step
// and the limit stay as they were until Create sets them.
void LineStore::Destroy() {
  records_.clear();
  records_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
  segments_.clear();
  segments_.shrink_to_fit();
  blockUsed_ = 0;
  segmentHint_ = 0;
  count_ = 0;
  capacity_ = 0;
  lastEnd_ = 0;
  held_ = 0;
  inserted_ = false;
}

// Needs at least one block. The upper bound is inclusive because a run begun when the block is
// full points just past its last usable byte; the slack there keeps that address within the same
// allocation.
bool LineStore::InLastBlock(const std::uint8_t* data) const {
  const Block& last = blocks_.back();
  return data != nullptr && data >= last.bytes.get() && data <= last.bytes.get() + last.size;
}

// A refusal by the guard or the allocator returns before the store is touched, so what it holds
// stays readable. With 50000 bytes open and 65536 asked for, the size is the largest of 65536,
// 115536 and 100000: 115536.
bool LineStore::NewBlock(std::size_t bytes, const MemoryGuard& guard) {
  const std::size_t open = OpenBytes();
  // A line longer than a block doubles its room each time, so a long line
  // is copied a few times, not once per read.
  const std::size_t size = std::max({kTextBlockBytes, open + bytes, 2 * open});
  if (guard && !guard(size)) return false;
  Block block;
  try {
    block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size + kTextSlack);
  } catch (const std::bad_alloc&) {
    return false;
  }
  block.size = size;
  if (!segments_.empty()) {
    Segment& current = segments_.back();
    // The copy must come before the old segment or its block is dropped below, as it reads from
    // there. The old run then ends at the last finished line, its open tail now living in the new
    // block.
    if (open > 0) std::memcpy(block.bytes.get(), current.data + (lastEnd_ - current.filePosition), open);
    current.heldEnd = lastEnd_;
    // A segment that held only the open line is gone with it, and so is
    // its block when nothing else lies there.
    if (current.firstLine == count_) {
      segments_.pop_back();
      if (!blocks_.empty() && (segments_.empty() || !InLastBlock(segments_.back().data))) blocks_.pop_back();
    }
  }
  blocks_.push_back(std::move(block));
  segments_.push_back(Segment{blocks_.back().bytes.get(), lastEnd_, count_, count_, held_, false});
  blockUsed_ = open;
  std::fill_n(blocks_.back().bytes.get() + open, kTextSlack, std::uint8_t{0});
  return true;
}

// Without any block the new run gets a null data pointer, which Room takes as the sign to
// allocate. Runs that receive no line may stay in the list; SegmentOf copes with them.
void LineStore::ContinueAt(std::int64_t position) {
  if (!segments_.empty() && held_ == position && !segments_.back().closed) return;
  // The bytes kept do not go on from the last line's end: a new run of
  // lines starts there, in the same block.
  std::uint8_t* data = blocks_.empty() ? nullptr : blocks_.back().bytes.get() + blockUsed_;
  segments_.push_back(Segment{data, position, count_, count_, position, false});
  held_ = position;
}

std::span<std::uint8_t> LineStore::Room(std::size_t bytes, const MemoryGuard& guard) {
  // Bytes held short of the last line's end mean that line was cut, so new bytes cannot extend its
  // run without shifting every position after the gap.
  if (segments_.empty() || held_ < lastEnd_ || segments_.back().closed) ContinueAt(lastEnd_);
  if (blocks_.empty() || blocks_.back().size - blockUsed_ < bytes || segments_.back().data == nullptr) {
    if (!NewBlock(bytes, guard)) return {};
  }
  Block& block = blocks_.back();
  return {block.bytes.get() + blockUsed_, block.size - blockUsed_};
}

// At most the size of the span Room gave may be committed. The zeros fit even in a full block,
// since each is allocated with the slack beyond its size.
void LineStore::Commit(std::size_t bytes) {
  blockUsed_ += bytes;
  held_ += static_cast<std::int64_t>(bytes);
  segments_.back().heldEnd = held_;
  // Zeros after the last bytes held, so that what a reader sees past the
  // last text is defined; the next bytes write over them.
  std::fill_n(blocks_.back().bytes.get() + blockUsed_, kTextSlack, std::uint8_t{0});
}

// Positions outside the last run change nothing. Records and the last end stay: with a line ending
// at 120 and all of it held, dropping from 90 frees 30 bytes, and LineIn then stops that line's
// text at 90.
void LineStore::DropHeldFrom(std::int64_t position) {
  if (segments_.empty() || position >= held_ || position < segments_.back().filePosition) return;
  blockUsed_ -= static_cast<std::size_t>(held_ - position);
  held_ = position;
  segments_.back().heldEnd = held_;
  std::fill_n(blocks_.back().bytes.get() + blockUsed_, kTextSlack, std::uint8_t{0});
}

bool LineStore::AppendRecord(const MemoryGuard& guard) {
  if (!AddRecord(guard)) return false;
  // The record takes the old last end as its start, so callers move lastEnd_ only afterwards. The
  // low 16 bits, the lexer state, begin as zero.
  RecordAt(count_ - 1).bits = static_cast<std::uint64_t>(lastEnd_) << 16;
  return true;
}

bool LineStore::AddRecord(const MemoryGuard& guard) {
  if (limited_ && count_ >= kMaxEntries) ProgramError("line store full");
  if (lastEnd_ > kMostStart) ProgramError("line start beyond 48 bits");
  const auto index = static_cast<std::size_t>(count_);
  if (index % kRecordsPerBlock == 0 && index / kRecordsPerBlock == records_.size()) {
    // Refused here, the line is not counted and no run is extended, so the caller's store is as
    // before.
    if (guard && !guard(kRecordsPerBlock * sizeof(Record))) return false;
    try {
      records_.push_back(std::make_unique_for_overwrite<Record[]>(kRecordsPerBlock));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (count_ == capacity_) {
    capacity_ += growthStep_;
    if (limited_) capacity_ = std::min<std::int64_t>(capacity_, kMaxEntries);
  }
  ++count_;
  segments_.back().endLine = count_;
  return true;
}

bool LineStore::EndLineWithGrowth(std::int64_t endOffset, const MemoryGuard& guard) {
  // A line may end before any byte was committed, as in an empty file; it still needs a run whose
  // endLine can be raised.
  if (segments_.empty()) ContinueAt(lastEnd_);
  if (!AppendRecord(guard)) return false;
  lastEnd_ = endOffset;
  return true;
}

bool LineStore::EndLineUnwritten(std::int64_t endOffset, const MemoryGuard& guard) {
  if (segments_.empty()) ContinueAt(lastEnd_);
  if (!AddRecord(guard)) return false;
  lastEnd_ = endOffset;
  return true;
}

// The first record of a block cannot come this way, as LinesInPlace is then 0; it has to go
// through a call that can allocate.
void LineStore::EndLinesUnwritten(std::size_t count, std::int64_t endOffset) {
  if (count == 0) return;
  if (count > LinesInPlace()) ProgramError("lines beyond their block of records");
  // Each line holds a byte at least: the starts all lie before the end.
  if (endOffset - 1 > kMostStart) ProgramError("line start beyond 48 bits");
  count_ += static_cast<std::int64_t>(count);
  // The capacity as it would have grown a step at a time.
  if (count_ > capacity_ && growthStep_ > 0)
    capacity_ += (count_ - capacity_ + growthStep_ - 1) / growthStep_ * growthStep_;
  segments_.back().endLine = count_;
  lastEnd_ = endOffset;
}

void LineStore::EndLinesInPlace(std::span<const std::int64_t> ends) {
  if (ends.empty()) return;
  const auto index = static_cast<std::size_t>(count_);
  // Saved first, because EndLinesUnwritten moves lastEnd_ to the end of the whole batch. Ends 10,
  // 25, 40 after a last end of 0 give the starts 0, 10, 25.
  const std::int64_t start = lastEnd_;
  EndLinesUnwritten(ends.size(), ends.back());
  Record* records = records_[index / kRecordsPerBlock].get() + index % kRecordsPerBlock;
  records[0].bits = static_cast<std::uint64_t>(start) << 16;
  for (std::size_t i = 1; i < ends.size(); ++i) records[i].bits = static_cast<std::uint64_t>(ends[i - 1]) << 16;
}

// Only the list of pointers is reserved, not the record blocks. Growing that list later would move
// it under threads reading it in SetStarts. For 8000 lines and 400 more, 8400 / 8192 + 1 reserves
// 2 entries.
bool LineStore::PrepareUnwritten(std::size_t count) {
  const std::size_t blocks = (static_cast<std::size_t>(count_) + count) / kRecordsPerBlock + 1;
  try {
    records_.reserve(blocks);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void LineStore::SetStarts(std::int64_t first, std::span<const std::int64_t> starts) {
  // Neither the count nor anything else that may change meanwhile is read.
  auto index = static_cast<std::size_t>(first);
  for (std::size_t k = 0; k < starts.size();) {
    Record* block = records_[index / kRecordsPerBlock].get();
    const std::size_t at = index % kRecordsPerBlock;
    const std::size_t count = std::min(starts.size() - k, kRecordsPerBlock - at);
    for (std::size_t i = 0; i < count; ++i) block[at + i].bits = static_cast<std::uint64_t>(starts[k + i]) << 16;
    k += count;
    index += count;
  }
}

void LineStore::Insert(LexState lexState, std::int64_t endOffset, std::string_view text, std::string_view lineEnd) {
  inserted_ = true;
  // Bytes left open by an earlier Commit are not part of this line; a run starting at lastEnd_
  // keeps them out of it.
  ContinueAt(lastEnd_);
  const std::size_t size = text.size() + lineEnd.size();
  if (size > 0) {
    const std::span<std::uint8_t> room = Room(size, nullptr);
    if (room.empty()) throw std::bad_alloc();
    std::copy(text.begin(), text.end(), room.begin());
    std::copy(lineEnd.begin(), lineEnd.end(), room.begin() + static_cast<std::ptrdiff_t>(text.size()));
    Commit(size);
  }
  if (!AppendRecord(nullptr)) throw std::bad_alloc();
  // Or-ing suffices because AppendRecord left the state bits zero.
  RecordAt(count_ - 1).bits |= lexState;
  lastEnd_ = endOffset;
  // Bytes held past the line's end belong to it alone: what follows starts
  // a run of its own.
  if (held_ > endOffset) segments_.back().closed = true;
}

void LineStore::Insert(LexState lexState, std::int64_t endOffset, std::string_view text) {
  // From a last end of 100, ten characters ending at 112 leave 2, so CR LF. Text longer than its
  // range gives a negative count, no line end and a closed run.
  const std::int64_t extra = endOffset - lastEnd_ - static_cast<std::int64_t>(text.size());
  Insert(lexState, endOffset, text, extra == 2 ? "\r\n" : extra == 1 ? "\n" : "");
}

const LineStore::Segment& LineStore::SegmentOf(std::int64_t index) const {
  const std::size_t hint = segmentHint_;
  if (hint < segments_.size() && segments_[hint].firstLine <= index && index < segments_[hint].endLine)
    return segments_[hint];
  // Finds the last run starting at or before the line. Of several with the same first line, the
  // later ones follow empty runs, so the one picked is the one that got the line.
  const auto after = std::upper_bound(segments_.begin(), segments_.end(), index,
                                      [](std::int64_t line, const Segment& s) { return line < s.firstLine; });
  segmentHint_ = static_cast<std::size_t>(after - segments_.begin()) - 1;
  return segments_[segmentHint_];
}

SourceLine LineStore::LineOutOfOrder(std::int64_t index) const {
  if (segments_.empty()) return {{}, RecordAt(index).state(), End(index)};
  return LineIn(SegmentOf(index), index);
}

SourceLine LineStore::Item(std::int64_t index) const {
  if (index < 0 || index >= Count()) ProgramError("line index out of range");
  return Line(index);
}

std::int64_t LineStore::EndOfRunFrom(std::int64_t first) const {
  if (limited_ || inserted_ || segments_.empty() || first < 0 || first >= count_) return first;
  // A run's last line may keep fewer bytes than its end, or more.
  return std::max(first, SegmentOf(first).endLine - 1);
}

std::span<const std::uint8_t> LineStore::LinesAsRead(std::int64_t first, std::int64_t end) const {
  if (first >= end || end > EndOfRunFrom(first)) return {};
  const Segment& segment = SegmentOf(first);
  const std::int64_t start = RecordAt(first).start();
  // The size comes from the record of line `end`, which exists because EndOfRunFrom keeps `end`
  // within the same run.
  return {segment.data + (start - segment.filePosition), static_cast<std::size_t>(RecordAt(end).start() - start)};
}

std::size_t LineStore::HeldBytes() const {
  std::size_t bytes = records_.size() * kRecordsPerBlock * sizeof(Record) + segments_.capacity() * sizeof(Segment) +
                      records_.capacity() * sizeof(records_[0]) + blocks_.capacity() * sizeof(Block);
  for (const Block& block : blocks_) bytes += block.size;
  return bytes;
}

// --- Reading many lines at once ---

LineStore::Run LineStore::RunOf(std::int64_t index) const {
  if (segments_.empty()) return {{}, StartOf(index), index, index + 1};
  const Segment& segment = SegmentOf(index);
  const std::int64_t begin = StartOf(segment.firstLine);
  Run run{{}, begin, segment.firstLine, segment.endLine};
  if (segment.data == nullptr) return run;
  // Only the last line can be cut or closed, so its text decides where the run's bytes stop. If it
  // has none, they stop at its start, which keeps the line ends before it: "ab", LF, LF gives
  // "ab", LF.
  const SourceLine last = LineIn(segment, segment.endLine - 1);
  const char* data = reinterpret_cast<const char*>(segment.data + (begin - segment.filePosition));
  const char* end =
      last.HasText() ? last.text.data() + last.text.size() : data + (StartOf(segment.endLine - 1) - begin);
  run.bytes = std::string_view(data, static_cast<std::size_t>(std::max<std::ptrdiff_t>(end - data, 0)));
  return run;
}

}  // namespace spiegel
