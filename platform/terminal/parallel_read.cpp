#include "platform/terminal/parallel_read.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace spiegel::platform {

namespace {

constexpr std::size_t kMostThreads = 6;
// Twice as many parts as threads, so that the caller, told of the parts in
// order, is left with a small one to take apart after the last is in.
constexpr std::size_t kPartsPerThread = 2;

// One part, read whole unless the file ends or a read fails.
struct Part {
  std::span<std::uint8_t> bytes;
  off_t at = 0;
  std::size_t got = 0;
  bool failed = false;
  std::atomic<bool> done{false};
};

void ReadPart(int fd, Part& part) {
  while (part.got < part.bytes.size()) {
    const ssize_t count =
        ::pread(fd, part.bytes.data() + part.got, part.bytes.size() - part.got, part.at + static_cast<off_t>(part.got));
    if (count > 0) {
      part.got += static_cast<std::size_t>(count);
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      part.failed = true;
      break;
    }
  }
  part.done.store(true, std::memory_order_release);
  part.done.notify_one();
}

std::optional<std::size_t> ReadOnce(int fd, std::span<std::uint8_t> buffer, const Arrived& arrived) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0 && arrived) arrived(static_cast<std::size_t>(count));
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace

std::optional<std::size_t> ReadInParts(int fd, std::span<std::uint8_t> buffer, const Arrived& arrived) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min({kMostThreads, processors, buffer.size() / (kParallelRead / 2)});
  const off_t start = threads > 1 ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (start < 0) return ReadOnce(fd, buffer, arrived);

  const std::size_t count = threads * kPartsPerThread;
  const auto parts = std::make_unique<Part[]>(count);
  const std::size_t size = buffer.size() / count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t from = i * size;
    parts[i].bytes = buffer.subspan(from, i + 1 < count ? size : buffer.size() - from);
    parts[i].at = start + static_cast<off_t>(from);
  }
  // The threads take the parts in order, each the next one left.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) ReadPart(fd, parts[i]);
  };
  std::size_t total = 0;
  bool whole = true;  // every part so far came whole
  bool firstFailed = false;
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    // Without a thread to be had, this one reads them all.
    if (helpers.empty()) work();
    for (std::size_t i = 0; i < count; ++i) {
      Part& part = parts[i];
      part.done.wait(false, std::memory_order_acquire);
      if (!whole) continue;
      firstFailed = i == 0 && part.failed && part.got == 0;
      total += part.got;
      whole = part.got == part.bytes.size();
      if (part.got > 0 && arrived) arrived(total);
    }
  }
  if (firstFailed) return std::nullopt;
  ::lseek(fd, start + static_cast<off_t>(total), SEEK_SET);
  return total;
}

}  // namespace spiegel::platform
