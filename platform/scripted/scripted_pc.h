// A deterministic PC for tests.
//
// A test sets the machine up (rows, the screen found at start, files, the
// country buffer, ...), queues a script of input events, runs viewer code on
// it and inspects video memory, the cursor, the mouse driver and every call
// the viewer made. It never sleeps: time moves only by the script's tick
// events, and while the viewer spins on the tick byte alone (the screen
// saver's frame wait) it takes the queued ticks one by one and then the
// clock moves by itself.
//
// Events are handed over one at a time, each when the viewer next looks for
// that kind of input and has taken the previous event in: a key once the
// keyboard buffer is empty again, a move once the state was queried, a press
// once the press counter was read, a release once the release counter was
// read, a tick once the tick byte or anything else was read after it. The
// query that takes an event in answers about it; the next event comes at a
// later query, so the viewer sees every step of the script. A checkpoint runs
// when the viewer next asks for a key, or for releases while the left button
// is held (during a drag): when it has finished reacting to what came before.
// Reports scripted as one read go through the driver's queue instead.
// A key the viewer does not read (one scripted while a button is held, in a
// loop that only follows the button) holds up the events after it. When the
// script has run out (or is stuck) while the viewer keeps waiting,
// ScriptStalled is thrown, so a test fails instead of hanging.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_files.h"

namespace spiegel::platform {

struct ScriptStalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One call of the mouse driver, with its input registers.
struct MouseCall {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  bool operator==(const MouseCall&) const = default;
};

class ScriptedPc final : public Pc {
 public:
  using File = ScriptedFiles::File;

  explicit ScriptedPc(int rows = 25);
  // Video memory is viewed in place: a copy would look at the original's.
  ScriptedPc(const ScriptedPc&) = delete;
  ScriptedPc& operator=(const ScriptedPc&) = delete;

  // --- Setting the machine up ---
  void SetArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
  void SetExecutablePath(std::string path) { executablePath_ = std::move(path); }
  void SetCountryInfo(std::optional<std::array<std::uint8_t, 34>> info) { country_ = info; }
  void SetLargestFreeBlock(std::uint32_t bytes) { largestFreeBlock_ = bytes; }
  // The free block shrinks by this many bytes for every read of it.
  void SetFreeBlockShrink(std::uint32_t bytes) { freeBlockShrink_ = bytes; }
  // What AvailableMemory answers, asked anew each time (unset: 1 TiB, so
  // that a load without limits is held by nothing but the test's file).
  void SetAvailableMemory(std::function<std::uint64_t()> source) { availableMemory_ = std::move(source); }
  int AvailableMemoryQueries() const { return availableMemoryQueries_; }
  void SetRealMemory(std::uint32_t linear, const std::string& bytes);
  void SetVgaPresent(bool present) { vgaPresent_ = present; }
  void SetVideoModeAtStart(std::uint8_t mode) { videoMode_ = mode; }
  void SetCursorAtStart(std::uint8_t column, std::uint8_t row) { cursor_ = {column, row}; }
  // No mouse at all: the interrupt 33h vector is 0.
  void RemoveMouseVector() { mouseVector_ = {}; }
  // A vector but no driver: the reset returns AX = 0.
  void RemoveMouseDriver() { mouseDriverAnswers_ = false; }
  void SetMouseButtons(std::uint16_t count) { mouseButtons_ = count; }
  void SetTickCount(std::uint32_t ticks) { ticks_ = ticks; }
  // The clock moves on by this many ticks with every read of a file: a
  // slow disk or a slow pipe.
  void SetTicksPerRead(std::uint32_t ticks) { ticksPerRead_ = ticks; }
  // The next result of Random, before the generator's own ones (taken
  // modulo the bound the viewer asks for).
  void QueueRandom(std::uint16_t value) { queuedRandom_.push_back(value); }
  // The disk, as ScriptedFiles has it.
  File& AddFile(const std::string& name, std::string bytes) { return files_.Add(name, std::move(bytes)); }
  void AddDirectory(const std::string& name) { files_.AddDirectory(name); }
  void FailCreate(const std::string& name) { files_.FailCreate(name); }
  void FailWriteAfter(std::size_t bytes) { files_.FailWriteAfter(bytes); }
  void FailCommit() { files_.FailCommit(); }
  File& SetStandardInput(std::string bytes) { return files_.SetStandardInput(std::move(bytes)); }
  void SetCurrentDateTime(PackedDateTime now) { now_ = now; }
  void SetEnvironment(const std::string& name, std::string value) { environment_[name] = std::move(value); }
  void SetUnwritableDirectory(const std::string& directory) { files_.SetUnwritableDirectory(directory); }
  // The mouse driver as the host left it (for host hand-off tests).
  MouseDriver& Driver() { return driver_; }

