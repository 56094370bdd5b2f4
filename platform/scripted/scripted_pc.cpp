/*
 * Plays a queued script of keys, mouse actions, ticks and checks to the viewer, and records what
 * the viewer does in return. The viewer's own queries drive the script: keyboard, mouse, break and
 * tick queries pass through Look, which first lets the viewer take in the previous event and
 * otherwise may hand over the next one. An event not yet noticed is held in pending_ and blocks
 * its successors, so a slow poll loop misses nothing. Time moves by scripted ticks, by file reads
 * and by spinning on the tick byte. A viewer that keeps asking without progress ends in
 * ScriptStalled.
 */
#include "platform/scripted/scripted_pc.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace spiegel::platform {

namespace {

// Queries the viewer may make without the script moving on before a test is
// taken to hang. A pass of any wait loop makes a handful of queries.
constexpr long kStallLimit = 200000;

}  // namespace

ScriptedPc::ScriptedPc(int rows) : rows_(rows), availableRows_(rows), pageSize_(PageSizeForRows(rows)) {
  // The whole array gets the guard value first and the video memory is cleared afterwards, which
  // leaves the guard bands on both sides marked for StrayVideoWrites.
  memory_.fill(kGuardByte);
  std::fill(Video().begin(), Video().end(), std::uint8_t{0});
  FillScreen(' ', 0x07);
  driver_.Reset(rows);
}

