#include "tools/search.h"

#include <array>

#include "app/viewer.h"
#include "console/boxes.h"
#include "console/line_input.h"
#include "display/line_renderer.h"
#include "display/viewport.h"

namespace spiegel {

namespace {

constexpr std::array<unsigned char, 256> kUpper437 = [] {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  table[0x81] = 0x9A;  // ü
  table[0x82] = 0x90;  // é
  table[0x84] = 0x8E;  // ä
  table[0x86] = 0x8F;  // å
  table[0x87] = 0x80;  // ç
  table[0x91] = 0x92;  // æ
  table[0x94] = 0x99;  // ö
  table[0xA4] = 0xA5;  // ñ
  return table;
}();

constexpr std::uint16_t kMaxSearchText = 60;

char Upper(char c) { return static_cast<char>(kUpper437[static_cast<unsigned char>(c)]); }

}  // namespace

std::string UpperCase437(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

int FindUpperCase437(std::string_view text, std::string_view upperPattern) {
  if (upperPattern.empty() || upperPattern.size() > text.size()) return 0;
  const std::size_t last = text.size() - upperPattern.size();
  for (std::size_t start = 0; start <= last; ++start) {
    if (Upper(text[start]) != upperPattern[0]) continue;
    std::size_t k = 1;
    while (k < upperPattern.size() && Upper(text[start + k]) == upperPattern[k]) ++k;
    if (k == upperPattern.size()) return static_cast<int>(start) + 1;
  }
  return 0;
}

void SearchDialog(Viewer& viewer) {
  TextConsole& console = viewer.console;
  console.attribute = viewer.colours[BoxText];
  OpenBox(viewer, 69, 6);
  CentreLine(viewer, " Suchen ");
  console.SetCursor(6, console.CursorRow());
  console.Write("Suche nach der Zeichenkette:");
  console.WriteLineEnd();
  console.SetCursor(6, console.CursorRow());
  const bool accepted = EditLine(viewer, viewer.search.searchText, kMaxSearchText);
  RestoreWindow(viewer);
  RefreshText(viewer);
  if (accepted && !viewer.search.searchText.empty()) SearchNext(viewer);
}

void SearchNext(Viewer& viewer) {
  SearchState& search = viewer.search;
  if (search.searchText.empty()) return;
  const std::string pattern = UpperCase437(search.searchText);
  const int count = viewer.lines.Count();
  int line = viewer.viewport.topLine + 1;
  search.matchColumn = 0;
  for (; line < count; ++line) {
    const std::string_view text = LineView(viewer, viewer.lines[static_cast<std::size_t>(line)]);
    search.matchColumn = static_cast<std::int16_t>(FindUpperCase437(text, pattern));
    if (search.matchColumn > 0) break;
  }
  search.matchLine = static_cast<std::int16_t>(line);
  if (search.matchColumn == 0) {
    RefreshText(viewer);
    ShowError(viewer, "Konnte Zeichenkette nicht finden:", "\"" + search.searchText + "\"");
    RefreshText(viewer);
    return;
  }
  const int e = static_cast<int>(search.searchText.size()) + search.matchColumn;
  viewer.viewport.columnOffset = static_cast<std::int16_t>(e > 80 ? (e - 80) * 2 : 0);
  viewer.viewport.topLine = search.matchLine;
  viewer.viewport.drawnColumnOffset = kForceRedraw;
  search.highlight = 1;
  RefreshText(viewer);
}

}  // namespace spiegel
