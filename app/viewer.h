// Everything a running viewer keeps: one object per run, built on a PC.
#pragma once

#include <cstdint>

#include "console/mouse_services.h"
#include "console/text_console.h"
#include "display/bars.h"
#include "display/line_renderer.h"
#include "display/viewport.h"
#include "document/line_store.h"
#include "platform/pc.h"
#include "settings/view_settings.h"
#include "tools/idle_timer.h"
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
  std::uint8_t vgaPresent = 0;

  // Application frame
  std::uint8_t hostMode = 0;
  bool quitRequested = false;

  // Document
  DocumentInfo document;
  LineStore lines;

  // Settings
  ViewSettings settings;
  ColourTable colours = SchemeA;
  std::int16_t colourCategoryRow = 0;

  // Display
  LexState currentState = 0;
  LineViewCache viewCache;
  Viewport viewport;
  DragZones dragZones;

  // Tools
  SearchState search;
  IdleTimer idle;
};

}  // namespace spiegel
