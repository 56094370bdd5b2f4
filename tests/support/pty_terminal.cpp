/*
 * Runs a program on a pseudo-terminal and turns what it writes into a screen that tests can query;
 * a separate function runs it with pipes and no terminal. The constructor forks a session leader,
 * which forks the program and passes on how it ended as its own exit code, collected by Reap.
 * Output travels from master_ through ReadRaw into output_, and FeedScreen hands the part not yet
 * shown to libvterm. No thread reads in the background: the screen moves on only inside the
 * waiting calls and a blocked Send, so wait before looking at a row or the cursor.
 */
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/utf8.h"

namespace spiegel::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Starts from a fixed list, not from the test process's own environment, so results do not depend
// on who runs the tests. Of two entries with the same name the later one wins.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=/tmp",
                                          "PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const std::string& entry : extra) {
    // The '=' stays part of the name: "TERM=linux" gives "TERM=", which removes
    // "TERM=xterm-256color" but would leave "TERMINFO=x" alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(entry);
  }
  return environment;
}

// The pointers lead into the strings themselves, so the vector passed in must stay alive and
// unchanged until execve. The closing null is the end mark execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Follows the shell's convention: a program killed by SIGKILL (9) gives 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Declared ahead because the table below needs its address, while its body needs PropertySink,
// which comes later.
int PropertyCallback(VTermProp property, VTermValue* value, void* user);

// The entries go by position: the fourth is the one for terminal properties. libvterm skips the
// null ones.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, PropertyCallback, nullptr, nullptr, nullptr, nullptr,
};

void OutputCallback(const char* bytes, std::size_t length, void* user) {
  // Answers of the terminal (none are asked for today) go to the program.
  const int master = *static_cast<int*>(user);
  [[maybe_unused]] const ssize_t ignored = ::write(master, bytes, length);
}

}  // namespace

std::string ProgramPath() { return SPIEGEL_BINARY; }
std::string SourceDir() { return SPIEGEL_SOURCE_DIR; }

// Asks for every category at once and builds a separate locale object, so the locale of the test
// process stays as it is.
bool LocaleInstalled(const char* name) {
  const locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  ::freelocale(locale);
  return true;
}

// libvterm tells the harness the modes through this; it stores them in the
// PtyTerminal that owns the screen.
struct PropertySink {
  static int Set(PtyTerminal& terminal, VTermProp property, VTermValue* value);
};

namespace {
int PropertyCallback(VTermProp property, VTermValue* value, void* user) {
  return PropertySink::Set(*static_cast<PtyTerminal*>(user), property, value);
}
}  // namespace

