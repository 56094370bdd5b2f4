// Every Pascal source of the Free Pascal sources that Debian ships, loaded
// from disk as the program loads it, rendered under a fixed set of settings
// and searched, each result checked against what the file's own bytes say.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "console/mouse_services.h"
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "document/file_loader.h"
#include "platform/scripted/scripted_pc.h"
#include "platform/terminal/dos_files.h"
#include "platform/utf8.h"
#include "tools/search.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = "/usr/share/fpcsrc";
constexpr std::size_t kMaxStored = 127;
constexpr int kMaxLines = 16379;
const std::string kWord = "implementation";
// Colours of the syntax classes and Plain, one apart, for the cells' check.
constexpr std::uint8_t kClassColour = 0x20;

// The scripted PC for screen, keys and mouse; the real POSIX file layer for
// the files, so that each file is read exactly as the program reads it.
class RealFilesPc final : public platform::Pc {
 public:
  explicit RealFilesPc(platform::ScriptedPc& scripted) : s_(scripted) {}

  std::span<std::uint8_t, platform::kVideoMemorySize> VideoMemory() override { return s_.VideoMemory(); }
  void WillScrollRows(int top, int bottom, bool up) override { s_.WillScrollRows(top, bottom, up); }
  std::uint8_t VideoMode() override { return s_.VideoMode(); }
  void SetVideoMode(std::uint8_t mode) override { s_.SetVideoMode(mode); }
  void SetCursorShape(std::uint16_t cx) override { s_.SetCursorShape(cx); }
  void AlternateSelect(std::uint8_t bl, std::uint8_t al) override { s_.AlternateSelect(bl, al); }
  void SetCursorPosition(std::uint8_t column, std::uint8_t row) override { s_.SetCursorPosition(column, row); }
  std::pair<std::uint8_t, std::uint8_t> CursorPosition() override { return s_.CursorPosition(); }
  void SelectPage(std::uint8_t page) override { s_.SelectPage(page); }
  std::uint8_t ReadDisplayCombination() override { return s_.ReadDisplayCombination(); }
  std::uint8_t ReadStatusPort() override { return s_.ReadStatusPort(); }
  std::uint8_t TickCountLow() override { return s_.TickCountLow(); }
  std::uint16_t PageSize() override { return s_.PageSize(); }
  std::uint16_t PageOffset() override { return s_.PageOffset(); }
  std::uint8_t RowsMinusOne() override { return s_.RowsMinusOne(); }
  bool KeyWaiting() override { return s_.KeyWaiting(); }
  std::uint16_t ReadKey() override { return s_.ReadKey(); }
  bool TakeBreak() override { return s_.TakeBreak(); }
  platform::InterruptVector GetInterruptVector(std::uint8_t number) override { return s_.GetInterruptVector(number); }
  platform::MouseResetResult MouseReset() override { return s_.MouseReset(); }
  void MouseShowPointer() override { s_.MouseShowPointer(); }
  void MouseHidePointer() override { s_.MouseHidePointer(); }
  platform::MouseReport MouseGetState() override { return s_.MouseGetState(); }
  platform::MouseReport MousePressInfo(std::uint16_t bx) override { return s_.MousePressInfo(bx); }
  platform::MouseReport MouseReleaseInfo(std::uint16_t bx) override { return s_.MouseReleaseInfo(bx); }
  void MouseVerticalRange(std::uint16_t cx, std::uint16_t dx) override { s_.MouseVerticalRange(cx, dx); }
  void MouseTextPointer(std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) override {
    s_.MouseTextPointer(bx, cx, dx);
  }
  std::vector<std::string> Arguments() override { return s_.Arguments(); }
  std::string ExecutablePath() override { return s_.ExecutablePath(); }
  bool GetCountryInfo(std::span<std::uint8_t, 34> buffer) override { return s_.GetCountryInfo(buffer); }
  std::uint32_t LargestFreeBlock() override { return s_.LargestFreeBlock(); }
  std::uint8_t ReadRealMemory(std::uint16_t segment, std::uint16_t offset) override {
    return s_.ReadRealMemory(segment, offset);
  }
  std::uint16_t Random(std::uint16_t bound) override { return s_.Random(bound); }

