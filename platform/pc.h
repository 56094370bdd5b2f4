// The machine the viewer runs on: one typed operation per PC service it uses.
//
// Each operation mirrors one BIOS, DOS, mouse-driver or hardware service; the
// caller keeps its own logic and its binding register values (cursor shape
// 2020h, pixel coordinates shifted right by 3, ...). Two machines implement
// it: the terminal PC that users run and the scripted PC of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spiegel {

// An early end of the program (exit code 1 for an unopenable file, 255 for
// Ctrl-Break). Thrown where the end is decided and caught only in main, so
// that everything in between unwinds normally.
struct ProgramExit {
  int exitCode;
  // What ended it, in code page 437, for the shell once the terminal is
  // given back (the box that said it disappears with the full screen).
  std::string message;
  // The file name or option it concerns, bytes as given: printed after the
  // message unchanged, so the shell shows the name the user typed.
  std::string nameAsGiven = {};
  // Why, in the system's words, already in the shell's encoding: printed
  // after the name and a colon.
  std::string reason = {};
  // Code page 437, the end of the line (where to turn for help).
  std::string hint = {};
};

namespace platform {

// Colour text video memory at segment B800h: 32 KiB, enough for two pages.
inline constexpr std::size_t kVideoMemorySize = 0x8000;
inline constexpr int kScreenColumns = 80;

// The BIOS page size (0040:004Ch) for a screen of this many rows: the page's
// bytes rounded up to a multiple of 256 (4096 for 25 rows).
inline constexpr std::uint16_t PageSizeForRows(int rows) {
  return static_cast<std::uint16_t>((rows * kScreenColumns * 2 + 255) / 256 * 256);
}
// Where the cell at column, row (0-based, absolute) of the page starting at
// pageOffset lies in video memory: the offset of its character byte, its
// attribute byte following. Rows are 80 cells wide whatever the window.
// Signed, so that a caller can tell a cell left of or above the screen.
inline constexpr int CellOffset(int column, int row, int pageOffset = 0) {
  return pageOffset + (row * kScreenColumns + column) * 2;
}
// The most rows for which two pages fit in video memory.
inline constexpr int kMaxScreenRows = 102;
static_assert(2 * PageSizeForRows(kMaxScreenRows) <= kVideoMemorySize &&
              2 * PageSizeForRows(kMaxScreenRows + 1) > kVideoMemorySize);

// Registers returned by mouse functions 03h, 05h and 06h.
struct MouseReport {
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
};

// Result of mouse function 00h (reset): AX = FFFFh when a driver is
// installed, BX = number of buttons.
struct MouseResetResult {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
};

// Interrupt vector as returned by DOS function 35h.
struct InterruptVector {
  std::uint16_t es = 0;
  std::uint16_t bx = 0;
};

// Packed DOS directory-entry date and time (DOS function 5700h).
struct PackedDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

using FileHandle = int;

class Pc {
 public:
  virtual ~Pc() = default;

  // --- Video memory and the video BIOS (interrupt 10h) ---

  // Segment B800h. Page 0 starts at offset 0, page 1 at PageSize().
  virtual std::span<std::uint8_t, kVideoMemorySize> VideoMemory() = 0;
  // Told by the console just before it moves the rows top..bottom of
  // page 0 (absolute, inclusive, full width) by one row, up or down, so
  // that a terminal can scroll instead of repainting.
  virtual void WillScrollRows(int top, int bottom, bool up) = 0;
  // AH = 0Fh: current video mode.
  virtual std::uint8_t VideoMode() = 0;
  // AH = 00h: set video mode.
  virtual void SetVideoMode(std::uint8_t mode) = 0;
  // AH = 01h: cursor shape, CX = start and end scan line.
  virtual void SetCursorShape(std::uint16_t cx) = 0;
  // AX = 1200h with BL = the subfunction (34h: cursor emulation), AL = 0
  // to enable.
  virtual void AlternateSelect(std::uint8_t bl, std::uint8_t al) = 0;
  // AH = 02h: hardware cursor to (column, row), absolute 0-based, page 0.
  virtual void SetCursorPosition(std::uint8_t column, std::uint8_t row) = 0;
  // AH = 03h: hardware cursor position as (column, row).
  virtual std::pair<std::uint8_t, std::uint8_t> CursorPosition() = 0;
  // AH = 05h: select the active display page.
  virtual void SelectPage(std::uint8_t page) = 0;
  // AX = 1A00h: read display combination; returns AL (1Ah when supported).
  virtual std::uint8_t ReadDisplayCombination() = 0;
  // VGA input status port 3DAh; bit 3 is set during a vertical retrace.
  virtual std::uint8_t ReadStatusPort() = 0;
  // The rows the screen now has room for: a terminal's height, which the
  // user may change while the program runs. A PC whose screen keeps its
  // size answers the rows it has.
  virtual int AvailableRows() { return RowsMinusOne() + 1; }
  // Switches the text mode to this many rows, as loading a smaller font
  // does: the BIOS rows and page size change, the pages move with the page
  // size, page 0 is active again, and video memory is cleared for the
  // caller to draw anew.
  virtual void SetRows(int rows) { static_cast<void>(rows); }

