// The terminal device: raw mode, the alternate screen and mouse reporting,
// the signals that reach a full-screen program, and the restore on every way
// out (including a crash, through an async-signal-safe handler).
#pragma once

#include <termios.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/pacing.h"

namespace spiegel::platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// What the signals asked for since the last look.
struct SessionSignals {
  bool breakKey = false;  // SIGINT, SIGTERM, SIGHUP, or the terminal hung up
  bool resized = false;   // SIGWINCH
  bool stop = false;      // SIGTSTP
  bool resumed = false;   // SIGCONT
};

class TerminalSession {
 public:
  // Takes over an open terminal device and installs the signal handlers.
  // The terminal itself is not changed until Enter().
  explicit TerminalSession(int fd);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  // Leaves full screen if needed, puts the handlers back, closes the device.
  ~TerminalSession();

  // The terminal's size; rows and columns are 0 when it does not say.
  TerminalSize Size() const;
  // Raw mode (Ctrl-S, Ctrl-Q, Ctrl-C and Ctrl-Z become keys), the alternate
  // screen, no automatic wrap, and with `mouse` mouse reporting (every
  // motion, SGR coordinates).
  void Enter(bool mouse);
  // Mouse reporting off, colours reset, wrap and cursor on, the alternate
  // screen left, input still in flight read and dropped, the terminal's
  // modes as they were.
  void Leave();
  bool Entered() const { return entered_; }
  // Sends the screen modes of Enter() again (the alternate screen, no wrap,
  // mouse reporting if entered with it), for a terminal that something
  // written behind the program's back may have changed.
  void Reassert();

  // Writes all bytes (nothing if the terminal has gone).
  void Write(std::string_view bytes);
  // Reads what input is there without waiting; 0 when there is none.
  std::size_t ReadAvailable(std::span<std::uint8_t> buffer);
  // Waits for input or a signal, at most `timeout` (none: no limit). Where
  // the system has a boot clock, a wait that the machine's suspend cut in
  // two also ends when the machine wakes after its time has passed.
  void Wait(std::optional<Nanoseconds> timeout);
  SessionSignals TakeSignals();

  // Whether a stop would end in a continue: the program did not start with
  // SIGTSTP ignored (whoever started it wants no stops), and its process
  // group is not orphaned, so a shell may continue it. The system drops a
  // stop signal for an orphaned group (a program run straight by a
  // multiplexer's window or by a shell without job control in one), so the
  // program must not give the terminal up for nothing.
  static bool StopCanContinue();
  // Who stops: the process alone, as a stop signal from outside found it, or
  // its whole process group, as the terminal's suspend key stops the
  // foreground job (also the commands of a pipeline or a script around
  // it, which its shell waits for).
  enum class StopOf : std::uint8_t { Process, Group };
  // Stops as SIGTSTP would (the caller has left full screen) and returns
  // when the process is continued.
  static void StopHere(StopOf who);

 private:
  int fd_;
  int bootTimer_ = -1;  // a timer on the clock that counts suspend, if there is one
  termios saved_{};
  bool haveSaved_ = false;
  bool entered_ = false;
  bool mouse_ = false;  // entered with mouse reporting
  bool hungUp_ = false;
  bool hangUpTaken_ = false;
  std::optional<std::int64_t> lastMouseReport_;  // monotonic nanoseconds
  // Each signal handled and its handler before.
  std::vector<std::pair<int, struct sigaction>> previousActions_;
  std::unique_ptr<char[]> altStack_;
  stack_t previousAltStack_{};
};

}  // namespace spiegel::platform
