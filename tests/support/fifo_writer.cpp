/*
 * Forks a child that feeds a named pipe, while the parent polls the child's process state before
 * handing back its pid.
 */
#include "tests/support/fifo_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace spiegel::e2e {

pid_t StartWriter(const std::string& fifo, const std::string& bytes) {
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) ::_exit(2);
    // A write may take only part of the bytes, so the loop resumes after those already accepted.
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (count <= 0) ::_exit(3);
      done += static_cast<std::size_t>(count);
    }
    ::_exit(0);
  }
  // Blocked in its open: sleeping, as nothing else it does sleeps.
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(writer) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may itself contain one, so the last marks its end; the state letter
    // follows a space.
    const std::size_t end = line.rfind(')');
    if (end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return writer;
}

}  // namespace spiegel::e2e
