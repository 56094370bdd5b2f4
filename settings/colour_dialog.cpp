/*
 * Recolours the syntax categories through two lists that take turns on the screen. ColourDialog
 * shows the categories and hands the picked table entry to ChooseColour, which shows the colours
 * and writes the new attribute straight into the context's colour table. Whether a colour was
 * picked or cancelled, control then returns to a freshly opened category list; cancelling that one
 * ends the dialog.
 */
#include "settings/colour_dialog.h"

#include <string>

#include "console/boxes.h"
#include "console/pick_list.h"
#include "console/text_console.h"
#include "display/viewport.h"
#include "platform/cp437.h"
#include "settings/settings_context.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

// The tables hold only string_views, so the converted names are constants that live as long as the
// tables do.
constexpr auto kReservedWords = "Reservierte Wörter"_cp437;
constexpr auto kGreen = "Grün"_cp437;
constexpr auto kTurquoise = "Türkis"_cp437;
constexpr auto kWhite = "Weiß"_cp437;
constexpr auto kDarkGreen = "Dunkelgrün"_cp437;
constexpr auto kDarkTurquoise = "Dunkles Türkis"_cp437;
constexpr auto kTitle = " Farben ändern "_cp437;

constexpr std::int16_t Role(ColourRole role) { return static_cast<std::int16_t>(role); }

// The category and the colour table index it sets.
constexpr std::array<NamedEntry, 9> kCategoryTable = {{
    {kReservedWords, Role(ColourRole::Reserved)},
    {"Bezeichner", Role(ColourRole::Identifier)},
    {"Zahlen", Role(ColourRole::Number)},
    {"Zeichenketten", Role(ColourRole::StringLit)},
    {"Zeichenkonstanten", Role(ColourRole::CharConst)},
    {"Sonderzeichen", Role(ColourRole::Symbol)},
    {"{ Kommentare }", Role(ColourRole::BraceComment)},
    {"(* Kommentare *)", Role(ColourRole::ParenComment)},
    {"Assembler", Role(ColourRole::AsmBlock)},
}};

// The colour and its foreground value.
constexpr std::array<NamedEntry, 16> kColourNameTable = {{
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

// Names go out in table order, so a row picked from the list is also the index of its entry.
template <std::size_t N>
void WriteNames(const SettingsContext& context, const std::array<NamedEntry, N>& table) {
  for (const NamedEntry& entry : table) CentreLine(context.display.io, entry.name);
}

void CloseAndRedraw(const SettingsContext& context) {
  RestoreWindow(context.display.io);
  RefreshText(context.display);
}

// The colour list for one category; writes the chosen foreground with the
// text background.
void ChooseColour(const SettingsContext& context, const NamedEntry& category) {
  const auto k = static_cast<std::size_t>(category.value);
  const ConsoleContext& io = context.display.io;
  io.console.attribute = context.colours[ColourRole::ListText];
  // Closes the category box that ColourDialog left open, so that each OpenBox has one
  // RestoreWindow.
  RestoreWindow(io);
  OpenBox(io, 30, 20);
  std::string title(1, ' ');
  title.append(category.name).push_back(' ');
  CentreLine(io, title);
  WriteNames(context, kColourNameTable);
  // Starts the list on the current colour: attribute 1Eh has foreground 14, which is row 5,
  // "Gelb". Row 15 needs no test, as the table holds every value from 0 to 15.
  std::int16_t row = 0;
  while (row < 15 && kColourNameTable[static_cast<std::size_t>(row)].value != (context.colours[k] & 0x0F)) ++row;
  io.console.SetCursor(7, 3);
  if (PickFromList(io, row, 19, 16)) {
    // The background comes from the identifiers' colour, without the blink bit: with 1Eh there,
    // picking "Rot" (12) stores 10h | 0Ch = 1Ch.
    const auto background = static_cast<std::uint8_t>(context.colours[ColourRole::Identifier] & 0x70);
    context.colours[k] = static_cast<std::uint8_t>(background | kColourNameTable[static_cast<std::size_t>(row)].value);
  }
  CloseAndRedraw(context);
}

}  // namespace

void ColourDialog(const SettingsContext& context) {
  for (;;) {
    const ConsoleContext& io = context.display.io;
    io.console.attribute = context.colours[ColourRole::ListText];
    OpenBox(io, 35, 13);
    CentreLine(io, kTitle);
    WriteNames(context, kCategoryTable);
    io.console.SetCursor(7, 3);
    // The 9 must match the length of kCategoryTable, since the row indexes it below.
    if (!PickFromList(io, context.colourCategoryRow, 24, 9)) {
      CloseAndRedraw(context);
      return;
    }
    ChooseColour(context, kCategoryTable[static_cast<std::size_t>(context.colourCategoryRow)]);
  }
}

}  // namespace spiegel
