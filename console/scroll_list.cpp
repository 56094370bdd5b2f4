#include "console/scroll_list.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/colour_table.h"
#include "console/console_context.h"
#include "console/mouse_services.h"
#include "console/text_console.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace spiegel {

namespace {

using namespace key;
using platform::operator""_cp437;

// The system's longest text; a filter longer than every row matches none.
constexpr std::size_t kMaxFilter = 255;

// Where the list lies in the box, window-relative and 1-based: the box's
// inner area, and the bottom frame row that shows the filter.
struct Area {
  int column = 5;
  int row = 3;
  std::size_t width = 0;
  std::size_t height = 0;
  int frameRow = 0;
  // Whether a window row lies above, on or below the list's rows.
  bool Above(std::uint16_t r) const { return r < row; }
  bool Below(std::uint16_t r) const { return r >= row && static_cast<std::size_t>(r - row) >= height; }
  bool Beside(std::uint16_t c) const { return c < column || static_cast<std::size_t>(c - column) >= width; }
};

Area AreaOf(const TextWindow& window) {
  const int a = window.right - window.left;
  const int b = window.bottom - window.top;
  Area area;
  area.width = static_cast<std::size_t>(std::max(a - 7, 0));
  area.height = static_cast<std::size_t>(std::max(b - 4, 0));
  area.frameRow = b - 1;
  return area;
}

// Whether the text holds the upper-cased pattern as one piece, letter case
// aside.
bool HoldsUpperCase437(std::string_view text, std::string_view upperPattern) {
  return std::search(text.begin(), text.end(), upperPattern.begin(), upperPattern.end(),
                     [](char t, char p) { return platform::Upper437(t) == p; }) != text.end();
}

class ScrollList {
 public:
  ScrollList(const ConsoleContext& io, const ListRows& rows, std::size_t start);
  std::optional<std::size_t> Run();

 private:
  struct ClickOutcome {
    bool accepted = false;
    bool cancelled = false;
  };
  // What the screen shows; drawn anew only when it changes.
  struct Drawn {
    std::size_t top = 0;
    std::size_t bar = 0;
    bool barShown = false;
    std::size_t filterVersion = 0;
    bool operator==(const Drawn&) const = default;
  };

  std::size_t Shown() const { return filtered_ ? matches_.size() : rows_.count; }
  std::size_t RowAt(std::size_t position) const { return filtered_ ? matches_[position] : position; }
  std::size_t Page() const { return std::max<std::size_t>(area_.height, 1); }
  std::size_t LastTop() const { return Shown() > Page() ? Shown() - Page() : 0; }

  void Show();
  std::string RowCells(std::size_t position);
  std::string FrameCells() const;
  void ScrollToBar();
  void ApplyKey(bool& accepted, bool& cancelled);
  void Move(std::uint8_t scan);
  std::string_view FilterTextOf(std::size_t k);
  void Refilter(bool narrower);
  std::optional<std::size_t> PositionUnder(std::uint16_t column, std::uint16_t row) const;
  void ScrollByDrag(bool up);
  ClickOutcome FollowPress(const ButtonEvents& press);

