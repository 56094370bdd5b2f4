// The inputs of the benchmarks: a generated Pascal text of any length and
// the real Free Pascal sources they are measured on.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fpc_sources.h"

namespace spiegel::bench {

// The Free Pascal sources (Debian package fpc-source), empty when absent.
inline const std::string kFpcSourceDir = FpcSourceRoot().string();
// A large real file: 12052 lines, all within the viewer's 127 characters.
inline const std::string kLargeSource = FpcSource("rtl/android/jvm/androidr14.pas").string();
// A small real file of a few hundred lines.
inline const std::string kSmallSource = FpcSource("rtl/unix/x86.pp").string();
// The most lines the viewer holds.
inline constexpr int kMostLines = 16379;

// Deterministic Pascal-like text: numbered routines with comments of all
// three kinds (some over two lines), strings with doubled quotes, numbers in
// every notation, directives, asm blocks and one line of about 120 characters
// per routine. Every line is shorter than 127 characters; the text ends with
// "end." and no line break.
inline std::string GeneratedPascal(int lineCount = kMostLines, std::string_view lineEnd = "\n") {
  std::vector<std::string> lines = {"unit Generated;", "", "{$mode objfpc}{$H+}", "",
                                    "interface",       "", "implementation",      ""};
  for (int k = 1; static_cast<int>(lines.size()) < lineCount - 1; ++k) {
    const std::string n = std::to_string(k);
    const std::vector<std::string> routine = {
        "{ Step" + n + ": one generated routine, with a comment that",
        "  goes on over a second line }",
        "procedure Step" + n + "(var x: Integer; const s: string);",
        "var",
        "  i, j: Longint;",
        "  r: Real;",
        "begin",
        "  (* paren comment *) i := $1F + &17 + %1010 + " + n + ";",
        "  r := 1.5E3 * i / 2.0; // line comment",
        "  Msg := 'it''s line " + n + "' + #13#10 + 'done';",
        "  {$IFDEF CPUI386}",
        "  asm",
        "    mov eax, [ebp+8]   { asm comment }",
        "    add eax, " + n,
        "    mov x, eax",
        "  end;",
        "  {$ENDIF}",
        "  for i := 0 to 10 do",
        "    if (x > i) and not Odd(i) then x := x div 2 else x := x * 3 + 1;",
        "  case x mod 4 of",
        "    0: Writeln('zero ', x);",
        "    1..2: Writeln('few ', x:8);",
        "  else",
        "    Writeln('many');",
        "  end;",
        "  while j < " + n + " do Inc(j, 7);",
        "  repeat Dec(j) until j <= 0;",
        "  WriteLn('A long line of output text that makes this line of source nearly as wide as the viewer allows: '"
        ", 'step ', " +
            n + ");",
        "end;",
        "",
    };
    lines.insert(lines.end(), routine.begin(), routine.end());
  }
  lines.resize(static_cast<std::size_t>(lineCount - 1));
  lines.push_back("end.");
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += lineEnd;
    text += lines[i];
  }
  return text;
}

// The word of its own on the last line of GeneratedWithWordAtTheEnd.
inline constexpr std::string_view kLastLineWord = "ZielwortGanzUnten";

// The generated text of so many lines, its last holding kLastLineWord,
// which no line before it holds in any case: a search through the whole
// file to its last line.
inline std::string GeneratedWithWordAtTheEnd(int lineCount) {
  return GeneratedPascal(lineCount - 1) + "\n{ " + std::string(kLastLineWord) + " }\n";
}

// The whole file, or none when it cannot be read.
inline std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The lines as the loader splits them (line feed, one carriage return
// before it).
inline std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string line(bytes.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

// A word for a search that runs through (nearly) the whole file: an
// identifier of at least six characters that, ignoring case, first occurs
// in the last twentieth of the lines, on a line `usable` accepts. The
// latest such line wins. Returns the word and its 0-based line.
template <typename Usable>
std::optional<std::pair<std::string, std::size_t>> SearchWordNearEnd(const std::vector<std::string>& lines,
                                                                     Usable usable) {
  // All lines in one text, so that one find tells the first occurrence.
  std::string lower;
  std::vector<std::size_t> starts;
  for (const std::string& line : lines) {
    starts.push_back(lower.size());
    lower += LowerCase(line) + "\n";
  }
  const std::size_t first = lines.size() - lines.size() / 20;
  auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t n = lines.size(); n-- > first;) {
    if (!usable(lines[n])) continue;
    const std::string& line = lines[n];
    for (std::size_t i = 0; i < line.size();) {
      if (!isWordChar(line[i]) || (line[i] >= '0' && line[i] <= '9')) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && isWordChar(line[j])) ++j;
      const std::string word = line.substr(i, j - i);
      if (word.size() >= 6 && word.size() <= 60 && lower.find(LowerCase(word)) == starts[n] + i)
        return std::pair{word, n};
      i = j;
    }
  }
  return std::nullopt;
}

}  // namespace spiegel::bench
