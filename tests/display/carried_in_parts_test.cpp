#include "display/carried_in_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/line_store.h"

namespace spiegel {
namespace {

// Routines whose comments, strings and assembler blocks open and close all
// over the lines, so that parts start inside and outside of them.
std::string Routines(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "{ Step" + n + ": a comment that\n  goes on over a second line }\n";
    text += "procedure Step" + n + ";\nbegin\n  (* paren\n  comment *) x := '{' + '(*';\n";
    text += "  y := 1; // line comment {\n";
    if (i % 3 == 0) text += "  asm\n    mov eax, 1 { in asm }\n  end;\n";
    if (i % 5 == 0) text += "  (* a longer\n\n comment with } and { in it\n *)\n";
    text += "end;\n";
  }
  return text;
}

// Lines of one letter, which neither open nor close anything.
std::string Filler(std::size_t bytes, char letter) {
  std::string text;
  while (text.size() < bytes) text += std::string(60, letter) + "\n";
  return text;
}

LexState Serial(const std::string& text, LexState state, Dialect dialect) {
  return CarriedAfterStoredLines(state, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                 dialect);
}

LexState InParts(const std::string& text, LexState state, Dialect dialect) {
  return CarriedAfterStoredLinesInParts(
      state, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), dialect);
}

TEST(CarriedInParts, LeavesTheStateThatReadingTheLinesInOrderLeaves) {
  const std::string routines = Routines(kCarriedInParts + 1'000'000);
  // A comment or a block longer than a part, and one that the file leaves
  // open: the parts after its start begin inside it.
  const std::string longComment = "{" + Filler(3'000'000, 'c') + "}\n";
  const std::string longParen = "(*" + Routines(2'500'000) + "*)\n";
  const std::string longAsm = "asm\n" + Filler(2'500'000, 'x') + "end;\n";
  struct Case {
    std::string what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"routines", routines},
      {"a long brace comment in the middle", routines + longComment + routines},
      {"a long paren comment", longParen + routines},
      {"a long assembler block", routines + longAsm + routines},
      {"left open", routines + "{ open\n" + Filler(2'000'000, 'o')},
      {"left in a block", routines + "asm\n" + Filler(2'000'000, 'x')},
  };
  std::vector<LexState> seen;
  for (const Case& c : cases) {
    // The store's slack: the lines are read a little past their end.
    std::string text = c.text;
    text.append(LineStore::kTextSlack, '\0');
    text.resize(c.text.size());
    for (const Dialect dialect : {Dialect::Turbo, Dialect::Modern}) {
      for (const LexState start : {LexState{0}, lexbit::BraceComment, lexbit::AsmBlock}) {
        const LexState serial = Serial(text, start, dialect);
        EXPECT_EQ(InParts(text, start, dialect), serial) << c.what << ", start " << start;
        seen.push_back(serial);
      }
    }
  }
  // The cases end in different states, so that a wrong join shows.
  EXPECT_NE(std::count(seen.begin(), seen.end(), LexState{0}), static_cast<std::ptrdiff_t>(seen.size()));
  EXPECT_NE(std::count(seen.begin(), seen.end(), lexbit::BraceComment), 0);
  EXPECT_NE(std::count(seen.begin(), seen.end(), lexbit::AsmBlock), 0);
}

}  // namespace
}  // namespace spiegel
