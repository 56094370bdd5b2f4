// The Free Pascal sources (Debian package fpc-source) that tests and
// benchmarks read real Pascal from: the newest version under
// /usr/share/fpcsrc, whatever its number, so that the next release of the
// package serves as well as this one.
#pragma once

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace spiegel {

// What a skip names when the sources are missing.
inline constexpr std::string_view kFpcSourcePattern = "/usr/share/fpcsrc/*/";

namespace fpc_sources_detail {

// "3.10.0" as {3, 10, 0}, so that versions compare by their numbers; a part
// that is no number counts as 0.
inline std::vector<unsigned> VersionParts(std::string_view name) {
  std::vector<unsigned> parts;
  while (true) {
    const std::size_t dot = name.find('.');
    const std::string_view part = name.substr(0, dot);
    unsigned value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    parts.push_back(value);
    if (dot == std::string_view::npos) return parts;
    name.remove_prefix(dot + 1);
  }
}

}  // namespace fpc_sources_detail

// The newest version's directory, or an empty path when none is installed.
inline std::filesystem::path FpcSourceRoot(const std::filesystem::path& versions = "/usr/share/fpcsrc") {
  std::filesystem::path newest;
  std::vector<unsigned> newestVersion;
  std::error_code error;
  for (std::filesystem::directory_iterator it(versions, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_directory(error)) continue;
    std::vector<unsigned> version = fpc_sources_detail::VersionParts(it->path().filename().string());
    if (newest.empty() || version > newestVersion) {
      newest = it->path();
      newestVersion = std::move(version);
    }
  }
  return newest;
}

// A file or directory of the sources by its path inside them, or an empty
// path (which exists nowhere) when the sources are not installed.
inline std::filesystem::path FpcSource(std::string_view relative) {
  const std::filesystem::path root = FpcSourceRoot();
  return root.empty() ? root : root / relative;
}

}  // namespace spiegel