  const ConsoleContext& io_;
  const ListRows& rows_;
  const Area area_;
  std::uint8_t frameAttribute_ = 0;
  std::string filter_;
  std::size_t filterVersion_ = 0;
  // While a filter is typed: the positions of the rows left, in order.
  bool filtered_ = false;
  std::vector<std::size_t> matches_;
  std::size_t top_ = 0;  // the position shown on the list's first row
  std::size_t bar_ = 0;  // the position under the bar
  bool barShown_ = true;
  std::optional<Drawn> drawn_;
  // The tick of the last step of a drag beyond the rows: one row a tick.
  std::optional<std::uint8_t> dragTick_;
  std::string text_;
  std::string note_;
  std::string scratch_;
};

ScrollList::ScrollList(const ConsoleContext& io, const ListRows& rows, std::size_t start)
    : io_(io), rows_(rows), area_(AreaOf(io.console.window)) {
  const TextWindow& window = io.console.window;
  const int corner = platform::CellOffset(window.left + area_.column - 2, window.top + area_.frameRow - 1) + 1;
  frameAttribute_ = io.pc.VideoMemory()[static_cast<std::size_t>(corner)];
  if (rows.count == 0) return;
  bar_ = std::min(start, rows.count - 1);
  // The start row stands in the middle of the list where the rows allow.
  top_ = std::min(bar_ - std::min(bar_, Page() / 2), LastTop());
}

std::string ScrollList::RowCells(std::size_t position) {
  const std::size_t width = area_.width;
  std::string cells(width, ' ');
  if (position < Shown()) {
    text_.clear();
    note_.clear();
    rows_.show(RowAt(position), text_, note_);
    if (width < 2) return cells;
    // A blank at either end; the note keeps its room, the text gets the rest.
    const std::size_t inner = width - 2;
    const std::string_view note = std::string_view(note_).substr(0, inner);
    const std::size_t room = note.empty() ? inner : inner - std::min(inner, note.size() + 1);
    std::copy_n(text_.data(), std::min(room, text_.size()), cells.begin() + 1);
    std::copy_n(note.data(), note.size(), cells.begin() + static_cast<std::ptrdiff_t>(1 + inner - note.size()));
  } else if (position == 0) {
    static constexpr auto kNoMatch = " (kein passender Eintrag)"_cp437;
    static constexpr auto kNoRows = " (keine Einträge)"_cp437;
    const std::string_view none = filtered_ ? std::string_view(kNoMatch) : std::string_view(kNoRows);
    std::copy_n(none.data(), std::min(none.size(), width), cells.begin());
  }
  return cells;
}

// The bottom frame between its corners, with the filter typed so far; a
// long filter shows its end, where the typing is.
std::string ScrollList::FrameCells() const {
  const std::string line = "═"_cp437.str();
  const std::size_t width = area_.width;
  std::string cells;
  if (!filter_.empty() && width > 2) {
    const std::string before = " Filter: \"";
    const std::string after = "\" ";
    const std::size_t room = width - 2;
    std::string shown = filter_;
    const std::size_t fixed = before.size() + after.size();
    if (fixed + shown.size() > room) {
      const std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
      shown = "..." + shown.substr(shown.size() - keep);
    }
    cells = line + (before + shown + after).substr(0, room);
  }
  while (cells.size() < width) cells += line;
  return cells;
}

void ScrollList::Show() {
  const Drawn now{top_, bar_, barShown_, filterVersion_};
  if (drawn_ == now) return;
  TextConsole& console = io_.console;
  const PointerHidden hidden(io_);
  for (std::size_t i = 0; i < area_.height; ++i) {
    const std::size_t position = top_ + i;
    const bool bar = barShown_ && position == bar_ && position < Shown();
    console.attribute = io_.colours[bar ? ColourRole::ListSelect : ColourRole::ListText];
    console.SetCursor(area_.column, area_.row + static_cast<int>(i));
    console.Write(RowCells(position));
  }
  if (!drawn_ || drawn_->filterVersion != filterVersion_) {
    console.attribute = frameAttribute_;
    console.SetCursor(area_.column, area_.frameRow);
    console.Write(FrameCells());
  }
  drawn_ = now;
}

void ScrollList::ScrollToBar() {
  if (bar_ < top_) top_ = bar_;
  if (bar_ >= top_ + Page()) top_ = bar_ - Page() + 1;
}

void ScrollList::Move(std::uint8_t scan) {
  const std::size_t last = Shown() > 0 ? Shown() - 1 : 0;
  switch (scan) {
    case kUp:
      if (bar_ > 0) --bar_;
      break;
    case kDown:
      if (bar_ < last) ++bar_;
      break;
    case kHome:
      bar_ = 0;
      break;
    case kEnd:
      bar_ = last;
      break;
    case kPgUp:
      // A page moves the view and the bar alike, as far as the rows go.
      bar_ -= std::min(bar_, Page());
      top_ -= std::min(top_, Page());
      break;
    case kPgDn:
      bar_ = std::min(bar_ + Page(), last);
      top_ = std::min(top_ + Page(), LastTop());
      break;
    default:
      return;
  }
  ScrollToBar();
}

std::string_view ScrollList::FilterTextOf(std::size_t k) {
  if (rows_.filterText) {
    scratch_.clear();
    return rows_.filterText(k, scratch_);
  }
  text_.clear();
  note_.clear();
  rows_.show(k, text_, note_);
  return text_;
}

// One pass over the rows' filter texts. A filter that grew can only narrow
// what is left, so only those rows are looked at again.
void ScrollList::Refilter(bool narrower) {
  const std::string pattern = platform::UpperCase437(filter_);
  if (pattern.empty()) {
    filtered_ = false;
    matches_.clear();
  } else if (narrower && filtered_) {
    std::erase_if(matches_, [&](std::size_t k) { return !HoldsUpperCase437(FilterTextOf(k), pattern); });
  } else {
    matches_.clear();
    for (std::size_t k = 0; k < rows_.count; ++k)
      if (HoldsUpperCase437(FilterTextOf(k), pattern)) matches_.push_back(k);
    filtered_ = true;
  }
  ++filterVersion_;
  bar_ = 0;
  top_ = 0;
}

void ScrollList::ApplyKey(bool& accepted, bool& cancelled) {
  const std::uint8_t code = io_.console.ReadKey();
  if (code == 0) {
    Move(io_.console.ReadKey());
  } else if (code == kEnter) {
    accepted = Shown() > 0;
  } else if (code == kEsc) {
    cancelled = true;
  } else if (code == kBackspace) {
    if (!filter_.empty()) {
      filter_.pop_back();
      Refilter(false);
    }
  } else if (code >= kBlank && filter_.size() < kMaxFilter) {
    filter_ += static_cast<char>(code);
    Refilter(true);
  }
}

std::optional<std::size_t> ScrollList::PositionUnder(std::uint16_t column, std::uint16_t row) const {
  if (area_.Beside(column) || area_.Above(row) || area_.Below(row)) return std::nullopt;
  const std::size_t position = top_ + static_cast<std::size_t>(row - area_.row);
  if (position >= Shown()) return std::nullopt;
  return position;
}

// The pointer held above or below the rows scrolls the view a row a tick,
// the bar on the row nearest the pointer.
void ScrollList::ScrollByDrag(bool up) {
  if (Shown() == 0) return;
  const std::uint8_t tick = io_.pc.TickCountLow();
  if (dragTick_ == tick) return;
  dragTick_ = tick;
  if (up) {
    if (top_ > 0) --top_;
    bar_ = top_;
  } else {
    if (top_ < LastTop()) ++top_;
    bar_ = std::min(top_ + Page(), Shown()) - 1;
  }
}

// Follows a press to its release: the bar follows the pointer over the
// rows and goes out while the pointer is outside the box.
ScrollList::ClickOutcome ScrollList::FollowPress(const ButtonEvents& press) {
  const TextWindow& window = io_.console.window;
  bool pointerInside = InWindow(window, press.column, press.row);
  if (!pointerInside) barShown_ = false;
  Show();
  bool onRow = false;
  dragTick_.reset();
  const auto pointerAt = [&](std::uint16_t absoluteColumn, std::uint16_t absoluteRow) {
    if (InWindow(window, absoluteColumn, absoluteRow)) {
      pointerInside = true;
      barShown_ = true;
      std::uint16_t column = absoluteColumn;
      std::uint16_t row = absoluteRow;
      ToWindowCoords(window, column, row);
      const std::optional<std::size_t> position = PositionUnder(column, row);
      onRow = position.has_value();
      if (position) bar_ = *position;
      if (area_.Above(row) || area_.Below(row))
        ScrollByDrag(area_.Above(row));
      else
        dragTick_.reset();
    } else if (pointerInside) {
      pointerInside = false;
      barShown_ = false;
      dragTick_.reset();
    }
    Show();
  };
  const ButtonEvents release = FollowButton(io_, pointerAt);
  return {pointerInside && onRow, !InWindow(window, release.column, release.row)};
}

std::optional<std::size_t> ScrollList::Run() {
  const std::uint8_t attribute = io_.console.attribute;
  bool accepted = false;
  bool cancelled = false;
  Show();
  while (!accepted && !cancelled) {
    const ButtonEvents press = WaitForPressOrKey(io_);
    if (press.count > 0) {
      const ClickOutcome click = FollowPress(press);
      accepted = click.accepted;
      cancelled = click.cancelled;
    } else if (io_.console.KeyPressed()) {
      ApplyKey(accepted, cancelled);
    }
    Show();
  }
  io_.console.attribute = attribute;
  if (!accepted) return std::nullopt;
  return RowAt(bar_);
}

}  // namespace

std::optional<std::size_t> ChooseFromList(const ConsoleContext& io, const ListRows& rows, std::size_t start) {
  return ScrollList(io, rows, start).Run();
}

}  // namespace spiegel
