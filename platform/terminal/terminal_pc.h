// The real PC: a terminal for screen, keyboard and mouse, POSIX files and a
// monotonic clock.
//
// Video memory is the truth. Whenever the system polls input or waits, the
// active page is sent to the terminal (only what changed, with the mouse
// pointer applied to its cell) in one write. The system's loops never block;
// the PC does not spin either: a query whose answer cannot change yet, with
// nothing drawn or changed since the same query last came round, sleeps on
// the terminal until the answer can change (input, the next tick the loop
// waits for, the next frame). The tick count also counts the time the
// machine was suspended.
//
// Full screen (raw mode, the alternate screen, mouse reporting) begins at
// the first flush. A run that ends before it (the usage text, the help, the
// version) leaves the terminal alone and prints the rows the console wrote
// as plain lines.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/pc.h"
#include "platform/terminal/dos_files.h"
#include "platform/terminal/idle_rule.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pacing.h"
#include "platform/terminal/real_memory.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/uniform_random.h"

namespace spiegel::platform {

// The program cannot run here (no terminal, or one that is too small); the
// message is for stderr, in the shell's encoding, without the program's
// name or a line end.
struct TerminalRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the rows of a run without full screen go: standard output for what
// was asked for (the help), standard error for a run that failed (the
// usage text without a file name).
enum class ShellStream : std::uint8_t { Output, Error };

class TerminalPc final : public Pc {
 public:
  // Opens the terminal (which must also be stdout; stdin may be a file or a
  // pipe to view) and takes its
  // size as the screen's geometry. Without a terminal, or with one too
  // small, the first query that wants the full screen throws
  // TerminalRefused; a run that never wants it (the usage text) still works.
  // Set the LC_CTYPE and LC_TIME locales before: they decide the character
  // set and the country.
  TerminalPc(int argc, const char* const* argv);
  ~TerminalPc() override;

  // Restores the terminal, or prints the rows the console wrote onto the
  // stream; idempotent.
  void Finish(ShellStream rows = ShellStream::Error);
  // A code page 437 text for the shell in the terminal's character set,
  // German letters it lacks written the German way (ae, oe, ue, ss).
  std::string TerminalText(std::string_view text) const;

  int Rows() const { return rows_; }

