#include "platform/mouse_driver.h"

#include <algorithm>

namespace spiegel::platform {

namespace {

// Beyond this many waiting reports (a program that stopped polling while the
// user went on clicking) the oldest is applied without waiting: the queue
// stays small and the driver no more than a few clicks behind.
constexpr std::size_t kQueueLimit = 64;
// After this many queries of any kind a change counts as seen: a loop may ask
// neither the state nor the counter that would report it.
constexpr int kQueriesToSee = 8;

}  // namespace

MouseResetResult MouseDriver::Reset(int rows) {
  minY_ = 0;
  maxY_ = rows * 8 - 1;
  x_ = 320;
  y_ = (rows / 2) * 8;
  hideCounter_ = -1;
  screenMask_ = 0x77FF;
  cursorMask_ = 0x7700;
  presses_ = {};
  releases_ = {};
  changeUnseen_ = false;
  return {0xFFFF, 2};
}

void MouseDriver::Show() {
  if (hideCounter_ < 0) ++hideCounter_;
}

void MouseDriver::Hide() { --hideCounter_; }

MouseReport MouseDriver::State() {
  ApplyDue();
  const MouseReport report{buttons_, static_cast<std::uint16_t>(x_), static_cast<std::uint16_t>(y_)};
  Answered(Query::State);
  return report;
}

MouseReport MouseDriver::PressInfo(std::uint16_t button) {
  if (button > 1) return {};
  ApplyDue();
  Counter taken = presses_[button];
  presses_[button].count = 0;
  Answered(button == 0 ? Query::Press0 : Query::Press1);
  return {taken.count, taken.x, taken.y};
}

MouseReport MouseDriver::ReleaseInfo(std::uint16_t button) {
  if (button > 1) return {};
  ApplyDue();
  Counter taken = releases_[button];
  releases_[button].count = 0;
  Answered(button == 0 ? Query::Release0 : Query::Release1);
  return {taken.count, taken.x, taken.y};
}

void MouseDriver::SetVerticalRange(std::uint16_t minimum, std::uint16_t maximum) {
  minY_ = std::min(minimum, maximum);
  maxY_ = std::max(minimum, maximum);
  y_ = ClampY(y_);
}

void MouseDriver::SetTextPointer(std::uint16_t type, std::uint16_t screenMask, std::uint16_t cursorMask) {
  if (type != 0) return;  // only the software pointer is emulated
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
}

int MouseDriver::ClampY(int y) const { return std::clamp(y, minY_, maxY_) / 8 * 8; }

// --- The queue ---

void MouseDriver::Input(const MouseInput& input) {
  MouseInput report = input;
  if (WheelKey(report) != 0) report.action = MouseInput::Action::Move;
  // Of moves waiting in a row only the last one matters.
  if (report.action == MouseInput::Action::Move && !queue_.empty() &&
      queue_.back().action == MouseInput::Action::Move) {
    queue_.back() = report;
  } else {
    queue_.push_back(report);
  }
  ApplyDue();
}

bool MouseDriver::ChangesButtons(const MouseInput& input) const {
  if (input.action == MouseInput::Action::Press) return (buttons_ & (1u << input.button)) == 0;
  if (input.action != MouseInput::Action::Release) return false;
  if (input.button == MouseInput::kAllButtons) return buttons_ != 0;
  return (buttons_ & (1u << input.button)) != 0;
}

bool MouseDriver::ChangeSeen() const {
  if (!changeUnseen_) return true;
  // A query the program never makes cannot be waited for.
  const auto seenBy = [&](Query query) {
    const auto q = static_cast<std::size_t>(query);
    return !asked_[q] || answeredSinceChange_[q];
  };
  return (seenBy(Query::State) && seenBy(changeReportedBy_)) || answersSinceChange_ >= kQueriesToSee;
}

void MouseDriver::ApplyDue() {
  while (!queue_.empty()) {
    const MouseInput& next = queue_.front();
    if (ChangesButtons(next) && !ChangeSeen() && queue_.size() <= kQueueLimit) break;
    Apply(next);
    queue_.pop_front();
  }
}

void MouseDriver::Apply(const MouseInput& input) {
  MoveTo(input.column * 8, input.row * 8);
  if (input.action == MouseInput::Action::Press) {
    Press(input.button);
  } else if (input.action == MouseInput::Action::Release) {
    if (input.button == MouseInput::kAllButtons) {
      Release(0);
      Release(1);
    } else {
      Release(input.button);
    }
  }
}

void MouseDriver::Changed(Query reportedBy) {
  changeUnseen_ = true;
  changeReportedBy_ = reportedBy;
  answeredSinceChange_ = {};
  answersSinceChange_ = 0;
}

void MouseDriver::Answered(Query query) {
  const auto q = static_cast<std::size_t>(query);
  asked_[q] = true;
  answeredSinceChange_[q] = true;
  answersSinceChange_ = std::min(answersSinceChange_ + 1, kQueriesToSee);
}

// --- Input applied at once ---

void MouseDriver::MoveTo(int x, int y) {
  x_ = std::clamp(x, 0, 639) / 8 * 8;
  y_ = ClampY(y);
}

void MouseDriver::Press(int button) {
  const auto bit = static_cast<std::uint8_t>(1u << button);
  if (buttons_ & bit) return;
  buttons_ |= bit;
  Counter& c = presses_[static_cast<std::size_t>(button)];
  ++c.count;
  c.x = static_cast<std::uint16_t>(x_);
  c.y = static_cast<std::uint16_t>(y_);
  Changed(button == 0 ? Query::Press0 : Query::Press1);
}

void MouseDriver::Release(int button) {
  const auto bit = static_cast<std::uint8_t>(1u << button);
  if (!(buttons_ & bit)) return;
  buttons_ &= static_cast<std::uint8_t>(~bit);
  Counter& c = releases_[static_cast<std::size_t>(button)];
  ++c.count;
  c.x = static_cast<std::uint16_t>(x_);
  c.y = static_cast<std::uint16_t>(y_);
  Changed(button == 0 ? Query::Release0 : Query::Release1);
}

}  // namespace spiegel::platform