  // --- The script ---
  void Key(std::uint8_t character, std::uint8_t scan = 0);
  void Keys(const std::string& characters);
  void ExtendedKey(std::uint8_t scan);
  void MouseMove(int column, int row);
  void Press(int column, int row);  // left button, moving there first
  void Release(int column, int row);
  void RightPress(int column, int row);
  void RightRelease(int column, int row);
  // Reports that arrive together, as from one read of the terminal: all go
  // to the driver's queue at once, which hands them on as the driver's
  // rule allows; a wheel notch puts its keys into the keyboard buffer. The
  // next event comes once the queue is empty, the last change of a button
  // seen and those keys read.
  void MouseReports(std::vector<MouseInput> reports);
  // A left click whose press and release arrive together.
  void FastClick(int column, int row);
  void Ticks(int count);
  void Break();
  // The screen gets room for this many rows (a terminal resized); the
  // viewer sees it when it next asks.
  void Resize(int rows);
  void Checkpoint(std::function<void()> check);
  // A checkpoint that also waits until the viewer is back in a loop that
  // polls the idle timer: it has read the tick byte since the event before
  // was taken in (or it follows a held left button, as above). A plain
  // checkpoint may run where the viewer only empties the keyboard or asks
  // once more before a box or the screen saver closes.
  void SettledCheckpoint(std::function<void()> check);
  bool ScriptDone() const { return script_.empty(); }

  // --- Inspection ---
  std::uint8_t Char(int column, int row, int page = 0) const;
  std::uint8_t Attr(int column, int row, int page = 0) const;
  // A row of page 0 as its code page 437 characters.
  std::string RowText(int row, int page = 0) const;
  // Fills page 0 with one character and attribute (the screen at start).
  void FillScreen(std::uint8_t character, std::uint8_t attribute);
  void SetCell(int column, int row, std::uint8_t character, std::uint8_t attribute);
  int Rows() const { return rows_; }
  std::pair<std::uint8_t, std::uint8_t> Cursor() const { return cursor_; }
  std::uint16_t CursorShape() const { return cursorShape_; }
  const std::vector<std::uint16_t>& CursorShapeCalls() const { return cursorShapeCalls_; }
  const std::vector<std::uint8_t>& AlternateSelectCalls() const { return alternateSelects_; }
  const std::vector<MouseCall>& MouseCalls() const { return mouseCalls_; }
  void ClearMouseCalls() { mouseCalls_.clear(); }
  const std::vector<std::uint8_t>& PageSelects() const { return pageSelects_; }
  std::uint8_t ActivePage() const { return activePage_; }
  const std::vector<std::uint8_t>& VideoModeSets() const { return videoModeSets_; }
  const std::vector<int>& RowSets() const { return rowSets_; }
  int StatusPortReads() const { return statusPortReads_; }
  int ScrollNotices() const { return scrollNotices_; }
  const MouseDriver& Driver() const { return driver_; }
  std::optional<std::string> FileBytes(const std::string& name) const { return files_.Bytes(name); }
  const std::set<std::string>& MadeDirectories() const { return files_.MadeDirectories(); }
  std::uint32_t TickCount() const { return ticks_; }
  // The ticks the viewer last said it waits for before it acts (none yet).
  std::optional<std::uint16_t> TickInterest() const { return tickInterest_; }
  // How often the viewer said it was at work between its queries. It never
  // sleeps, so the hint changes nothing here: queries made meanwhile still
  // count towards a stall, and a viewer that claims work for ever is stopped.
  long BusyCalls() const { return busyCalls_; }
  // The bound of every Random call, in order.
  const std::vector<std::uint16_t>& RandomBounds() const { return randomBounds_; }
  // Bytes changed in the guard bands around video memory: stores that ran
  // past either end of the segment through the span's pointer.
  int StrayVideoWrites() const;
  // Inspection or set-up calls above that named a cell outside video memory
  // (answered with 0 or ignored).
  int OutOfRangeVideoAccesses() const { return outOfRangeVideoAccesses_; }