  std::optional<platform::FileHandle> Open(const std::string& name, std::uint8_t access) override {
    return files_.Open(name, access);
  }
  std::optional<std::size_t> Read(platform::FileHandle handle, std::span<std::uint8_t> buffer) override {
    return files_.Read(handle, buffer);
  }
  void Close(platform::FileHandle handle) override { files_.Close(handle); }
  std::optional<std::int64_t> FileSize(platform::FileHandle handle) override { return files_.FileSize(handle); }
  std::optional<platform::PackedDateTime> FileDateTime(platform::FileHandle handle) override {
    return files_.FileDateTime(handle);
  }
  std::optional<platform::FileHandle> CreateReplacement(const std::string&) override { return std::nullopt; }
  std::optional<std::size_t> Write(platform::FileHandle, std::span<const std::uint8_t>) override {
    return std::nullopt;
  }
  bool CommitReplacement(platform::FileHandle) override { return false; }
  void AbandonReplacement(platform::FileHandle) override {}

 private:
  platform::ScriptedPc& s_;
  platform::DosFiles files_;
};

// What the loader must keep of a file, worked out from its bytes alone: the
// lines up to the first limit, and the message of that limit.
struct Expected {
  std::vector<std::string> texts;
  std::vector<std::int32_t> endOffsets;
  std::string limit;  // empty: the whole file
};

