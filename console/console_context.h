// What the console services work on: the PC, the text console with its
// window, the window saved at start, the mouse, the country format, the VGA
// flag and the colours the dialogs draw in, and the idle hook every wait
// loop calls. The viewer holds the state; a context only names it, so a
// function that takes one says it may touch these and nothing else.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pc.h"

namespace spiegel {

class TextConsole;
struct TextWindow;
struct MouseState;
struct CountryFormat;
struct ColourTable;

enum class VgaPresence : std::uint8_t { Absent = 0, Present = 1 };

// Called once per pass of every wait loop, on the mouse state the loop has
// just read, so that the screen saver can start from any of them; the
// viewer wires it to the idle timer.
using IdleHook = std::function<void()>;

// A set of references: passing it by const reference leaves the state it
// names writable.
struct ConsoleContext {
  platform::Pc& pc;
  TextConsole& console;
  TextWindow& startWindow;
  MouseState& mouse;
  CountryFormat& country;
  VgaPresence& vgaPresent;
  const ColourTable& colours;
  const IdleHook& idleHook;

  // One pass of a wait loop: the mouse state read anew, then the idle hook.
  void IdlePoll() const;
};

}  // namespace spiegel