PtyTerminal::PtyTerminal(const SpawnOptions& options) {
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  // Copied at once, since ptsname returns a buffer that its next call overwrites.
  // WriteBehindTheProgram opens the terminal by this name later.
  slaveName_ = ::ptsname(master_);
  const std::string& slaveName = slaveName_;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  ::ioctl(master_, TIOCSWINSZ, &size);

  // A copy, because Pointers needs strings it may point into for writing and the options are
  // const. The arguments count only when no command is given.
  std::vector<std::string> command = options.command;
  if (command.empty()) {
    command.push_back(ProgramPath());
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  }
  std::vector<std::string> environment = Environment(options.environment);
  std::vector<char*> argv = Pointers(command);
  std::vector<char*> envp = Pointers(environment);

  // Like a shell with job control: a session leader owns the terminal and
  // runs the program in a process group of its own in the foreground, so
  // that the program can be stopped (an orphaned group would not stop).
  // Without job control the program stays in the leader's group.
  int report[2];
  // Carries the program's process id from the leader back to the harness, which is not the
  // program's parent and gets it no other way.
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  shellPid_ = ::fork();
  if (shellPid_ < 0) throw std::runtime_error("fork failed");
  if (shellPid_ == 0) {
    // The leader never execs: the terminal's side would stay open in it.
    ::close(master_);
    ::setsid();
    // Opened after setsid: only a session leader that has no controlling terminal yet can take
    // this one with TIOCSCTTY.
    const int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0) ::_exit(126);
    ::ioctl(slave, TIOCSCTTY, 0);
    // Holds the program back until the leader has put it in the foreground. Started earlier, it
    // could read the terminal from a background group and be stopped for it.
    int go[2];
    if (::pipe(go) != 0) ::_exit(126);
    const pid_t program = ::fork();
    if (program == 0) {
      if (options.jobControl) ::setpgid(0, 0);
      // The program gives up its copy of the write end first, so that the read below ends with 0
      // if the leader dies, instead of blocking for good.
      char byte = 0;
      ::close(go[1]);
      if (::read(go[0], &byte, 1) != 1) ::_exit(126);  // the foreground is ours now
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      // If the test process had a standard stream closed, the slave may itself be 0, 1 or 2 and
      // must then stay open.
      if (slave > 2) ::close(slave);
      if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
      // The signals as a shell leaves them for a program it starts.
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGTTOU}) ::signal(s, SIG_DFL);
      // A blocked signal stays blocked across fork and execve, so a mask set in the test process
      // would otherwise reach the program.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const rlimit noCore{0, 0};  // crash tests leave no core files behind
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::signal(SIGTTOU, SIG_IGN);
    // The leader outlives a hang-up of the terminal to report how the
    // program ended.
    ::signal(SIGHUP, SIG_IGN);
    if (options.jobControl) {
      ::setpgid(program, program);
      ::tcsetpgrp(slave, program);
    }
    [[maybe_unused]] const ssize_t told = ::write(report[1], &program, sizeof program);
    [[maybe_unused]] const ssize_t started = ::write(go[1], "g", 1);
    int status = 0;
    // Without WUNTRACED a stopped program does not end this wait; only its real end does. The
    // _exit after it skips the exit handlers and buffered output inherited from the test process.
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(ExitCodeOf(status));
  }
  ::close(report[1]);
  // The harness has closed its own write end, so a leader that fails before reporting gives end of
  // file here, and pid_ becomes -1.
  if (::read(report[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
  ::close(report[0]);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  // libvterm keeps the address of master_, and below that of this object, so the object must stay
  // where it is; copying is deleted. Through the address the callback also sees the -1 that
  // CloseTerminal stores.
  vterm_output_set_callback(vterm_, OutputCallback, &master_);
  screen_ = vterm_obtain_screen(vterm_);
  // Set before the reset, so that properties libvterm announces during it reach the fields.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // Without this libvterm has no second buffer and refuses the switch, and AltScreen() would stay
  // false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

int PropertySink::Set(PtyTerminal& terminal, VTermProp property, VTermValue* value) {
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
      terminal.cursorVisible_ = value->boolean != 0;
      break;
    case VTERM_PROP_ALTSCREEN:
      terminal.altScreen_ = value->boolean != 0;
      break;
    case VTERM_PROP_MOUSE:
      terminal.mouseMode_ = value->number;
      break;
    default:
      break;
  }
  // Nonzero accepts the change; libvterm does not carry out a property change that its callback
  // refuses.
  return 1;
}

PtyTerminal::~PtyTerminal() {
  // The kill comes before the blocking Reap: the leader exits only after its program has ended, so
  // the other order could wait without end.
  if (!exitCode_ && shellPid_ > 0) {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Reap(true);
  }
  if (vterm_) vterm_free(vterm_);
  if (master_ >= 0) ::close(master_);
}

// Drops what was written and goes on with the rest after a short write. Gives up silently on a
// lasting error, and does nothing once the terminal is closed.
void PtyTerminal::Send(std::string_view bytes) {
  while (master_ >= 0 && !bytes.empty()) {
    const ssize_t count = ::write(master_, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
      ReadOutput(5ms);  // make room: the program may be waiting to write
    } else {
      return;
    }
  }
}

// Reports count cells from 1: a left press at column 4, row 2 goes out as ESC [<0;5;3M, and its
// release ends in a small m.
void PtyTerminal::SendMouse(int button, int column, int row, bool press) {
  Send("\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1) +
       (press ? "M" : "m"));
}

void PtyTerminal::SendMouseMove(int column, int row) {
  Send("\x1b[<35;" + std::to_string(column + 1) + ";" + std::to_string(row + 1) + "M");
}

void PtyTerminal::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The screen changes size before the program hears of it, so that its redraw meets the new
  // dimensions.
  vterm_set_size(vterm_, rows, columns);
  ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program (SIGWINCH)
}

void PtyTerminal::Signal(int signal) { ::kill(pid_, signal); }

// Opens the terminal a second time by name. The bytes come out at the master like the program's
// own, so they appear in Output() and on the screen too.
void PtyTerminal::WriteBehindTheProgram(std::string_view bytes) {
  const int slave = ::open(slaveName_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return;
  while (!bytes.empty()) {
    const ssize_t count = ::write(slave, bytes.data(), bytes.size());
    if (count <= 0 && errno != EINTR) break;
    if (count > 0) bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  ::close(slave);
}

void PtyTerminal::CloseTerminal() {
  if (master_ < 0) return;
  ::close(master_);
  // The -1 marks the terminal as closed: Send returns at once, ReadRaw only sleeps, and the
  // destructor does not close it again.
  master_ = -1;
}

void PtyTerminal::ReadOutput(std::chrono::milliseconds wait) {
  ReadRaw(wait);
  FeedScreen();
}

// Waits for the first bytes only, then takes all that is there. The master is non-blocking, which
// is what ends the loop when nothing is left.
bool PtyTerminal::ReadRaw(std::chrono::milliseconds wait) {
  // Sleeps for the same time a poll would take, so that the waiting loops do not spin after
  // CloseTerminal.
  if (master_ < 0) {
    ::poll(nullptr, 0, static_cast<int>(wait.count()));
    return false;
  }
  pollfd in{master_, POLLIN, 0};
  if (::poll(&in, 1, static_cast<int>(wait.count())) <= 0) return false;
  bool got = false;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) return got;  // nothing more now, or the program has gone (EIO)
    output_.append(buffer, static_cast<std::size_t>(count));
    // The end is a running total: reads of 100 and then 50 bytes record 100 and 150.
    chunks_.push_back({Clock::now(), output_.size()});
    got = true;
  }
}

// output_ only grows, so fed_ marks where the unseen part starts. libvterm keeps its parser state
// between calls, so an escape sequence may be split over two reads.
void PtyTerminal::FeedScreen() {
  if (fed_ == output_.size()) return;
  vterm_input_write(vterm_, output_.data() + fed_, output_.size() - fed_);
  fed_ = output_.size();
}

// Once the condition has held it is not asked again; from then on only the quiet time counts.
bool PtyTerminal::WaitForSettled(const std::function<bool()>& condition, std::chrono::milliseconds quiet,
                                 std::chrono::milliseconds deadline) {
  const auto start = Clock::now();
  const auto end = start + deadline;
  bool held = false;
  for (;;) {
    // Keeps reading while output arrives, without the cost of drawing it. The deadline check lets
    // a program that never pauses out of this loop.
    if (ReadRaw(1ms) && Clock::now() < end) continue;
    FeedScreen();
    if (!held) held = condition();
    const auto now = Clock::now();
    if (held) {
      // At the deadline a condition that held is enough, even if the output never fell quiet.
      if (now >= end) return true;
      // Silence from before the call does not count: the quiet time starts at the call or at the
      // last output, whichever is later.
      const auto last = chunks_.empty() ? start : std::max(start, chunks_.back().at);
      if (now - last >= quiet) return true;
      // With quiet at 50 ms and the last output 20.4 ms ago, 29.6 ms remain; the cast cuts that to
      // 29 and the added one makes 30, so the wait does not fall short.
      ReadRaw(std::chrono::duration_cast<std::chrono::milliseconds>(quiet - (now - last)) + 1ms);
      continue;
    }
    if (now >= end) return false;
    if (!Running()) {
      ReadOutput(0ms);
      return condition();
    }
  }
}

std::optional<std::chrono::nanoseconds> PtyTerminal::SendAndTimeExit(std::string_view bytes,
                                                                     std::chrono::milliseconds deadline) {
  // A pidfd becomes readable when the program ends, whoever its parent is.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // Without a pidfd nothing has been sent yet, so the program is still untouched.
  if (pidFd < 0) return std::nullopt;
  const auto start = Clock::now();
  Send(bytes);
  std::optional<std::chrono::nanoseconds> took;
  const auto end = start + deadline;
  while (!took && Clock::now() < end) {
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {master_, POLLIN, 0}};
    if (::poll(fds, 2, 10) <= 0) continue;
    // The time is taken before any output is read, so that feeding the screen does not count
    // towards it. Reading still matters: a program blocked on a full terminal would never end.
    if (fds[0].revents & POLLIN) took = Clock::now() - start;
    if (fds[1].revents & POLLIN) ReadOutput(0ms);
  }
  ::close(pidFd);
  // Collects the leader, so the exit code is known afterwards. This wait has the whole deadline
  // again.
  WaitExit(deadline);
  return took;
}