  // --- BIOS data area ---

  // 0040:006Ch, low byte of the timer tick count.
  virtual std::uint8_t TickCountLow() = 0;
  // Not a PC service but a hint: the caller acts on the tick count only once
  // it has moved on by `ticks` from the reading just made, so a PC that
  // sleeps while nothing changes need not wake for each tick before that. A
  // PC that never sleeps ignores it.
  virtual void TicksOfInterest(std::uint16_t ticks) { static_cast<void>(ticks); }
  // 0040:004Ch, size of one display page in bytes.
  virtual std::uint16_t PageSize() = 0;
  // 0040:004Eh, offset of the active display page.
  virtual std::uint16_t PageOffset() = 0;
  // 0040:0084h, number of text rows minus one.
  virtual std::uint8_t RowsMinusOne() = 0;

  // --- Keyboard (interrupt 16h) and the break key ---

  // AH = 01h: a key is waiting. Never waits.
  virtual bool KeyWaiting() = 0;
  // AH = 00h: waits for a key; AX = scan code << 8 | character code
  // (character code 0 for an extended key).
  virtual std::uint16_t ReadKey() = 0;
  // Ctrl-Break was pressed since the last call (the flag is cleared).
  virtual bool TakeBreak() = 0;

  // Not a PC service but a hint: the caller is at work between its queries
  // (a long search that looks at the clock and the keys now and then, or
  // idle work done a piece a pass), so the same answer once more is no sign
  // of a loop that waits, and a PC that sleeps on one answers the next
  // queries at once. A loop that comes round without saying so again may be
  // slept on as before. A PC that never sleeps ignores it.
  virtual void Busy() {}
  // Not a PC service but a hint: the program's start is done, so the code
  // that only starting it ran (in the libraries it is linked with) need not
  // take memory any longer; a PC may give back those pages, and the ones
  // still run come back when they are. A PC that holds no code of the
  // program ignores it.
  virtual void StartDone() {}

  // --- Mouse driver (interrupt 33h) ---

  // DOS AX = 35xxh: get interrupt vector xx.
  virtual InterruptVector GetInterruptVector(std::uint8_t number) = 0;
  virtual MouseResetResult MouseReset() = 0;                   // AX = 0000h
  virtual void MouseShowPointer() = 0;                         // AX = 0001h
  virtual void MouseHidePointer() = 0;                         // AX = 0002h
  virtual MouseReport MouseGetState() = 0;                     // AX = 0003h
  virtual MouseReport MousePressInfo(std::uint16_t bx) = 0;    // AX = 0005h
  virtual MouseReport MouseReleaseInfo(std::uint16_t bx) = 0;  // AX = 0006h
  virtual void MouseVerticalRange(std::uint16_t cx,
                                  std::uint16_t dx) = 0;  // AX = 0008h
  virtual void MouseTextPointer(std::uint16_t bx, std::uint16_t cx,
                                std::uint16_t dx) = 0;  // AX = 000Ah

  // --- DOS (interrupt 21h) ---

