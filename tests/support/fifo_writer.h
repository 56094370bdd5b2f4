// A writer for a named pipe, in a process of its own, for the tests of
// pipes that a viewer opens.
#pragma once

#include <sys/types.h>

#include <string>

namespace spiegel::e2e {

// Starts a process that opens the pipe for writing, writes the bytes and
// ends (exit code 2 when the open fails, 3 when a write does). Returns once
// it is blocked in its open, waiting for a reader, so that nothing it does
// depends on when the viewer comes.
pid_t StartWriter(const std::string& fifo, const std::string& bytes);

}  // namespace spiegel::e2e
