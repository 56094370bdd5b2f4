#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <sys/timerfd.h>
#endif
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace spiegel::platform {

namespace {

// Turns everything off that Enter() turned on; constants, so that the signal
// handlers can write them. The screen is cleared in the default colours
// with the cursor at the top left before the alternate screen is left: where
// there is none (GNU screen's default, xterm's titeInhibit), the last picture
// would stay and the shell's prompt would land in it.
constexpr char kRestore[] =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[r\x1b[?7h\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";
// A signal may come in the middle of a sequence: CAN ends it first. The
// status request after the restore lets the handler drop the reports still
// on the way.
constexpr char kSignalRestore[] =
    "\x18\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[r\x1b[?7h\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l\x1b[5n";
static_assert(std::string_view(kSignalRestore).find(kRestore) == 1);
// The terminal answers this status request ("\x1b[0n") once it has dealt with
// everything sent before it.
constexpr char kStatusRequest[] = "\x1b[5n";
constexpr std::string_view kStatusAnswer = "\x1b[0n";
// How long after its last report a mouse counts as still.
constexpr std::int64_t kMouseStillNanoseconds = 500'000'000;
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l";
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";

// What the signal handlers see. Signals belong to the process, so this is
// the one piece of process-wide state; only sig_atomic_t flags, descriptors
// and a copy of the saved modes, all set before the handlers are installed.
struct HandlerState {
  volatile std::sig_atomic_t ttyFd = -1;
  volatile std::sig_atomic_t entered = 0;
  volatile std::sig_atomic_t haveSaved = 0;
  volatile std::sig_atomic_t breakKey = 0;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t stop = 0;
  volatile std::sig_atomic_t resumed = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios saved{};
};
HandlerState handlerState;

void Wake() {
  if (handlerState.wakeWrite < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(handlerState.wakeWrite, &byte, 1);
}

void OnBreak(int) {
  const int saved = errno;
  handlerState.breakKey = 1;
  Wake();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  handlerState.resized = 1;
  Wake();
  errno = saved;
}

void OnStop(int) {
  const int saved = errno;
  handlerState.stop = 1;
  Wake();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  handlerState.resumed = 1;
  Wake();
  errno = saved;
}

// Async-signal-safe: clock_gettime() only.
std::int64_t NowNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Reads and drops the terminal's input up to its answer to the status
// request, a quarter of a second at most. Async-signal-safe: poll(), read()
// and clock_gettime() only, on the stack alone.
void DropInputUpToStatusAnswer(int fd) {
  const std::int64_t deadline = NowNanoseconds() + 250'000'000;
  char last[kStatusAnswer.size()] = {};  // the last bytes read
  for (;;) {
    const std::int64_t left = deadline - NowNanoseconds();
    pollfd in{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&in, 1, static_cast<int>(left / 1'000'000) + 1) <= 0 || !(in.revents & POLLIN)) return;
    char discard[512];
    const ssize_t count = ::read(fd, discard, sizeof discard);
    if (count <= 0) return;
    for (ssize_t k = 0; k < count; ++k) {
      for (std::size_t i = 0; i + 1 < sizeof last; ++i) last[i] = last[i + 1];
      last[sizeof last - 1] = discard[k];
      if (std::string_view(last, sizeof last) == kStatusAnswer) return;
    }
  }
}

// For every signal that ends the process, a crash or not: the terminal as
// it was found, then the end the signal itself brings (its exit status, a
// core dump where that is its way). Async-signal-safe: write(), poll(),
// read(), tcsetattr() and raise() only.
void OnFatal(int signal) {
  const int fd = handlerState.ttyFd;
  if (handlerState.entered && fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(fd, kSignalRestore, sizeof kSignalRestore - 1);
    DropInputUpToStatusAnswer(fd);
    if (handlerState.haveSaved) ::tcsetattr(fd, TCSAFLUSH, &handlerState.saved);
  }
  // The handler was reset on entry (SA_RESETHAND): this ends the process
  // as the signal would have.
  ::raise(signal);
}

struct Installed {
  int signal;
  void (*handler)(int);
  unsigned flags;
  // A signal that a parent set to be ignored (nohup, a background job, a
  // start without stops) stays ignored: by default every one here but
  // SIGWINCH and SIGCONT ends or stops the process.
  bool keepsIgnore = true;
};
constexpr unsigned kFatalFlags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
constexpr Installed kHandlers[] = {
    // Requests to stop, from the keyboard, a kill or the terminal going
    // away: Ctrl-Break.
    {SIGINT, OnBreak, SA_RESTART},
    {SIGTERM, OnBreak, SA_RESTART},
    {SIGHUP, OnBreak, SA_RESTART},
    {SIGQUIT, OnBreak, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART, false},
    {SIGTSTP, OnStop, SA_RESTART},
    {SIGCONT, OnContinue, SA_RESTART, false},
    // Crashes.
    {SIGSEGV, OnFatal, kFatalFlags},
    {SIGABRT, OnFatal, kFatalFlags},
    {SIGBUS, OnFatal, kFatalFlags},
    {SIGFPE, OnFatal, kFatalFlags},
    {SIGILL, OnFatal, kFatalFlags},
    {SIGSYS, OnFatal, kFatalFlags},
    {SIGTRAP, OnFatal, kFatalFlags},
    // Every other signal whose default ends the process. The program writes
    // to the terminal and to files only, never to a pipe, so a SIGPIPE was
    // sent by someone and ends it as it would any program.
    {SIGPIPE, OnFatal, kFatalFlags},
    {SIGALRM, OnFatal, kFatalFlags},
    {SIGUSR1, OnFatal, kFatalFlags},
    {SIGUSR2, OnFatal, kFatalFlags},
    {SIGXCPU, OnFatal, kFatalFlags},
    {SIGXFSZ, OnFatal, kFatalFlags},
    {SIGVTALRM, OnFatal, kFatalFlags},
    {SIGPROF, OnFatal, kFatalFlags},
#ifdef SIGPOLL
    {SIGPOLL, OnFatal, kFatalFlags},
#endif
#ifdef SIGPWR
    {SIGPWR, OnFatal, kFatalFlags},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, OnFatal, kFatalFlags},
#endif
};

// One call a signal: the handler goes in and the one before comes back, and
// an ignored signal that ends or stops the process is ignored again. The caller
// blocks the signals meanwhile, so that none meets the handler in between
// (one that came is dropped when it is ignored again).
void Install(const Installed& installed, std::vector<std::pair<int, struct sigaction>>& previousActions) {
  struct sigaction action {};
  action.sa_handler = installed.handler;
  action.sa_flags = static_cast<int>(installed.flags);
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  if (::sigaction(installed.signal, &action, &previous) != 0) return;
  if (installed.keepsIgnore && previous.sa_handler == SIG_IGN) {
    ::sigaction(installed.signal, &previous, nullptr);
    return;
  }
  previousActions.emplace_back(installed.signal, previous);
}

// The crash handler's own stack, so that a stack overflow still restores.
constexpr std::size_t kAltStackSize = 64 * 1024;

// A process's parent: the system's own call for this process, the process
// table (Linux's /proc) for another; none where it cannot be read.
std::optional<pid_t> ParentOf(pid_t pid) {
  if (pid == ::getpid()) return ::getppid();
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(nameEnd + 1));
  std::string state;
  long parent = -1;
  if (!(rest >> state >> parent) || parent < 0) return std::nullopt;
  return static_cast<pid_t>(parent);
}

// POSIX calls a process group orphaned when no member has a parent in
// another group of the same session: nobody there, a shell above all, can
// continue it. The members that matter are the program and the ancestors
// in its group (a script that runs it, a shell without job control); the
// first ancestor outside the group decides. A member elsewhere (one beside
// it in a pipeline, whose parent is most likely the same) is not looked for,
// so a group may be taken for orphaned that is not: then a stop is
// refused where it could have worked, never the other way round.
bool ProcessGroupOrphaned() {
  const pid_t group = ::getpgrp();
  const pid_t session = ::getsid(0);
  pid_t member = ::getpid();
  // A bound against a process table that changes under the walk.
  for (int depth = 0; depth < 64; ++depth) {
    const std::optional<pid_t> parent = ParentOf(member);
    if (!parent || *parent <= 0) return true;
    const pid_t parentGroup = ::getpgid(*parent);
    if (parentGroup < 0 || session < 0) return true;
    if (parentGroup != group) return ::getsid(*parent) != session;
    member = *parent;
  }
  return true;
}

void WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else {
      return;  // the terminal has gone
    }
  }
}

}  // namespace