  // --- Pc ---
  std::span<std::uint8_t, kVideoMemorySize> VideoMemory() override { return video_; }
  void WillScrollRows(int top, int bottom, bool up) override;
  std::uint8_t VideoMode() override { return 3; }
  void SetVideoMode(std::uint8_t) override {}
  void SetCursorShape(std::uint16_t cx) override { cursorShape_ = cx; }
  void AlternateSelect(std::uint8_t, std::uint8_t) override {}
  void SetCursorPosition(std::uint8_t column, std::uint8_t row) override { cursor_ = {column, row}; }
  std::pair<std::uint8_t, std::uint8_t> CursorPosition() override { return cursor_; }
  void SelectPage(std::uint8_t page) override;
  std::uint8_t ReadDisplayCombination() override { return 0x1A; }
  std::uint8_t ReadStatusPort() override;
  int AvailableRows() override;
  void SetRows(int rows) override;
  std::uint8_t TickCountLow() override;
  void TicksOfInterest(std::uint16_t ticks) override;
  std::uint16_t PageSize() override { return PageSizeForRows(rows_); }
  std::uint16_t PageOffset() override { return static_cast<std::uint16_t>(activePage_ * PageSize()); }
  std::uint8_t RowsMinusOne() override { return static_cast<std::uint8_t>(rows_ - 1); }
  bool KeyWaiting() override;
  std::uint16_t ReadKey() override;
  void Busy() override { idle_.Busy(); }
  void StartDone() override;
  bool TakeBreak() override;
  InterruptVector GetInterruptVector(std::uint8_t number) override;
  MouseResetResult MouseReset() override { return driver_.Reset(rows_); }
  void MouseShowPointer() override { driver_.Show(); }
  void MouseHidePointer() override { driver_.Hide(); }
  MouseReport MouseGetState() override;
  MouseReport MousePressInfo(std::uint16_t bx) override;
  MouseReport MouseReleaseInfo(std::uint16_t bx) override;
  void MouseVerticalRange(std::uint16_t cx, std::uint16_t dx) override { driver_.SetVerticalRange(cx, dx); }
  void MouseTextPointer(std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) override {
    driver_.SetTextPointer(bx, cx, dx);
  }
  std::vector<std::string> Arguments() override { return arguments_; }
  std::string ExecutablePath() override { return executablePath_; }
  bool GetCountryInfo(std::span<std::uint8_t, 34> buffer) override;
  std::optional<FileHandle> Open(const std::string& name, std::uint8_t access) override {
    return files_.Open(name, access);
  }
  // strerror in the locale's language (LC_MESSAGES) and character set.
  std::string OpenFailureReason() override;
  std::optional<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> buffer) override;
  bool ReadReady(FileHandle handle) override;
  void Close(FileHandle handle) override { files_.Close(handle); }
  std::optional<std::int64_t> FileSize(FileHandle handle) override { return files_.FileSize(handle); }
  std::optional<PackedDateTime> FileDateTime(FileHandle handle) override { return files_.FileDateTime(handle); }
  std::optional<FileHandle> CreateReplacement(const std::string& name) override {
    return files_.CreateReplacement(name);
  }
  std::optional<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> bytes) override {
    return files_.Write(handle, bytes);
  }
  bool CommitReplacement(FileHandle handle) override { return files_.CommitReplacement(handle); }
  void AbandonReplacement(FileHandle handle) override { files_.AbandonReplacement(handle); }
  bool StandardInputIsDevice() override { return DosFiles::StandardInputIsDevice(); }
  std::optional<FileHandle> OpenStandardInput() override { return files_.OpenStandardInput(); }
  PackedDateTime CurrentDateTime() override;
  std::optional<std::string> Environment(const std::string& name) override;
  bool FileExists(const std::string& name) override { return DosFiles::FileExists(name); }
  std::optional<std::string> FindNameIgnoringCase(const std::string& directory, const std::string& name) override {
    return DosFiles::FindNameIgnoringCase(directory, name);
  }
  bool DirectoryWritable(const std::string& directory) override { return DosFiles::DirectoryWritable(directory); }
  bool MakeDirectory(const std::string& name) override { return DosFiles::MakeDirectory(name); }
  // Ample: the memory test exists for small machines.
  std::uint32_t LargestFreeBlock() override { return 0x7FFFFFFF; }
  std::uint64_t AvailableMemory() override;
  std::uint8_t ReadRealMemory(std::uint16_t segment, std::uint16_t offset) override {
    return realMemory_.Read(segment, offset);
  }
  std::uint16_t Random(std::uint16_t bound) override { return random_.Below(bound); }

 private:
  // The running clock: monotonic, stopped while the machine is suspended.
  Nanoseconds Now() const;
  // How long the machine was suspended since the start.
  Nanoseconds Suspended() const;
  // Takes in signals and input, and the escape delay's end.
  void Pump();
  void HandleSignals();
  // Leaves full screen, stops, and when continued takes the terminal again
  // and draws the whole screen.
  void StopAndContinue(TerminalSession::StopOf who);
  // Takes the terminal's size after a resize or at the start of full screen.
  void TakeTerminalSize();
  void Dispatch(const std::vector<InputEvent>& events);
  // Sends the active page and the cursor; begins full screen first.
  void Flush();
  void EnterFullScreen();
  // Below 80x24 the terminal shows a notice instead of the screen.
  bool TooSmall() const;
  // What shows instead of the screen while the terminal is below 80x24.
  void ShowNotice();
  // Every cell of both pages blank, light grey on black.
  void BlankVideoMemory();
  // Answers a query (after Pump and Flush), sleeping first when the same
  // answer came last time and nothing changed since.
  template <typename Compute>
  std::uint64_t Answer(PcQuery query, Compute compute);
  // A mouse driver query answered by the same rule.
  template <typename Query>
  MouseReport AnswerMouse(PcQuery query, Query driverQuery);
  std::optional<Nanoseconds> EscapeDeadline() const;
  void PrintRowsAsLines(int fd);

  std::vector<std::string> arguments_;
  std::string executablePath_;
  TerminalEncoding encoding_ = TerminalEncoding::Utf8;
  int rows_ = 25;
  bool noticeShown_ = false;
  int terminalRows_ = 25;
  int terminalColumns_ = kScreenColumns;
  bool mouseService_ = true;
  std::unique_ptr<TerminalSession> session_;
  ScreenWriter writer_{kMaxScreenRows, TerminalEncoding::Utf8};
  KeyDecoder decoder_;
  MouseDriver driver_;
  std::deque<std::uint16_t> keyboard_;
  std::array<std::uint8_t, kVideoMemorySize> video_{};
  std::vector<std::uint8_t> shown_;  // the active page as the terminal should show it
  std::pair<std::uint8_t, std::uint8_t> cursor_{0, 0};
  std::uint16_t cursorShape_ = 0x0607;
  std::uint8_t activePage_ = 0;
  bool fullScreen_ = false;
  bool finished_ = false;
  std::string refusal_;  // why the full screen cannot start, if it cannot
  bool refused_ = false;
  bool breakFlag_ = false;
  bool mouseReported_ = false;  // the terminal has sent a mouse report

  std::int64_t clockStart_ = 0;
  std::int64_t suspendedAtStart_ = 0;
  Nanoseconds lastInput_ = 0;
  Nanoseconds lastFlush_ = 0;
  RetracePacer retrace_;
  IdleRule idle_;
  TickClock ticks_;
  bool lastQueryTick_ = false;  // the last query answered read the tick byte

  DosFiles files_;
  RealMemory realMemory_;
  UniformRandom random_;
};

}  // namespace spiegel::platform
