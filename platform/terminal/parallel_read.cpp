/*
 * Fills a buffer from a descriptor, with one read or by splitting it among threads that each pread
 * their own range. ReadInParts plans the split and falls back to ReadSystem when one part is
 * enough or the descriptor cannot seek. Each thread writes only its own Part, and the results are
 * added up after all have joined.
 */
#include "platform/terminal/parallel_read.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

namespace spiegel::platform {

namespace {

constexpr std::size_t kMostParts = 6;

// One part, read whole unless the file ends or a read fails.
struct Part {
  std::span<std::uint8_t> bytes;
  off_t at = 0;
  std::size_t got = 0;
  bool failed = false;
};

void ReadPart(int fd, Part& part) {
  while (part.got < part.bytes.size()) {
    const ssize_t count =
        ::pread(fd, part.bytes.data() + part.got, part.bytes.size() - part.got, part.at + static_cast<off_t>(part.got));
    if (count > 0) {
      part.got += static_cast<std::size_t>(count);
    } else if (count == 0) {
      return;
    } else if (errno != EINTR) {
      part.failed = true;
      return;
    }
  }
}

}  // namespace

std::optional<std::size_t> ReadSystem(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::nullopt;
  }
}

std::optional<std::size_t> ReadInParts(int fd, std::span<std::uint8_t> buffer) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // 5 MiB and 3 bytes on 8 processors give min(6, 8, 5) = 5 parts; below 2 MiB the result is 0 or
  // 1.
  const std::size_t parts = std::min({kMostParts, processors, buffer.size() / (kParallelRead / 2)});
  const off_t start = parts > 1 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (start < 0) return ReadSystem(fd, buffer);

  std::vector<Part> each(parts);
  const std::size_t size = buffer.size() / parts;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t from = i * size;
    // The last part also takes the division's remainder.
    each[i].bytes = buffer.subspan(from, i + 1 < parts ? size : buffer.size() - from);
    each[i].at = start + static_cast<off_t>(from);
  }
  {
    // Leaving this block joins the helpers, so got and failed are final below it.
    std::vector<std::jthread> helpers;
    helpers.reserve(parts - 1);
    for (std::size_t i = 1; i < parts; ++i) {
      try {
        helpers.emplace_back(ReadPart, fd, std::ref(each[i]));
      } catch (const std::system_error&) {
        // No thread to be had: this one reads the part.
        ReadPart(fd, each[i]);
      }
    }
    ReadPart(fd, each[0]);
  }
  if (each[0].failed && each[0].got == 0) return std::nullopt;
  std::size_t total = 0;
  // Bytes beyond a gap stay uncounted even if they were read. As pread leaves the file position
  // alone, it is then set to the end of the counted run.
  for (const Part& part : each) {
    total += part.got;
    if (part.got < part.bytes.size()) break;
  }
  ::lseek(fd, start + static_cast<off_t>(total), SEEK_SET);
  return total;
}

}  // namespace spiegel::platform
