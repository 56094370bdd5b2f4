// Everything a running viewer keeps: one object per run, built on a PC, the
// composition of each subsystem's own state. The contexts at the end are
// what the subsystems below see of it: each names only the pieces its
// functions may touch.
#pragma once

#include <cstdint>
#include <optional>

#include "app/options.h"
#include "console/colour_table.h"
#include "console/console_context.h"
#include "console/mouse_services.h"
#include "console/text_console.h"
#include "display/bars.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/search_state.h"
#include "display/start_states.h"
#include "display/view_settings.h"
#include "display/viewport.h"
#include "document/line_store.h"
#include "platform/pc.h"
#include "settings/colour_schemes.h"
#include "settings/settings_context.h"
#include "tools/go_to_line.h"
#include "tools/idle_timer.h"
#include "tools/jump_history.h"
#include "tools/search.h"

namespace spiegel {

struct Viewer {
  explicit Viewer(platform::Pc& machine) : pc(machine), console(machine) {}
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  platform::Pc& pc;

  // Console interface
  TextConsole console;  // holds the TextWindow
  TextWindow startWindow;
  MouseState mouse;
  CountryFormat country;
  VgaPresence vgaPresent = VgaPresence::Absent;

  // Application frame
  Options options;
  std::uint8_t hostMode = 0;
  bool quitRequested = false;
  // Ctrl-Q was the last key: the next one completes its command, or acts
  // as it does alone.
  bool afterCtrlQ = false;
  // Where the file opens: the line the command line names, if any.
  std::optional<LinePosition> startPosition;
  // The limit a load stopped at (kLineTooLong, kTooManyLines), for the line
  // on the shell at the end; empty after a whole load.
  std::string_view loadCutBy;

  // Document
  DocumentInfo document;
  LineStore lines;

  // Settings
  ViewSettings settings;
  ColourTable colours = kSchemeA;
  std::int16_t colourCategoryRow = 0;

  // Display
  LexState currentState = 0;
  StartStates startStates{lines};
  LineViewCache viewCache;
  Viewport viewport;
  DragZones dragZones;

  // Tools
  SearchState search;
  JumpHistory jumps;
  LastSearch lastSearch;  // what Shift-F7 repeats
  IdleTimer idle;

  // Every wait loop of the console counts the idle time through this, once
  // it has read the mouse.
  const IdleHook idleHook{[this] { IdleCount(idle, io); }};
  const ConsoleContext io{pc, console, startWindow, mouse, country, vgaPresent, colours, idleHook};
  const DisplayContext display{io,           lines,       document,  settings, search,
                               currentState, startStates, viewCache, viewport, dragZones};
  const SettingsContext setup{settings, colours, colourCategoryRow, display};
};

}  // namespace spiegel
