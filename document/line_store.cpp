#include "document/line_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace spiegel {

namespace {

[[noreturn]] void ProgramError(const char* what) {
  // Only a fault of the program itself gets here; no caller passes a bad
  // index or overfills the store.
  std::fprintf(stderr, "spiegel: internal error: %s\n", what);
  std::abort();
}

}  // namespace

void LineStore::Create(std::int16_t capacity, std::int16_t growthStep) {
  blocks_.clear();
  textBlocks_.clear();
  textUsed_ = kTextBlockBytes;
  count_ = 0;
  capacity_ = capacity;
  growthStep_ = growthStep;
  lexedLines = 0;
}

const std::uint8_t* LineStore::CopyText(std::string_view text) {
  if (text.empty()) return nullptr;
  const std::size_t length = std::min<std::size_t>(text.size(), 255);
  if (kTextBlockBytes - textUsed_ < length + 1) {
    textBlocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kTextBlockBytes + kTextSlack));
    textUsed_ = 0;
  }
  std::uint8_t* copy = textBlocks_.back().get() + textUsed_;
  textUsed_ += length + 1;
  copy[0] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, copy + 1);
  // Zeros up to the slack's end, so that what a reader sees past the last
  // text is defined; the next text writes over them.
  std::fill_n(copy + 1 + length, kTextSlack, std::uint8_t{0});
  return copy;
}

void LineStore::Insert(LexState lexState, std::int32_t endOffset, std::string_view text) {
  if (Count() >= kMaxEntries) ProgramError("line store full");
  if (Count() == capacity_) {
    capacity_ = static_cast<std::int16_t>(std::min<int>(capacity_ + growthStep_, kMaxEntries));
  }
  const auto index = static_cast<std::size_t>(count_);
  if (index % kBlockLines == 0) blocks_.push_back(std::make_unique<SourceLine[]>(kBlockLines));
  (*this)[index] = SourceLine(lexState, endOffset, CopyText(text));
  ++count_;
}

const SourceLine& LineStore::Item(std::int32_t index) const {
  if (index < 0 || index >= Count()) ProgramError("line index out of range");
  return (*this)[static_cast<std::size_t>(index)];
}

SourceLine& LineStore::Item(std::int32_t index) {
  if (index < 0 || index >= Count()) ProgramError("line index out of range");
  return (*this)[static_cast<std::size_t>(index)];
}

void LineStore::Destroy() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  textBlocks_.clear();
  textBlocks_.shrink_to_fit();
  textUsed_ = kTextBlockBytes;
  count_ = 0;
  capacity_ = 0;
}

}  // namespace spiegel
