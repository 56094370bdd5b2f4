#include "tools/idle_timer.h"

#include <array>
#include <span>

#include "console/mouse_services.h"

namespace spiegel {

namespace {

constexpr int kStarSlots = 30;

// Star characters and colours (code page 437).
constexpr std::uint8_t kDimStar = 0xFA;   // ·
constexpr std::uint8_t kSmallDot = 0xF9;  // ∙
constexpr std::uint8_t kBullet = 0x07;    // •
constexpr std::uint8_t kDiamond = 0x04;   // ♦
constexpr std::uint8_t kSquare = 0xFE;    // ■
constexpr std::uint8_t kSun = 0x0F;       // ☼
constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kLightCyan = 0x0B;
constexpr std::uint8_t kWhite = 0x0F;

// The pointer is in the two rightmost columns of the current window, where
// the corner zones lie.
bool AtRightEdge(const ConsoleContext& io) { return io.mouse.column > io.console.window.right - 2; }

// A byte store into segment B800h. As on the hardware, nothing answers
// beyond the adapter's memory.
void Poke(std::span<std::uint8_t, platform::kVideoMemorySize> video, std::uint16_t address, std::uint8_t value) {
  if (address < video.size()) video[address] = value;
}

void WriteChar(platform::Pc& pc, const StarSlot& slot, std::uint8_t character) {
  Poke(pc.VideoMemory(), slot.address, character);
}

void WriteCell(platform::Pc& pc, const StarSlot& slot, std::uint8_t character, std::uint8_t attribute) {
  WriteChar(pc, slot, character);
  Poke(pc.VideoMemory(), static_cast<std::uint16_t>(slot.address + 1), attribute);
}

// A frame lasts from the next change of the tick byte to the one after it:
// between one and two ticks.
void WaitFrame(platform::Pc& pc) {
  std::uint8_t tick = pc.TickCountLow();
  for (int change = 0; change < 2; ++change) {
    std::uint8_t now = tick;
    while (now == tick) now = pc.TickCountLow();
    tick = now;
  }
}

}  // namespace

void IdleCount(IdleTimer& idle, const ConsoleContext& io) {
  const MouseState& mouse = io.mouse;
  if (mouse.buttons != idle.lastButtons || mouse.column != idle.lastColumn || mouse.row != idle.lastRow) {
    idle.lastButtons = mouse.buttons;
    idle.lastColumn = mouse.column;
    idle.lastRow = mouse.row;
    // Moving into the top-right corner is the way to start the saver at once.
    idle.idleTicks = AtRightEdge(io) && mouse.row == 0 ? kIdleDelay - 3 : 0;
  }
  // Resting in the bottom-right corner keeps the saver off.
  if (AtRightEdge(io) && mouse.row == io.console.window.bottom) idle.idleTicks = 0;

  const std::uint8_t tick = io.pc.TickCountLow();
  if (tick != idle.lastTick) {
    idle.idleTicks = static_cast<std::uint16_t>(idle.idleTicks + static_cast<std::uint8_t>(tick - idle.lastTick));
    if (idle.idleTicks > kIdleDelay) {
      RunScreenSaver(io);
      idle.idleTicks = 0;
    }
    idle.lastTick = io.pc.TickCountLow();
  }
  // Counted up to the reading just made: nothing happens before the saver
  // is due, unless input comes.
  io.pc.TicksOfInterest(static_cast<std::uint16_t>(kIdleDelay + 1 - idle.idleTicks));
}

void AnimateStar(platform::Pc& pc, StarSlot& slot) {
  switch (++slot.state) {
    case 1: {
      const auto r = static_cast<std::uint16_t>(pc.Random(pc.PageSize()) & ~1u);
      slot.address = static_cast<std::uint16_t>(r + pc.PageOffset());
      break;
    }
    case 2:
      WriteCell(pc, slot, kDimStar, kLightCyan);
      break;
    case 31:
      WriteCell(pc, slot, kDimStar, kWhite);
      break;
    case 32:
      WriteChar(pc, slot, kSmallDot);
      break;
    case 33:
      // Seven stars in eight vanish now; the rest grow first.
      if (pc.Random(8) != 0)
        slot.state = 37;
      else
        WriteChar(pc, slot, kBullet);
      break;
    case 34:
      WriteChar(pc, slot, kDiamond);
      break;
    case 35:
      WriteChar(pc, slot, kSquare);
      break;
    case 36:
      WriteChar(pc, slot, kSun);
      break;
    case 38:
      WriteChar(pc, slot, kBlank);
      break;
    case 39:
      slot.state = 0;  // a new cell next frame
      break;
    default:  // 3 to 30 and 37: the star stays as it is
      break;
  }
}

void RunScreenSaver(const ConsoleContext& io) {
  platform::Pc& pc = io.pc;
  const PointerHidden hidden(io);
  SelectPage(io, 1);

  // Every cell of the now active page becomes character 0 on black.
  const std::uint16_t pageOffset = pc.PageOffset();
  const std::uint16_t pageSize = pc.PageSize();
  for (std::uint16_t i = 0; i < pageSize; ++i) Poke(pc.VideoMemory(), static_cast<std::uint16_t>(pageOffset + i), 0);

  std::array<StarSlot, kStarSlots> slots{};
  MouseRefresh(io);
  const std::uint16_t startColumn = io.mouse.column;
  const std::uint16_t startRow = io.mouse.row;

  int active = 1;
  do {
    for (int i = 0; i < active; ++i) AnimateStar(pc, slots[static_cast<std::size_t>(i)]);
    WaitFrame(pc);
    if (active < kStarSlots) ++active;
    MouseRefresh(io);
  } while (io.mouse.column == startColumn && io.mouse.row == startRow && io.mouse.buttons == 0 &&
           !io.console.KeyPressed());

  // The key that woke the screen has done its work; a button press stays
  // for the loop that called the poll.
  while (io.console.KeyPressed()) io.console.ReadKey();
  SelectPage(io, 0);
}

}  // namespace spiegel