void ScriptedPc::SetRealMemory(std::uint32_t linear, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    realMemory_[linear + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
}

// --- The script ---

void ScriptedPc::Key(std::uint8_t character, std::uint8_t scan) {
  // The scan code goes in the high byte, as ReadKey returns it: character 41h with scan code 1Eh
  // becomes 1E41h.
  script_.push_back(Event{Kind::Key, static_cast<std::uint16_t>(scan << 8 | character), 0, 0, {}});
}

void ScriptedPc::Keys(const std::string& characters) {
  for (char c : characters) Key(static_cast<std::uint8_t>(c));
}

void ScriptedPc::ExtendedKey(std::uint8_t scan) { Key(0, scan); }

void ScriptedPc::MouseMove(int column, int row) { script_.push_back(Event{Kind::Move, 0, column, row, {}}); }

void ScriptedPc::Press(int column, int row) { script_.push_back(Event{Kind::Press, 0, column, row, {}}); }

void ScriptedPc::Release(int column, int row) { script_.push_back(Event{Kind::Release, 0, column, row, {}}); }

void ScriptedPc::RightPress(int column, int row) { script_.push_back(Event{Kind::RightPress, 0, column, row, {}}); }

void ScriptedPc::RightRelease(int column, int row) { script_.push_back(Event{Kind::RightRelease, 0, column, row, {}}); }

void ScriptedPc::MouseReports(std::vector<MouseInput> reports) {
  Event event{Kind::Reports, 0, 0, 0, {}};
  event.reports = std::move(reports);
  script_.push_back(std::move(event));
}

void ScriptedPc::FastClick(int column, int row) {
  // Both reports travel in one event, so the button is already up again when the viewer next asks.
  // Press followed by Release would instead wait for the viewer to notice the press first.
  MouseReports({{MouseInput::Action::Press, 0, column, row}, {MouseInput::Action::Release, 0, column, row}});
}

void ScriptedPc::Ticks(int count) {
  // Each tick is an event of its own, so the viewer sees the count grow step by step. The query
  // after a tick merely takes it in, so three ticks need at least five reads when nothing but the
  // tick byte is read.
  for (int i = 0; i < count; ++i) script_.push_back(Event{Kind::Tick, 0, 0, 0, {}});
}

void ScriptedPc::Break() { script_.push_back(Event{Kind::Break, 0, 0, 0, {}}); }

void ScriptedPc::Resize(int rows) { script_.push_back(Event{Kind::Resize, 0, 0, rows, {}}); }

void ScriptedPc::Checkpoint(std::function<void()> check) {
  script_.push_back(Event{Kind::Checkpoint, 0, 0, 0, std::move(check)});
}

void ScriptedPc::SettledCheckpoint(std::function<void()> check) {
  script_.push_back(Event{Kind::Checkpoint, 0, 0, 0, std::move(check), true});
}

// --- Handing events over ---

bool ScriptedPc::Seen(Kind kind, Query query) const {
  switch (kind) {
    case Kind::Key:
      // A key counts as seen once the buffer has been emptied, so the query after the ReadKey that
      // fetched it is the one that releases the script.
      return keyboard_.empty();
    case Kind::Move:
    case Kind::RightPress:
    case Kind::RightRelease:
      // The right button is noticed through the button state, since press and release queries for
      // buttons other than 0 reach Look as Query::Other.
      return query == Query::MouseState;
    case Kind::Press:
      return query == Query::MousePress;
    case Kind::Release:
      return query == Query::MouseRelease;
    case Kind::Reports:
      return driver_.Settled() && keyboard_.empty();
    case Kind::Tick:
    case Kind::Break:
    case Kind::Resize:
    case Kind::Checkpoint:
      return true;
  }
  return true;
}

// Decides which query may trigger the event at the head of the script. Ticks wait for a read of
// the tick byte, and input waits for some other query, so reading the clock never brings input
// with it.
bool ScriptedPc::Deliverable(const Event& event, Query query) const {
  switch (event.kind) {
    case Kind::Tick:
      return query == Query::Tick;
    case Kind::Checkpoint:
      // A loop that tracks a held left button may ask for the release without polling the
      // keyboard, so a checkpoint can run here too. This path does not wait for a settled
      // checkpoint's tick read.
      if (query == Query::MouseRelease && (driver_.ButtonBits() & 1)) return true;
      return (query == Query::KeyWaiting || query == Query::ReadKey) && (!event.settled || tickReadSinceEvent_);
    default:
      return query != Query::Tick;
  }
}

void ScriptedPc::Apply(Event& event) {
  // The driver works in pixels of 8 by 8 per cell: column 10, row 3 becomes 80, 24. The pointer is
  // moved before a button changes, so that the press or release is recorded at the event's own
  // position.
  const int x = event.column * 8;
  const int y = event.row * 8;
  switch (event.kind) {
    case Kind::Key:
      keyboard_.push_back(event.key);
      break;
    case Kind::Move:
      driver_.MoveTo(x, y);
      break;
    case Kind::Press:
      driver_.MoveTo(x, y);
      driver_.Press(0);
      break;
    case Kind::Release:
      driver_.MoveTo(x, y);
      driver_.Release(0);
      break;
    case Kind::RightPress:
      driver_.MoveTo(x, y);
      driver_.Press(1);
      break;
    case Kind::RightRelease:
      driver_.MoveTo(x, y);
      driver_.Release(1);
      break;
    case Kind::Reports:
      for (const MouseInput& report : event.reports) {
        // A wheel report feeds both sides: its repeated key goes into the keyboard buffer and the
        // report itself still goes to the driver.
        if (const std::uint16_t key = WheelKey(report))
          for (int i = 0; i < kKeysPerWheelNotch; ++i) keyboard_.push_back(key);
        driver_.Input(report);
      }
      break;
    case Kind::Tick:
      ++ticks_;
      break;
    case Kind::Break:
      breakFlag_ = true;
      break;
    case Kind::Resize:
      // Only the room on offer changes. The text mode keeps its rows and page size until the
      // viewer calls SetRows.
      availableRows_ = event.row;
      break;
    case Kind::Checkpoint:
      event.check();
      break;
  }
  // Cleared after the event has run, so a settled checkpoint behind it needs a fresh tick read.
  // The check of a checkpoint itself still sees the old value.
  tickReadSinceEvent_ = false;
  ++eventsDelivered_;
}

ScriptedPc::Kind ScriptedPc::ApplyNext() {
  Event event = std::move(script_.front());
  // The event leaves the queue before it is applied, so a checkpoint's function finds the script
  // without it.
  script_.pop_front();
  Apply(event);
  return event.kind;
}

bool ScriptedPc::TakeIn(Query query) {
  if (!pending_ || !Seen(*pending_, query)) return false;
  pending_.reset();
  return true;
}

bool ScriptedPc::HandOver(Query query) {
  // One event is outstanding at a time: while pending_ is set, nothing further is delivered here.
  if (pending_ || script_.empty() || !Deliverable(script_.front(), query)) return false;
  const Kind kind = ApplyNext();
  // A tick is taken in by a later read, never by the one it changed.
  if (kind == Kind::Tick || !Seen(kind, query)) pending_ = kind;
  queriesWithoutProgress_ = 0;
  return true;
}

bool ScriptedPc::LetTimePass(Query previous) {
  // Only while the viewer spins on the tick byte alone: this read follows a
  // read of it that moved nothing, and no queued tick is due instead.
  const bool nextIsTick = !script_.empty() && script_.front().kind == Kind::Tick;
  // With nothing but tick reads, the first read leaves the clock alone, the second advances it,
  // the third does not and the fourth does, so the count moves on every other read.
  if (previous != Query::Tick || lastTickReadDelivered_ || nextIsTick) return false;
  ++ticks_;
  return true;
}

void ScriptedPc::CountStall() {
  // Handing over an event resets the count, but time passing by itself does not, so a loop that
  // merely watches the clock is stopped in the end as well.
  if (++queriesWithoutProgress_ <= kStallLimit) return;
  throw ScriptStalled(script_.empty()
                          ? "the script ran out while the viewer still waits (" + std::to_string(eventsDelivered_) +
                                " events taken)"
                          : "the viewer does not take script event " + std::to_string(eventsDelivered_ + 1));
}

void ScriptedPc::Look(Query query) {
  const Query previous = std::exchange(lastQuery_, query);
  const bool tickRead = query == Query::Tick;
  // A query that takes in the previous event answers about that event; the
  // next one happens after it.
  const bool tookIn = TakeIn(query);
  // Set before HandOver runs, because an event delivered by this same read must clear the flag
  // again.
  if (tickRead && !pending_) tickReadSinceEvent_ = true;
  // The order matters: a query that took in an event delivers nothing more, and a queued event
  // goes before time passing by itself.
  const bool moved = !tookIn && (HandOver(query) || (tickRead && LetTimePass(previous)));
  if (tickRead) lastTickReadDelivered_ = moved;
  if (!tookIn && !moved) CountStall();
}

// --- Video ---

std::optional<std::size_t> ScriptedPc::VideoIndex(int column, int row, int page, int which) const {
  // A cell named this far off counts as outside (no test names one); the
  // nearer ones keep CellOffset within its int.
  constexpr int kFar = static_cast<int>(kVideoMemorySize);
  const bool near = column > -kFar && column < kFar && row > -kFar && row < kFar;
  // For example, with 25 rows the attribute at column 10, row 2 of page 1 lies at 4096 + (2 * 80 +
  // 10) * 2 + 1 = 4437. Only an offset outside video memory is counted as out of range; column 80
  // of row 0 simply names the first cell of row 1.
  const long index = near ? static_cast<long>(page) * pageSize_ + CellOffset(column, row) + which : -1;
  if (index < 0 || index >= static_cast<long>(kVideoMemorySize)) {
    ++outOfRangeVideoAccesses_;
    return std::nullopt;
  }
  return static_cast<std::size_t>(index);
}

std::uint8_t ScriptedPc::VideoByte(int column, int row, int page, int which) const {
  const std::optional<std::size_t> index = VideoIndex(column, row, page, which);
  return index ? memory_[kVideoGuard + *index] : 0;
}

void ScriptedPc::SetVideoByte(int column, int row, int page, int which, std::uint8_t value) {
  const std::optional<std::size_t> index = VideoIndex(column, row, page, which);
  if (index) memory_[kVideoGuard + *index] = value;
}

// Counts the changed bytes in the bands before and after video memory. A stray write that happens
// to store the guard value itself goes unnoticed.
int ScriptedPc::StrayVideoWrites() const {
  static const std::array<std::uint8_t, kVideoGuard> untouched = [] {
    std::array<std::uint8_t, kVideoGuard> guard;
    guard.fill(kGuardByte);
    return guard;
  }();
  const auto changed = [](const std::uint8_t* band) {
    if (std::memcmp(band, untouched.data(), kVideoGuard) == 0) return 0;  // the usual answer, quickly
    return static_cast<int>(
        std::count_if(band, band + kVideoGuard, [](std::uint8_t byte) { return byte != kGuardByte; }));
  };
  return changed(memory_.data()) + changed(memory_.data() + kVideoGuard + kVideoMemorySize);
}

std::uint8_t ScriptedPc::Char(int column, int row, int page) const { return VideoByte(column, row, page, 0); }

std::uint8_t ScriptedPc::Attr(int column, int row, int page) const { return VideoByte(column, row, page, 1); }

std::string ScriptedPc::RowText(int row, int page) const {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) text += static_cast<char>(Char(column, row, page));
  return text;
}

