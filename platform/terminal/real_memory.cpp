/*
 * Serves single bytes from a cache of one segment: a read from another segment reloads the cache
 * from the shared-memory object, and repeated reads of the same segment see that snapshot without
 * a system call.
 */
#include "platform/terminal/real_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace spiegel::platform {

std::uint8_t RealMemory::Read(std::uint16_t segment, std::uint16_t offset) {
  if (segment_ != segment) LoadSegment(segment);
  return offset < bytes_.size() ? bytes_[offset] : 0;
}

void RealMemory::LoadSegment(std::uint16_t segment) {
  // Set before anything can fail, so a failed load counts as an empty segment and is not retried
  // until another segment is read.
  segment_ = segment;
  bytes_.clear();
  const int fd = ::shm_open(name_.c_str(), O_RDONLY, 0);
  if (fd < 0) return;
  struct stat status {};
  // Another user's object could hand us any file name: it is not taken.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
    const off_t start = static_cast<off_t>(segment) * 16;
    if (status.st_size > start) {
      const auto available = static_cast<std::size_t>(status.st_size - start);
      // In a 1 MiB object, segment FFFFh starts at FFFF0h and gets 16 bytes; B800h has 48000h
      // left, cut to 10000h.
      bytes_.resize(available < 0x10000 ? available : 0x10000);
      std::size_t done = 0;
      while (done < bytes_.size()) {
        const ssize_t count = ::pread(fd, bytes_.data() + done, bytes_.size() - done, start + static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
      }
      bytes_.resize(done);  // the object shrank meanwhile: the rest reads as 0
    }
  }
  ::close(fd);
}

}  // namespace spiegel::platform