Expected ExpectedLoad(const std::string& bytes) {
  Expected expected;
  std::int64_t position = 0;
  std::size_t start = 0;
  for (int i = 1;; ++i) {
    if (i == kMaxLines + 1) {
      expected.limit = "Zuviele Zeilen!";
      break;
    }
    const std::size_t feed = bytes.find('\n', start);
    std::string text = bytes.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    // The reader hands over at most 255 bytes at a time; only the first 127
    // of such a line are ever kept, so the oracle takes 255 as well.
    if (text.size() > 255) text.resize(255);
    // The line ends in the file after its line feed, or after those 255.
    const std::size_t taken = feed == std::string::npos ? bytes.size() - start : feed - start + 1;
    position += static_cast<std::int64_t>(std::min<std::size_t>(taken, 255));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const bool tooLong = text.size() > kMaxStored;
    if (tooLong) text.resize(kMaxStored);
    expected.texts.push_back(text);
    expected.endOffsets.push_back(static_cast<std::int32_t>(position));
    if (tooLong) {
      expected.limit = "Zeile zu lang";
      break;
    }
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  return expected;
}

// The cells a line must give with these settings, characters only: tabs
// expanded to the tab stops, blanks and tabs as their glyphs, the line-end
// glyph when controls are shown, at most 127 cells.
void ExpectedCharacters(std::string_view view, const ViewSettings& settings, std::string& cells) {
  const Glyphs& glyphs = kGlyphSet[settings.showControls == Controls::Shown ? 1 : 0];
  cells.clear();
  const auto room = [&] { return cells.size() < static_cast<std::size_t>(CellLine::kMaxCells); };
  for (const char c : view) {
    if (!room()) break;
    if (c == '\t') {
      cells += static_cast<char>(glyphs.tabFirst);
      while (cells.size() % settings.tabWidth != 0 && room()) cells += static_cast<char>(glyphs.tabFurther);
    } else if (c == ' ') {
      cells += static_cast<char>(glyphs.space);
    } else {
      cells += c;
    }
  }
  if (settings.showControls == Controls::Shown && room()) cells += static_cast<char>(glyphs.endOfLine);
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The 1-based column of the word in the text, any case; 0 when absent.
int FindWord(std::string_view text, std::string_view word) {
  const auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                 [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
  return found == text.end() ? 0 : static_cast<int>(found - text.begin()) + 1;
}

// The view of line k: in UTF-8 the file's byte-order mark takes no cell.
void Translate(std::string_view text, CharSet charSet, std::string& view, int k) {
  if (charSet == CharSet::Utf8 && k == 0 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  view.assign(charSet == CharSet::Utf8 ? platform::Cp437FromUtf8(text) : std::string(text));
  if (charSet == CharSet::Ansi)
    for (char& c : view) c = static_cast<char>(kAnsiTable[static_cast<std::uint8_t>(c)]);
}

// --- The dialect and the comments, worked out apart from the lexer ---

std::string UpperWord(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = FoldAscii(c);
  return upper;
}

// What a file shows of the modern dialects, read token by token with the
// full lexer by the Turbo rules: each of the three kinds of sign.
struct DialectSigns {
  bool lineComment = false;
  bool modeDirective = false;
  bool construct = false;
  bool Modern() const { return lineComment || modeDirective || construct; }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWordChar(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "$MODE", blanks, a mode of the modern dialects, blanks and the closer.
bool IsModeDirective(std::string_view rest, std::string_view closer) {
  if (UpperWord(rest.substr(0, 5)) != "$MODE" || rest.size() < 6 || !IsBlank(rest[5])) return false;
  std::size_t i = 5;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  std::size_t end = i;
  while (end < rest.size() && IsWordChar(rest[end])) ++end;
  const std::string mode = UpperWord(rest.substr(i, end - i));
  if (mode != "OBJFPC" && mode != "DELPHI" && mode != "DELPHIUNICODE" && mode != "FPC") return false;
  while (end < rest.size() && IsBlank(rest[end])) ++end;
  return rest.substr(end).starts_with(closer);
}

DialectSigns SignsOf(const LineStore& lines) {
  DialectSigns signs;
  LexState state = 0;
  bool sawTry = false;
  for (int k = 0; k < lines.Count(); ++k) {
    const std::string_view text = lines[static_cast<std::size_t>(k)].Text();
    LineCopy copy;
    copy.Assign(text);
    std::string lastToken;  // the last token other than blanks on this line
    std::size_t skip = 0;
    for (std::size_t pos = 1; pos <= copy.Length(); ++pos) {
      if (skip != 0) {
        --skip;
        continue;
      }
      state &= kTokenStartMask;
      const bool inComment = state & (lexbit::BraceComment | lexbit::ParenComment);
      const LexState before = state;
      skip = ScanToken(state, CaseStyle::AsWritten, copy, pos, Dialect::Turbo).skip;
      const std::size_t length = std::min<std::size_t>(skip + 1, copy.Length() - pos + 1);
      const std::string token(text.substr(pos - 1, length));
      const std::string_view rest = text.substr(pos - 1 + length);
      if (inComment) {
        lastToken = "comment";
        continue;
      }
      if (state & lexbit::Blank) continue;
      if ((state & lexbit::BraceComment) && !(before & lexbit::BraceComment))
        signs.modeDirective |= IsModeDirective(rest, "}");
      if ((state & lexbit::ParenComment) && !(before & lexbit::ParenComment))
        signs.modeDirective |= IsModeDirective(rest, "*)");
      if (token == "/" && rest.starts_with("/")) signs.lineComment = true;
      if (state & lexbit::Identifier) {
        const std::string word = UpperWord(token);
        if (word == "TRY") sawTry = true;
        if ((word == "EXCEPT" || word == "FINALLY") && sawTry) signs.construct = true;
        if (word == "CLASS" && lastToken == "=") {
          std::size_t i = 0;
          while (i < rest.size() && IsBlank(rest[i])) ++i;
          std::size_t end = i;
          while (end < rest.size() && IsWordChar(rest[end])) ++end;
          const std::string_view next = rest.substr(i);
          if (next.empty() || next.starts_with(";") || (next.starts_with("(") && !next.starts_with("(*")) ||
              UpperWord(rest.substr(i, end - i)) == "OF")
            signs.construct = true;
        }
      }
      const bool assignment = pos > 1 && (text[pos - 2] == ':' || text[pos - 2] == '<' || text[pos - 2] == '>');
      lastToken = token == "=" && assignment ? ":=" : token;
    }
  }
  return signs;
}

enum class CommentMode { Code, Brace, Paren };

// The comment open after the first `processed` characters of a view
// (a modern file's "//" running to the line's end), and where a line
// comment starts in it (npos: none).
CommentMode CommentsOfLine(std::string_view view, std::size_t processed, CommentMode mode, bool modern,
                           std::size_t& lineComment) {
  lineComment = std::string_view::npos;
  const auto at = [&](std::size_t i) { return i < view.size() ? view[i] : '\0'; };
  for (std::size_t i = 0; i < processed;) {
    if (mode == CommentMode::Brace) {
      const std::size_t close = view.substr(0, processed).find('}', i);
      if (close == std::string_view::npos) break;
      mode = CommentMode::Code;
      i = close + 1;
    } else if (mode == CommentMode::Paren) {
      std::size_t star = i;
      while (star < processed && !(view[star] == '*' && at(star + 1) == ')')) ++star;
      if (star >= processed) break;
      mode = CommentMode::Code;
      i = star + 2;
    } else if (view[i] == '\'') {
      const std::size_t close = view.find('\'', i + 1);
      i = close == std::string_view::npos ? view.size() : close + 1;
    } else if (view[i] == '{') {
      mode = CommentMode::Brace;
      ++i;
    } else if (view[i] == '(' && at(i + 1) == '*') {
      mode = CommentMode::Paren;
      i += 2;
    } else if (modern && view[i] == '/' && at(i + 1) == '/') {
      lineComment = i;
      break;
    } else {
      ++i;
    }
  }
  return mode;
}

// The cell each character of a view starts at (0-based), and how many of
// its characters make cells.
std::size_t CellsOfCharacters(std::string_view view, std::uint8_t tabWidth, std::vector<int>& cellOf) {
  cellOf.clear();
  int count = 0;
  std::size_t i = 0;
  for (; i < view.size() && count < CellLine::kMaxCells; ++i) {
    cellOf.push_back(count);
    ++count;
    if (view[i] == '\t')
      while (count % tabWidth != 0 && count < CellLine::kMaxCells) ++count;
  }
  return i;
}

// The settings: every case style, the three character sets, controls
// hidden and shown, tab widths 8, 3 and 1. Rendering every line under all 72
// takes far too long in a sanitizer build, so the files take the
// combinations in turn: every line is rendered, and every combination meets
// over a hundred files of every kind.
constexpr std::uint8_t kTabWidths[] = {8, 3, 1};
constexpr int kCombinations = 4 * 3 * 2 * 3;

ViewSettings SettingsForFile(std::size_t fileIndex) {
  const auto k = static_cast<int>(fileIndex % kCombinations);
  return ViewSettings{static_cast<CaseStyle>(k % 4), static_cast<CharSet>(k / 4 % 3), static_cast<Controls>(k / 12 % 2),
                      kTabWidths[k / 24]};
}

const char* const kLimitMessages[] = {"Zuwenig Speicher!", "Zuviele Zeilen!", "Zeile zu lang"};

struct Figures {
  long files = 0;
  long lines = 0;
  long long bytes = 0;
  long renderedLines = 0;
  std::map<std::string, long> limits;
  long searchHits = 0;
  long searchMisses = 0;
  long openedInUtf8 = 0;
  long byLineComment = 0;
  long byModeDirective = 0;  // and no line comment
  long byConstruct = 0;      // and neither of the others
  long lineComments = 0;
  long failures = 0;
};

// Loads, renders and searches one file; returns what went wrong, empty when
// nothing did.
std::string SweepFile(const fs::path& path, const ViewSettings& settings, Figures& figures) {
  std::string bytes(fs::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const Expected expected = ExpectedLoad(bytes);
  ++figures.files;
  figures.bytes += static_cast<long long>(bytes.size());

  platform::ScriptedPc scripted;
  RealFilesPc pc(scripted);
  Viewer viewer(pc);
  scripted.SetArguments({path.string()});
  StartUp(viewer, StartUpEnd::BeforeFile);

  // A box is seen at its first wait for a key and closed by the key that
  // follows; one such pair is in the script at a time, so a box is seen
  // once. At most two may come: a limit while loading, a miss at the search.
  std::vector<std::string> boxes;
  const auto expectBox = [&] {
    scripted.Checkpoint([&] {
      std::string screen;
      for (int row = 0; row < scripted.Rows(); ++row) screen += scripted.RowText(row) + "\n";
      const auto screenHas = [&](std::string_view text) { return screen.find(text) != std::string::npos; };
      std::string seen = "?";
      if (screenHas("Kann Datei nicht komplett laden:"))
        for (const char* limit : kLimitMessages)
          if (screenHas(limit)) seen = limit;
      if (screenHas("Konnte Zeichenkette nicht finden:")) seen = "miss";
      boxes.push_back(seen);
    });
    scripted.Key(' ');
  };
  expectBox();

  try {
    LoadDocument(viewer);
  } catch (const ProgramExit& exit) {
    return "the load ended the program: " + exit.message;
  } catch (const platform::ScriptStalled& stalled) {
    return std::string("the load waited for more input: ") + stalled.what();
  }
  const std::vector<std::string> loadBoxes = boxes;
  if (scripted.ScriptDone()) expectBox();

  const LineStore& lines = viewer.lines;
  const auto count = static_cast<int>(lines.Count());
  figures.lines += count;
  for (const std::string& box : loadBoxes) ++figures.limits[box];

  if (viewer.document.fileSize != static_cast<std::int64_t>(bytes.size()))
    return "size " + std::to_string(viewer.document.fileSize) + " for " + std::to_string(bytes.size()) + " bytes";
  if (loadBoxes != (expected.limit.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected.limit}))
    return "messages while loading: " + std::to_string(loadBoxes.size()) +
           (loadBoxes.empty() ? "" : " " + loadBoxes[0]) +
           ", expected: " + (expected.limit.empty() ? "none" : expected.limit);
  if (count < 1 || count > kMaxLines) return "line count " + std::to_string(count);
  if (count != static_cast<int>(expected.texts.size()))
    return std::to_string(count) + " lines kept, " + std::to_string(expected.texts.size()) + " expected";
  for (int k = 0; k < count; ++k) {
    const SourceLine& line = lines[static_cast<std::size_t>(k)];
    if (line.Text().size() > kMaxStored) return "line " + std::to_string(k + 1) + " longer than 127";
    if (line.Text() != expected.texts[static_cast<std::size_t>(k)])
      return "line " + std::to_string(k + 1) + " differs from the file";
    if (line.HasText() == line.Text().empty()) return "line " + std::to_string(k + 1) + ": empty text stored";
    // Only the empty line after a final line end takes no byte of the file.
    if (k > 0 && line.endOffset <= lines[static_cast<std::size_t>(k - 1)].endOffset &&
        (k + 1 < count || line.HasText()))
      return "endOffset does not grow at line " + std::to_string(k + 1);
    if (line.endOffset != expected.endOffsets[static_cast<std::size_t>(k)])
      return "endOffset of line " + std::to_string(k + 1);
  }

  // Opened in ASCII: a file read whole shows in UTF-8 exactly when it is
  // UTF-8 with a multi-byte sequence.
  const bool utf8 = viewer.settings.charSet == CharSet::Utf8;
  figures.openedInUtf8 += utf8 ? 1 : 0;
  if (expected.limit.empty() && utf8 != platform::IsMultiByteUtf8(bytes))
    return utf8 ? "opened in UTF-8" : "not opened in UTF-8";

  // The dialect as the signs read apart from the loader's reading decide
  // it, on the text as loaded.
  const DialectSigns signs = SignsOf(lines);
  const bool modern = viewer.document.dialect == Dialect::Modern;
  if (modern != signs.Modern()) return modern ? "read as modern" : "read as Turbo";
  if (signs.lineComment)
    ++figures.byLineComment;
  else if (signs.modeDirective)
    ++figures.byModeDirective;
  else if (signs.construct)
    ++figures.byConstruct;

  for (int role = 0; role <= static_cast<int>(ColourRole::Plain); ++role)
    viewer.colours[static_cast<std::size_t>(role)] = static_cast<std::uint8_t>(kClassColour + role);
  CellLine cells;
  std::string view;
  std::string want;
  std::vector<int> cellOf;
  CommentMode mode = CommentMode::Code;
  viewer.settings = settings;
  // The start states anew under these settings (the first page was drawn
  // under the loader's), as a setting key that changes what is lexed does.
  viewer.startStates.Invalidate(0);
  for (int k = 0; k < count; ++k) {
    RenderLine(viewer.display, static_cast<std::uint16_t>(k), cells);
    ++figures.renderedLines;
    if (cells.length % 2 != 0 || cells.Cells() > CellLine::kMaxCells)
      return "line " + std::to_string(k + 1) + ": " + std::to_string(cells.length) + " cell bytes";
    Translate(lines[static_cast<std::size_t>(k)].Text(), settings.charSet, view, k);
    ExpectedCharacters(view, settings, want);
    bool same = static_cast<int>(want.size()) == cells.Cells();
    for (int c = 1; same && c <= cells.Cells(); ++c) {
      const char got = static_cast<char>(cells.Char(c));
      const char expectedChar = want[static_cast<std::size_t>(c - 1)];
      // Only reserved words change case, and they are ASCII.
      same =
          settings.caseStyle == CaseStyle::AsWritten ? got == expectedChar : FoldAscii(got) == FoldAscii(expectedChar);
      // Every cell takes the colour of a syntax class or Plain.
      same = same && cells.Attribute(c) >= kClassColour &&
             cells.Attribute(c) <= kClassColour + static_cast<int>(ColourRole::Plain);
    }
    if (!same)
      return "line " + std::to_string(k + 1) + " renders wrongly (settings " +
             spiegel::testing::Describe(spiegel::testing::BytesOf(settings)) + ")";
    // Comments as the view's quotes, braces and slashes open and close them:
    // a line comment is the comment's colour and as written to the line's
    // end, and what it holds opens no comment on the next line.
    const std::size_t processed = CellsOfCharacters(view, settings.tabWidth, cellOf);
    std::size_t lineComment = 0;
    mode = CommentsOfLine(view, processed, mode, modern, lineComment);
    if (lineComment != std::string_view::npos) {
      ++figures.lineComments;
      const std::uint8_t commentColour = kClassColour + IndexOf(ColourRole::BraceComment);
      for (std::size_t i = lineComment; i < processed; ++i) {
        const int cell = cellOf[i] + 1;
        const bool blank = view[i] == ' ' || view[i] == '\t';
        if (cells.Attribute(cell) != commentColour ||
            (!blank && cells.Char(cell) != static_cast<std::uint8_t>(view[i])))
          return "line " + std::to_string(k + 1) + ": the line comment's character " + std::to_string(i + 1);
      }
    }
    if (k + 1 < count) {
      const LexState next = lines[static_cast<std::size_t>(k + 1)].lexState;
      if (((next & lexbit::BraceComment) != 0) != (mode == CommentMode::Brace) ||
          ((next & lexbit::ParenComment) != 0) != (mode == CommentMode::Paren))
        return "line " + std::to_string(k + 2) + " starts " +
               (next & lexbit::BraceComment   ? "in a brace comment"
                : next & lexbit::ParenComment ? "in a parenthesis comment"
                                              : "outside comments") +
               ", the text says otherwise";
    }
  }
  if (viewer.startStates.Lexed() != count)
    return "start states of " + std::to_string(viewer.startStates.Lexed()) + " lines after all lines";

  // A search from the top: the first line below the top that holds the
  // word, in the view of the character set in use.
  viewer.viewport = Viewport{};
  viewer.search.searchText = kWord;
  int wantLine = 0;
  int wantColumn = 0;
  for (int k = 1; k < count && wantColumn == 0; ++k) {
    Translate(lines[static_cast<std::size_t>(k)].Text(), settings.charSet, view, k);
    wantColumn = FindWord(view, kWord);
    wantLine = k;
  }
  try {
    SearchNext(viewer.display, viewer.search, SearchCommand::Search);
  } catch (const platform::ScriptStalled& stalled) {
    return std::string("the search waited for more input: ") + stalled.what();
  }
  const std::vector<std::string> searchBoxes(boxes.begin() + static_cast<std::ptrdiff_t>(loadBoxes.size()),
                                             boxes.end());
  if (wantColumn == 0) {
    ++figures.searchMisses;
    if (viewer.search.matchColumn != 0 || searchBoxes != std::vector<std::string>{"miss"})
      return "a miss is not reported as one";
  } else {
    ++figures.searchHits;
    if (!searchBoxes.empty() || viewer.search.matchLine != wantLine || viewer.search.matchColumn != wantColumn ||
        viewer.search.highlight != 1)
      return "found at " + std::to_string(viewer.search.matchLine + 1) + ":" +
             std::to_string(viewer.search.matchColumn) + ", expected " + std::to_string(wantLine + 1) + ":" +
             std::to_string(wantColumn);
  }
  return {};
}

TEST(CorpusSweep, EveryPascalSourceLoadsRendersAndSearchesAsItsBytesSay) {
  std::vector<fs::path> paths;
  std::error_code error;
  if (fs::is_directory(kCorpus, error))
    for (fs::recursive_directory_iterator it(kCorpus, fs::directory_options::skip_permission_denied, error), end;
         it != end; it.increment(error)) {
      if (error) break;
      const std::string extension = it->path().extension().string();
      if (it->is_regular_file(error) && (extension == ".pas" || extension == ".pp" || extension == ".inc"))
        paths.push_back(it->path());
    }
  if (paths.empty())
    GTEST_SKIP() << "no Pascal sources under " << kCorpus.string()
                 << ": install Debian's fpc-source (scripts/dependencies.sh does) to run the sweep";
  std::sort(paths.begin(), paths.end());

  Figures figures;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const fs::path& path = paths[i];
    const std::string fault = SweepFile(path, SettingsForFile(i), figures);
    if (fault.empty()) continue;
    ++figures.failures;
    if (figures.failures <= 20) ADD_FAILURE() << path.string() << ": " << fault;
  }
  const auto seconds =
      static_cast<double>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()) /
      1000.0;

  const long memory = figures.limits["Zuwenig Speicher!"];
  const long manyLines = figures.limits["Zuviele Zeilen!"];
  const long longLine = figures.limits["Zeile zu lang"];
  ::testing::Test::RecordProperty("files", std::to_string(figures.files));
  ::testing::Test::RecordProperty("lines", std::to_string(figures.lines));
  ::testing::Test::RecordProperty("bytes", std::to_string(figures.bytes));
  ::testing::Test::RecordProperty("limitMemory", std::to_string(memory));
  ::testing::Test::RecordProperty("limitLines", std::to_string(manyLines));
  ::testing::Test::RecordProperty("limitLineLength", std::to_string(longLine));
  ::testing::Test::RecordProperty("failures", std::to_string(figures.failures));
  std::printf(
      "corpus sweep: %ld files, %ld lines, %lld bytes; limit messages: %ld \"Zuwenig Speicher!\", %ld \"Zuviele "
      "Zeilen!\", %ld \"Zeile zu lang\"; %d setting combinations, one a file, %ld lines rendered; search for \"%s\": "
      "%ld hits, "
      "%ld misses; %ld opened in UTF-8; modern: %ld by a line comment, %ld more by a mode directive, %ld more by "
      "try or class, %ld line comments checked; %ld failures; %.1f s\n",
      figures.files, figures.lines, figures.bytes, memory, manyLines, longLine, kCombinations, figures.renderedLines,
      kWord.c_str(), figures.searchHits, figures.searchMisses, figures.openedInUtf8, figures.byLineComment,
      figures.byModeDirective, figures.byConstruct, figures.lineComments, figures.failures, seconds);
  EXPECT_EQ(figures.failures, 0);
}

}  // namespace
}  // namespace spiegel