TerminalSession::TerminalSession(int fd) : fd_(fd) {
  haveSaved_ = ::tcgetattr(fd_, &saved_) == 0;
  handlerState.saved = saved_;
  handlerState.haveSaved = haveSaved_ ? 1 : 0;
  handlerState.ttyFd = fd_;
  handlerState.entered = 0;
  handlerState.breakKey = 0;
  handlerState.resized = 0;
  handlerState.stop = 0;
  handlerState.resumed = 0;
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
    handlerState.wakeRead = wake[0];
    handlerState.wakeWrite = wake[1];
  }
#ifdef __linux__
  bootTimer_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
#endif
  // Left as the system gives it: only a crash touches it.
  altStack_ = std::make_unique_for_overwrite<char[]>(kAltStackSize);
  stack_t stack{};
  stack.ss_sp = altStack_.get();
  stack.ss_size = kAltStackSize;
  ::sigaltstack(&stack, &previousAltStack_);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  previousActions_.reserve(std::size(kHandlers) + static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1));
  for (const Installed& installed : kHandlers) Install(installed, previousActions_);
  // The real-time signals end a process too; SIGRTMIN is known only at run
  // time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install({signal, OnFatal, kFatalFlags}, previousActions_);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

TerminalSession::~TerminalSession() {
  Leave();
  for (const auto& [signal, previous] : previousActions_) ::sigaction(signal, &previous, nullptr);
  ::sigaltstack(&previousAltStack_, nullptr);
  handlerState.ttyFd = -1;
  if (handlerState.wakeRead >= 0) ::close(handlerState.wakeRead);
  if (handlerState.wakeWrite >= 0) ::close(handlerState.wakeWrite);
  handlerState.wakeRead = handlerState.wakeWrite = -1;
  if (bootTimer_ >= 0) ::close(bootTimer_);
  ::close(fd_);
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

void TerminalSession::Enter(bool mouse) {
  if (haveSaved_) {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // Reads return at once with what is there: the PC polls.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
  }
  mouse_ = mouse;
  entered_ = true;
  handlerState.entered = 1;
  Reassert();
}

void TerminalSession::Reassert() {
  if (!entered_) return;
  std::string sequence = kEnterScreen;
  if (mouse_) sequence += kMouseOn;
  Write(sequence);
}

void TerminalSession::Leave() {
  if (!entered_) return;
  // Reports the terminal sent before it read the restore are read and
  // dropped, up to its answer to a status request, so that they do not
  // reach the shell. Only a mouse that moved or clicked lately can have
  // reports on the way; otherwise dropping what has come is enough, and the
  // round trip is saved. A terminal that does not answer gets a quarter of
  // a second.
  const bool reportsOnTheWay = lastMouseReport_ && NowNanoseconds() - *lastMouseReport_ < kMouseStillNanoseconds;
  Write(reportsOnTheWay ? std::string(kRestore) + kStatusRequest : std::string(kRestore));
  if (reportsOnTheWay && !hungUp_) DropInputUpToStatusAnswer(fd_);
  // The modes apply at once: what was written is already past them, and
  // waiting until the terminal has read it would only delay the end.
  if (haveSaved_) ::tcsetattr(fd_, TCSANOW, &saved_);
  ::tcflush(fd_, TCIFLUSH);
  entered_ = false;
  handlerState.entered = 0;
}

void TerminalSession::Write(std::string_view bytes) {
  if (!hungUp_) WriteAll(fd_, bytes);
}

std::size_t TerminalSession::ReadAvailable(std::span<std::uint8_t> buffer) {
  if (hungUp_ || buffer.empty()) return 0;
  pollfd in{fd_, POLLIN, 0};
  if (::poll(&in, 1, 0) <= 0) return 0;
  if (in.revents & POLLIN) {
    const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
    if (count > 0) {
      const std::string_view got(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(count));
      if (got.find("\x1b[<") != std::string_view::npos || got.find("\x1b[M") != std::string_view::npos)
        lastMouseReport_ = NowNanoseconds();
      return static_cast<std::size_t>(count);
    }
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) hungUp_ = true;
    return 0;
  }
  if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
  return 0;
}