  // The command-line arguments, without the program itself.
  virtual std::vector<std::string> Arguments() = 0;
  // The full path of the running executable; empty when unknown.
  virtual std::string ExecutablePath() = 0;
  // AX = 3800h: country information into the 34-byte buffer; false on
  // failure (the buffer is then untouched).
  virtual bool GetCountryInfo(std::span<std::uint8_t, 34> buffer) = 0;
  // AH = 3Dh with the access code in AL (0: read only).
  virtual std::optional<FileHandle> Open(const std::string& name, std::uint8_t access) = 0;
  // Why the last Open or OpenStandardInput failed, as the system words it
  // for the user, in the shell's language and encoding (what AX = 5900h,
  // the extended error, tells); empty when there is no such reason.
  virtual std::string OpenFailureReason() { return {}; }
  // AH = 3Fh: bytes read (0 at the end of the file), nothing on failure.
  virtual std::optional<std::size_t> Read(FileHandle handle, std::span<std::uint8_t> buffer) = 0;
  // Waits, at most about a twentieth of a second, until a read of the
  // handle would not wait (a pipe whose writer is slow), and says whether
  // it now would not; meanwhile the screen shows what was drawn and a break
  // ends the program as anywhere else. For a load that looks at the
  // keyboard between its reads. A PC whose reads never wait answers true.
  virtual bool ReadReady(FileHandle handle) {
    static_cast<void>(handle);
    return true;
  }
  // AH = 3Eh.
  virtual void Close(FileHandle handle) = 0;
  // AX = 4202h: file size (64-bit: files beyond 2 GiB are real today).
  virtual std::optional<std::int64_t> FileSize(FileHandle handle) = 0;
  // AX = 5700h: the last-write date and time, packed.
  virtual std::optional<PackedDateTime> FileDateTime(FileHandle handle) = 0;
  // Replacing a file as a whole (AH = 3Ch made safe): the new contents go
  // to a file beside the old one, which Commit flushes and renames over it.
  // A failed or abandoned replacement leaves the old file as it was.
  virtual std::optional<FileHandle> CreateReplacement(const std::string& name) = 0;
  // AH = 40h: bytes written, nothing on failure.
  virtual std::optional<std::size_t> Write(FileHandle handle, std::span<const std::uint8_t> bytes) = 0;
  virtual bool CommitReplacement(FileHandle handle) = 0;
  virtual void AbandonReplacement(FileHandle handle) = 0;

  // --- Standard input, the clock, the environment, directories ---
  // A PC without them behaves as one whose standard input is the console,
  // whose environment is empty, that knows of no file by its name alone and
  // whose directories can all be written.

  // AX = 4400h on handle 0, DX bit 7: standard input is a device (the
  // console, the null device), not a file or a pipe.
  virtual bool StandardInputIsDevice() { return true; }
  // Handle 0 to read like an opened file; none when standard input is the
  // console (its keys are the viewer's) or cannot be read.
  virtual std::optional<FileHandle> OpenStandardInput() { return std::nullopt; }
  // AH = 2Ah and 2Ch: the local date and time now, packed as a directory
  // entry's.
  virtual PackedDateTime CurrentDateTime() { return {}; }
  // The value of an environment variable; none when it is not set.
  virtual std::optional<std::string> Environment(const std::string& name) {
    static_cast<void>(name);
    return std::nullopt;
  }
  // A file of this name is there (a directory is none), found by a look at
  // the name alone: nothing is opened, so a named pipe stays unread.
  virtual bool FileExists(const std::string& name) {
    static_cast<void>(name);
    return false;
  }
  // The entry of the directory ("" is the current one) whose name equals
  // `name` but for the case of ASCII letters, as the directory spells it:
  // the name itself when it is there, else the first such entry in byte
  // order; none when there is none. Files and directories alike; a look
  // at the directory, nothing is opened.
  virtual std::optional<std::string> FindNameIgnoringCase(const std::string& directory, const std::string& name) {
    static_cast<void>(directory);
    static_cast<void>(name);
    return std::nullopt;
  }
  // A new file could be created in the directory ("" is the current one).
  virtual bool DirectoryWritable(const std::string& directory) {
    static_cast<void>(directory);
    return true;
  }
  // AH = 39h: creates one directory; true when it exists afterwards.
  virtual bool MakeDirectory(const std::string& name) {
    static_cast<void>(name);
    return false;
  }

  // --- Memory and randomness ---

  // The largest free block of the heap, in bytes.
  virtual std::uint32_t LargestFreeBlock() = 0;
  // What the system can still give the program without strain, in bytes:
  // the memory available less a reserve, and where an address-space limit
  // is set, what is left of it. A load without limits asks this before
  // every block it takes. A PC that knows no more answers its largest
  // free block.
  virtual std::uint64_t AvailableMemory() { return LargestFreeBlock(); }
  // Reads the byte of real-mode memory at segment:offset (linear address
  // segment * 16 + offset); a byte that cannot be read is 0.
  virtual std::uint8_t ReadRealMemory(std::uint16_t segment, std::uint16_t offset) = 0;
  // A uniformly distributed integer r with 0 <= r < bound.
  virtual std::uint16_t Random(std::uint16_t bound) = 0;
};

}  // namespace platform
}  // namespace spiegel
