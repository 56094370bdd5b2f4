// A viewer whose line store a test fills directly, with a colour table whose
// syntax entries are letters, so a rendered line's attributes spell the class
// of every cell.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/viewer.h"
#include "display/line_renderer.h"
#include "tests/viewer_fixture.h"

namespace spiegel::testing {

// Colour table indices 0..10 as letters: StringLit, BraceComment,
// ParenComment, Blank, CharConst, Reserved, AsmBlock, Number, Identifier,
// Symbol, Plain.
inline constexpr std::string_view kClassLetters = "SBP_CRANIY.";

struct RenderFixture : ::testing::Test {
  RenderFixture() {
    for (std::size_t i = 0; i < kClassLetters.size(); ++i)
      viewer.colours[i] = static_cast<std::uint8_t>(kClassLetters[i]);
    viewer.colours[ColourRole::StatusText] = '#';
  }

  void SetLines(const std::vector<std::string>& texts) {
    viewer.lines.Create(256, 256);
    std::int32_t endOffset = 0;
    for (const std::string& text : texts) {
      endOffset += static_cast<std::int32_t>(text.size()) + 2;
      viewer.lines.Insert(0, endOffset, text);
    }
    viewer.viewCache = {};
    viewer.startStates.Invalidate(0);
  }

  static std::string Chars(const CellLine& cells) {
    std::string out;
    for (int k = 1; k <= cells.Cells(); ++k) out += static_cast<char>(cells.Char(k));
    return out;
  }
  static std::string Attributes(const CellLine& cells) {
    std::string out;
    for (int k = 1; k <= cells.Cells(); ++k) out += static_cast<char>(cells.Attribute(k));
    return out;
  }

  // Renders line n as the viewport would.
  CellLine Render(std::uint16_t n) {
    CellLine cells;
    RenderLine(viewer.display, n, cells);
    return cells;
  }

  // The lines stored afresh and rendered in order: each line's class
  // letters.
  std::vector<std::string> ClassesOf(const std::vector<std::string>& texts) {
    SetLines(texts);
    std::vector<std::string> classes;
    for (std::size_t n = 0; n < texts.size(); ++n) classes.push_back(Attributes(Render(static_cast<std::uint16_t>(n))));
    return classes;
  }

  ViewerOnPc on;
  Viewer& viewer = on.viewer;
};

}  // namespace spiegel::testing
