#include "tools/idle_timer.h"

#include <array>
#include <span>

#include "app/viewer.h"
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
bool AtRightEdge(const Viewer& viewer) { return viewer.mouse.column > viewer.console.window.right - 2; }

// A byte store into segment B800h. As on the hardware, nothing answers
// beyond the adapter's memory.
void Poke(std::span<std::uint8_t, platform::kVideoMemorySize> video, std::uint16_t address, std::uint8_t value) {
  if (address < video.size()) video[address] = value;
}

void WriteChar(Viewer& viewer, const StarSlot& slot, std::uint8_t character) {
  Poke(viewer.pc.VideoMemory(), slot.address, character);
}

void WriteCell(Viewer& viewer, const StarSlot& slot, std::uint8_t character, std::uint8_t attribute) {
  WriteChar(viewer, slot, character);
  Poke(viewer.pc.VideoMemory(), static_cast<std::uint16_t>(slot.address + 1), attribute);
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

void IdlePoll(Viewer& viewer) {
  IdleTimer& idle = viewer.idle;
  const MouseState& mouse = viewer.mouse;
  MouseRefresh(viewer);
  if (mouse.buttons != idle.lastButtons || mouse.column != idle.lastColumn || mouse.row != idle.lastRow) {
    idle.lastButtons = mouse.buttons;
    idle.lastColumn = mouse.column;
    idle.lastRow = mouse.row;
    // Moving into the top-right corner is the way to start the saver at once.
    idle.idleTicks = AtRightEdge(viewer) && mouse.row == 0 ? idleDelay - 3 : 0;
  }
  // Resting in the bottom-right corner keeps the saver off.
  if (AtRightEdge(viewer) && mouse.row == viewer.console.window.bottom) idle.idleTicks = 0;

  // Nothing happens before the saver is due, unless input comes.
  viewer.pc.TicksOfInterest(static_cast<std::uint16_t>(idleDelay + 1 - idle.idleTicks));
  const std::uint8_t tick = viewer.pc.TickCountLow();
  if (tick == idle.lastTick) return;
  idle.idleTicks = static_cast<std::uint16_t>(idle.idleTicks + static_cast<std::uint8_t>(tick - idle.lastTick));
  if (idle.idleTicks > idleDelay) {
    RunScreenSaver(viewer);
    idle.idleTicks = 0;
  }
  idle.lastTick = viewer.pc.TickCountLow();
}

void AnimateStar(Viewer& viewer, StarSlot& slot) {
  platform::Pc& pc = viewer.pc;
  switch (++slot.state) {
    case 1: {
      const auto r = static_cast<std::uint16_t>(pc.Random(pc.PageSize()) & ~1u);
      slot.address = static_cast<std::uint16_t>(r + pc.PageOffset());
      break;
    }
    case 2:
      WriteCell(viewer, slot, kDimStar, kLightCyan);
      break;
    case 31:
      WriteCell(viewer, slot, kDimStar, kWhite);
      break;
    case 32:
      WriteChar(viewer, slot, kSmallDot);
      break;
    case 33:
      // Seven stars in eight vanish now; the rest grow first.
      if (pc.Random(8) != 0)
        slot.state = 37;
      else
        WriteChar(viewer, slot, kBullet);
      break;
    case 34:
      WriteChar(viewer, slot, kDiamond);
      break;
    case 35:
      WriteChar(viewer, slot, kSquare);
      break;
    case 36:
      WriteChar(viewer, slot, kSun);
      break;
    case 38:
      WriteChar(viewer, slot, kBlank);
      break;
    case 39:
      slot.state = 0;  // a new cell next frame
      break;
    default:  // 3 to 30 and 37: the star stays as it is
      break;
  }
}

void RunScreenSaver(Viewer& viewer) {
  platform::Pc& pc = viewer.pc;
  MouseHide(viewer);
  SelectPage(viewer, 1);

  // Every cell of the now active page becomes character 0 on black.
  const std::uint16_t pageOffset = pc.PageOffset();
  const std::uint16_t pageSize = pc.PageSize();
  for (std::uint16_t i = 0; i < pageSize; ++i) Poke(pc.VideoMemory(), static_cast<std::uint16_t>(pageOffset + i), 0);

  std::array<StarSlot, kStarSlots> slots{};
  MouseRefresh(viewer);
  const std::uint16_t startColumn = viewer.mouse.column;
  const std::uint16_t startRow = viewer.mouse.row;

  int active = 1;
  do {
    for (int i = 0; i < active; ++i) AnimateStar(viewer, slots[static_cast<std::size_t>(i)]);
    WaitFrame(pc);
    if (active < kStarSlots) ++active;
    MouseRefresh(viewer);
  } while (viewer.mouse.column == startColumn && viewer.mouse.row == startRow && viewer.mouse.buttons == 0 &&
           !viewer.console.KeyPressed());

  // The key that woke the screen has done its work; a button press stays
  // for the loop that called the poll.
  while (viewer.console.KeyPressed()) viewer.console.ReadKey();
  SelectPage(viewer, 0);
  MouseShow(viewer);
}

}  // namespace spiegel
