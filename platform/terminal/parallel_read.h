// Reading a file: one read, and a large read from a plain file taken in
// parts by several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace spiegel::platform {

// Reads of this many bytes or more are taken in parts: most of a large
// read's time is the kernel giving the buffer's fresh pages (each zeroed,
// then filled), which several processors do side by side.
inline constexpr std::size_t kParallelRead = std::size_t{2} << 20;

// One read(2), taken again when a signal broke it off: the bytes read (0 at
// the end), none on failure.
std::optional<std::size_t> ReadSystem(int fd, std::span<std::uint8_t> buffer);

// As ReadSystem from the file's position on a plain file, which moves on by
// the bytes read: a buffer of kParallelRead bytes or more is read in parts
// of at least half that size, one per processor up to a few, each by its
// own pread. The count is of the bytes read one after the other from the
// start, up to the first part that came short (the file's end, or a file
// that shrank meanwhile); none when the first part failed, so that a
// failure later is found by the next read.
std::optional<std::size_t> ReadInParts(int fd, std::span<std::uint8_t> buffer);

}  // namespace spiegel::platform
