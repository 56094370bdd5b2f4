#include "display/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/start_states.h"
#include "settings/setting_commands.h"
#include "tests/support/fpc_sources.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using testing::ViewerOnPc;
using testing::ViewerWithFile;

char KindLetter(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::Heading:
      return 'H';
    case OutlineKind::Uses:
      return 'U';
    case OutlineKind::Include:
      return 'I';
    case OutlineKind::Section:
      return 'S';
    case OutlineKind::Type:
      return 'T';
    case OutlineKind::Routine:
      return 'R';
  }
  return '?';
}

// "line kind text", the line counted from 1, the text indented by two
// blanks a level.
std::vector<std::string> Described(const Viewer& viewer, const Outline& outline) {
  std::vector<std::string> rows;
  for (const OutlineRow& row : outline.Rows())
    rows.push_back(std::to_string(row.Line() + 1) + " " + KindLetter(row.Kind()) + " " +
                   std::string(2 * std::size_t{row.Depth()}, ' ') + RowText(viewer.display, row));
  return rows;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The outline of a text read in the given dialect, whatever the load
// decided.
std::vector<std::string> OutlineOf(const std::vector<std::string>& lines, Dialect dialect) {
  ViewerWithFile with(Lines(lines));
  Viewer& viewer = with.viewer;
  viewer.document.dialect = dialect;
  viewer.startStates.Invalidate(0);
  Outline outline;
  outline.CatchUp(viewer.display, viewer.lines.Count() - 1);
  return Described(viewer, outline);
}

struct Case {
  const char* what;
  std::vector<std::string> source;
  std::vector<std::string> rows;
  // Where the Turbo reading differs (a "//" is no comment there); empty:
  // as the modern one.
  std::vector<std::string> turboRows = {};
};

// Every kind of row, and what is never one, in both dialects.
TEST(Outline, DeclarationsAndTheirRowsInBothDialects) {
  const std::vector<Case> cases = {
      {"a unit: its uses, sections, a class and its methods, their bodies, a nested routine",
       {
           "unit Demo;",
           "interface",
           "uses SysUtils,   Classes in 'src/classes.pas',",
           "  Fremd.Teil;",
           "type",
           "  TKlasse = class(TObject)",
           "  private",
           "    procedure Methode;",
           "    function  Wert: Integer; virtual;",
           "    class procedure Neu;",
           "  end;",
           "procedure Global(a: Integer);",
           "implementation",
           "uses Hilfe;",
           "procedure TKlasse.Methode;",
           "  procedure Innen;",
           "    function Tief: Boolean;",
           "    begin",
           "    end;",
           "  begin",
           "  end;",
           "begin",
           "  Innen;",
           "end;",
           "function TKlasse.Wert: Integer;",
           "begin",
           "  case Wert of 1: begin end; end;",
           "end;",
           "class procedure TKlasse.Neu;",
           "begin",
           "end;",
           "procedure Global(a: Integer);",
           "begin",
           "end;",
           "initialization",
           "  Global(1);",
           "finalization",
           "end.",
       },
       {
           "1 H unit Demo;",
           "2 S interface",
           "3 U uses SysUtils",
           "3 U uses Classes in 'src/classes.pas'",
           "4 U uses Fremd.Teil",
           "6 T TKlasse = class(TObject)",
           "8 R   procedure Methode;",
           "9 R   function Wert: Integer; virtual;",
           "10 R   class procedure Neu;",
           "12 R procedure Global(a: Integer);",
           "13 S implementation",
           "14 U uses Hilfe",
           "15 R procedure TKlasse.Methode;",
           "16 R   procedure Innen;",
           "17 R     function Tief: Boolean;",
           "25 R function TKlasse.Wert: Integer;",
           "29 R class procedure TKlasse.Neu;",
           "32 R procedure Global(a: Integer);",
           "35 S initialization",
           "37 S finalization",
       }},
      {"a program: forward and external routines, the main begin",
       {
           "program Haupt(input, output);",
           "uses Crt;",
           "procedure Zeige; forward;",
           "function Extern(x: Integer): Integer; cdecl; external 'libc' name 'ext';",
           "procedure Zeige;",
           "var",
           "  i: Integer;",
           "begin",
           "  i := Extern(1);",
           "end;",
           "begin",
           "  Zeige;",
           "end.",
       },
       {
           "1 H program Haupt(input, output);",
           "2 U uses Crt",
           "3 R procedure Zeige; forward;",
           "4 R function Extern(x: Integer): Integer; cdecl; external 'libc' name 'ext';",
           "5 R procedure Zeige;",
           "11 S begin",
       }},
      {"records, objects, interfaces, helpers, generics, operators, a library",
       {
           "library Bib;",
           "type",
           "  TPunkt = packed record",
           "    x, y: Integer;",
           "    case Boolean of",
           "      True: (z: record a: Integer end);",
           "  end;",
           "  TAlt = object(TBasis)",
           "    constructor Init;",
           "    destructor Done; virtual;",
           "  end;",
           "  IDing = interface ['{00000000-0000-0000-0000-000000000000}']",
           "    function Name: string;",
           "  end;",
           "  THilfe = class helper for TKlasse",
           "    procedure Mehr;",
           "  end;",
           "  TZahl = type helper for Integer",
           "  end;",
           "  TRecHilfe = record helper for TPunkt",
           "  end;",
           "  generic TListe<T: class> = class",
           "    procedure Add(const x: T);",
           "  end;",
           "  TPaar<A, B> = record",
           "    class operator Add(const l, r: TPaar<A, B>): TPaar<A, B>;",
           "  end;",
           "  TFehler = class(Exception);",
           "operator + (const a, b: TPunkt): TPunkt;",
           "begin",
           "end;",
           "exports Bib;",
           "begin",
           "end.",
       },
       {
           "1 H library Bib;",
           "3 T TPunkt = packed record",
           "8 T TAlt = object(TBasis)",
           "9 R   constructor Init;",
           "10 R   destructor Done; virtual;",
           "12 T IDing = interface ['{00000000-0000-0000-0000-000000000000}']",
           "13 R   function Name: string;",
           "15 T THilfe = class helper for TKlasse",
           "16 R   procedure Mehr;",
           "18 T TZahl = type helper for Integer",
           "20 T TRecHilfe = record helper for TPunkt",
           "22 T generic TListe<T: class> = class",
           "23 R   procedure Add(const x: T);",
           "25 T TPaar<A, B> = record",
           "26 R   class operator Add(const l, r: TPaar<A, B>): TPaar<A, B>;",
           "28 T TFehler = class(Exception);",
           "29 R operator + (const a, b: TPunkt): TPunkt;",
           "33 S begin",
       }},
      {"include directives, and the directives that are none",
       {
           "{$I datei.inc}",
           "{$include 'mit blank.inc'}",
           "(*$I stern.pas*)",
           "{$i\tnach_tab}",
           "{$I+}",
           "{$I-,R+}",
           "{$IFDEF Foo}",
           "{$IFOPT R+}",
           "{$INLINE ON}",
           "{$I %DATE%}",
           "{$I}",
           "{ $I kein.inc }",
           "{$ENDIF}",
       },
       {
           "1 I {$I datei.inc}",
           "2 I {$include 'mit blank.inc'}",
           "3 I (*$I stern.pas*)",
           "4 I {$i nach_tab}",
       }},
      {"a routine's word in a comment, a string, a line comment or an assembler block",
       {
           "{ procedure InKlammer; }",
           "(* procedure",
           "   InStern; *)",
           "const S = 'procedure InString;';",
           "// procedure InZeile;",
           "procedure Echt; assembler;",
           "asm",
           "  procedure",
           "  mov ax, bx { end }",
           "end;",
       },
       {
           "6 R procedure Echt; assembler;",
       },
       {
           "5 R procedure InZeile;",
           "6 R procedure Echt; assembler;",
       }},
      {"procedural types, forward classes and class references",
       {
           "type",
           "  TProc = procedure(x: Integer);",
           "  TFunc = function: Integer of object;",
           "  TNach =",
           "    procedure;",
           "  TReihe = array of procedure;",
           "  TVor = class;",
           "  IVor = interface;",
           "  TRef = class of TVor;",
           "  TFeld = record",
           "    Aktion: procedure(Sender: TObject) of object;",
           "    Rest: function(a: Integer): Boolean",
           "  end;",
           "var",
           "  p: procedure;",
           "  f: function(a: Integer): Boolean;",
       },
       {
           "10 T TFeld = record",
       }},
      {"both branches of a conditional",
       {
           "{$IFDEF BREIT}",
           "procedure Zwei(a: Int64);",
           "{$ELSE}",
           "procedure Zwei(a: Integer);",
           "{$ENDIF}",
           "begin",
           "end;",
           "procedure Drei;",
           "begin",
           "end;",
       },
       {
           "2 R procedure Zwei(a: Int64);",
           "4 R procedure Zwei(a: Integer);",
           "8 R procedure Drei;",
       }},
      {"rows that share a line",
       {
           "unit Kurz; interface procedure A; implementation procedure A; begin end; end.",
       },
       {
           "1 H unit Kurz;",
           "1 S interface",
           "1 R procedure A;",
           "1 S implementation",
           "1 R procedure A; begin end; end.",
       }},
      {"a file without declarations", {"Nur Text, keine Deklaration.", "x := 1;"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OutlineOf(c.source, Dialect::Modern), c.rows) << "modern";
    EXPECT_EQ(OutlineOf(c.source, Dialect::Turbo), c.turboRows.empty() ? c.rows : c.turboRows) << "Turbo";
  }
}

// Every change of how the lexer reads a line, as the start states see it:
// a "{" that the change moves into or out of the characters lexed (past the
// 127th cell, or in UTF-8 within it), and a "//" that only a modern file
// reads as a comment. The outline found again after Invalidate is the one a
// fresh reading finds.
TEST(Outline, FollowsTheStartStatesThroughEveryChangeOfTheLexersReading) {
  struct Change {
    const char* what;
    std::string firstLine;
    std::function<void(Viewer&)> change;
    bool hiddenBefore;  // the routine on line 2 is inside a comment
    bool hiddenAfter;
  };
  const std::string letters = "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4";  // four letters of two bytes in UTF-8
  const std::vector<Change> changes = {
      {"a narrower tab width", std::string(16, '\t') + "{", [](Viewer& v) { SetTabWidth(v.setup, 7); }, false, true},
      {"F8 from UTF-8 to ASCII", std::string(15, '\t') + letters + "{", [](Viewer& v) { ToggleCharSet(v.setup); }, true,
       false},
      {"the dialect", "//{",
       [](Viewer& v) {
         v.document.dialect = Dialect::Turbo;
         v.startStates.Invalidate(0);
       },
       false, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    ViewerWithFile with(Lines({c.firstLine, "procedure Versteckt;", "}", "procedure Sichtbar;", "{$mode objfpc}"}));
    Viewer& viewer = with.viewer;
    const std::vector<std::string> both = {"2 R procedure Versteckt;", "4 R procedure Sichtbar;"};
    const std::vector<std::string> second = {"4 R procedure Sichtbar;"};
    Outline outline;
    outline.CatchUp(viewer.display, viewer.lines.Count() - 1);
    EXPECT_EQ(Described(viewer, outline), c.hiddenBefore ? second : both);
    c.change(viewer);
    outline.Invalidate(0);
    outline.CatchUp(viewer.display, viewer.lines.Count() - 1);
    EXPECT_EQ(Described(viewer, outline), c.hiddenAfter ? second : both);
    Outline fresh;
    fresh.CatchUp(viewer.display, viewer.lines.Count() - 1);
    EXPECT_EQ(Described(viewer, fresh), Described(viewer, outline));
  }
}

// Lines of routines, each with a nested one, comments over two lines, a
// string with a brace and a conditional: a file much longer than a slice.
std::string ManyRoutines(int count, const std::string& filler = "") {
  std::string text = "unit Viele;\ninterface\nimplementation\n";
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(k);
    text += "{ Routine " + n + ", with a comment\n  over two lines }\n";
    text += "procedure R" + n + "(a: Integer);\n  procedure Innen;\n  begin\n  end;\n";
    text += "begin\n  {$IFDEF X}\n  Innen;\n  {$ENDIF}\n  s := '{" + filler + "';\nend;\n";
  }
  return text + "end.\n";
}

// Without limits the idle reading takes a slice at a time, of lines or,
// for long ones, of bytes, bringing the start states along; what it finds
// is what one reading of the whole finds, and so after Invalidate.
TEST(Outline, TheIdleReadingTakesSlicesAndFindsWhatOneReadingFinds) {
  struct Slices {
    const char* what;
    std::string bytes;
    bool byBytes;  // the slices end at the bytes read, not at the lines
  };
  const std::vector<Slices> cases = {
      {"more lines than two slices", ManyRoutines(3000), false},
      {"long lines", ManyRoutines(60, std::string(40000, 'x')), true},
  };
  for (const Slices& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerOnPc on;
    Viewer& viewer = on.viewer;
    viewer.document.noLimits = true;
    on.pc.AddFile(testing::kTestFile, c.bytes);
    StartWithFile(viewer);
    const std::int64_t count = viewer.lines.Count();
    Outline whole;
    whole.CatchUp(viewer.display, count - 1);
    ASSERT_TRUE(whole.Complete(viewer.lines));

    viewer.startStates.Invalidate(0);
    Outline idle;
    EXPECT_TRUE(idle.CatchUpWhileIdle(viewer.display));
    if (c.byBytes) {
      // Whole lines, the last one the line that reached a slice's bytes.
      std::size_t read = 0;
      for (std::int64_t n = 0; n + 1 < idle.Scanned(); ++n) read += viewer.lines.Line(n).Text().size();
      EXPECT_LT(read, Outline::kIdleBytes);
      EXPECT_GE(read + viewer.lines.Line(idle.Scanned() - 1).Text().size(), Outline::kIdleBytes);
    } else {
      EXPECT_EQ(idle.Scanned(), Outline::kIdleLines);
    }
    int calls = 1;
    while (idle.CatchUpWhileIdle(viewer.display)) ++calls;
    ++calls;
    if (!c.byBytes) {
      EXPECT_EQ(calls, (count + Outline::kIdleLines - 1) / Outline::kIdleLines);
    }
    EXPECT_GT(calls, 2);
    EXPECT_TRUE(idle.Complete(viewer.lines));
    EXPECT_EQ(viewer.startStates.Lexed(), count) << "brought along";
    EXPECT_EQ(Described(viewer, idle), Described(viewer, whole));

    idle.Invalidate(count / 2);
    EXPECT_FALSE(idle.Complete(viewer.lines));
    idle.CatchUp(viewer.display, count - 1);
    EXPECT_EQ(Described(viewer, idle), Described(viewer, whole));
    idle.Invalidate(count);  // past what was read: nothing to find again
    EXPECT_TRUE(idle.Complete(viewer.lines));
  }
}

// Within the limits the idle reading takes everything at once.
TEST(Outline, WithinTheLimitsTheIdleReadingTakesAllAtOnce) {
  ViewerWithFile with(ManyRoutines(100));
  Outline outline;
  EXPECT_FALSE(outline.CatchUpWhileIdle(with.viewer.display));
  EXPECT_TRUE(outline.Complete(with.viewer.lines));
  EXPECT_EQ(outline.Rows().size(), 203u);
}

// Sixteen bytes a row once the reading is complete, the texts left in the
// store; a little more for the reading's own state.
TEST(Outline, CostsSixteenBytesARow) {
  std::string text = "unit Viele;\ninterface\n";
  for (int k = 0; k < 5000; ++k) text += "procedure R" + std::to_string(k) + "(a: Integer);\n";
  ViewerWithFile with(text);
  Outline outline;
  outline.CatchUp(with.viewer.display, with.viewer.lines.Count() - 1);
  ASSERT_EQ(outline.Rows().size(), 5002u);
  EXPECT_LE(outline.HeldBytes(), 16 * outline.Rows().size() + 4096);
}

// What a unit's and an include's rows name, as an opener reads them.
TEST(Outline, TheFileARowNames) {
  ViewerWithFile with(Lines({"uses Eins, Zwei in 'pfad\\zwei.pas', Drei.Vier;", "{$I 'mit blank.inc'}",
                             "{$INCLUDE datei}", "(*$I stern.pas*)", "procedure P;"}));
  Outline outline;
  outline.CatchUp(with.viewer.display, with.viewer.lines.Count() - 1);
  std::vector<std::string> named;
  for (const OutlineRow& row : outline.Rows()) {
    const RowFile file = FileOfRow(with.viewer.display, row);
    named.push_back(file.name + "|" + file.path);
  }
  EXPECT_EQ(named, (std::vector<std::string>{"Eins|", "Zwei|pfad\\zwei.pas", "Drei.Vier|", "mit blank.inc|", "datei|",
                                             "stern.pas|", "|"}));
}

// In UTF-8 a row shows code page 437 and names the file by its bytes.
TEST(Outline, AUtf8RowShowsItsCharactersAndNamesTheFileByItsBytes) {
  ViewerWithFile with(
      Lines({"\xEF\xBB\xBFuses Stra\xC3\x9F"
             "e in 'w\xC3\xB6rter/stra\xC3\x9F"
             "e.pas';",
             "{$I '\xC3\xA4.inc'}"}));
  const Viewer& viewer = with.viewer;
  ASSERT_EQ(viewer.settings.charSet, CharSet::Utf8);
  Outline outline;
  outline.CatchUp(viewer.display, viewer.lines.Count() - 1);
  ASSERT_EQ(outline.Rows().size(), 2u);
  EXPECT_EQ(RowText(viewer.display, outline.Rows()[0]),
            "uses Stra\xE1"
            "e in 'w\x94rter/stra\xE1"
            "e.pas'");
  const RowFile unit = FileOfRow(viewer.display, outline.Rows()[0]);
  EXPECT_EQ(unit.name,
            "Stra\xC3\x9F"
            "e");
  EXPECT_EQ(unit.path,
            "w\xC3\xB6rter/stra\xC3\x9F"
            "e.pas");
  EXPECT_EQ(RowText(viewer.display, outline.Rows()[1]), "{$I '\x84.inc'}");
  EXPECT_EQ(FileOfRow(viewer.display, outline.Rows()[1]).name, "\xC3\xA4.inc");
}

// A plain reading of a file for the differential test, apart from the
// outline's: comments and strings by the lexer's rules, and the lines a
// routine's word starts.
struct PlainReading {
  // Per line, per character: inside a comment or a string.
  std::vector<std::vector<bool>> hidden;
  // Line and column of each routine's word (or the "class" before it) that
  // starts a line outside comments and strings and follows neither "=" nor
  // ":", blanks, line ends and comments between.
  std::vector<std::pair<std::int64_t, std::size_t>> routines;
};

bool IsWordAt(std::string_view line, std::size_t at, std::string_view upperWord) {
  if (line.size() < at + upperWord.size()) return false;
  for (std::size_t k = 0; k < upperWord.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(line[at + k])) != upperWord[k]) return false;
  const std::size_t after = at + upperWord.size();
  return after == line.size() || !(std::isalnum(static_cast<unsigned char>(line[after])) || line[after] == '_');
}

PlainReading ReadPlainly(const LineStore& lines, bool modern) {
  PlainReading reading;
  bool brace = false;
  bool paren = false;
  char lastCode = ';';  // the last character outside comments that is no blank
  for (std::int64_t n = 0; n < lines.Count(); ++n) {
    const std::string_view line = lines.Line(n).Text();
    std::vector<bool> hidden(line.size(), false);
    if (!brace && !paren && lastCode != '=' && lastCode != ':') {
      std::size_t at = line.find_first_not_of(" \t");
      const std::size_t first = at;
      if (at != std::string_view::npos && IsWordAt(line, at, "CLASS")) at = line.find_first_not_of(" \t", at + 5);
      if (at != std::string_view::npos)
        for (const std::string_view word : {"PROCEDURE", "FUNCTION", "CONSTRUCTOR", "DESTRUCTOR"})
          if (IsWordAt(line, at, word)) reading.routines.emplace_back(n, first);
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (brace || paren) {
        hidden[i] = true;
        if (brace && line[i] == '}') brace = false;
        if (paren && line[i] == '*' && i + 1 < line.size() && line[i + 1] == ')') {
          hidden[++i] = true;
          paren = false;
        }
        continue;
      }
      const char c = line[i];
      const char next = i + 1 < line.size() ? line[i + 1] : '\0';
      if (c == '{' || (c == '(' && next == '*')) {
        (c == '{' ? brace : paren) = true;
        hidden[i] = true;
        if (c == '(') hidden[++i] = true;
      } else if (modern && c == '/' && next == '/') {
        std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(i), hidden.end(), true);
        break;
      } else if (c == '\'') {
        std::size_t close = line.find('\'', i + 1);
        if (close == std::string_view::npos) close = line.size() - 1;
        std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(i),
                  hidden.begin() + static_cast<std::ptrdiff_t>(close) + 1, true);
        lastCode = '\'';
        i = close;
      } else if (c != ' ' && c != '\t') {
        lastCode = c;
      }
    }
    reading.hidden.push_back(std::move(hidden));
  }
  return reading;
}

