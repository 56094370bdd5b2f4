// The status bar on the top row, the key bar on the bottom row and the
// whole-screen drawing.
#pragma once

#include <cstdint>
#include <string>

namespace spiegel {

struct DisplayContext;

struct CountryFormat;
struct FileDateTime;

// Thresholds for scrolling with a held mouse button.
struct DragZones {
  std::uint16_t columnThird = 0;
  std::uint16_t columnTwoThirds = 0;
  std::uint16_t rowThird = 0;
  std::uint16_t rowTwoThirds = 0;
};

void DrawScreen(const DisplayContext& display);
void DrawKeyBar(const DisplayContext& display);
void ShowPercent(const DisplayContext& display);
std::string DateText(const CountryFormat& country, const FileDateTime& time);
std::string TimeText(const CountryFormat& country, const FileDateTime& time);

}  // namespace spiegel