void TerminalSession::Wait(std::optional<Nanoseconds> timeout) {
  pollfd fds[3] = {{hungUp_ ? -1 : fd_, POLLIN, 0}, {handlerState.wakeRead, POLLIN, 0}, {-1, POLLIN, 0}};
  timespec limit{};
  if (timeout) {
    const Nanoseconds wait = *timeout < 0 ? 0 : *timeout;
    limit.tv_sec = static_cast<time_t>(wait / 1'000'000'000);
    limit.tv_nsec = static_cast<long>(wait % 1'000'000'000);
  }
#ifdef __linux__
  // The poll's own limit runs on the monotonic clock, which stops while the
  // machine is suspended; the same limit on the boot clock has passed by
  // the time it wakes. A zero setting would disarm the timer.
  if (bootTimer_ >= 0 && timeout && (limit.tv_sec > 0 || limit.tv_nsec > 0)) {
    const itimerspec setting{{0, 0}, limit};
    if (::timerfd_settime(bootTimer_, 0, &setting, nullptr) == 0) fds[2].fd = bootTimer_;
  }
#endif
  // A setting anew forgets an expiry nobody read, so the timer is left as
  // it is afterwards.
  const int ready = ::ppoll(fds, 3, timeout ? &limit : nullptr, nullptr);
  if (ready <= 0) return;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[0].revents & POLLIN)) hungUp_ = true;
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (::read(handlerState.wakeRead, drain, sizeof drain) > 0) {
    }
  }
}

SessionSignals TerminalSession::TakeSignals() {
  SessionSignals signals;
  if (handlerState.breakKey || (hungUp_ && !hangUpTaken_)) {
    signals.breakKey = true;
    handlerState.breakKey = 0;
    hangUpTaken_ = hungUp_;
  }
  if (handlerState.resized) {
    signals.resized = true;
    handlerState.resized = 0;
  }
  if (handlerState.stop) {
    signals.stop = true;
    handlerState.stop = 0;
  }
  if (handlerState.resumed) {
    signals.resumed = true;
    handlerState.resumed = 0;
  }
  return signals;
}

bool TerminalSession::StopCanContinue() {
  struct sigaction now {};
  if (::sigaction(SIGTSTP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return false;
  return !ProcessGroupOrphaned();
}

void TerminalSession::StopHere(StopOf who) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &standard, &ours);
  sigset_t stopOnly;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  sigset_t before;
  ::sigprocmask(SIG_UNBLOCK, &stopOnly, &before);
  // Stops the process (its group with it); returns once it is continued.
  if (who == StopOf::Group)
    ::kill(0, SIGTSTP);
  else
    ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace spiegel::platform