  // --- Pc ---
  std::span<std::uint8_t, kVideoMemorySize> VideoMemory() override { return Video(); }
  void WillScrollRows(int top, int bottom, bool up) override;
  std::uint8_t VideoMode() override { return videoMode_; }
  void SetVideoMode(std::uint8_t mode) override;
  void SetCursorShape(std::uint16_t cx) override;
  void AlternateSelect(std::uint8_t bl, std::uint8_t al) override;
  void SetCursorPosition(std::uint8_t column, std::uint8_t row) override { cursor_ = {column, row}; }
  std::pair<std::uint8_t, std::uint8_t> CursorPosition() override { return cursor_; }
  void SelectPage(std::uint8_t page) override;
  std::uint8_t ReadDisplayCombination() override { return vgaPresent_ ? 0x1A : 0x00; }
  std::uint8_t ReadStatusPort() override;
  int AvailableRows() override { return availableRows_; }
  void SetRows(int rows) override;
  std::uint8_t TickCountLow() override;
  void TicksOfInterest(std::uint16_t ticks) override { tickInterest_ = ticks; }
  std::uint16_t PageSize() override { return pageSize_; }
  std::uint16_t PageOffset() override;
  std::uint8_t RowsMinusOne() override { return static_cast<std::uint8_t>(rows_ - 1); }
  bool KeyWaiting() override;
  std::uint16_t ReadKey() override;
  bool TakeBreak() override;
  void Busy() override { ++busyCalls_; }
  InterruptVector GetInterruptVector(std::uint8_t number) override;
  MouseResetResult MouseReset() override;
  void MouseShowPointer() override;
  void MouseHidePointer() override;
  MouseReport MouseGetState() override;
  MouseReport MousePressInfo(std::uint16_t bx) override;
  MouseReport MouseReleaseInfo(std::uint16_t bx) override;
  void MouseVerticalRange(std::uint16_t cx, std::uint16_t dx) override;
  void MouseTextPointer(std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) override;
  std::vector<std::string> Arguments() override { return arguments_; }
  std::string ExecutablePath() override { return executablePath_; }
  bool GetCountryInfo(std::span<std::uint8_t, 34> buffer) override;
  std::optional<FileHandle> Open(const std::string& name, std::uint8_t) override { return files_.Open(name); }
  std::optional<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> buffer) override;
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
  bool StandardInputIsDevice() override { return files_.StandardInputIsDevice(); }
  std::optional<FileHandle> OpenStandardInput() override { return files_.OpenStandardInput(); }
  PackedDateTime CurrentDateTime() override { return now_; }
  std::optional<std::string> Environment(const std::string& name) override;
  bool FileExists(const std::string& name) override { return files_.FileExists(name); }
  std::optional<std::string> FindNameIgnoringCase(const std::string& directory, const std::string& name) override {
    return files_.FindNameIgnoringCase(directory, name);
  }
  bool DirectoryWritable(const std::string& directory) override { return files_.DirectoryWritable(directory); }
  bool MakeDirectory(const std::string& name) override { return files_.MakeDirectory(name); }
  std::uint32_t LargestFreeBlock() override;
  std::uint64_t AvailableMemory() override;
  std::uint8_t ReadRealMemory(std::uint16_t segment, std::uint16_t offset) override;
  std::uint16_t Random(std::uint16_t bound) override;

  int OpenHandles() const { return files_.OpenHandles(); }

 private:
  enum class Kind { Key, Move, Press, Release, RightPress, RightRelease, Reports, Tick, Break, Resize, Checkpoint };
  enum class Query { KeyWaiting, ReadKey, MouseState, MousePress, MouseRelease, Tick, Other };
  struct Event {
    Kind kind;
    std::uint16_t key = 0;
    int column = 0;
    int row = 0;
    std::function<void()> check;
    bool settled = false;
    std::vector<MouseInput> reports{};
  };

