// Renders arbitrary bytes as the lines of a file under view settings and
// colours taken from the input, and checks what a rendered line promises:
// whole cells, at most 127 of them, only syntax, blank and match colours, the
// text itself apart from the case of reserved words, and start states that
// carry nothing but the bits a token may leave. The lines are drawn in file
// order after a jump into the file, so the state runs from line to line, and
// again under a second set of settings with the states already known, as a
// setting key redraws them. Either dialect: the start states the catch-up
// skims must be the ones rendering the line leaves, the skim must find the
// state the token scanner finds token by token (on a copy and in place,
// from every carried state, both dialects), and the dialect reading of the
// text must stay inside it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "platform/scripted/scripted_pc.h"
#include "platform/utf8.h"

namespace spiegel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kClassLetters = "SBP_CRANIY";
constexpr std::uint8_t kMatch = '#';

std::uint8_t LowerAsciiByte(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// One byte as all four settings: every combination is a byte away. Bit 7
// is UTF-8, else bit 2 chooses ASCII or ANSI.
ViewSettings SettingsOf(std::uint8_t byte) {
  const CharSet charSet = byte & 0x80 ? CharSet::Utf8 : static_cast<CharSet>(byte >> 2 & 1);
  return {static_cast<CaseStyle>(byte & 3), charSet, static_cast<Controls>(byte >> 3 & 1),
          static_cast<std::uint8_t>(1 + (byte >> 4 & 7))};
}

// The characters a line must show, worked out apart from the renderer.
std::string ExpectedChars(std::string_view text, const ViewSettings& settings, bool firstLine) {
  const bool visible = settings.showControls == Controls::Shown;
  // In UTF-8 the byte-order mark that starts the file is no character.
  if (settings.charSet == CharSet::Utf8 && firstLine && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string shown = settings.charSet == CharSet::Utf8 ? platform::Cp437FromUtf8(text) : std::string(text);
  std::string out;
  for (char ch : shown) {
    if (out.size() >= CellLine::kMaxCells) break;
    std::uint8_t c = static_cast<std::uint8_t>(ch);
    if (settings.charSet == CharSet::Ansi) c = kAnsiTable[c];
    if (c == '\t') {
      out += visible ? '\x1A' : ' ';
      while (out.size() % settings.tabWidth != 0 && out.size() < CellLine::kMaxCells) out += ' ';
    } else if (c == ' ') {
      out += visible ? '\xFA' : ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (visible && out.size() < CellLine::kMaxCells) out += '\x14';
  return out;
}

// With the letter colours an attribute names its class; with colours from
// the input it must at least be one of the syntax entries.
bool SyntaxAttribute(const Viewer& viewer, bool letters, std::uint8_t attribute) {
  if (letters) return kClassLetters.find(static_cast<char>(attribute)) != std::string_view::npos;
  for (std::size_t i = IndexOf(ColourRole::StringLit); i <= IndexOf(ColourRole::Symbol); ++i)
    if (viewer.colours[i] == attribute) return true;
  return false;
}

void CheckCells(const Viewer& viewer, bool letters, const CellLine& cells, std::string_view text, bool marked,
                bool firstLine) {
  const ViewSettings& settings = viewer.settings;
  Check(cells.length % 2 == 0);
  Check(cells.Cells() <= CellLine::kMaxCells);
  const std::string expected = ExpectedChars(text, settings, firstLine);
  Check(static_cast<std::size_t>(cells.Cells()) == expected.size());
  for (int k = 1; k <= cells.Cells(); ++k) {
    const std::uint8_t shown = cells.Char(k);
    const std::uint8_t want = static_cast<std::uint8_t>(expected[static_cast<std::size_t>(k - 1)]);
    Check(settings.caseStyle == CaseStyle::AsWritten ? shown == want : LowerAsciiByte(shown) == LowerAsciiByte(want));
    const std::uint8_t attribute = cells.Attribute(k);
    Check(SyntaxAttribute(viewer, letters, attribute) ||
          (marked && attribute == viewer.colours[ColourRole::StatusText]));
  }
}

// A state between tokens holds at most one open comment, perhaps an open
// assembler block, and the class bit of the last token; nothing above the
// ten class bits. A line comment never reaches the next line.
void CheckState(LexState state) {
  constexpr LexState kCarried = lexbit::BraceComment | lexbit::ParenComment | lexbit::AsmBlock;
  Check((state & 0xFC00) == 0);
  Check((state & lexbit::BraceComment) == 0 || (state & lexbit::ParenComment) == 0);
  Check(std::popcount(static_cast<unsigned>(state & ~kCarried)) <= 1);
  Check((state & kLineComment) != kLineComment);
}

// The state after the first `processed` characters as ScanToken finds it,
// one token at a time, as rendering runs it.
LexState ScannedState(LexState state, std::string_view text, std::size_t processed, Dialect dialect) {
  LineCopy copy;
  copy.Assign(text);
  std::size_t skip = 0;
  for (std::size_t pos = 1; pos <= std::min(processed, copy.Length()); ++pos) {
    if (skip == 0) {
      state &= kTokenStartMask;
      skip = ScanToken(state, CaseStyle::AsWritten, copy, pos, dialect).skip;
    } else {
      --skip;
    }
  }
  return AtLineEnd(state);
}

// The skim the catch-up runs, on a copy and in place after each kind of line
// end, against the token scanner: in both dialects, from every carried
// state, for the whole line, the part before its last cell and a cut the
// line's number picks; and the reading of all lines at once for what they
// carry against the skim line by line.
void CheckSkimAgainstScanner(const std::vector<std::string>& texts, std::uint8_t tabWidth) {
  constexpr std::array<LexState, 6> kCarried = {
      0,
      lexbit::BraceComment,
      lexbit::ParenComment,
      lexbit::AsmBlock,
      lexbit::AsmBlock | lexbit::BraceComment,
      lexbit::AsmBlock | lexbit::ParenComment,
  };
  std::string stored;
  for (std::size_t n = 0; n < texts.size(); ++n) {
    const std::string_view text = texts[n];
    // What a stored line has after it: its line end, the zeros after the
    // last bytes held, or the next line's text after a line cut at a limit;
    // and more than the line store's slack to read.
    const std::string_view ends[] = {"\r\n", "\n", std::string_view("\0", 1), "x"};
    const std::string_view end = ends[n % 4];
    stored.assign(text);
    stored += end;
    stored.append(LineStore::kTextSlack, n % 2 ? '{' : 'a');
    const std::string_view inPlace(stored.data(), text.size());
    // The last token's class bit passes in with the state, as from the line
    // before.
    const LexState lastClass = static_cast<LexState>(LexState{1} << (n % 10));
    const std::size_t cuts[] = {text.size(), ProcessedLength(text, tabWidth), n * 7 % (text.size() + 1)};
    for (const Dialect dialect : {Dialect::Turbo, Dialect::Modern}) {
      for (const LexState carried : kCarried) {
        const LexState state = carried | (carried & (lexbit::BraceComment | lexbit::ParenComment) ? 0 : lastClass);
        for (const std::size_t processed : cuts) {
          const LexState scanned = ScannedState(state, text, processed, dialect);
          Check(StateAfterText(state, text, processed, dialect) == scanned);
          Check(StateAfterStoredText(state, inPlace, processed, dialect) == scanned);
        }
      }
    }
  }
  // All the lines at once, each with its line end as the loader keeps it:
  // what they carry is what the lines carry one by one.
  std::string held;
  std::vector<std::size_t> starts;
  for (std::size_t n = 0; n < texts.size(); ++n) {
    // A text that ends in a carriage return keeps it before one of CR LF.
    const bool crlf = n % 2 || (!texts[n].empty() && texts[n].back() == '\r');
    starts.push_back(held.size());
    held += texts[n] + (crlf ? "\r\n" : "\n");
  }
  const std::size_t size = held.size();
  held.append(LineStore::kTextSlack, '\0');
  const std::span<const std::uint8_t> lines(reinterpret_cast<const std::uint8_t*>(held.data()), size);
  for (const Dialect dialect : {Dialect::Turbo, Dialect::Modern}) {
    for (const LexState carried : kCarried) {
      LexState state = carried;
      for (std::size_t n = 0; n < texts.size(); ++n)
        if (!texts[n].empty())
          state = StateAfterStoredText(state, std::string_view(held.data() + starts[n], texts[n].size()),
                                       texts[n].size(), dialect);
      Check(CarriedAfterStoredLines(carried, lines, dialect) == (state & kTokenStartMask));
    }
  }
}

}  // namespace
}  // namespace spiegel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  // Header: two settings bytes, the match column (2 bytes), its length, the
  // line to jump to, a flags byte, and with flag bit 0 twelve colours (the
  // syntax classes, Plain and the match). Flag bit 1: a modern file.
  constexpr std::size_t kHeader = 7;
  constexpr std::size_t kColourBytes = 12;
  if (size < kHeader) return 0;
  const ViewSettings firstSettings = SettingsOf(data[0]);
  const ViewSettings secondSettings = SettingsOf(data[1]);
  const std::int16_t matchColumn = static_cast<std::int16_t>(data[2] | data[3] << 8);
  const std::size_t matchLength = data[4] % 64;
  const std::size_t jump = data[5];
  const bool letters = (data[6] & 1) == 0;
  const Dialect dialect = data[6] & 2 ? Dialect::Modern : Dialect::Turbo;
  std::size_t at = kHeader;
  if (!letters && size < kHeader + kColourBytes) return 0;
  const std::uint8_t* colourBytes = data + at;
  if (!letters) at += kColourBytes;
  const std::string_view bytes(reinterpret_cast<const char*>(data + at), size - at);

  // The lines as the loader splits them: at a line feed, one carriage
  // return before it dropped.
  std::vector<std::string> texts;
  for (std::size_t start = 0; start <= bytes.size() && texts.size() < 16379;) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    texts.emplace_back(text.substr(0, 255));
    start = end + 1;
  }

  CheckSkimAgainstScanner(texts, firstSettings.tabWidth);

  platform::ScriptedPc pc;
  pc.SetArguments({"F"});
  Viewer viewer(pc);
  StartUp(viewer, StartUpEnd::BeforeFile);
  if (letters) {
    for (std::size_t i = 0; i < kClassLetters.size(); ++i)
      viewer.colours[i] = static_cast<std::uint8_t>(kClassLetters[i]);
    viewer.colours[ColourRole::Plain] = '.';
    viewer.colours[ColourRole::StatusText] = kMatch;
  } else {
    for (std::size_t i = 0; i <= IndexOf(ColourRole::Plain); ++i) viewer.colours[i] = colourBytes[i];
    viewer.colours[ColourRole::StatusText] = colourBytes[11];
  }
  viewer.lines.Create(256, 256);
  std::int32_t endOffset = 0;
  for (const std::string& text : texts) {
    endOffset += static_cast<std::int32_t>(text.size()) + 2;
    viewer.lines.Insert(0, endOffset, text);
  }
  const auto count = static_cast<std::uint16_t>(viewer.lines.Count());
  viewer.document.dialect = dialect;
  DialectReading reading;
  for (std::uint16_t n = 0; n < count; ++n) ReadForDialect(reading, viewer.lines[n]);
  Check(reading.state == 0 || reading.state == lexbit::BraceComment || reading.state == lexbit::ParenComment);
  viewer.search.searchText.assign(matchLength, 'x');
  viewer.search.highlight = 1;
  viewer.search.matchColumn = matchColumn;
  viewer.search.matchLength = static_cast<std::int64_t>(matchLength);
  viewer.search.matchLine = static_cast<std::int16_t>(jump % count);
  const auto marked = [&](std::uint16_t n) { return viewer.search.matchLine == n; };

  CellLine cells;
  CellLine again;
  viewer.settings = firstSettings;

  // A jump into the file first, then every line in order and one past the
  // end.
  const std::uint16_t first = static_cast<std::uint16_t>(jump % count);
  RenderLine(viewer.display, first, cells);
  CheckCells(viewer, letters, cells, texts[first], marked(first), first == 0);
  Check(viewer.startStates.Lexed() > first);
  for (std::uint16_t n = 0; n < count; ++n) {
    RenderLine(viewer.display, n, cells);
    CheckCells(viewer, letters, cells, texts[n], marked(n), n == 0);
    CheckState(viewer.lines[n].lexState);
    // The next line's start state came from the skim; the full lexer that
    // rendered this line must agree (a line without text passes on what
    // it was given, so only one with text says anything).
    if (n + 1 < count && !LineView(viewer.display, viewer.lines[n]).empty())
      Check(viewer.currentState == viewer.lines[n + 1u].lexState);
  }
  Check(viewer.lines[0].lexState == 0);
  Check(viewer.startStates.Lexed() == count);
  RenderLine(viewer.display, count, cells);
  Check(cells.length == 0);

  // Drawing is repeatable once the start states are known.
  RenderLine(viewer.display, first, again);
  RenderLine(viewer.display, first, cells);
  Check(cells.length == again.length &&
        std::equal(cells.bytes.begin(), cells.bytes.begin() + cells.length, again.bytes.begin()));

  // A setting key redraws with the states it finds, from the bottom up.
  viewer.settings = secondSettings;
  for (std::uint16_t n = count; n-- > 0;) {
    RenderLine(viewer.display, n, cells);
    CheckCells(viewer, letters, cells, texts[n], marked(n), n == 0);
  }
  Check(viewer.startStates.Lexed() == count);
  return 0;
}
