// A pseudo-terminal with a program in it and libvterm as the screen: what a
// user of the program would see, for end-to-end tests.
//
// The harness spawns the program with a given size and environment, feeds
// everything it writes to libvterm, and lets a test read the cells (text,
// colours), the cursor and the terminal modes, send bytes as a terminal
// sends keys and mouse reports, resize, signal, and wait for a condition or
// the exit. Every wait has a deadline: a hang guard, not a timing assertion.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace spiegel::e2e {

using namespace std::chrono_literals;

// The program under test and the source tree, as the build defines them.
std::string ProgramPath();
std::string SourceDir();
// The locale (such as "de_DE.UTF-8") can be set: it is installed.
bool LocaleInstalled(const char* name);

struct SpawnOptions {
  // The command line: the program first. Empty: the program under test
  // with `arguments`.
  std::vector<std::string> command;
  std::vector<std::string> arguments;
  int rows = 25;
  int columns = 80;
  // NAME=value entries added to (or replacing in) a small clean
  // environment: TERM=xterm-256color, LANG=C.UTF-8, HOME, PATH.
  std::vector<std::string> environment;
  std::string workingDirectory;
  // As a shell with job control runs a program: in a process group of its
  // own, in the terminal's foreground. Without, the program stays in the
  // session leader's group, which is then orphaned: nothing in the session
  // could continue it after a stop.
  bool jobControl = true;

  // Built as SpawnOptions::Program({"file.pas"}).Size(30, 100).Env("TERM=linux").
  static SpawnOptions Program(std::vector<std::string> programArguments = {}) {
    SpawnOptions options;
    options.arguments = std::move(programArguments);
    return options;
  }
  static SpawnOptions Command(std::vector<std::string> commandLine) {
    SpawnOptions options;
    options.command = std::move(commandLine);
    return options;
  }
  SpawnOptions& Size(int newRows, int newColumns) {
    rows = newRows;
    columns = newColumns;
    return *this;
  }
  SpawnOptions& Env(std::string entry) {
    environment.push_back(std::move(entry));
    return *this;
  }
  SpawnOptions& In(std::string directory) {
    workingDirectory = std::move(directory);
    return *this;
  }
  SpawnOptions& WithoutJobControl() {
    jobControl = false;
    return *this;
  }
};

// One cell as the terminal shows it. Colours are the ANSI palette index
// (0-15), or -1 for the terminal's default colour.
struct ShownCell {
  char32_t character = U' ';
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool reverse = false;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(const SpawnOptions& options);
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  // Kills the program if it still runs.
  ~PtyTerminal();

  void Send(std::string_view bytes);
  // An SGR mouse report (mode 1006) for a 0-based cell; button 0 left, 2
  // right; press or release.
  void SendMouse(int button, int column, int row, bool press);
  void SendMouseMove(int column, int row);
  void Resize(int rows, int columns);
  void Signal(int signal);
  // Writes to the terminal from the program's side, behind its back, as a
  // background job or a message to every terminal does.
  void WriteBehindTheProgram(std::string_view bytes);
  // Closes the terminal's side of the pseudo-terminal, as when a terminal
  // window is closed: the program's side hangs up. Nothing is read or sent
  // afterwards.
  void CloseTerminal();

  // Reads the program's output until `condition` holds or the deadline
  // passes; true when it held. The condition is checked after every read.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);
  bool WaitForText(std::string_view text, std::chrono::milliseconds deadline = 10s);
  // Reads what comes for a while (to let the program settle).
  void Settle(std::chrono::milliseconds quiet = 200ms);
  // The program's exit code (128 + n for a signal n), or none at the
  // deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds deadline = 10s);
  bool Running();

  // The screen as libvterm shows it.
  std::string RowText(int row) const;  // UTF-8, trailing blanks trimmed
  std::string ScreenText() const;      // all rows, one per line
  ShownCell CellAt(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  int MouseMode() const { return mouseMode_; }  // VTERM_PROP_MOUSE_*: 0 off
  // Every byte the program wrote to the terminal.
  const std::string& Output() const { return output_; }
  // When each read of the output happened, and how far Output() reached
  // after it: the timing of the program's bursts.
  struct OutputChunk {
    std::chrono::steady_clock::time_point at;
    std::size_t end = 0;
  };
  const std::vector<OutputChunk>& OutputChunks() const { return chunks_; }
  // Reads until `condition` holds and then no byte has come for `quiet`;
  // true when it held. The screen is brought up to date and the condition
  // checked only when the output has paused for a millisecond, so that the
  // reads inside a burst keep their times.
  bool WaitForSettled(const std::function<bool()>& condition, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds deadline = 10s);
  // Sends the bytes and waits until the program has ended (not only its
  // session leader): the time from the write to its end, or none at the
  // deadline. The output meanwhile is read as usual.
  std::optional<std::chrono::nanoseconds> SendAndTimeExit(std::string_view bytes,
                                                          std::chrono::milliseconds deadline = 10s);

  // The terminal's modes are those of a shell again (canonical, echo,
  // signals).
  bool CanonicalMode() const;

  pid_t Pid() const { return pid_; }
  // The program's state letter from /proc (R, S, T for stopped, ...).
  char ProcessState() const;
  // CPU time (user + system) the program has used so far.
  std::chrono::milliseconds CpuTime() const;
  // The same to the nanosecond, from the scheduler's figures of all its
  // threads; none where the kernel keeps none.
  std::optional<std::chrono::nanoseconds> RunTime() const;
  // Voluntary and involuntary context switches of all its threads: how
  // often it woke up or was put aside.
  long ContextSwitches() const;
  // A number field of /proc/PID/status, such as VmHWM (in kB).
  std::optional<long> StatusField(std::string_view name) const;

 private:
  void ReadOutput(std::chrono::milliseconds wait);
  // Reads what is there (waiting for it up to `wait`) without showing it:
  // true when anything came.
  bool ReadRaw(std::chrono::milliseconds wait);
  // Hands what was read to the screen.
  void FeedScreen();
  void Reap(bool block);

  friend struct PropertySink;

  int master_ = -1;
  std::string slaveName_;
  pid_t shellPid_ = -1;  // the session leader that runs the program
  pid_t pid_ = -1;       // the program
  std::optional<int> exitCode_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::size_t fed_ = 0;  // bytes of output_ the screen has seen
  std::vector<OutputChunk> chunks_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int mouseMode_ = 0;
};

// The program run with no terminal at all: stdin from /dev/null, stdout and
// stderr into pipes, no controlling terminal.
struct DetachedRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
DetachedRun RunWithoutTerminal(const std::vector<std::string>& arguments, std::chrono::milliseconds deadline = 10s);

}  // namespace spiegel::e2e
