#include "platform/terminal/terminal_pc.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#ifdef __linux__
#include <linux/kd.h>
#endif

#include "platform/cp437.h"
#include "platform/terminal/code_pages.h"
#include "platform/terminal/country_info.h"
#include "platform/terminal/system_memory.h"

namespace spiegel::platform {

namespace {

constexpr int kMinRows = 24;
// A runaway paste should not grow the keyboard buffer without bound.
constexpr std::size_t kKeyboardLimit = 4096;
constexpr Nanoseconds kEscapeDelayNs = std::chrono::nanoseconds(kEscapeDelay).count();
// A long load shows its progress at this pace.
constexpr std::chrono::milliseconds kReadFlushInterval{50};
constexpr Nanoseconds kReadFlushIntervalNs = std::chrono::nanoseconds(kReadFlushInterval).count();

TerminalEncoding LocaleEncoding() {
  const char* codeset = nl_langinfo(CODESET);
  return EncodingOfCodeset(codeset != nullptr ? codeset : "");
}

std::string FindExecutablePath(const char* argument0) {
  char resolved[PATH_MAX];
  // The kernel's link is already the resolved path, unless the program
  // file has been removed since it started.
  const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  const std::string_view link(resolved, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (link.starts_with('/') && !link.ends_with(" (deleted)")) return std::string(link);
  if (argument0 == nullptr) return {};
  if (::realpath(argument0, resolved) != nullptr) return resolved;
  return argument0;
}

// The Linux console sends mouse reports only while a mouse service (gpm)
// runs; without one the PC has no mouse.
bool LinuxConsoleWithoutMouse(int fd) {
  const char* term = std::getenv("TERM");
  bool console = term != nullptr && std::strcmp(term, "linux") == 0;
#ifdef __linux__
  char keyboardType = 0;
  if (::ioctl(fd, KDGKBTYPE, &keyboardType) == 0) console = true;
#else
  (void)fd;
#endif
  return console && ::access("/dev/gpmctl", F_OK) != 0;
}

// GNU screen names itself in STY for the programs it runs and as TERM=screen*
// for those beyond (tmux, which also may use that name, sets TMUX).
bool UnderGnuScreen() {
  if (std::getenv("STY") != nullptr) return true;
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "screen", 6) == 0 && std::getenv("TMUX") == nullptr;
}

// tmux and GNU screen hold a lone Esc back and may send it together with the
// next key.
bool UnderMultiplexer() {
  const char* term = std::getenv("TERM");
  return std::getenv("STY") != nullptr || std::getenv("TMUX") != nullptr ||
         (term != nullptr && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0));
}

std::int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The boot clock ahead of the monotonic one: the time spent suspended since
// the machine started (0 where there is no boot clock).
std::int64_t SuspendedNanoseconds() {
#ifdef CLOCK_BOOTTIME
  timespec monotonic{};
  timespec boot{};
  if (::clock_gettime(CLOCK_MONOTONIC, &monotonic) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0;
  return (boot.tv_sec - monotonic.tv_sec) * 1'000'000'000LL + (boot.tv_nsec - monotonic.tv_nsec);
#else
  return 0;
#endif
}

std::uint64_t Packed(const MouseReport& report) {
  return static_cast<std::uint64_t>(report.bx) | static_cast<std::uint64_t>(report.cx) << 16 |
         static_cast<std::uint64_t>(report.dx) << 32;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace

TerminalPc::TerminalPc(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
  executablePath_ = FindExecutablePath(argc > 0 ? argv[0] : nullptr);
  encoding_ = LocaleEncoding();

  // The screen found at start: blank, light grey on black.
  BlankVideoMemory();
  clockStart_ = MonotonicNanoseconds();
  suspendedAtStart_ = SuspendedNanoseconds();

  // Without a usable terminal the program may still print its usage text;
  // it is refused when it first wants the full screen. Standard input may
  // be a pipe or a file to view: keys then come from the controlling
  // terminal, which must be the one output goes to.
  const int fd = ::isatty(STDOUT_FILENO) ? ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0) {
    refusal_ = TerminalText("Kein Terminal gefunden; spiegel läuft nur in einem Terminal."_cp437);
    return;
  }
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || (size.ws_row == 0 && size.ws_col == 0)) {
    // A terminal that does not tell its size is taken as the classic one.
    size.ws_row = kMinRows;
    size.ws_col = kScreenColumns;
  }
  if (size.ws_col < kScreenColumns || size.ws_row < kMinRows) {
    ::close(fd);
    refusal_ = TerminalText("Das Terminal ist zu klein (" + std::to_string(size.ws_col) + " Spalten, " +
                            std::to_string(size.ws_row) + " Zeilen); mindestens 80 Spalten und 24 Zeilen " +
                            "müssen es sein."_cp437.str());
    return;
  }
  rows_ = std::min<int>(size.ws_row, kMaxScreenRows);
  terminalRows_ = size.ws_row;
  terminalColumns_ = size.ws_col;
  // GNU screen holds a lone Esc back, until the next key, whenever any mouse
  // reporting is on; there, Esc is worth more than the mouse.
  const bool gnuScreen = UnderGnuScreen();
  mouseService_ = !LinuxConsoleWithoutMouse(fd) && !gnuScreen;
  session_ = std::make_unique<TerminalSession>(fd);
  // Nearly every terminal fills what it erases or scrolls in with the
  // current background colour; GNU screen does not unless told to.
  writer_ = ScreenWriter(rows_, encoding_, !gnuScreen);
  // Typed ISO 8859 characters reach the decoder as UTF-8.
  decoder_ = KeyDecoder(encoding_ != TerminalEncoding::Ascii,
                        UnderMultiplexer() ? EscapeAndCharacter::EscThenKey : EscapeAndCharacter::AltKey);
  driver_.Reset(rows_);
  shown_.resize(static_cast<std::size_t>(rows_ * kScreenColumns * 2));
}

TerminalPc::~TerminalPc() { Finish(); }

void TerminalPc::Finish(ShellStream rows) {
  if (finished_) return;
  finished_ = true;
  if (refused_) return;  // the terminal was never touched
  if (fullScreen_)
    session_->Leave();
  else
    PrintRowsAsLines(rows == ShellStream::Output ? STDOUT_FILENO : STDERR_FILENO);
}

std::string TerminalPc::OpenFailureReason() {
  const int error = files_.LastOpenError();
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

std::string TerminalPc::TerminalText(std::string_view text) const { return ShellText(text, encoding_); }

void TerminalPc::PrintRowsAsLines(int fd) {
  const auto blank = [](std::uint8_t c) { return c == ' ' || c == 0; };
  int last = cursor_.first == 0 ? cursor_.second - 1 : cursor_.second;
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      if (!blank(video_[static_cast<std::size_t>(CellOffset(column, row))])) last = std::max(last, row);
  last = std::min(last, rows_ - 1);
  std::string text;
  for (int row = 0; row <= last; ++row) {
    int end = kScreenColumns;
    const auto at = [&](int column) { return video_[static_cast<std::size_t>(CellOffset(column, row))]; };
    while (end > 0 && blank(at(end - 1))) --end;
    std::string row437;
    for (int column = 0; column < end; ++column) row437 += static_cast<char>(at(column));
    text += ShellText(row437, encoding_) + '\n';
  }
  WriteAll(fd, text);
}

Nanoseconds TerminalPc::Now() const { return MonotonicNanoseconds() - clockStart_; }

Nanoseconds TerminalPc::Suspended() const { return SuspendedNanoseconds() - suspendedAtStart_; }

std::optional<Nanoseconds> TerminalPc::EscapeDeadline() const {
  if (!decoder_.Pending()) return std::nullopt;
  return lastInput_ + kEscapeDelayNs;
}

// --- Input ---

void TerminalPc::HandleSignals() {
  if (!session_) return;
  SessionSignals signals = session_->TakeSignals();
  if (signals.breakKey) {
    breakFlag_ = true;
    idle_.Changed();
    ticks_.Input();
  }
  if (signals.stop && TerminalSession::StopCanContinue()) {
    StopAndContinue(TerminalSession::StopOf::Process);
    signals.resized = false;
    signals.resumed = false;
  }
  if (signals.resumed && fullScreen_) {
    // Stopped by another signal: the shell may have changed the modes.
    session_->Enter(mouseService_);
    signals.resized = true;
  }
  if (signals.resized) TakeTerminalSize();
}

void TerminalPc::StopAndContinue(TerminalSession::StopOf who) {
  // Give the terminal back while stopped, as at the end; take it again
  // when continued, of whatever size it is by then, and draw it all anew.
  const bool wasFullScreen = fullScreen_;
  if (wasFullScreen) session_->Leave();
  TerminalSession::StopHere(who);
  if (wasFullScreen) session_->Enter(mouseService_);
  const SessionSignals meanwhile = session_->TakeSignals();
  if (meanwhile.breakKey) breakFlag_ = true;
  // What was typed before the stop and not yet decoded went with the input
  // the terminal was given back with.
  decoder_.Drop();
  TakeTerminalSize();
}

void TerminalPc::TakeTerminalSize() {
  const TerminalSize size = session_->Size();
  // A terminal that does not say keeps the size last known.
  if (size.rows > 0) terminalRows_ = size.rows;
  if (size.columns > 0) terminalColumns_ = size.columns;
  noticeShown_ = false;
  writer_.SetTerminalSize(terminalRows_, terminalColumns_);
  writer_.Invalidate();
  idle_.Changed();
}

bool TerminalPc::TooSmall() const { return terminalRows_ < kMinRows || terminalColumns_ < kScreenColumns; }

int TerminalPc::AvailableRows() {
  HandleSignals();
  return std::clamp(terminalRows_, kMinRows, kMaxScreenRows);
}

void TerminalPc::BlankVideoMemory() {
  for (std::size_t i = 0; i < video_.size(); i += 2) {
    video_[i] = ' ';
    video_[i + 1] = 0x07;
  }
}

void TerminalPc::SetRows(int rows) {
  rows_ = std::clamp(rows, kMinRows, kMaxScreenRows);
  activePage_ = 0;
  BlankVideoMemory();
  shown_.assign(static_cast<std::size_t>(rows_ * kScreenColumns * 2), 0);
  writer_.SetRows(rows_);
  // The driver notices the new mode: its range is the whole new screen.
  driver_.SetVerticalRange(0, static_cast<std::uint16_t>(rows_ * 8 - 1));
  idle_.Changed();
}

void TerminalPc::Dispatch(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    idle_.Changed();
    ticks_.Input();
    switch (event.kind) {
      case InputEvent::Kind::Stop:
        // Where nothing could continue the program, Ctrl-Z does nothing: it
        // is no key of the viewer's, and as the "any key" it would close a
        // box that it does not close elsewhere.
        if (!TerminalSession::StopCanContinue()) break;
        StopAndContinue(TerminalSession::StopOf::Group);
        // The terminal drops what was typed after a stop key; so does the
        // PC.
        return;
      case InputEvent::Kind::Redraw:
        // The terminal may show anything by now (a message written behind
        // the viewer's back, a scroll it did not ask for, another program's
        // modes, a lost resize): the modes sent again, the size taken anew,
        // the screen cleared and every cell sent.
        session_->Reassert();
        TakeTerminalSize();
        break;
      case InputEvent::Kind::Key:
        // Keys go on to the viewer while the too-small notice shows, so that
        // Esc still ends it and no burst of unseen keys is let loose later.
        if (keyboard_.size() < kKeyboardLimit) keyboard_.push_back(event.key);
        break;
      case InputEvent::Kind::Break:
        breakFlag_ = true;
        break;
      case InputEvent::Kind::Mouse:
        if (TooSmall()) {
          // The pointer is over the notice, not the screen: only a release
          // counts, so that no button stays down.
          if (event.mouse.action == MouseInput::Action::Release) driver_.Input(event.mouse);
          break;
        }
        if (const std::uint16_t key = WheelKey(event.mouse))
          for (int i = 0; i < kKeysPerWheelNotch && keyboard_.size() < kKeyboardLimit; ++i) keyboard_.push_back(key);
        driver_.Input(event.mouse);
        mouseReported_ = true;
        break;
    }
  }
}

void TerminalPc::Pump() {
  if (!fullScreen_) EnterFullScreen();
  HandleSignals();
  std::uint8_t buffer[4096];
  for (;;) {
    const std::size_t count = session_->ReadAvailable(buffer);
    if (count == 0) break;
    lastInput_ = Now();
    Dispatch(decoder_.Feed(TypedAsUtf8(std::span(buffer, count), encoding_)));
    if (count < sizeof buffer) break;
  }
  if (decoder_.Pending() && Now() >= lastInput_ + kEscapeDelayNs) Dispatch(decoder_.Timeout());
}

// --- Output ---

void TerminalPc::EnterFullScreen() {
  if (!refusal_.empty()) {
    refused_ = true;
    throw TerminalRefused(refusal_);
  }
  fullScreen_ = true;
  session_->Enter(mouseService_);
  TakeTerminalSize();
}

void TerminalPc::ShowNotice() {
  const std::string size = std::to_string(terminalColumns_) + " x " + std::to_string(terminalRows_);
  const std::array<std::string, 2> lines = {"Fenster zu klein: " + size, "mindestens 80 x 24 Zeichen"};
  writer_.ShowNotice(lines);
  session_->Write(writer_.TakeOutput());
  noticeShown_ = true;
  idle_.Changed();
}

void TerminalPc::Flush() {
  if (!fullScreen_) EnterFullScreen();
  // Video memory stays as it is meanwhile: the screen comes back whole.
  if (TooSmall()) {
    if (!noticeShown_) ShowNotice();
    lastFlush_ = Now();
    return;
  }
  const std::size_t offset = static_cast<std::size_t>(activePage_) * PageSize();
  std::copy_n(video_.begin() + static_cast<std::ptrdiff_t>(offset), shown_.size(), shown_.begin());
  // The software pointer: the driver's masks applied to the shown cell,
  // never to video memory. Until the terminal has said where the mouse is,
  // the driver's centre is no place to draw it.
  if (mouseReported_ && driver_.PointerVisible() && driver_.PointerRow() < rows_ &&
      driver_.PointerColumn() < kScreenColumns) {
    const auto index = static_cast<std::size_t>(CellOffset(driver_.PointerColumn(), driver_.PointerRow()));
    const std::uint16_t cell = driver_.ApplyPointer(static_cast<std::uint16_t>(shown_[index] | shown_[index + 1] << 8));
    shown_[index] = static_cast<std::uint8_t>(cell & 0xFF);
    shown_[index + 1] = static_cast<std::uint8_t>(cell >> 8);
  }
  // Shape 2020h (start line with bit 5) hides the cursor; it belongs to
  // page 0.
  const TerminalCursor cursor{(cursorShape_ & 0x2000) == 0 && activePage_ == 0, cursor_.first, cursor_.second};
  writer_.Render(shown_, cursor);
  const std::string bytes = writer_.TakeOutput();
  if (!bytes.empty()) {
    session_->Write(bytes);
    idle_.Changed();
  }
  lastFlush_ = Now();
}

void TerminalPc::WillScrollRows(int top, int bottom, bool up) {
  if (fullScreen_ && activePage_ == 0 && !TooSmall()) writer_.Scroll(top, bottom, up);
}

void TerminalPc::SelectPage(std::uint8_t page) {
  if ((page + 1) * static_cast<std::size_t>(PageSize()) <= kVideoMemorySize) activePage_ = page;
}

// --- Queries ---

template <typename Compute>
std::uint64_t TerminalPc::Answer(PcQuery query, Compute compute) {
  // The system waits for the retrace only to draw right after it: what it
  // drew before goes out together with that, as one frame.
  const bool flush = query != PcQuery::StatusPort;
  Pump();
  if (flush) Flush();
  auto value = static_cast<std::uint64_t>(compute());
  const Nanoseconds now = Now();
  if (const auto until = idle_.SleepUntil(
          query, value,
          {ticks_.NextChange(now), retrace_.NextChange(now), EscapeDeadline(), ticks_.InterestDeadline(now)})) {
    session_->Wait(*until == IdleRule::kUntilInput ? std::nullopt : std::optional<Nanoseconds>(*until - now));
    // Input, or time moved on to where an answer changes.
    idle_.Changed();
    Pump();
    if (flush) Flush();
    value = static_cast<std::uint64_t>(compute());
  }
  idle_.Answered(query, value);
  lastQueryTick_ = query == PcQuery::Tick;
  return value;
}

std::uint8_t TerminalPc::ReadStatusPort() {
  return static_cast<std::uint8_t>(Answer(PcQuery::StatusPort, [this] { return retrace_.Read(Now()); }));
}

void TerminalPc::TicksOfInterest(std::uint16_t ticks) { ticks_.Interest(ticks, Now()); }

std::uint8_t TerminalPc::TickCountLow() {
  const bool newRound = !lastQueryTick_;
  return static_cast<std::uint8_t>(
      Answer(PcQuery::Tick, [this, newRound] { return ticks_.Read(Now(), Suspended(), newRound) & 0xFF; }));
}

bool TerminalPc::KeyWaiting() {
  return Answer(PcQuery::KeyWaiting, [this] { return keyboard_.empty() ? 0 : 1; }) != 0;
}

std::uint16_t TerminalPc::ReadKey() {
  Pump();
  Flush();
  while (keyboard_.empty() && !breakFlag_) {
    const auto escape = EscapeDeadline();
    session_->Wait(escape ? std::optional<Nanoseconds>(*escape - Now()) : std::nullopt);
    Pump();
    Flush();
  }
  if (keyboard_.empty()) return 0;  // the break: the console takes it next
  const std::uint16_t key = keyboard_.front();
  keyboard_.pop_front();
  idle_.Changed();
  return key;
}

void TerminalPc::StartDone() { ReleaseLibraryPages(); }

bool TerminalPc::TakeBreak() {
  HandleSignals();
  const bool taken = breakFlag_;
  breakFlag_ = false;
  return taken;
}

template <typename Query>
MouseReport TerminalPc::AnswerMouse(PcQuery query, Query driverQuery) {
  MouseReport report;
  Answer(query, [&] {
    report = driverQuery();
    // Reports held back for a later query: that one may answer anew, so
    // this one must not wait for input.
    if (driver_.InputWaiting()) idle_.Changed();
    return Packed(report);
  });
  return report;
}

MouseReport TerminalPc::MouseGetState() {
  return AnswerMouse(PcQuery::MouseState, [&] { return driver_.State(); });
}

MouseReport TerminalPc::MousePressInfo(std::uint16_t bx) {
  return AnswerMouse(PcQuery::MousePress, [&] { return driver_.PressInfo(bx); });
}

MouseReport TerminalPc::MouseReleaseInfo(std::uint16_t bx) {
  return AnswerMouse(PcQuery::MouseRelease, [&] { return driver_.ReleaseInfo(bx); });
}

// --- The rest ---

InterruptVector TerminalPc::GetInterruptVector(std::uint8_t number) {
  if (number == 0x33) return mouseService_ ? InterruptVector{0xC800, 0x0010} : InterruptVector{};
  return InterruptVector{0xF000, 0xFF53};
}

PackedDateTime TerminalPc::CurrentDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return {};
  return PackDosDateTime(local).value_or(PackedDateTime{});
}