// The Pascal files of the sources in a fixed order, every fourth of them:
// a sample that keeps the test to a few seconds and is the same each run.
std::vector<std::filesystem::path> SampledPascalFiles(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".pas" || extension == ".pp" || extension == ".inc" || extension == ".p" || extension == ".lpr")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::filesystem::path> sample;
  for (std::size_t k = 0; k < files.size(); k += 4) sample.push_back(files[k]);
  return sample;
}

// Over real Free Pascal sources, read whole (without limits) in ASCII in
// the dialect the load decides: every routine's word that starts a line
// outside comments and strings, and follows no "=" or ":", is a row there;
// no row but an include's starts inside a comment or a string.
TEST(Outline, EveryRoutineThatStartsALineIsARowAndNoRowLiesInAComment) {
  const std::filesystem::path root = FpcSourceRoot();
  if (root.empty()) GTEST_SKIP() << "no Free Pascal sources at " << kFpcSourcePattern;
  const std::vector<std::filesystem::path> files = SampledPascalFiles(root);
  ASSERT_GT(files.size(), 1000u);
  std::size_t routines = 0;
  int reported = 0;
  for (const std::filesystem::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ViewerOnPc on;
    Viewer& viewer = on.viewer;
    viewer.document.noLimits = true;
    on.pc.AddFile(testing::kTestFile, bytes.str());
    StartWithFile(viewer);
    viewer.settings.charSet = CharSet::Ascii;
    viewer.startStates.Invalidate(0);
    Outline outline;
    outline.CatchUp(viewer.display, viewer.lines.Count() - 1);
    const PlainReading plain = ReadPlainly(viewer.lines, viewer.document.dialect == Dialect::Modern);

    std::set<std::pair<std::int64_t, std::size_t>> rows;
    for (const OutlineRow& row : outline.Rows()) {
      if (row.Kind() == OutlineKind::Routine) rows.emplace(row.Line(), row.Column());
      const std::vector<bool>& hidden = plain.hidden[static_cast<std::size_t>(row.Line())];
      if (row.Kind() != OutlineKind::Include && row.Column() < hidden.size() && hidden[row.Column()]) {
        ADD_FAILURE() << path.string() << ":" << row.Line() + 1 << " in a comment: " << RowText(viewer.display, row);
        if (++reported == 20) return;
      }
    }
    for (const auto& [line, column] : plain.routines) {
      ++routines;
      if (rows.count({line, column}) == 0) {
        ADD_FAILURE() << path.string() << ":" << line + 1 << " no row: " << viewer.lines.Line(line).Text();
        if (++reported == 20) return;
      }
    }
  }
  EXPECT_GT(routines, 10000u) << "the sample holds real code";
}

}  // namespace
}  // namespace spiegel