void PtyTerminal::Reap(bool block) {
  if (exitCode_ || shellPid_ <= 0) return;
  int status = 0;
  // The status is the leader's, whose exit code is already the result of ExitCodeOf, so a signal
  // shows as 128 + n without decoding it here.
  if (::waitpid(shellPid_, &status, block ? 0 : WNOHANG) == shellPid_) exitCode_ = WEXITSTATUS(status);
}

// Collects the leader if it has ended, so asking can fill in exitCode_.
bool PtyTerminal::Running() {
  Reap(false);
  return !exitCode_;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    // Asked before the first read, so a condition that already holds returns at once, even with a
    // deadline of zero.
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    ReadOutput(10ms);
    // The program may write and end between the read and this check; one more read picks up its
    // last output before the final answer.
    if (!Running()) {
      ReadOutput(0ms);
      return condition();
    }
  }
}

// The text has to lie within one row: ScreenText puts a line break after each row and drops its
// trailing blanks.
bool PtyTerminal::WaitForText(std::string_view text, std::chrono::milliseconds deadline) {
  return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, deadline);
}

// Lasts the full time whatever happens: output neither prolongs nor shortens it, unlike in
// WaitForSettled.
void PtyTerminal::Settle(std::chrono::milliseconds quiet) {
  const auto end = Clock::now() + quiet;
  while (Clock::now() < end) ReadOutput(10ms);
}