std::optional<std::string> TerminalPc::Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool TerminalPc::GetCountryInfo(std::span<std::uint8_t, 34> buffer) {
  const std::array<std::uint8_t, 34> info = CountryInfoFromLocale();
  std::copy(info.begin(), info.end(), buffer.begin());
  return true;
}

std::uint64_t TerminalPc::AvailableMemory() { return GiveableMemory(ReadMemoryFigures()); }

std::optional<std::size_t> TerminalPc::Read(FileHandle handle, std::span<std::uint8_t> buffer) {
  // A long load shows what it draws, and a break typed meanwhile (Ctrl-\)
  // ends it as anywhere else, also when the file never keeps it waiting.
  if (Now() - lastFlush_ >= kReadFlushIntervalNs) {
    Pump();
    Flush();
  }
  // Also a break that a look at the clock between two reads took in.
  if (breakFlag_) throw ProgramExit{255, {}};
  // A pipe whose writer is slow keeps the read waiting. Meanwhile the
  // screen shows what was drawn, keys are kept for later, and a break or
  // the terminal going away ends the program as anywhere else.
  while (!files_.WaitReadable(handle, static_cast<int>(kReadFlushInterval.count()))) {
    Pump();
    if (breakFlag_) throw ProgramExit{255, {}};
    Flush();
  }
  // Bytes read are news like input: a look at the clock between two reads
  // is answered at once, not slept on as a spin on the tick byte would be.
  idle_.Changed();
  return files_.Read(handle, buffer);
}

bool TerminalPc::ReadReady(FileHandle handle) {
  // A file on disk, or a pipe with bytes waiting: no look at the terminal.
  if (files_.WaitReadable(handle, 0)) return true;
  const bool ready = files_.WaitReadable(handle, static_cast<int>(kReadFlushInterval.count()));
  Pump();
  if (breakFlag_) throw ProgramExit{255, {}};
  Flush();
  // The wait was news: the keyboard and the clock asked next are answered
  // at once.
  idle_.Changed();
  return ready;
}

}  // namespace spiegel::platform
