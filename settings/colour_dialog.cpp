#include "settings/colour_dialog.h"

#include <string>

#include "app/viewer.h"
#include "console/boxes.h"
#include "console/pick_list.h"
#include "display/viewport.h"
#include "platform/cp437.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

constexpr auto kReservedWords = "Reservierte Wörter"_cp437;
constexpr auto kGreen = "Grün"_cp437;
constexpr auto kTurquoise = "Türkis"_cp437;
constexpr auto kWhite = "Weiß"_cp437;
constexpr auto kDarkGreen = "Dunkelgrün"_cp437;
constexpr auto kDarkTurquoise = "Dunkles Türkis"_cp437;
constexpr auto kTitle = " Farben ändern "_cp437;

// The category and the colour table index it sets.
constexpr std::array<NamedEntry, 9> CategoryTable = {{
    {kReservedWords, Reserved},
    {"Bezeichner", Identifier},
    {"Zahlen", Number},
    {"Zeichenketten", StringLit},
    {"Zeichenkonstanten", CharConst},
    {"Sonderzeichen", Symbol},
    {"{ Kommentare }", BraceComment},
    {"(* Kommentare *)", ParenComment},
    {"Assembler", AsmBlock},
}};

// The colour and its foreground value.
constexpr std::array<NamedEntry, 16> ColourNameTable = {{
    {"Rot", 12},
    {kGreen, 10},
    {"Blau", 9},
    {kTurquoise, 11},
    {"Pink", 13},
    {"Gelb", 14},
    {kWhite, 15},
    {"Hellgrau", 7},
    {"Braun", 6},
    {"Dunkelrot", 4},
    {kDarkGreen, 2},
    {"Dunkelblau", 1},
    {kDarkTurquoise, 3},
    {"Dunkles Pink", 5},
    {"Dunkelgrau", 8},
    {"Schwarz", 0},
}};

template <std::size_t N>
void WriteNames(Viewer& viewer, const std::array<NamedEntry, N>& table) {
  for (const NamedEntry& entry : table) CentreLine(viewer, entry.name);
}

void CloseAndRedraw(Viewer& viewer) {
  RestoreWindow(viewer);
  RefreshText(viewer);
}

// The colour list for one category; writes the chosen foreground with the
// text background.
void ChooseColour(Viewer& viewer, const NamedEntry& category) {
  const auto k = static_cast<std::size_t>(category.value);
  viewer.console.attribute = viewer.colours[ListText];
  RestoreWindow(viewer);
  OpenBox(viewer, 30, 20);
  std::string title(1, ' ');
  title.append(category.name).push_back(' ');
  CentreLine(viewer, title);
  WriteNames(viewer, ColourNameTable);
  std::int16_t row = 0;
  while (row < 15 && ColourNameTable[static_cast<std::size_t>(row)].value != (viewer.colours[k] & 0x0F)) ++row;
  viewer.console.SetCursor(7, 3);
  if (PickFromList(viewer, row, 19, 16)) {
    const auto background = static_cast<std::uint8_t>(viewer.colours[Identifier] & 0x70);
    viewer.colours[k] = static_cast<std::uint8_t>(background | ColourNameTable[static_cast<std::size_t>(row)].value);
  }
  CloseAndRedraw(viewer);
}

}  // namespace

void ColourDialog(Viewer& viewer) {
  for (;;) {
    viewer.console.attribute = viewer.colours[ListText];
    OpenBox(viewer, 35, 13);
    CentreLine(viewer, kTitle);
    WriteNames(viewer, CategoryTable);
    viewer.console.SetCursor(7, 3);
    if (!PickFromList(viewer, viewer.colourCategoryRow, 24, 9)) {
      CloseAndRedraw(viewer);
      return;
    }
    ChooseColour(viewer, CategoryTable[static_cast<std::size_t>(viewer.colourCategoryRow)]);
  }
}

}  // namespace spiegel
