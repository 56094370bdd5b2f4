// The scrolling list on the scripted PC over 100,000 rows, as an outline of
// a file of a million lines has: the box coming up, a page down, the typed
// characters of a filter and Backspace. Each row shown is made when asked,
// as the outline makes its rows from the line store: the blanks of its text
// folded, the line number its note. The filter's texts are either views of
// the stored texts (the list's own cost) or folded when asked as well.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "console/boxes.h"
#include "console/scroll_list.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;

constexpr std::size_t kRows = 100'000;

// Declarations as a large unit has them, each kind in turn.
std::vector<std::string> Declarations() {
  std::vector<std::string> texts;
  texts.reserve(kRows);
  for (std::size_t k = 0; texts.size() < kRows; ++k) {
    const std::string n = std::to_string(k);
    texts.push_back("procedure   TKlasse" + n + ".Schritt(var x: Integer;  const s: string);");
    texts.push_back("  function Wert" + n + "(a, b:   Longint): Boolean; overload;");
    texts.push_back("TKlasse" + n + " = class(TObject)");
    texts.push_back("uses  SysUtils, Classes" + n + ";");
  }
  return texts;
}

// The text with each run of blanks made one.
void FoldBlanks(std::string_view text, std::string& out) {
  for (const char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
}

struct ListOnPc {
  explicit ListOnPc(bool foldForFilter = false) : viewer(pc) {
    pc.SetArguments({"BENCH.PAS"});
    StartUp(viewer, StartUpEnd::BeforeFile);
    rows.count = texts.size();
    rows.show = [this](std::size_t k, std::string& text, std::string& note) {
      FoldBlanks(texts[k], text);
      note = std::to_string(k * 10 + 1);
    };
    rows.filterText = [this, foldForFilter](std::size_t k, std::string& scratch) -> std::string_view {
      if (!foldForFilter) return texts[k];
      FoldBlanks(texts[k], scratch);
      return scratch;
    };
  }
  // The box opened and the list run over the keys queued, ended by Esc.
  void Run(std::size_t start) {
    pc.Key(key::kEsc);
    viewer.console.attribute = viewer.colours[ColourRole::ListText];
    OpenBox(viewer.io, 76, 22);
    CentreLine(viewer.io, " Übersicht "_cp437);
    benchmark::DoNotOptimize(ChooseFromList(viewer.io, rows, start));
    RestoreWindow(viewer.io);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
  std::vector<std::string> texts = Declarations();
  ListRows rows;
};

// The box and its first rows, the bar in the middle of the list.
void BM_ListComesUp(benchmark::State& state) {
  ListOnPc list;
  for (auto _ : state) list.Run(kRows / 2);
}
BENCHMARK(BM_ListComesUp)->Unit(benchmark::kMicrosecond);

// A hundred pages down from the start, per page.
void BM_ListPageDown(benchmark::State& state) {
  ListOnPc list;
  constexpr int kPages = 100;
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) list.pc.ExtendedKey(key::kPgDn);
    list.Run(0);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_ListPageDown)->Unit(benchmark::kMicrosecond);

// The typed characters of argument 0: the first looks at every row, each
// further one at the rows left. Argument 1: the filter texts folded when
// asked.
void BM_ListFilterKeystrokes(benchmark::State& state) {
  ListOnPc list(state.range(1) != 0);
  const std::string typed = std::string("wert1").substr(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    list.pc.Keys(typed);
    list.Run(0);
  }
  state.SetLabel("\"" + typed + "\"");
}
BENCHMARK(BM_ListFilterKeystrokes)
    ->ArgNames({"typed", "folded"})
    ->ArgsProduct({{1, 3, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Two characters and Backspace: the filter is found anew over every row.
void BM_ListFilterBackspace(benchmark::State& state) {
  ListOnPc list(state.range(0) != 0);
  for (auto _ : state) {
    list.pc.Keys("wx");
    list.pc.Key(key::kBackspace);
    list.Run(0);
  }
}
BENCHMARK(BM_ListFilterBackspace)->ArgName("folded")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spiegel
