/*
 * Reads the kernel's memory figures as text and reduces them to one number of bytes.
 * ReadMemoryFigures loads each /proc or cgroup file whole through FileText, and the small parsers
 * pick the values out of that text. GiveableMemory then works on the collected figures alone, with
 * no system calls. A file or field that can't be read or parsed leaves its limit unset, or its
 * usage at 0.
 */
#include "platform/terminal/system_memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <string>

namespace spiegel::platform {

namespace {

// Read with the system's calls: a load without limits asks for the memory
// before each block, and a stream's buffer and locale cost more than the
// reading itself.
std::optional<std::string> FileText(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    // A signal can interrupt the read before any byte arrives, so that case tries again. Any other
    // error ends the loop as end of file does, and the text so far is returned.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(file);
  return text;
}

// Parsing stops at the first non-digit, so "  16384 kB" gives 16384. No digits, a sign or a value
// beyond 64 bits gives none.
std::optional<std::uint64_t> Number(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data() + start, end, value);
  if (error != std::errc() || rest == text.data() + start) return std::nullopt;
  return value;
}

// Comparing first makes an overdrawn limit 0: limit 100, used 90 and reserve 16 give 0, not a
// wrapped -6.
std::uint64_t Left(std::uint64_t limit, std::uint64_t used, std::uint64_t reserve) {
  return limit > used + reserve ? limit - used - reserve : 0;
}

}  // namespace

std::uint64_t GiveableMemory(const MemoryFigures& figures) {
  std::uint64_t giveable = UINT64_MAX;
  // MemAvailable is already net of what is in use, hence the 0.
  if (figures.available) giveable = std::min(giveable, Left(*figures.available, 0, kSystemReserve));
  if (figures.addressLimit)
    giveable = std::min(giveable, Left(*figures.addressLimit, figures.addressUsed, kAddressReserve));
  if (figures.groupLimit) giveable = std::min(giveable, Left(*figures.groupLimit, figures.groupUsed, kSystemReserve));
  return giveable;
}

std::optional<std::uint64_t> KibibyteField(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; at < text.size();) {
    // Without a final newline, find gives npos; the min turns that into the text's end, so the
    // last line still counts.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    // The colon must follow at once, so a longer field name with the same beginning does not
    // match.
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
      const std::optional<std::uint64_t> value = Number(line.substr(name.size() + 1));
      if (value && *value <= UINT64_MAX / 1024) return *value * 1024;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> GroupValue(std::string_view text) {
  if (text.starts_with("max")) return std::nullopt;
  return Number(text);
}

// The result points into `text`, which must outlive it.
std::optional<std::string_view> GroupPath(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with("0::")) return line.substr(3);
    at = end + 1;
  }
  return std::nullopt;
}

MemoryFigures ReadMemoryFigures() {
  MemoryFigures figures;
  if (const std::optional<std::string> meminfo = FileText("/proc/meminfo"))
    figures.available = KibibyteField(*meminfo, "MemAvailable");
  rlimit limit{};
  // Usage matters only against a limit, so without one VmSize is not read.
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    figures.addressLimit = static_cast<std::uint64_t>(limit.rlim_cur);
    if (const std::optional<std::string> status = FileText("/proc/self/status"))
      figures.addressUsed = KibibyteField(*status, "VmSize").value_or(0);
  }
  if (const std::optional<std::string> groups = FileText("/proc/self/cgroup")) {
    if (const std::optional<std::string_view> path = GroupPath(*groups)) {
      const std::string directory = "/sys/fs/cgroup" + std::string(*path);
      if (const std::optional<std::string> max = FileText(directory + "/memory.max")) {
        figures.groupLimit = GroupValue(*max);
        if (const std::optional<std::string> current = FileText(directory + "/memory.current"))
          figures.groupUsed = GroupValue(*current).value_or(0);
      }
    }
  }
  return figures;
}

}  // namespace spiegel::platform