void ScriptedPc::FillScreen(std::uint8_t character, std::uint8_t attribute) {
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < kScreenColumns; ++column) SetCell(column, row, character, attribute);
}

void ScriptedPc::SetCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
  SetVideoByte(column, row, 0, 0, character);
  SetVideoByte(column, row, 0, 1, attribute);
}

void ScriptedPc::WillScrollRows(int, int, bool) { ++scrollNotices_; }

void ScriptedPc::SetVideoMode(std::uint8_t mode) {
  videoMode_ = mode;
  videoModeSets_.push_back(mode);
}

// The rows and page size change together, since page offsets are computed from them. Blanks fill
// all of video memory, not just page 0. The return to page 0 is not entered in pageSelects_, which
// holds the viewer's own selections.
void ScriptedPc::SetRows(int rows) {
  rowSets_.push_back(rows);
  rows_ = rows;
  pageSize_ = PageSizeForRows(rows);
  activePage_ = 0;
  const auto video = Video();
  for (std::size_t i = 0; i < video.size(); i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
  // The driver notices the new mode: its range is the whole new screen.
  driver_.SetVerticalRange(0, static_cast<std::uint16_t>(rows * 8 - 1));
}

void ScriptedPc::SetCursorShape(std::uint16_t cx) {
  cursorShape_ = cx;
  cursorShapeCalls_.push_back(cx);
}

void ScriptedPc::AlternateSelect(std::uint8_t bl, std::uint8_t) { alternateSelects_.push_back(bl); }

void ScriptedPc::SelectPage(std::uint8_t page) {
  activePage_ = page;
  pageSelects_.push_back(page);
}

std::uint8_t ScriptedPc::ReadStatusPort() {
  ++statusPortReads_;
  // The bit flips on each read, so a loop waiting for the retrace to start or to end finishes
  // within two reads. The script is not consulted, so such a loop neither delivers events nor
  // counts towards a stall.
  retraceBit_ = !retraceBit_;
  return retraceBit_ ? 0x08 : 0x00;
}

std::uint8_t ScriptedPc::TickCountLow() {
  // The script moves first, so a tick delivered by this read already shows in its result. The byte
  // wraps from 255 to 0.
  Look(Query::Tick);
  return static_cast<std::uint8_t>(ticks_);
}

std::uint16_t ScriptedPc::PageOffset() { return static_cast<std::uint16_t>(activePage_ * pageSize_); }

// --- Keyboard ---

bool ScriptedPc::KeyWaiting() {
  Look(Query::KeyWaiting);
  return !keyboard_.empty();
}

std::uint16_t ScriptedPc::ReadKey() {
  Look(Query::ReadKey);
  // A blocking read cannot wait for other queries, so events are applied here one after another,
  // whatever Deliverable says, until one supplies a key. Ticks and checkpoints on the way take
  // effect too. The last event applied becomes the pending one.
  while (keyboard_.empty()) {
    if (script_.empty()) throw ScriptStalled("the viewer waits for a key and the script has run out");
    pending_ = ApplyNext();
  }
  const std::uint16_t key = keyboard_.front();
  keyboard_.pop_front();
  return key;
}

bool ScriptedPc::TakeBreak() {
  // Looking first lets a break that this very query delivers be reported at once. Several breaks
  // before a call are reported as one.
  Look(Query::Other);
  const bool taken = breakFlag_;
  breakFlag_ = false;
  return taken;
}

// --- Mouse ---

InterruptVector ScriptedPc::GetInterruptVector(std::uint8_t number) {
  return number == 0x33 ? mouseVector_ : InterruptVector{0xF000, 0xFF53};
}

MouseResetResult ScriptedPc::MouseReset() {
  mouseCalls_.push_back({0x0000});
  // The call is recorded even when no driver answers. The zero AX then tells the viewer that there
  // is no mouse, and the emulated driver is left as it was.
  if (!mouseDriverAnswers_) return {};
  MouseResetResult result = driver_.Reset(rows_);
  result.bx = mouseButtons_;
  return result;
}

void ScriptedPc::MouseShowPointer() {
  mouseCalls_.push_back({0x0001});
  driver_.Show();
}

void ScriptedPc::MouseHidePointer() {
  mouseCalls_.push_back({0x0002});
  driver_.Hide();
}

MouseReport ScriptedPc::MouseGetState() {
  mouseCalls_.push_back({0x0003});
  // The move or button change handed over by this query is already part of the state it returns.
  Look(Query::MouseState);
  return driver_.State();
}

MouseReport ScriptedPc::MousePressInfo(std::uint16_t bx) {
  mouseCalls_.push_back({0x0005, bx});
  // Only a query about button 0 can take in a scripted left press.
  Look(bx == 0 ? Query::MousePress : Query::Other);
  return driver_.PressInfo(bx);
}

MouseReport ScriptedPc::MouseReleaseInfo(std::uint16_t bx) {
  mouseCalls_.push_back({0x0006, bx});
  Look(bx == 0 ? Query::MouseRelease : Query::Other);
  return driver_.ReleaseInfo(bx);
}

void ScriptedPc::MouseVerticalRange(std::uint16_t cx, std::uint16_t dx) {
  mouseCalls_.push_back({0x0008, 0, cx, dx});
  driver_.SetVerticalRange(cx, dx);
}

void ScriptedPc::MouseTextPointer(std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
  mouseCalls_.push_back({0x000A, bx, cx, dx});
  driver_.SetTextPointer(bx, cx, dx);
}

// --- DOS ---

bool ScriptedPc::GetCountryInfo(std::span<std::uint8_t, 34> buffer) {
  if (!country_) return false;
  std::copy(country_->begin(), country_->end(), buffer.begin());
  return true;
}

std::optional<std::size_t> ScriptedPc::Read(FileHandle handle, std::span<std::uint8_t> buffer) {
  // A refused handle costs no time, whereas a read at the end of the file or one that meets a
  // planted failure still adds its ticks.
  if (!files_.Readable(handle)) return std::nullopt;
  ticks_ += ticksPerRead_;
  // Reading a file between two looks at the tick byte is work, not a wait
  // on the clock: time does not pass by itself.
  lastQuery_ = Query::Other;
  return files_.Read(handle, buffer);
}

std::optional<std::string> ScriptedPc::Environment(const std::string& name) {
  const auto found = environment_.find(name);
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

// --- Memory and randomness ---

std::uint32_t ScriptedPc::LargestFreeBlock() {
  const std::uint32_t now = largestFreeBlock_;
  // The shrinkage shows from the next call on and stops at 0 instead of wrapping: 1000 with a
  // shrink of 400 answers 1000, 600, 200, 0.
  largestFreeBlock_ -= std::min(largestFreeBlock_, freeBlockShrink_);
  return now;
}

std::uint64_t ScriptedPc::AvailableMemory() {
  ++availableMemoryQueries_;
  // Without a function set by the test, the answer is 2 to the power 40 bytes (1 TiB).
  return availableMemory_ ? availableMemory_() : std::uint64_t{1} << 40;
}

std::uint8_t ScriptedPc::ReadRealMemory(std::uint16_t segment, std::uint16_t offset) {
  // Bytes are stored by linear address, so different pairs can name the same one: 0040h:006Ch and
  // 0046h:000Ch both give 46Ch.
  const std::uint32_t linear = static_cast<std::uint32_t>(segment) * 16 + offset;
  const auto found = realMemory_.find(linear);
  return found == realMemory_.end() ? 0 : found->second;
}

std::uint16_t ScriptedPc::Random(std::uint16_t bound) {
  randomBounds_.push_back(bound);
  if (!queuedRandom_.empty()) {
    const std::uint16_t value = queuedRandom_.front();
    queuedRandom_.pop_front();
    // Queued values are reduced to the range asked for: 7 with a bound of 5 gives 2. A value is
    // used up even when the bound is 0.
    return bound == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(value % bound);
  }
  // A small fixed-seed linear congruential generator: the same sequence in
  // every test run.
  randomState_ = randomState_ * 1103515245u + 12345u;
  // The generator has already advanced, so a call with bound 0 still uses up one step of the
  // sequence. The result below is taken from bit 16 upwards because the low bits of such a
  // generator repeat in short cycles.
  if (bound == 0) return 0;
  return static_cast<std::uint16_t>((randomState_ >> 16) % bound);
}

}  // namespace spiegel::platform
