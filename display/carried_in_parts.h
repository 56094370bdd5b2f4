// What whole lines carry into the next, read in parts side by side: for a
// jump far into a large file, whose lines before the jump are read only for
// the comments and blocks they leave open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "display/lexer.h"

namespace spiegel {

// Lines of this many bytes or more are read in parts.
inline constexpr std::size_t kCarriedInParts = std::size_t{4} << 20;

// CarriedAfterStoredLines, the same state for the same lines, taken in
// parts when there are many bytes. The lines are cut at line feeds into
// parts, and each part read by one of a few threads as if it started
// outside any comment or block, as most lines do; it leaves its state every
// few KiB on the way. The parts are then joined in order: a part whose true
// start is outside too keeps what was read, one that starts inside is read
// again from its true start only until its state meets the one left there.
LexState CarriedAfterStoredLinesInParts(LexState state, std::span<const std::uint8_t> lines, Dialect dialect);

}  // namespace spiegel
