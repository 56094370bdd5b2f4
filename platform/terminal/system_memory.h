// What the system can still give the program: the memory available without
// swapping, the room left under an address-space limit (ulimit -v,
// prlimit --as) and under a control group's memory limit, each less a
// reserve. A load without limits asks it before every block it takes, so
// that a file larger than memory stops with a message instead of the
// program being killed or the machine swapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace spiegel::platform {

// The figures as the system gives them; none where it gives none.
struct MemoryFigures {
  std::optional<std::uint64_t> available;     // /proc/meminfo MemAvailable
  std::optional<std::uint64_t> addressLimit;  // RLIMIT_AS, when one is set
  std::uint64_t addressUsed = 0;              // the program's address space now
  std::optional<std::uint64_t> groupLimit;    // the cgroup's memory.max
  std::uint64_t groupUsed = 0;                // its memory.current
};

// Left free for everything else on the machine, and under an address-space
// limit for what the program takes besides its file (drawing, messages).
inline constexpr std::uint64_t kSystemReserve = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kAddressReserve = std::uint64_t{16} << 20;

// The least of what each figure leaves, 0 when one is used up; without any
// figure, all there is.
std::uint64_t GiveableMemory(const MemoryFigures& figures);

// A "Name:   value kB" field of /proc/meminfo or /proc/self/status, in bytes.
std::optional<std::uint64_t> KibibyteField(std::string_view text, std::string_view name);
// A cgroup v2 file: a number, or "max" for none.
std::optional<std::uint64_t> GroupValue(std::string_view text);
// The cgroup v2 path of the program from /proc/self/cgroup ("0::/path").
std::optional<std::string_view> GroupPath(std::string_view text);

// The figures of this process now.
MemoryFigures ReadMemoryFigures();

}  // namespace spiegel::platform