  // What a query of the viewer does to the script: takes in the event
  // handed over last, or hands over the next one, or lets time pass.
  void Look(Query query);
  // The event handed over last is seen by this query.
  bool TakeIn(Query query);
  // Hands over the next event if the viewer is ready for it at this query.
  bool HandOver(Query query);
  // A tick of the clock's own, when the viewer spins on the tick byte alone.
  bool LetTimePass(Query previous);
  // Another query without progress; too many and the test fails.
  void CountStall();
  bool Deliverable(const Event& event, Query query) const;
  bool Seen(Kind kind, Query query) const;
  void Apply(Event& event);
  // Takes the script's next event out and applies it.
  Kind ApplyNext();
  std::span<std::uint8_t, kVideoMemorySize> Video() {
    return std::span<std::uint8_t, kVideoMemorySize>(memory_.data() + kVideoGuard, kVideoMemorySize);
  }
  std::optional<std::size_t> VideoIndex(int column, int row, int page, int which) const;
  std::uint8_t VideoByte(int column, int row, int page, int which) const;
  void SetVideoByte(int column, int row, int page, int which, std::uint8_t value);

  // Guard bands on both sides of video memory, filled with kGuardByte, so a
  // store past either end lands in memory of the PC's own and is counted.
  static constexpr std::size_t kVideoGuard = 0x2000;
  static constexpr std::uint8_t kGuardByte = 0xA5;

  int rows_;
  int availableRows_;
  std::vector<int> rowSets_;
  std::uint16_t pageSize_;
  std::array<std::uint8_t, kVideoGuard + kVideoMemorySize + kVideoGuard> memory_{};
  mutable int outOfRangeVideoAccesses_ = 0;
  std::uint8_t videoMode_ = 3;
  std::pair<std::uint8_t, std::uint8_t> cursor_{0, 0};
  std::uint16_t cursorShape_ = 0x0607;
  std::vector<std::uint16_t> cursorShapeCalls_;
  std::vector<std::uint8_t> alternateSelects_;
  std::vector<std::uint8_t> pageSelects_;
  std::vector<std::uint8_t> videoModeSets_;
  std::uint8_t activePage_ = 0;
  bool vgaPresent_ = true;
  bool retraceBit_ = false;
  int statusPortReads_ = 0;
  int scrollNotices_ = 0;

  std::uint32_t ticks_ = 0;
  std::uint32_t ticksPerRead_ = 0;
  std::optional<std::uint16_t> tickInterest_;
  long busyCalls_ = 0;
  std::deque<std::uint16_t> keyboard_;
  bool breakFlag_ = false;

  MouseDriver driver_;
  InterruptVector mouseVector_{0xC800, 0x0010};
  bool mouseDriverAnswers_ = true;
  std::uint16_t mouseButtons_ = 2;
  std::vector<MouseCall> mouseCalls_;

  std::vector<std::string> arguments_;
  std::string executablePath_ = "C:\\TOOLS\\SPIEGEL.EXE";
  std::optional<std::array<std::uint8_t, 34>> country_;
  std::uint32_t largestFreeBlock_ = 0x60000;
  std::uint32_t freeBlockShrink_ = 0;
  std::function<std::uint64_t()> availableMemory_;
  int availableMemoryQueries_ = 0;
  std::map<std::uint32_t, std::uint8_t> realMemory_;
  std::uint32_t randomState_ = 12345;
  std::deque<std::uint16_t> queuedRandom_;
  std::vector<std::uint16_t> randomBounds_;

  ScriptedFiles files_;
  PackedDateTime now_{};
  std::map<std::string, std::string> environment_;

  std::deque<Event> script_;
  std::optional<Kind> pending_;  // the last event handed over, not yet seen
  Query lastQuery_ = Query::Other;
  bool lastTickReadDelivered_ = false;
  bool tickReadSinceEvent_ = false;  // since the last event was taken in
  long queriesWithoutProgress_ = 0;
  int eventsDelivered_ = 0;
};

}  // namespace spiegel::platform
