// The terminal PC's file services under the loader: a file opened, read to
// its end in pieces of the loader's buffer and closed, from the page cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_sources.h"
#include "platform/terminal/dos_files.h"

namespace spiegel {
namespace {

// The piece the loader reads at a time.
constexpr std::size_t kPiece = 4096;

// The generated file of the most lines, written beside the other
// temporary files for as long as the benchmark runs.
struct GeneratedFile {
  GeneratedFile()
      : name((std::filesystem::temp_directory_path() / "spiegel-dos-files-bench.pas").string()),
        bytes(bench::GeneratedPascal(bench::kMostLines, "\r\n")) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  ~GeneratedFile() { std::filesystem::remove(name); }
  GeneratedFile(const GeneratedFile&) = delete;
  GeneratedFile& operator=(const GeneratedFile&) = delete;
  std::string name;
  std::string bytes;
};

// Opened, read to the end and closed, as the loader does; the bytes read,
// or none when the file does not open or a read fails.
std::optional<std::size_t> ReadWhole(platform::DosFiles& files, const std::string& name,
                                     std::vector<std::uint8_t>& buffer) {
  const std::optional<platform::FileHandle> handle = files.Open(name, 0);
  if (!handle) return std::nullopt;
  std::size_t total = 0;
  std::optional<std::size_t> got;
  while ((got = files.Read(*handle, buffer)) && *got > 0) total += *got;
  files.Close(*handle);
  if (!got) return std::nullopt;
  return total;
}

void RunReadWhole(benchmark::State& state, const std::string& name, std::size_t size) {
  platform::DosFiles files;
  std::vector<std::uint8_t> buffer(kPiece);
  // Once untimed, so that every timed load finds the file cached.
  if (ReadWhole(files, name, buffer) != size) {
    state.SkipWithError("the file was not read whole");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadWhole(files, name, buffer));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Argument 0: the generated file at the line limit; 1: the large real source.
void BM_DosFilesReadWhole(benchmark::State& state) {
  if (state.range(0) == 0) {
    const GeneratedFile generated;
    state.SetLabel("generated");
    RunReadWhole(state, generated.name, generated.bytes.size());
    return;
  }
  const std::optional<std::string> bytes = bench::ReadFileBytes(bench::kLargeSource);
  if (!bytes) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  state.SetLabel("androidr14.pas");
  RunReadWhole(state, bench::kLargeSource, bytes->size());
}
BENCHMARK(BM_DosFilesReadWhole)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spiegel