// Reads while it waits, because a program blocked on writing to a full terminal could not exit.
std::optional<int> PtyTerminal::WaitExit(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (Running() && Clock::now() < end) ReadOutput(10ms);
  ReadOutput(0ms);
  return exitCode_;
}

std::string PtyTerminal::RowText(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int column = 0; column < columns; ++column) text += platform::Utf8Of(CellAt(column, row).character);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PtyTerminal::ScreenText() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int row = 0; row < rows; ++row) text += RowText(row) + "\n";
  return text;
}

ShownCell PtyTerminal::CellAt(int column, int row) const {
  VTermScreenCell cell{};
  // libvterm takes the row first, the reverse of this method's parameters.
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  ShownCell shown;
  // A cell never written holds 0 and counts as a blank. Only the first code point is kept, so
  // combining marks are left out.
  shown.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  // An RGB colour has no palette index and gives -1 as well, just like the default colour.
  shown.foreground =
      VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg) ? -1 : cell.fg.indexed.idx;
  shown.background =
      VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg) ? -1 : cell.bg.indexed.idx;
  shown.blink = cell.attrs.blink != 0;
  shown.reverse = cell.attrs.reverse != 0;
  return shown;
}

int PtyTerminal::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col;
}

int PtyTerminal::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row;
}

// On Linux the master answers with the modes of the program's side. All three flags must be set; a
// closed terminal gives false.
bool PtyTerminal::CanonicalMode() const {
  termios modes{};
  if (::tcgetattr(master_, &modes) != 0) return false;
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

char PtyTerminal::ProcessState() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The program's name stands in parentheses and may itself contain blanks or ")", so the last one
  // is the end: in "42 (a) b) S 1" the state is S.
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

std::chrono::milliseconds PtyTerminal::CpuTime() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return {};
  std::istringstream fields(line.substr(end + 2));
  std::string field;
  long ticks = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index)
    if (index >= 14) ticks += std::stol(field);
  // At 100 ticks a second, 14 user and 3 system ticks make 170 ms, so the figure moves in steps of
  // 10 ms.
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// Adds up the threads that exist now; one that has ended takes its share with it, so the sum can
// drop between two calls.
std::optional<std::chrono::nanoseconds> PtyTerminal::RunTime() const {
  std::int64_t total = 0;
  bool any = false;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    std::int64_t ns = 0;
    // The first number in schedstat is the time spent on the CPU, in nanoseconds.
    if (schedstat >> ns) {
      total += ns;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return std::chrono::nanoseconds(total);
}

// Gives 0 when nothing can be read, where RunTime gives none.
long PtyTerminal::ContextSwitches() const {
  long total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
        total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

std::optional<long> PtyTerminal::StatusField(std::string_view name) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line)) {
    // For "VmHWM:   5120 kB" this gives 5120: stol skips the blanks and stops at the unit. A field
    // that does not start with a number makes it throw.
    if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
  }
  return std::nullopt;
}

DetachedRun RunWithoutTerminal(const std::vector<std::string>& arguments, std::chrono::milliseconds deadline) {
  int out[2];
  int err[2];
  // The copies dup2 makes do not inherit close-on-exec, so the program keeps just its standard
  // streams and not the pipe ends themselves.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> command = {ProgramPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = Environment({});
  std::vector<char*> argv = Pointers(command);
  std::vector<char*> envp = Pointers(environment);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: /dev/tty cannot be opened
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  DetachedRun run;
  const auto end = Clock::now() + deadline;
  // Both pipes are read in turn as they fill; emptying one before the other could leave the
  // program blocked on the full one.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && Clock::now() < end) {
    if (::poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as readable, since the read that returns 0 is what closes the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(count));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A stream still open here means the deadline has passed. The killed program then reports 137.
  if (open > 0) ::kill(pid, SIGKILL);
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = ExitCodeOf(status);
  return run;
}

}  // namespace spiegel::e2e
